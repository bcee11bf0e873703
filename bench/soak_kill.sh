#!/usr/bin/env bash
# Kills qel with SIGKILL at random moments of `qel index`, `new`, `edit`, `delete`, `import` and
# `export`, many times over, and checks after every kill what a reader relies on:
#   - Databases.ini parses: header, count line, 16-line records, CR LF after every line;
#   - every index pair on disk is complete: the item file starts with its header, every line ends in
#     CR LF, folder numbers of the folder file run 0, 1, 2, ..., item folder numbers never decrease and
#     all have their folder record; no index file is left without a registry row. A swap cut short (its journal still there) is judged as the next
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
# An archive of another catalogue, for the import rounds.
"$qel" --home "$work/other" new --title imported --include "$work/tree/d00" >/dev/null
"$qel" --home "$work/other" index >/dev/null
"$qel" --home "$work/other" export --all "$work/other.exp" 2>/dev/null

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
# A journal's first line is its token; "TMP<TAB>TARGET" renames, "<TAB>NAME" removes.
effective = {}
for n in os.listdir(db):
    if n.endswith(".swap"):
        for row in open(os.path.join(db, n), "rb").read().decode().splitlines()[1:]:
            tmp, target = row.split("\t")
            if not tmp:
                effective[target] = None
            elif os.path.exists(os.path.join(db, tmp)):
                effective[target] = tmp
def exists(name):
    return effective[name] is not None if name in effective else os.path.exists(os.path.join(db, name))
def read(name):
    if effective.get(name, name) is None:
        raise FileNotFoundError(name)
    return open(os.path.join(db, effective.get(name, name)), "rb").read()
reg = lines(read("Databases.ini"), "Databases.ini") if exists("Databases.ini") else [
    b";Databases - NOT EDIT - v.2020", b"NumberDatabases:0", b""]
if len(reg) < 3 or reg[0] != b";Databases - NOT EDIT - v.2020" or not reg[1].startswith(b"NumberDatabases:"):
    bad.append("Databases.ini: header or count line")
else:
    count = int(reg[1][16:])
    if count * 16 != len(reg) - 3:
        bad.append("Databases.ini: count %d, %d record lines" % (count, len(reg) - 3))
reals = set(reg[3 + 16 * k + 13][16:].strip().decode() for k in range((len(reg) - 3) // 16))
names = set(n[:-4] for n in os.listdir(db) if (n.endswith(".dbt") or n.endswith(".prt")) and exists(n))
for n in os.listdir(db):
    if n[-4:] in (".dbt", ".prt", ".dbn") and exists(n) and n[:-4] not in reals:
        bad.append(n + ": no row of the registry holds it")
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
declare -A kills=([index]=0 [new]=0 [edit]=0 [delete]=0 [import]=0 [export]=0)
alive=0
for ((i = 1; i <= rounds; i++)); do
  case $((RANDOM % 7)) in
    0 | 1) cmd=index; args=(index) ;;
    2) cmd=new; args=(new --title "soak $i" --include "$work/tree") ;;
    3) cmd=edit; args=(edit two --title two --every $((RANDOM % 50 + 1))) ;;
    4) cmd=import; args=(import "$work/other.exp") ;;
    5) cmd=export; args=(export --all "$work/out.exp") ;;
    *)
      # A database that a round added: a soak row, else an imported one.
      victim=$("$qel" --home "$home" list --format tsv 2>/dev/null | cut -f4 | grep -m1 -E '^(soak|imported)' || true)
      cmd=delete; args=(delete "${victim:-imported}") ;;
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
"$qel" --home "$home" export --all "$work/out.exp" 2>/dev/null  # tidies the work folders of killed ones
left=$({ find "$home/databases" "$home/tmp" -name '*.tmp-*' -o -name '*.swap' -o -name 'import-*' -o -name 'export-*' 2>/dev/null || true; } | wc -l)
echo "kills: index ${kills[index]}, new ${kills[new]}, edit ${kills[edit]}, delete ${kills[delete]}," \
  "import ${kills[import]}, export ${kills[export]}; ${alive} while qel was running"
echo "rounds with a violation: $violations; temporaries or journals left after the next lock: $left"
[ "$violations" -eq 0 ] && [ "$left" -eq 0 ]
