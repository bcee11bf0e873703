#!/usr/bin/env bash
# Stored previews: how fast indexing makes them, how large they are, and what the option costs a tree
# without pictures.
#
# usage: bench/bench_previews.sh [WORK] [ROUNDS]
#   WORK    where the pictures and the tree are made (kept for the next run); default
#           ${TMPDIR:-/tmp}/quelstor-bench/previews
#   ROUNDS  timed rounds of each measure (default 3)
#
# 1. 2,000 camera pictures (4000 x 3000 JPEG, fixed seed, bench/make_pictures.cpp): 1,600 with the
#    160 x 120 thumbnail cameras embed in their EXIF block, 400 without (those need a scaled decode).
#    Each kind is a database of its own with previews on; each round indexes it from scratch (its
#    previews file removed first, so nothing is reused) and reports pictures per second, wall and CPU
#    (user+sys) time. Targets on two cores: >= 150/s with thumbnails, >= 40/s without. Then the
#    average preview size (bytes of the previews file per picture, headers included; target <= 12 KB)
#    and a re-index of the unchanged pictures (every preview reused).
# 2. A tree of 100,000 files with no picture, indexed with previews on and off, rounds interleaved:
#    the ratio of the medians (target ~1.0: the option costs nothing without pictures; previews off
#    is today's indexing, the pass not running at all).
# Warm cache: one untimed round first. qel is a Release build in $BUILD (default build/bench). Each
# figure is printed with the machine's load (/proc/loadavg) at that moment.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/quelstor-bench/previews}
rounds=${2:-3}

"$repo/scripts/install-deps.sh" bench
build=${BUILD:-$repo/build/bench}
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF \
  -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target qel quelstor_previews >/dev/null
qel="$build/bin/qel"

mkdir -p "$work"
if [ ! -f "$work/pictures.stamp" ]; then
  echo "making 2,000 pictures of 4000 x 3000 in $work (once) ..." >&2
  g++ -O2 -o "$work/make_pictures" "$repo/bench/make_pictures.cpp" -ljpeg
  rm -rf "$work/thumbs" "$work/plain"
  mkdir -p "$work/thumbs" "$work/plain" "$work/mixed"
  "$work/make_pictures" "$work/mixed" 2000 1600 8
  for i in $(seq -f %05g 0 1599); do mv "$work/mixed/IMG_$i.JPG" "$work/thumbs/"; done
  mv "$work/mixed/"*.JPG "$work/plain/"
  rmdir "$work/mixed"
  touch "$work/pictures.stamp"
fi
if [ ! -f "$work/nopictures.stamp" ]; then
  python3 - "$work/nopictures" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(2026)
exts = "txt pdf doc mp3 flac mp4 zip c h py json xml log csv html".split()
for d in range(1000):
    folder = os.path.join(root, "d%03d" % (d // 50), "f%04d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        open(os.path.join(folder, "file%03d.%s" % (f, rng.choice(exts))), "w").close()
PY
  touch "$work/nopictures.stamp"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quelstor-bench-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$qel" --home "$home" new --title thumbs --include "$work/thumbs" --previews on >/dev/null
"$qel" --home "$home" new --title plain --include "$work/plain" --previews on >/dev/null
"$qel" --home "$home" new --title tree-on --include "$work/nopictures" --previews on >/dev/null
"$qel" --home "$home" new --title tree-off --include "$work/nopictures" --previews off >/dev/null

python3 - "$qel" "$home" "$rounds" "$work" <<'PY'
import glob, os, resource, statistics, subprocess, sys, time
qel, home, rounds, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
dbs = os.path.join(home, "databases")

def load():
    return open("/proc/loadavg").read().split()[0]

def real_name(title):
    out = subprocess.check_output([qel, "--home", home, "status", "--format", "tsv", title], text=True)
    return out.split("\t")[1]

def run(title):
    """Wall and CPU (user+sys of the child) seconds of one `qel index TITLE`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.check_call([qel, "--home", home, "index", title], stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

def drop_previews(title):
    for f in glob.glob(os.path.join(dbs, real_name(title) + ".dbq")):
        os.remove(f)

for title, count, target in (("thumbs", 1600, 150), ("plain", 400, 40)):
    drop_previews(title); run(title)  # warm the cache
    walls, cpus = [], []
    for _ in range(rounds):
        drop_previews(title)
        w, c = run(title)
        walls.append(w); cpus.append(c)
    w, c = statistics.median(walls), statistics.median(cpus)
    size = os.path.getsize(os.path.join(dbs, real_name(title) + ".dbq"))
    print(f"{title:7s} {count} pictures: {count / w:7.1f} pictures/s (target >= {target})  "
          f"wall {w:.2f} s  cpu {c:.2f} s  previews {size / count / 1024:.1f} KB each  load {load()}")
    rw, rc = run(title)
    print(f"{title:7s} re-index, every preview reused: wall {rw:.2f} s  cpu {rc:.2f} s  load {load()}")

run("tree-on"); run("tree-off")
on, off = [], []
for _ in range(rounds):
    on.append(run("tree-on")); off.append(run("tree-off"))
mon, moff = statistics.median(w for w, _ in on), statistics.median(w for w, _ in off)
con, coff = statistics.median(c for _, c in on), statistics.median(c for _, c in off)
print(f"100,000 files, no picture: previews on wall {mon:.2f} s cpu {con:.2f} s; "
      f"off wall {moff:.2f} s cpu {coff:.2f} s; on/off {mon / moff:.2f} (cpu {con / coff:.2f})  load {load()}")
PY
