#!/usr/bin/env bash
# How a search should read the item file on this machine: pread into one reused buffer, the whole file
# mapped, or mapped with each 8 MB window made present in one call and let go after; on one core and
# on two. Runs the same searches of the 3M-entry catalogue of bench_shapes.sh (made first when it is
# missing) without the name index, so every one reads the whole item file, each way in its own
# process, the ways interleaved round by round. Prints per search and way the medians of wall time
# and CPU time (user + system), the peak resident memory and the hits (the same for every way), with
# the load average beside each line.
#
# usage: bench/bench_scan_access.sh   (ROUNDS=7 BENCH_DIR=build/bench_search BUILD=build/bench)
#        COLD=1 bench/bench_scan_access.sh   also one-hit searches with the page cache dropped before
#          each run (needs root), printing the bytes read from the device.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${BENCH_DIR:-$ROOT/build/bench_search}
ROUNDS=${ROUNDS:-7}
BUILD=${BUILD:-$ROOT/build/bench}
QEL=$BUILD/bin/qel
"$ROOT/scripts/install-deps.sh" bench >/dev/null
mkdir -p "$WORK"

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qel quelstor_engine >/dev/null
BENCH=$BUILD/scan_access_bench
g++ -std=c++20 -O2 "$ROOT/bench/scan_access_bench.cpp" -o "$BENCH" -I"$ROOT/src/engine" \
  "$BUILD/src/engine/libquelstor_engine.a" $(pkg-config --libs blkid) -lpthread -ldl

H3M=$WORK/shapes_3m
if [ ! -s "$H3M/databases/Databases.ini" ]; then
  echo "== the 3M catalogue of bench_shapes.sh" >&2
  SIZES=3m ROUNDS=1 "$ROOT/bench/bench_shapes.sh" >/dev/null
fi
REAL=$(python3 "$ROOT/bench/index_files.py" realname "$H3M")
DB=$H3M/databases/
echo "item file: $(stat -c %s "$DB$REAL.dbt") bytes"

WAYS=("read 1" "map 1" "windows 1" "read 2" "map 2" "windows 2")
QUERIES=("jpg" "82443" "zzzqqqxxx" "holiday 12" "*.jp?")

printf '\n%-12s %-10s %9s %9s %10s %9s  %s\n' query way wall_s cpu_s peak_KB hits load
for q in "${QUERIES[@]}"; do
  results=$(mktemp)
  "$BENCH" "$DB" "$REAL" read 1 noindex "$q" 2>/dev/null | wc -l >/dev/null  # warm the page cache
  for ((r = 0; r < ROUNDS; ++r)); do
    for way in "${WAYS[@]}"; do
      read -r access threads <<<"$way"
      line=$({ "$BENCH" "$DB" "$REAL" "$access" "$threads" noindex "$q" | wc -l >/dev/null; } 2>&1)
      echo "$access $threads $line $(cut -d' ' -f1 /proc/loadavg)" >>"$results"
    done
  done
  python3 - "$q" "$results" <<'EOF'
import statistics, sys
q, path = sys.argv[1], sys.argv[2]
rows = {}
for line in open(path):
    access, threads, wall, cpu, kb, hits, load = line.split()
    rows.setdefault((access, threads), []).append((float(wall), float(cpu), int(kb), int(hits), float(load)))
for (access, threads), rs in rows.items():
    wall = statistics.median(r[0] for r in rs)
    cpu = statistics.median(r[1] for r in rs)
    kb = max(r[2] for r in rs)
    hits = {r[3] for r in rs}
    loads = [r[4] for r in rs]
    print(f"{q:<12} {access + '/' + threads + 'core':<10} {wall:9.4f} {cpu:9.4f} {kb:>10} {','.join(map(str, hits)):>9}  "
          f"{min(loads):.1f}-{max(loads):.1f}")
EOF
  rm -f "$results"
done

if [ "${COLD:-0}" = 1 ]; then
  printf '\n%-12s %-10s %9s %12s\n' "cold, 1 hit" way wall_s read_bytes
  for way in "read 1" "map 1" "windows 1"; do
    read -r access threads <<<"$way"
    sync
    echo 3 >/proc/sys/vm/drop_caches
    before=$(awk '{print $3 * 512}' "/sys/class/block/$(basename "$(df --output=source "$DB" | tail -1)")/stat")
    line=$({ "$BENCH" "$DB" "$REAL" "$access" "$threads" index 82443 | wc -l >/dev/null; } 2>&1)
    after=$(awk '{print $3 * 512}' "/sys/class/block/$(basename "$(df --output=source "$DB" | tail -1)")/stat")
    printf '%-12s %-10s %9s %12s  load %s\n' 82443 "$access/1core" "$(cut -d' ' -f1 <<<"$line")" \
      "$((after - before))" "$(cut -d' ' -f1 /proc/loadavg)"
  done
fi
