#!/usr/bin/env bash
# Times `qel search` on the benchmark tree (~300,000 entries), on a catalogue ten times larger
# (replicated index files, without a name index), and on a tree of 3,000,000 entries indexed by
# `qel index` itself (so with its name index), against `LC_ALL=C grep -c -i -F` of the same substring over the same item file (the target: qel
# takes at most the time of that grep) and against plocate on a database of the same paths.
#
# usage: bench/bench_search.sh            (ROUNDS=7 BENCH_DIR=build/bench_search by default)
#        BASE_QEL=/path/to/older/qel bench/bench_search.sh
#          also indexes the 3M tree with that qel (one without the name index, e.g. a Release build of
#          an older commit) and prints both indexing times, medians of INDEX_ROUNDS (5) interleaved
#          rounds: the cost of writing the name index.
#
# Prints, per catalogue and query: medians of wall time over ROUNDS runs (after one warm-up run,
# so every file is in the page cache), the ratio qel/grep and qel/plocate, the number of hits and
# the peak memory per hit (peak RSS above that of a search that finds nothing, divided by the hits).
# grepL_s, for reading the ratios: the same grep printing its matching lines instead of counting
# them, since qel prints every hit (38 MB for the common substring of the large catalogue).
# Every command writes to a pipe (GNU grep stops at the first match when its output is /dev/null).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${BENCH_DIR:-$ROOT/build/bench_search}
ROUNDS=${ROUNDS:-7}
BUILD=$ROOT/build/bench
QEL=$BUILD/bin/qel
"$ROOT/scripts/install-deps.sh" bench
mkdir -p "$WORK"

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qel >/dev/null

echo "== tree" >&2
python3 "$ROOT/bench/make_tree.py" "$WORK/tree"

H1=$WORK/home1 H10=$WORK/home10
if [ ! -s "$H1/databases/Databases.ini" ]; then
  echo "== index files of the tree" >&2
  mkdir -p "$H1"  # qel creates the databases folder, not the program folder above it
  if "$QEL" --help | grep -qE '^  index '; then
    "$QEL" --home "$H1" new --title Tree --include "$WORK/tree" >/dev/null
    "$QEL" --home "$H1" index >/dev/null
  else
    python3 "$ROOT/bench/index_files.py" write "$WORK/tree" "$H1"
  fi
fi
if [ ! -s "$H10/databases/Databases.ini" ]; then
  echo "== ten copies" >&2
  python3 "$ROOT/bench/index_files.py" replicate "$H1" "$H10" 10
fi

H3M=$WORK/home3m
echo "== 3M tree" >&2
python3 "$ROOT/bench/make_tree.py" "$WORK/tree3m" --entries 3000000
index_time() {  # qel, home: seconds of a fresh `qel index` of the 3M tree (peak RSS KB on fd 3)
  rm -rf "$2"; mkdir -p "$2"
  "$1" --home "$2" new --title Tree3M --include "$WORK/tree3m" >/dev/null
  /usr/bin/time -f '%e %M' -o "$WORK/index.time" "$1" --home "$2" index >/dev/null
  cat "$WORK/index.time"
}
if [ ! -s "$H3M/databases/Databases.ini" ] || [ -n "${BASE_QEL:-}" ]; then
  echo "== qel index of the 3M tree (page cache warmed by a first walk)" >&2
  index_time "$QEL" "$H3M" >/dev/null
  read -r t_new rss_new <<<"$(index_time "$QEL" "$H3M")"
  echo "qel index, 3M entries: ${t_new} s, peak RSS ${rss_new} KB"
  if [ -n "${BASE_QEL:-}" ]; then
    # Interleaved rounds, medians: one round alone swings by 20 % on a shared two-core machine.
    INDEX_ROUNDS=${INDEX_ROUNDS:-5}
    news=() bases=()
    for ((r = 0; r < INDEX_ROUNDS; ++r)); do
      read -r t rss_base <<<"$(index_time "$BASE_QEL" "$WORK/home3m_base")"; bases+=("$t")
      read -r t _ <<<"$(index_time "$QEL" "$H3M")"; news+=("$t")
    done
    python3 -c 'import statistics, sys
k = int(sys.argv[1]); new = list(map(float, sys.argv[4:4 + k])); base = list(map(float, sys.argv[4 + k:]))
n, b = statistics.median(new), statistics.median(base)
print(f"qel index, 3M entries, median of {k} interleaved rounds: with name index {n:.2f} s, without (BASE_QEL) {b:.2f} s: {100*(n/b-1):+.1f} %; peak RSS {sys.argv[2]} KB vs {sys.argv[3]} KB")' \
      "$INDEX_ROUNDS" "$rss_new" "$rss_base" "${news[@]}" "${bases[@]}"
    rm -rf "$WORK/home3m_base"
  fi
fi
ITEMS3M=$H3M/databases/$(python3 "$ROOT/bench/index_files.py" realname "$H3M").dbt
NAMES3M=${ITEMS3M%.dbt}.dbn
python3 -c 'import os, sys
i, n = os.path.getsize(sys.argv[1]), os.path.getsize(sys.argv[2])
print(f"3M: item file {i} bytes, name index {n} bytes = {n/i:.3f} of the item file")' "$ITEMS3M" "$NAMES3M"

echo "== plocate databases" >&2
if [ ! -s "$WORK/tree3m.plocate.db" ]; then
  updatedb -l 0 -U "$WORK/tree3m" -o "$WORK/tree3m.plocate.db"
fi
if [ ! -s "$WORK/tree1.plocate.db" ]; then
  updatedb -l 0 -U "$WORK/tree" -o "$WORK/tree1.plocate.db"
fi
if [ ! -s "$WORK/tree10.plocate.db" ]; then
  python3 "$ROOT/bench/index_files.py" paths "$H10" >"$WORK/tree10.paths"
  plocate-build -p -l no "$WORK/tree10.paths" "$WORK/tree10.plocate.db"
  rm -f "$WORK/tree10.paths"
fi

ITEMS1=$H1/databases/$(python3 "$ROOT/bench/index_files.py" realname "$H1").dbt
ITEMS10=$H10/databases/$(python3 "$ROOT/bench/index_files.py" realname "$H10").dbt
# A name that occurs once in the tree, for the Sensitive exact-name query: a folder's, since file
# names of the tree hold a space (which would make two terms).
exact_name() { grep -a -m 1000 '\[///\]f\[///\]' "$1" | tail -1 | awk -F '\\[///\\]' '{print $2}'; }

queries_of() {  # item file: name | qel arguments | grep substring | plocate arguments
  local exact; exact=$(exact_name "$1")
  QUERIES=(
    "rare substring|82443|82443|-i 82443"
    "common substring|jpg|jpg|-i jpg"
    "*.jpg <canon>|*.jpg <canon>|.jpg|-i .jpg canon"
    "Sensitive exact name|--sensitive $exact|$exact|-b $exact"
  )
}

median_of() {  # hyperfine json -> median seconds of command $2
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

peak_kb() { { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -1; }

printf '\n%-8s %-22s %9s %9s %9s %8s %8s %9s %10s %9s\n' catalogue query qel_s grep_s plocate_s qel/grep qel/ploc hits bytes/hit grepL_s
for scale in 1 10 3m; do
  home=$WORK/home$scale; items=$ITEMS1; [ "$scale" = 10 ] && items=$ITEMS10; [ "$scale" = 3m ] && items=$ITEMS3M
  pdb=$WORK/tree$scale.plocate.db
  queries_of "$items"
  base_kb=$(peak_kb "$QEL" --home "$home" search zzzzqqqxxx)
  for q in "${QUERIES[@]}"; do
    IFS='|' read -r name qargs gsub pargs <<<"$q"
    # qel arguments: an optional --sensitive, then the expression as one argument.
    if [[ $qargs == --sensitive\ * ]]; then qcmd=("$QEL" --home "$home" search --sensitive "${qargs#--sensitive }")
    else qcmd=("$QEL" --home "$home" search "$qargs"); fi
    read -r -a pcmd <<<"plocate -d $pdb $pargs"
    hits=$({ "${qcmd[@]}" || true; } | wc -l)
    json=$WORK/hf.json
    hyperfine -N --warmup 1 --runs "$ROUNDS" --output=pipe --export-json "$json" -i \
      "$(printf '%q ' "${qcmd[@]}")" \
      "$(printf '%q ' env LC_ALL=C grep -c -i -F -- "$gsub" "$items")" \
      "$(printf '%q ' "${pcmd[@]}")" \
      "$(printf '%q ' env LC_ALL=C grep -i -F -- "$gsub" "$items")" >/dev/null 2>&1
    tq=$(median_of "$json" 0) tg=$(median_of "$json" 1) tp=$(median_of "$json" 2) tl=$(median_of "$json" 3)
    kb=$(peak_kb "${qcmd[@]}")
    per_hit=$(python3 -c "import sys; h=int(sys.argv[3]); print('-' if h==0 else round(max(0,int(sys.argv[1])-int(sys.argv[2]))*1024/h))" "$kb" "$base_kb" "$hits")
    python3 -c 'import sys
s, name, q, g, p, hits, ph, l = sys.argv[1:]
q, g, p, l = float(q), float(g), float(p), float(l)
print(f"{s + (chr(120) if s.isdigit() else str()):<8} {name:<22} {q:9.4f} {g:9.4f} {p:9.4f} {q/g:8.2f} {q/p:8.2f} {hits:>9} {ph:>10} {l:9.4f}")' \
      "$scale" "$name" "$tq" "$tg" "$tp" "$hits" "$per_hit" "$tl"
  done
  echo "$scale: item file $(stat -c %s "$items") bytes; peak RSS of a search that finds nothing: $base_kb KB"
done

# Many extensions: 200,000 hits in a Maildir, where every name has an extension of its own, against
# the same names with one extension. Memory and time must follow the hits, not the extensions.
printf '\n%-26s %9s %9s %10s %12s\n' "200,000 mail hits" qel_s hits peak_KB bytes/hit
for kind in one many; do
  home=$WORK/mail_$kind
  [ -s "$home/databases/Databases.ini" ] || python3 "$ROOT/bench/index_files.py" maildir "$home" 200000 "$kind"
  base_kb=$(peak_kb "$QEL" --home "$home" search zzzzqqqxxx)
  json=$WORK/hf.json
  hyperfine -N --warmup 1 --runs "$ROUNDS" --output=pipe --export-json "$json" -i \
    "$(printf '%q ' "$QEL" --home "$home" search mailhost)" >/dev/null 2>&1
  hits=$({ "$QEL" --home "$home" search mailhost || true; } | wc -l)
  kb=$(peak_kb "$QEL" --home "$home" search mailhost)
  python3 -c 'import sys
kind, t, hits, kb, base = sys.argv[1:]
label = kind + " extension" + ("s" if kind == "many" else "")
print(f"{label:<26} {float(t):9.4f} {hits:>9} {kb:>10} {round(max(0, int(kb) - int(base)) * 1024 / max(1, int(hits))):>12}")' \
    "$kind" "$(median_of "$json" 0)" "$hits" "$kb" "$base_kb"
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
