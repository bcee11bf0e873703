#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts everything where a desktop expects it, and the desktop
# entry is one that desktop-file-validate accepts. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/qel bin/quelstor share/applications/quelstor.desktop \
         share/icons/hicolor/scalable/apps/quelstor.svg share/doc/quelstor/README.md; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/qel" ] && [ -x "$prefix/bin/quelstor" ]
if [ -d "$(dirname "$0")/../../lang" ]; then
  ls "$prefix"/share/quelstor/lang/*.txt >/dev/null
fi
desktop-file-validate "$prefix/share/applications/quelstor.desktop"
"$prefix/bin/quelstor" --version | grep -q '^quelstor '
"$prefix/bin/qel" --version | grep -q '^qel '
echo "installed layout ok"
