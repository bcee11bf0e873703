#!/usr/bin/env bash
# Kills `qel delete`, `qel import` and `qel export` at every rename and every unlink they make (strace
# injects SIGKILL at the n-th call of one system call, for n = 1, 2, ... until a run ends by itself),
# and checks the program folder after each kill, once the next writer has taken the lock:
#   - Databases.ini parses (header, count, 16-line records) and no journal or temporary is left;
#   - every indexed row has its whole pair, and no index file is left without a row;
#   - the change happened whole or not at all: the deleted row is there with its files or neither,
#     the imported rows are all there or none, an export changed nothing;
#   - no work folder of a killed import or export outlives the next one.
# usage: kill_injection_test.sh QEL
set -euo pipefail
qel=$1
command -v strace >/dev/null || { echo "strace is missing (scripts/install-deps.sh test)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelstor-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/photos/2024" "$work/tree/docs"
for i in $(seq 1 40); do : >"$work/tree/photos/2024/img$i.jpg"; : >"$work/tree/docs/note$i.txt"; done
base=$work/base
for t in One Two; do "$qel" --home "$base" new --title "$t" --include "$work/tree" >/dev/null; done
"$qel" --home "$base" index >/dev/null
# The archive comes from another catalogue, so that a pair landed without its row shows as an orphan.
for t in Imp1 Imp2; do "$qel" --home "$work/other" new --title "$t" --include "$work/tree/docs" >/dev/null; done
"$qel" --home "$work/other" index >/dev/null
"$qel" --home "$work/other" export --all "$work/both.exp" 2>/dev/null

check() {  # check HOME SCENARIO
  python3 - "$1" "$2" <<'PY'
import os, sys
home, scenario = sys.argv[1], sys.argv[2]
db = os.path.join(home, "databases")
bad = []
names = os.listdir(db)
for n in names:
    if ".tmp-" in n or n.endswith(".swap"):
        bad.append("left over: " + n)
rows = []
reg = os.path.join(db, "Databases.ini")
lines = open(reg, "rb").read().split(b"\r\n")[:-1] if os.path.exists(reg) else []
if lines:
    if lines[0] != b";Databases - NOT EDIT - v.2020" or not lines[1].startswith(b"NumberDatabases:"):
        bad.append("Databases.ini: header or count line")
    count = int(lines[1][16:])
    if count * 16 != len(lines) - 3:
        bad.append("Databases.ini: count %d, %d record lines" % (count, len(lines) - 3))
    for k in range(count):
        block = [l[16:].strip().decode() for l in lines[3 + 16 * k: 3 + 16 * k + 16]]
        rows.append({"title": block[1], "items": int(block[4]), "real": block[13]})
reals = set(r["real"] for r in rows)
for r in rows:
    for ext in (".dbt", ".prt"):
        if r["items"] > 0 and not os.path.isfile(os.path.join(db, r["real"] + ext)):
            bad.append("%s (%s) lost its %s" % (r["title"], r["real"], ext))
for n in names:
    stem, ext = os.path.splitext(n)
    if ext in (".dbt", ".prt", ".dbn", ".dbp") and stem not in reals:
        bad.append("no row for " + n)
titles = sorted(r["title"] for r in rows if r["title"] != "Probe")
allowed = {"delete": [["One", "Two"], ["Two"]],
           "import": [["One", "Two"], ["Imp1", "Imp2", "One", "Two"]],
           "export": [["One", "Two"]]}[scenario]
if titles not in allowed:
    bad.append("rows %s, expected one of %s" % (titles, allowed))
for b in bad:
    print("  " + b)
sys.exit(1 if bad else 0)
PY
}

failures=0
kills=0
run_scenario() {  # run_scenario NAME ARGS...
  local name=$1
  shift
  local home=$work/home
  for call in rename renameat2 unlink unlinkat rmdir; do
    for n in $(seq 1 200); do
      rm -rf "$home" "$work/out.exp"
      cp -a "$base" "$home"
      local rc
      rc=$( (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
        "$qel" --home "$home" "$@" >/dev/null 2>&1; echo $?) 2>/dev/null)
      "$qel" --home "$home" new --title Probe --include "$work/tree" >/dev/null 2>&1 || true
      if ! out=$(check "$home" "$name"); then
        echo "FAIL $name, killed at $call #$n:"
        echo "$out"
        failures=$((failures + 1))
      fi
      # The next import or export tidies what a killed one left in the temporary folder.
      "$qel" --home "$home" export --all "$work/again.exp" >/dev/null 2>&1 || true
      if [ -d "$home/tmp" ] && [ -n "$(ls -A "$home/tmp")" ]; then
        echo "FAIL $name, killed at $call #$n: left in tmp/: $(ls -A "$home/tmp" | tr '\n' ' ')"
        failures=$((failures + 1))
      fi
      [ $rc -ge 128 ] || break  # this run made fewer such calls: the next system call
      kills=$((kills + 1))
    done
  done
}

run_scenario delete delete One
run_scenario import import "$work/both.exp"
run_scenario export export --all "$work/out.exp"
echo "$kills kills, $failures failed checks"
[ $kills -gt 0 ] || { echo "no run was killed: strace did not inject" >&2; exit 1; }
[ $failures -eq 0 ]
