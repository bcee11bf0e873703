#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts everything where a desktop expects it, the programs
# find their ZIP module there, and the desktop entry is one that desktop-file-validate accepts.
# Usage: install_test.sh BUILD_DIR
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

# The ZIP module: in the library folder, linked with libzip where ldd (and packaging tools) see it,
# while the programs themselves do not load libzip at start.
modules=$(find "$prefix" -path '*/quelstor/*quelstor_zip*' -type f)
[ "$(printf '%s\n' "$modules" | grep -c .)" = 1 ] || { echo "expected one ZIP module, found: $modules" >&2; exit 1; }
needs=$(ldd "$modules")
grep -q 'libzip\.so.* => /' <<<"$needs" || { echo "the ZIP module does not link libzip: $needs" >&2; exit 1; }
if grep -q libzip <<<"$(ldd "$prefix/bin/qel")"; then echo "qel links libzip itself" >&2; exit 1; fi
# The installed qel finds it: an export and its import into another catalogue.
work=$prefix/work
mkdir -p "$work/data" && echo x >"$work/data/kept.txt"
"$prefix/bin/qel" --home "$work/a" new --title kept --include "$work/data" >/dev/null
"$prefix/bin/qel" --home "$work/a" index >/dev/null
for step in "--home $work/a export --all $work/kept.exp" "--home $work/b import $work/kept.exp"; do
  # shellcheck disable=SC2086  # the scratch paths hold no spaces
  "$prefix/bin/qel" $step >/dev/null 2>"$work/log" || { echo "qel $step failed:" >&2; cat "$work/log" >&2; exit 1; }
done
grep -qx kept <<<"$("$prefix/bin/qel" --home "$work/b" list --format tsv | cut -f4)" \
  || { echo "the installed qel did not import what it exported" >&2; exit 1; }
echo "installed layout ok"
