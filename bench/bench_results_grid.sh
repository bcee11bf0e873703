#!/usr/bin/env bash
# Times the results grid with many hits: the one-batch fill at the end of a search (with the view
# painting it), every sortable header clicked both ways (the first click on each column after a
# search included), select-all with its counters, the same sorts with every row selected, and a
# second search's rows selected at once and sorted.
#
# usage: bench/bench_results_grid.sh [ROWS]      (default 1,000,000; Release build in build/bench_gui)
# Prints one "step milliseconds" line per step.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/bench_gui
ROWS=${1:-1000000}

echo "== build (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target quelstor_gui >/dev/null
g++ -std=c++20 -O2 -fPIC "$ROOT/bench/results_grid_bench.cpp" -o "$BUILD/results_grid_bench" \
  -I"$ROOT/src/gui" -I"$ROOT/src/engine" \
  "$BUILD/src/gui/libquelstor_gui.a" "$BUILD/src/engine/libquelstor_engine.a" \
  $(pkg-config --cflags --libs Qt6Widgets blkid libzip)
echo "== $ROWS rows" >&2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/results_grid_bench" "$ROWS"
