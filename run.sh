#!/usr/bin/env bash
# Installs what is missing, builds Quelstor (Release) and starts the window. Arguments pass through
# (--home DIR for another program folder). Without --home the window uses the same catalogue as qel
# and an installed copy: $XDG_DATA_HOME/quelstor (~/.local/share/quelstor).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/bin/quelstor "$@"
