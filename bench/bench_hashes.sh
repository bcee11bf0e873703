#!/usr/bin/env bash
# Content hashes while indexing, two figures:
#  1. hashing about 2 GB of files (a few large ones and many small and middling ones) against `cat` of
#     the same files, in the same cache state (target: at least 90 % of cat's speed). Warm: both read
#     from the page cache (one read of everything first). Cold: the caches dropped before each run,
#     only when this process may write /proc/sys/vm/drop_caches (root outside a container).
#  2. a re-index of an unchanged tree (SMALL files) whose database records hashes, against a database
#     of the same tree without (target: at most 1.2 times as long).
# The hashing run is `qel index` with the hash file removed first, so it hashes every file; the walk it
# also does is part of its time (and of the figure): a few thousand entries.
#
# usage: bench/bench_hashes.sh   (ROUNDS=5 GB=2 SMALL=200000 BENCH_DIR=build/bench_hashes by default)
#
# Each timed pair runs interleaved (A B A B ...), and every line prints the load average beside it.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${BENCH_DIR:-$ROOT/build/bench_hashes}
ROUNDS=${ROUNDS:-5}
GB=${GB:-2}
SMALL=${SMALL:-200000}
BUILD=${BUILD_DIR:-$WORK/build}
QEL=$BUILD/bin/qel
mkdir -p "$WORK"

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qel >/dev/null

BIG=$WORK/big SMALLTREE=$WORK/small HOME_=$WORK/home
echo "== trees" >&2
# A fixed seed: the same bytes every time. Large files of 64 MB, middling of 1-8 MB, small of 4-64 KB.
if [ ! -f "$BIG/.done-$GB" ]; then
  rm -rf "$BIG"
  python3 - "$BIG" "$GB" <<'EOF'
import os, random, sys
root, gb = sys.argv[1], float(sys.argv[2])
rng = random.Random(23)
total, target = 0, int(gb * (1 << 30))
block = rng.randbytes(1 << 20)
def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n]); left -= n
        f.write(rng.randbytes(16))  # no two files alike
    return size + 16
i = 0
while total < target:
    kind = i % 20
    size = (64 << 20) if kind == 0 else rng.randint(1 << 20, 8 << 20) if kind < 8 else rng.randint(4 << 10, 64 << 10)
    total += write(os.path.join(root, f"d{i % 37}", f"f{i}.bin"), size)
    i += 1
print(f"{i} files, {total / 1e9:.2f} GB", file=sys.stderr)
EOF
  touch "$BIG/.done-$GB"
fi
if [ ! -f "$SMALLTREE/.done-$SMALL" ]; then
  rm -rf "$SMALLTREE"
  python3 - "$SMALLTREE" "$SMALL" <<'EOF'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, f"a{i % 50}", f"b{i % 997}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"file{i}.txt"), "w") as f:
        f.write(f"contents of file {i}\n" * (1 + i % 40))
EOF
  touch "$SMALLTREE/.done-$SMALL"
fi

rm -rf "$HOME_"
Q() { "$QEL" --home "$HOME_" "$@"; }
Q new --title Big --include "$BIG" --hashes on >/dev/null
Q new --title Hashed --include "$SMALLTREE" --hashes on >/dev/null
Q new --title Plain --include "$SMALLTREE" --hashes off >/dev/null
DBS=$HOME_/databases
real_name() { awk -F'\t' -v t="$1" '$1 == t { print $2 }' < <(Q status --format tsv); }
BIG_DBH=$DBS/$(real_name Big).dbh
BYTES=$(find "$BIG" -type f ! -name '.done-*' -printf '%s\n' | awk '{ s += $1 } END { printf "%d\n", s }')

can_drop=0
if [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then can_drop=1; fi

# timed LABEL CMD...: appends "label wall cpu" to $WORK/times
timed() {
  local label=$1
  shift
  # Through bash -c, so that the shell functions below can be timed (the same small start on both sides).
  /usr/bin/time -f '%e %U %S' -o "$WORK/one.time" bash -c "$*" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  read -r wall user sys <"$WORK/one.time"
  echo "$label $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $(cut -d' ' -f1 /proc/loadavg)" >>"$WORK/times"
}
hash_all() { rm -f "$BIG_DBH"; Q index Big; }
cat_all() { find "$BIG" -type f ! -name '.done-*' -print0 | xargs -0 cat; }
export QEL HOME_ BIG BIG_DBH
export -f Q hash_all cat_all

summary() {
  python3 - "$WORK/times" "$1" "$2" "$3" "$4" <<'EOF'
import statistics, sys
path, a, b, what, bytes_ = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
rows = [l.split() for l in open(path) if l.strip()]
def med(label, col):
    return statistics.median(float(r[col]) for r in rows if r[0] == label)
loads = [r[3] for r in rows]
wa, wb = med(a, 1), med(b, 1)
line = f"{what}: {a} {wa:.2f} s wall ({med(a, 2):.2f} s cpu), {b} {wb:.2f} s wall ({med(b, 2):.2f} s cpu)"
if bytes_:
    line += f"; {bytes_ / wa / 1e6:.0f} vs {bytes_ / wb / 1e6:.0f} MB/s: {a} at {100 * wb / wa:.0f} % of {b}'s speed"
else:
    line += f"; {a} takes {wa / wb:.2f} x {b}'s time"
print(line + f"  [median of {len(rows) // 2} each; load {min(loads)}-{max(loads)}]")
EOF
}

echo "== hashing $((BYTES / 1000000)) MB against cat, warm cache" >&2
hash_all >/dev/null
cat_all >/dev/null  # everything in the page cache (when it fits)
: >"$WORK/times"
for ((r = 0; r < ROUNDS; ++r)); do
  timed hash hash_all
  timed cat cat_all
done
summary hash cat "hashing, warm cache" "$BYTES"

if [ "$can_drop" = 1 ]; then
  echo "== hashing against cat, caches dropped before each run" >&2
  : >"$WORK/times"
  for ((r = 0; r < ROUNDS; ++r)); do
    sync; echo 3 >/proc/sys/vm/drop_caches; timed hash hash_all
    sync; echo 3 >/proc/sys/vm/drop_caches; timed cat cat_all
  done
  summary hash cat "hashing, cold cache" "$BYTES"
else
  echo "hashing, cold cache: not measured (/proc/sys/vm/drop_caches cannot be written here)"
fi

echo "== re-index of an unchanged tree of $SMALL files, with hashes against without" >&2
Q index Hashed >/dev/null
Q index Plain >/dev/null
: >"$WORK/times"
for ((r = 0; r < ROUNDS; ++r)); do
  timed hashed Q index Hashed
  timed plain Q index Plain
done
summary hashed plain "re-index of an unchanged tree" 0
