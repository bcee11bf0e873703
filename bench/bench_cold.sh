#!/usr/bin/env bash
# Times `qel index` with a cold cache (a disk just plugged in) against plocate's updatedb and find
# on the same tree, the page cache dropped before every run.
#
# usage: bench/bench_cold.sh [TREE] [ROUNDS]
#   TREE    the tree to index (built with bench/make_tree.py when missing); default
#           ${TMPDIR:-/tmp}/quelstor-bench/tree. It may sit on a loop-mounted image
#           (bench/make_loop_tree.sh makes one).
#   ROUNDS  rounds of each command (default 3); the medians are compared
#
# Must run as root (it writes /proc/sys/vm/drop_caches, which empties the whole machine's cache).
# Each round runs updatedb, qel and find in turn, each after `sync; echo 3 > drop_caches`:
#   updatedb  -o FRESH.db -U TREE -l 0 --prunepaths '' (a new database each time: given an old one,
#             updatedb skips folders whose time did not change); it lists folders and stats none
#   qel       index, on every core the script may use (the listers grow while they wait on the disk)
#   find      -printf '%s %T@ %y %p\n' (a stat per entry, one at a time)
# Prints wall and CPU (user+sys) seconds of every run with the load average taken just before it,
# then the medians and the ratio qel/updatedb (target <= 1.2). The qel build is Release, in
# QUELSTOR_BENCH_BUILD (default build/bench), or the binary QUELSTOR_BENCH_QEL names (not rebuilt).
# QUELSTOR_BENCH_FIND=0 leaves find out (it is the slowest of the three and no target depends on it).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-${TMPDIR:-/tmp}/quelstor-bench/tree}
rounds=${2:-3}
build=${QUELSTOR_BENCH_BUILD:-$repo/build/bench}

if [ "$(id -u)" -ne 0 ]; then
  echo "bench_cold.sh drops the page cache: run it as root" >&2
  exit 2
fi
"$repo/scripts/install-deps.sh" bench
[ -d "$tree" ] || python3 "$repo/bench/make_tree.py" "$tree"
qel=${QUELSTOR_BENCH_QEL:-}
if [ -z "$qel" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF \
    -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target qel >/dev/null
  qel="$build/bin/qel"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quelstor-bench-cold.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$qel" --home "$home" new --title cold --include "$tree" >/dev/null

python3 - "$qel" "$home" "$tree" "$rounds" "${QUELSTOR_BENCH_FIND:-1}" <<'PY'
import os, statistics, subprocess, sys
qel, home, tree, rounds, with_find = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] != "0"
db = os.path.join(home, "updatedb.db")
cmds = {
    "updatedb": ["updatedb", "-o", db, "-U", tree, "-l", "0", "--prunepaths", "",
                 "--prunefs", "", "--prunenames", ""],
    "qel": [qel, "--home", home, "index"],
    "find": ["find", tree, "-printf", "%s %T@ %y %p\n"],
}
if not with_find:
    del cmds["find"]
timefile = os.path.join(home, "time")

def drop_caches():
    subprocess.check_call(["sync"])
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")

def once(name, argv):
    """Wall and CPU seconds of one cold run, output discarded, with the load just before it."""
    if os.path.exists(db):
        os.unlink(db)
    drop_caches()
    load = open("/proc/loadavg").read().split()[0]
    with open(os.devnull, "w") as null:
        status = subprocess.call(["/usr/bin/time", "-f", "%e %U %S", "-o", timefile] + argv, stdout=null)
    if status != 0:
        sys.exit(f"{name} failed with status {status}")
    wall, user, system = map(float, open(timefile).read().split()[-3:])
    return wall, user + system, load

runs = {k: [] for k in cmds}
for r in range(rounds):
    for name, argv in cmds.items():  # interleaved, so all see the same machine state
        wall, cpu, load = once(name, argv)
        runs[name].append(wall)
        print(f"round {r + 1} {name:8s} wall {wall:7.2f} s  cpu {cpu:7.2f} s  load {load}", flush=True)
items = open(os.path.join(home, "databases", "Databases.ini"), encoding="utf-8").read().split("TotalItems:")[1].split()[0]
print(f"tree: {tree} ({items} entries indexed), {rounds} cold rounds, {len(os.sched_getaffinity(0))} cores")
med = {k: statistics.median(v) for k, v in runs.items()}
for k in cmds:
    print(f"{k:8s} median {med[k]:7.2f} s  (min {min(runs[k]):.2f}, max {max(runs[k]):.2f})")
print(f"ratio qel/updatedb: {med['qel'] / med['updatedb']:.2f}  (target <= 1.2)")
if with_find:
    print(f"ratio qel/find:     {med['qel'] / med['find']:.2f}")
PY
