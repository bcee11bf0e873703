#!/usr/bin/env bash
# Installs what is missing, builds Quelstor (Release) and starts the window. Arguments pass through.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

# The catalogue must outlive the build folder: without --home it lives in the XDG data folder.
args=("$@")
has_home=0
home=""
for a in "${args[@]}"; do [ "$a" = "--home" ] || [[ "$a" == --home=* ]] && has_home=1; done
if [ $has_home -eq 0 ]; then
  home="${XDG_DATA_HOME:-$HOME/.local/share}/quelstor"
  mkdir -p "$home"
  echo "Program folder: $home (qel uses it with: build/release/bin/qel --home \"$home\" ...)"
  args=(--home "$home" "${args[@]}")
fi
# The shipped language files go into the program folder's lang/ (a newer shipped file replaces an
# older copy; a file of your own stays).
run_home="$home"
for i in "${!args[@]}"; do
  [ "${args[$i]}" = "--home" ] && run_home="${args[$((i + 1))]:-}"
  [[ "${args[$i]}" == --home=* ]] && run_home="${args[$i]#--home=}"
done
if [ -n "${run_home:-}" ]; then mkdir -p "$run_home/lang" && cp -u lang/*.txt "$run_home/lang/"; fi
exec build/release/bin/quelstor "${args[@]}"
