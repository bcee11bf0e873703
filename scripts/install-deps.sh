#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, and only those missing.
# Usage: scripts/install-deps.sh [run|test|bench|shots]
set -euo pipefail

run_pkgs=(cmake g++ make pkg-config qt6-base-dev qt6-image-formats-plugins libqt6svg6 libzip-dev zlib1g-dev
          libjpeg62-turbo-dev libpng-dev libwebp-dev libgif-dev libtiff-dev libheif-dev
          libblkid-dev libxxhash-dev fonts-dejavu-core adwaita-icon-theme xdg-utils)
test_pkgs=(libgtest-dev xvfb xauth xdotool imagemagick e2fsprogs dosfstools desktop-file-utils clang-14
           libclang-rt-14-dev zip unzip python3 strace)
bench_pkgs=(plocate hyperfine time python3 util-linux e2fsprogs)
# scripts/screenshots.sh: a virtual display with a window manager (title bars), the input driver and
# the screen grabber.
shots_pkgs=(xvfb xauth openbox x11-utils xdotool imagemagick fonts-dejavu-core python3)

case "${1:-run}" in
  run) want=("${run_pkgs[@]}") ;;
  test) want=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) want=("${run_pkgs[@]}" "${bench_pkgs[@]}") ;;
  shots) want=("${run_pkgs[@]}" "${shots_pkgs[@]}") ;;
  *) echo "usage: $0 [run|test|bench|shots]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
