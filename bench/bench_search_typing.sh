#!/usr/bin/env bash
# Search as you type at 1 M and 3 M entries: the time from the last keystroke to the first rows in
# the list (the typing pause included), and the longest the event loop waits while a search runs
# (how long a key can wait), also for a text typed over a running search. Then every entry found by
# Enter: Enter to the rows shown in the order a search ends in, a sort by Name after it, the longest
# wait of the event loop over both, and the resident bytes a row costs beyond its name (twice: the
# second search replaces the first one's rows). The machine's load is printed beside each figure.
#
# usage: bench/bench_search_typing.sh [ENTRIES...]   (default 1000000 3000000; Release build in build/bench_gui)
#        BUILD=build/other bench/bench_search_typing.sh ...   (an existing build of quelstor_gui)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench_gui}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000000 3000000)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "== configure (Release) in $BUILD" >&2
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
fi
echo "== build $(grep CMAKE_BUILD_TYPE: "$BUILD/CMakeCache.txt" | cut -d= -f2) in $BUILD" >&2
cmake --build "$BUILD" -j2 --target quelstor_gui >/dev/null
g++ -std=c++20 -O2 -fPIC "$ROOT/bench/search_typing_bench.cpp" -o "$BUILD/search_typing_bench" \
  -I"$ROOT/src/gui" -I"$ROOT/src/engine" -I"$BUILD/src/gui/quelstor_gui_autogen/include" \
  "$BUILD/src/gui/libquelstor_gui.a" "$BUILD/src/engine/libquelstor_engine.a" \
  $(pkg-config --cflags --libs Qt6Widgets blkid libzip)
for n in "${SIZES[@]}"; do
  echo "== $n entries, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/search_typing_bench" "$n"
done
