#!/usr/bin/env bash
# Times the results grid with many hits: the one-batch fill at the end of a search (with the view
# painting it), every sortable header clicked both ways (the first click on each column after a
# search included), select-all with its counters, the same sorts with every row selected, and a
# second search's rows selected at once and sorted. Each step prints its milliseconds, the longest
# the event loop was held within it and the machine's load; the last line the resident bytes a row
# costs beyond its name.
#
# usage: bench/bench_results_grid.sh [ROWS...]   (default 1000000; Release build in build/bench_gui)
#        BUILD=build/other bench/bench_results_grid.sh ...   (an existing build of quelstor_gui)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench_gui}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000000)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "== configure (Release) in $BUILD" >&2
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
fi
echo "== build $(grep CMAKE_BUILD_TYPE: "$BUILD/CMakeCache.txt" | cut -d= -f2) in $BUILD" >&2
cmake --build "$BUILD" -j2 --target quelstor_gui >/dev/null
g++ -std=c++20 -O2 -fPIC "$ROOT/bench/results_grid_bench.cpp" -o "$BUILD/results_grid_bench" \
  -I"$ROOT/src/gui" -I"$ROOT/src/engine" -I"$BUILD/src/gui/quelstor_gui_autogen/include" \
  "$BUILD/src/gui/libquelstor_gui.a" "$BUILD/src/engine/libquelstor_engine.a" \
  $(pkg-config --cflags --libs Qt6Widgets blkid libzip)
for n in "${SIZES[@]}"; do
  echo "== $n rows, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/results_grid_bench" "$n"
done
