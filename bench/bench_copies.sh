#!/usr/bin/env bash
# Times `qel duplicates` over 3,000,000 entries in 5 databases (target: 3 s, at most 150 bytes of
# peak memory per entry) and `qel unique` of a 1,000,000-entry database against two of 1,000,000
# (target: 2 s), on catalogues written by bench/copies_catalogue.py (60 % of each disk's files come
# from one shared pool, so there are copies everywhere).
#
# usage: bench/bench_copies.sh          (ROUNDS=3 BENCH_DIR=build/bench_copies by default)
#
# Prints, per command: the median wall time of ROUNDS runs (after one warm-up run, so the index
# files are in the page cache), the user + system time of that run, the peak RSS, and the peak RSS
# per entry read, both as measured and above the peak of `qel list` (the program and its libraries).
# Output goes to /dev/null; its size is printed once.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${BENCH_DIR:-$ROOT/build/bench_copies}
ROUNDS=${ROUNDS:-3}
BUILD=${BUILD_DIR:-$WORK/build}
QEL=$BUILD/bin/qel
mkdir -p "$WORK"

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qel >/dev/null

echo "== catalogues" >&2
DUP=$WORK/dup5x600k UNI=$WORK/uni3x1m
python3 "$ROOT/bench/copies_catalogue.py" "$DUP" 600000 Disk1 Disk2 Disk3 Disk4 Disk5
python3 "$ROOT/bench/copies_catalogue.py" "$UNI" 1000000 Laptop Backup1 Backup2

# run NAME ENTRIES HOME ARGS...: one warm-up, then ROUNDS timed runs; prints the median's figures.
run() {
  local name=$1 entries=$2 home=$3
  shift 3
  "$QEL" --home "$home" "$@" >"$WORK/out" 2>"$WORK/err" || true
  local bytes
  bytes=$(wc -c <"$WORK/out")
  /usr/bin/time -f '%M' -o "$WORK/base.time" "$QEL" --home "$home" list >/dev/null
  local base
  base=$(cat "$WORK/base.time")
  : >"$WORK/rounds"
  for ((r = 0; r < ROUNDS; ++r)); do
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/run.time" "$QEL" --home "$home" "$@" >/dev/null 2>"$WORK/err" || true
    cat "$WORK/run.time" >>"$WORK/rounds"
  done
  python3 - "$name" "$entries" "$base" "$bytes" "$WORK/rounds" "$(tail -n 1 "$WORK/err")" <<'EOF'
import statistics, sys
name, entries, base, out_bytes, rounds, last_err = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
rows = [list(map(float, l.split())) for l in open(rounds) if l.strip()]
rows.sort(key=lambda r: r[0])
wall, user, sys_, rss = rows[len(rows) // 2]
print(f"{name}: {entries:,} entries, median of {len(rows)}: {wall:.2f} s wall ({user + sys_:.2f} s cpu), "
      f"peak RSS {rss / 1024:.1f} MB = {rss * 1024 / entries:.0f} B/entry "
      f"({(rss - base) * 1024 / entries:.0f} B/entry above qel list's {base / 1024:.1f} MB); "
      f"output {out_bytes / 1e6:.1f} MB" + (f"; stderr: {last_err}" if last_err else ""))
EOF
}

run "qel duplicates, 5 databases" 3000000 "$DUP" duplicates
run "qel duplicates --format tsv" 3000000 "$DUP" duplicates --format tsv
run "qel unique, 1M against 2M" 3000000 "$UNI" unique --db Laptop --in Backup1 --in Backup2
