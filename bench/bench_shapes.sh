#!/usr/bin/env bash
# Every shape of query a user types, `qel search` against plocate and grep, on catalogues of 300,000
# and 3,000,000 entries (made as said at catalogue() below), each with its name index. The same search on both sides as far as the tools allow:
# plocate -b for names (a plain plocate pattern searches whole paths), a real exact match for the
# exact name (plocate -b -r '^NAME$', grep -F of the name between its field separators); path words
# against plocate's whole-path match and against grep over the folder file (a folder path holding
# the word is what qel looks for). Every command prints its lines into a pipe that this script
# reads and throws away (as `| wc -l` would; GNU grep stops at the first match when its output is
# /dev/null).
#
# Per catalogue and shape: the medians over ROUNDS interleaved rounds (qel, plocate, grep, qel,
# plocate, grep, ...; one warm-up round first, so every file is in the page cache) of the wall time
# and of the CPU time (user + system) of each side, the ratios qel/plocate and qel/grep of the wall
# medians, the lines each side printed, the peak resident memory of qel (KB), and the load average
# (lowest-highest over the rounds) beside each line. Hit counts differ where the tools' rules do:
# plocate's whole-path match of a path word also lists the folder itself and matches across the
# path; grep sees whole index lines.
#
# usage: bench/bench_shapes.sh             (ROUNDS=7 BENCH_DIR=build/bench_search BUILD=build/bench)
#        SIZES="300k" bench/bench_shapes.sh    only the smaller tree
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${BENCH_DIR:-$ROOT/build/bench_search}
ROUNDS=${ROUNDS:-7}
BUILD=${BUILD:-$ROOT/build/bench}
SIZES=${SIZES:-300k 3m}
QEL=$BUILD/bin/qel
"$ROOT/scripts/install-deps.sh" bench >/dev/null
mkdir -p "$WORK"

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qel quelstor_engine >/dev/null

MAKE_DBN=$BUILD/make_name_index
g++ -std=c++20 -O2 "$ROOT/bench/make_name_index.cpp" -o "$MAKE_DBN" -I"$ROOT/src/engine" \
  "$BUILD/src/engine/libquelstor_engine.a" $(pkg-config --libs blkid) -lpthread -ldl

# 300k: the tree of make_tree.py indexed by `qel index` and by updatedb. 3m: that catalogue ten times
# over under /copy0 ... /copy9 (index_files.py replicate; a tree of 3,000,000 files takes hours to
# make on a shared machine), its name index written by the builder the index writer feeds
# (make_name_index), plocate's database built from the same paths.
# Whether a name index is in the layout this qel writes: its magic, and the flag of the lists of names
# as written (byte 104, bit 2).
current_dbn() {
  [ -n "$1" ] && [ "$(head -c 8 "$1")" = QELNIDX3 ] && (($(od -An -tu1 -j104 -N1 "$1") & 2))
}

catalogue() {  # size -> home, plocate db (made when missing)
  local size=$1 home=$WORK/shapes_$1 db=$WORK/shapes_$1.plocate.db dbn
  dbn=$(ls "$home"/databases/*.dbn 2>/dev/null | head -1 || true)
  case $size in
    300k)
      python3 "$ROOT/bench/make_tree.py" "$WORK/tree" >&2
      # Indexed again whenever the name index's layout is not the one this qel writes.
      if ! current_dbn "$dbn"; then
        echo "== qel index of $WORK/tree" >&2
        rm -rf "$home"; mkdir -p "$home"
        "$QEL" --home "$home" new --title Tree300k --include "$WORK/tree" >/dev/null
        "$QEL" --home "$home" index >/dev/null
      fi
      [ -s "$db" ] || updatedb -l 0 -U "$WORK/tree" -o "$db" ;;
    3m)
      catalogue 300k >/dev/null
      if ! current_dbn "$dbn" || [ "$dbn" -ot "$WORK/shapes_300k/databases" ]; then
        echo "== ten copies of the 300k catalogue" >&2
        rm -rf "$home" "$db"
        python3 "$ROOT/bench/index_files.py" replicate "$WORK/shapes_300k" "$home" 10
        "$MAKE_DBN" "$home/databases" "$(python3 "$ROOT/bench/index_files.py" realname "$home")"
      fi
      if [ ! -s "$db" ]; then
        python3 "$ROOT/bench/index_files.py" paths "$home" >"$WORK/shapes_3m.paths"
        plocate-build -p -l no "$WORK/shapes_3m.paths" "$db"
        rm -f "$WORK/shapes_3m.paths"
      fi ;;
    *) echo "unknown size $size" >&2; exit 2 ;;
  esac
  echo "$home $db"
}

for size in $SIZES; do
  read -r home db <<<"$(catalogue "$size")"
  real=$(python3 "$ROOT/bench/index_files.py" realname "$home")
  items=$home/databases/$real.dbt folders=$home/databases/$real.prt
  # A name that occurs once: a folder's (file names of the tree hold a space, which makes two terms).
  exact=$(grep -a -m 1000 '\[///\]f\[///\]' "$items" | tail -1 | awk -F '\\[///\\]' '{print $2}')
  q="$QEL --home $home search"
  p="plocate -d $db"
  # name ;; qel command ;; plocate command ;; grep command. A command splits at spaces; "~" stands
  # for a space inside one argument.
  SHAPES=(
    "path word, rare ;; $q <summer_paris> ;; $p -i summer_paris ;; grep -i -F summer_paris $folders"
    "path word, common ;; $q <holiday> ;; $p -i holiday ;; grep -i -F holiday $folders"
    "name + path word ;; $q jpg~<summer_paris> ;; $p -i summer_paris .jpg ;; grep -i -F summer_paris $folders"
    "sensitive substring ;; $q --sensitive *CANON* ;; $p -b CANON ;; grep -F CANON $items"
    "sensitive, common ;; $q --sensitive *jpg* ;; $p -b jpg ;; grep -F jpg $items"
    "common substring ;; $q jpg ;; $p -i -b jpg ;; grep -i -F jpg $items"
    "two words ;; $q holiday~canon ;; $p -i -b holiday canon ;; grep -i -E holiday.*canon|canon.*holiday $items"
    "wildcards ;; $q holiday*2?.jpg ;; $p -i -b *holiday*2?.jpg* ;; grep -i -E holiday.*2..jpg $items"
    "two-letter pieces ;; $q ho~ca ;; $p -i -b ho ca ;; grep -i -E ho.*ca|ca.*ho $items"
    "rare substring ;; $q 82443 ;; $p -i -b 82443 ;; grep -i -F 82443 $items"
    "exact name ;; $q --sensitive $exact ;; $p -b -r ^$exact\$ ;; grep -F [///]$exact[///] $items"
  )
  echo
  echo "== $size entries: item file $(stat -c %s "$items") bytes, folder file $(stat -c %s "$folders") bytes, name index $(stat -c %s "$home/databases/$real.dbn") bytes"
  printf '%-20s %8s %8s %8s %7s %7s | %8s %8s %8s | %9s %9s %9s | %8s %s\n' shape qel_s plocate grep q/ploc q/grep \
    qel_cpu ploc_cpu grep_cpu qel_hits ploc_hits grep_hits qel_KB load
  for shape in "${SHAPES[@]}"; do
    python3 - "$ROUNDS" "$shape" <<'EOF'
import os, statistics, subprocess, sys

rounds, shape = int(sys.argv[1]), sys.argv[2]
name, *cmds = [s.strip() for s in shape.split(" ;; ")]
argvs = [[a.replace("~", " ") for a in c.split(" ")] for c in cmds]
env = dict(os.environ, LC_ALL="C")

import shutil, time
paths = {}

def run(argv):
    """Wall seconds, CPU seconds and lines printed of one run, its output read from a pipe. Started
    with posix_spawn (vfork), so the child's CPU time is its own from the start."""
    exe = paths.setdefault(argv[0], shutil.which(argv[0]) or argv[0])
    r, w = os.pipe()
    start = time.perf_counter()
    pid = os.posix_spawn(exe, argv, env, file_actions=[
        (os.POSIX_SPAWN_DUP2, w, 1), (os.POSIX_SPAWN_CLOSE, r), (os.POSIX_SPAWN_CLOSE, w),
        (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
    os.close(w)
    lines = 0
    while True:
        chunk = os.read(r, 1 << 16)
        if not chunk:
            break
        lines += chunk.count(b"\n")
    os.close(r)
    _, _, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return wall, ru.ru_utime + ru.ru_stime, lines, 0

for argv in argvs:  # warm-up: every file in the page cache
    run(argv)
walls = [[] for _ in argvs]
cpus = [[] for _ in argvs]
hits = [set() for _ in argvs]
kb = 0
loads = []
for _ in range(rounds):
    for i, argv in enumerate(argvs):
        w, c, n, _ = run(argv)
        walls[i].append(w)
        cpus[i].append(c)
        hits[i].add(n)
    loads.append(float(open("/proc/loadavg").read().split()[0]))
# Peak memory through /usr/bin/time: a child forked from this script would count the script's own.
kb_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"shapes_kb_{os.getpid()}")
subprocess.run(["/usr/bin/time", "-f", "%M", "-o", kb_file] + argvs[0], stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, env=env)
kb = int(open(kb_file).read().split()[-1])
os.unlink(kb_file)
w = [statistics.median(x) for x in walls]
c = [statistics.median(x) for x in cpus]
h = [",".join(map(str, sorted(x))) for x in hits]
print(f"{name:<20} {w[0]:8.4f} {w[1]:8.4f} {w[2]:8.4f} {w[0]/w[1]:7.2f} {w[0]/w[2]:7.2f} | "
      f"{c[0]:8.4f} {c[1]:8.4f} {c[2]:8.4f} | {h[0]:>9} {h[1]:>9} {h[2]:>9} | {kb:8d} {min(loads):.1f}-{max(loads):.1f}")
EOF
  done
done
