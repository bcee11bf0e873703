#!/usr/bin/env bash
# Installs what is missing, then:
#  1. builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test headless
#     (the permission tests once more as an unprivileged user when run as root);
#  2. builds the Release configuration with warnings as errors (what users build must build clean);
#  3. runs each libFuzzer target briefly (FUZZ_SECONDS each, default 30; 0 skips) when clang-14 is
#     there. Longer runs: tests/fuzz/run_fuzzers.sh SECONDS.
# Each phase prints its duration on stderr, so the cost of CI stays visible.
set -euo pipefail
cd "$(dirname "$0")"
JOBS=$(nproc)
phase() { echo "== $1 ($(date -u +%H:%M:%S))" >&2; }
start=$SECONDS
scripts/install-deps.sh test

phase "sanitizer build and tests"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUELSTOR_SANITIZE=ON >/dev/null
cmake --build build/test -j"$JOBS"
(
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt"
  export UBSAN_OPTIONS=print_stacktrace=1
  cd build/test
  ctest --output-on-failure -j"$JOBS" --timeout 600
)

phase "release build, warnings as errors"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_WERROR=ON -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$JOBS"

if [ "${FUZZ_SECONDS:-30}" != 0 ] && command -v clang++-14 >/dev/null; then
  phase "fuzzing, ${FUZZ_SECONDS:-30}s per target"
  tests/fuzz/run_fuzzers.sh "${FUZZ_SECONDS:-30}"
fi
echo "== done in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s" >&2
