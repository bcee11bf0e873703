#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (build/fuzz) and runs each for a chosen time, starting
# from its seed corpus under tests/fuzz/corpus (the inputs it finds go to build/fuzz/corpus, not
# into the repository). A crash, a leak, undefined behaviour or an input slower than TIMEOUT seconds
# (the readers are meant to be linear) stops that target and fails the script; the input is kept as
# build/fuzz/<target>-crash-* (or -leak-, -timeout-, -oom-) and copied to tests/fuzz/crashes/<target>/,
# where the ordinary test build replays it (fuzz_replay_<target>, see tests/fuzz/CMakeLists.txt):
# commit it with the fix. Those kept samples also seed the next runs.
#
# usage: tests/fuzz/run_fuzzers.sh [SECONDS_EACH [TARGET...]]     (default: 60 s, every target)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SECONDS_EACH=${1:-60}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(registry_fuzz expression_fuzz index_search_fuzz import_fuzz tree_fuzz settings_fuzz
                                       language_fuzz name_index_fuzz options_fuzz picture_fuzz exif_fuzz side_file_fuzz
                                       changed_marks_fuzz)
TIMEOUT=${TIMEOUT:-10}
BUILD=$ROOT/build/fuzz

command -v clang++-14 >/dev/null || { echo "run_fuzzers: clang++-14 is not installed" >&2; exit 2; }
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQUELSTOR_FUZZ=ON -DQUELSTOR_BUILD_GUI=OFF -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target "${TARGETS[@]}" >/dev/null

status=0
for t in "${TARGETS[@]}"; do
  corpus=$BUILD/corpus/$t
  mkdir -p "$corpus"
  kept=$ROOT/tests/fuzz/crashes/$t
  seeds=("$corpus" "$ROOT/tests/fuzz/corpus/$t")
  [ -d "$kept" ] && seeds+=("$kept")
  echo "== $t: ${SECONDS_EACH}s" >&2
  if ! (cd "$BUILD" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$BUILD/bin/$t" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -rss_limit_mb=2048 \
        -artifact_prefix="$BUILD/$t-" -print_final_stats=1 "${seeds[@]}" \
        2>"$BUILD/$t.log"); then
    echo "run_fuzzers: $t failed; see $BUILD/$t.log" >&2
    tail -30 "$BUILD/$t.log" >&2
    for f in "$BUILD/$t"-{crash,leak,timeout,oom}-*; do
      [ -f "$f" ] || continue
      mkdir -p "$kept"
      cp "$f" "$kept/${f##*/"$t"-}"
      echo "run_fuzzers: kept as tests/fuzz/crashes/$t/${f##*/"$t"-}" >&2
    done
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$BUILD/$t.log" >&2 || true
  fi
done
exit $status
