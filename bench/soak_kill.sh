#!/usr/bin/env bash
# Kills qel with SIGKILL at random moments of `qel index`, `qel new` and `qel edit`, many times over,
# and checks after every kill what a reader relies on:
#   - Databases.ini parses: header, count line, 16-line records, CR LF after every line;
#   - every index pair on disk is complete: the item file starts with its header, every line ends in
#     CR LF, folder numbers of the folder file run 0, 1, 2, ..., item folder numbers never decrease and
#     all have their folder record. A swap cut short (its journal still there) is judged as the next
#     process will finish it: each file it names replaced by its temporary.
# At the end one more `qel new` takes the lock, which must leave no temporary and no journal behind.
#
# usage: bench/soak_kill.sh [ROUNDS] [QEL]
#   ROUNDS  kills (default 300)
#   QEL     the qel to test (default build/dev/bin/qel, built when missing)
# Prints the number of kills of each command, how many landed while qel was still running, and every
# violation found (exit status 1 when there is one).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-300}
qel=${2:-$repo/build/dev/bin/qel}
if [ ! -x "$qel" ]; then
  cmake -S "$repo" -B "$repo/build/dev" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$repo/build/dev" -j2 --target qel >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quelstor-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/databases"
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(4000):
    d = os.path.join(root, "d%02d" % (i // 200), "e%04d" % i)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f.txt"), "w") as f:
        f.write("x")
PY
for t in one two three; do "$qel" --home "$home" new --title "$t" --include "$work/tree" >/dev/null; done

check() {
  python3 - "$home/databases" <<'PY'
import os, sys
db = sys.argv[1]
bad = []
def lines(data, name):
    if data and not data.endswith(b"\r\n"):
        bad.append(name + ": last line cut")
    out = data.split(b"\r\n")[:-1] if data else []
    if any(b"\n" in l or b"\r" in l for l in out):
        bad.append(name + ": a bare line break")
    return out
# Files as the next process will see them once an interrupted swap is finished.
effective = {}
for n in os.listdir(db):
    if n.endswith(".swap"):
        for row in open(os.path.join(db, n), "rb").read().decode().splitlines():
            tmp, target = row.split("\t")
            if os.path.exists(os.path.join(db, tmp)):
                effective[target] = tmp
def read(name):
    return open(os.path.join(db, effective.get(name, name)), "rb").read()
reg = lines(read("Databases.ini"), "Databases.ini")
if len(reg) < 3 or reg[0] != b";Databases - NOT EDIT - v.2020" or not reg[1].startswith(b"NumberDatabases:"):
    bad.append("Databases.ini: header or count line")
else:
    count = int(reg[1][16:])
    if count * 16 != len(reg) - 3:
        bad.append("Databases.ini: count %d, %d record lines" % (count, len(reg) - 3))
names = set(n[:-4] for n in os.listdir(db) if n.endswith(".dbt") or n.endswith(".prt"))
for name in names:
    try:
        items = lines(read(name + ".dbt"), name + ".dbt")
        folders = lines(read(name + ".prt"), name + ".prt")
    except FileNotFoundError as e:
        bad.append("half a pair: " + str(e))
        continue
    for k, f in enumerate(folders):
        if not f.startswith(b"%d[///]" % k):
            bad.append("%s.prt: line %d" % (name, k))
            break
    if not items or items[0] != b";Databases - NOT EDIT - v.2020":
        bad.append(name + ".dbt: header")
    last = 0
    for it in items[1:]:
        n = int(it.split(b"[///]", 1)[0])
        if n < last or n >= len(folders):
            bad.append("%s.dbt: folder number %d (of %d)" % (name, n, len(folders)))
            break
        last = n
for b in bad:
    print("VIOLATION", b)
sys.exit(1 if bad else 0)
PY
}

violations=0
declare -A kills=([index]=0 [new]=0 [edit]=0)
alive=0
for ((i = 1; i <= rounds; i++)); do
  case $((RANDOM % 4)) in
    0 | 1) cmd=index; args=(index) ;;
    2) cmd=new; args=(new --title "soak $i" --include "$work/tree") ;;
    *) cmd=edit; args=(edit two --title two --every $((RANDOM % 50 + 1))) ;;
  esac
  "$qel" --home "$home" "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  if kill -9 "$pid" 2>/dev/null; then alive=$((alive + 1)); fi
  wait "$pid" 2>/dev/null || true
  kills[$cmd]=$((kills[$cmd] + 1))
  if ! check; then violations=$((violations + 1)); fi
done
"$qel" --home "$home" new --title final --include "$work/tree" >/dev/null
left=$(find "$home/databases" -name '*.tmp-*' -o -name '*.swap' | wc -l)
echo "kills: index ${kills[index]}, new ${kills[new]}, edit ${kills[edit]}; ${alive} while qel was running"
echo "rounds with a violation: $violations; temporaries or journals left after the next lock: $left"
[ "$violations" -eq 0 ] && [ "$left" -eq 0 ]
