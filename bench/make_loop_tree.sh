#!/usr/bin/env bash
# Makes an ext4 image, mounts it through a loop device and builds the benchmark tree inside, so that
# bench/bench_cold.sh can time a file system of its own (a disk plugged in) rather than the one the
# machine runs on.
#
# usage: bench/make_loop_tree.sh IMAGE MOUNTPOINT [ENTRIES]
#   IMAGE       the image file (sparse; made when missing, 8 GiB, room for 4 M inodes)
#   MOUNTPOINT  where it is mounted (made when missing); the tree is MOUNTPOINT/tree
#   ENTRIES     entries of the tree (default 3000000)
# Must run as root (mount). Unmount with `umount MOUNTPOINT` when done.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
image=$1
mnt=$2
entries=${3:-3000000}
if [ "$(id -u)" -ne 0 ]; then
  echo "make_loop_tree.sh mounts an image: run it as root" >&2
  exit 2
fi
if [ ! -e "$image" ]; then
  truncate -s 8G "$image"
  mkfs.ext4 -q -N 4000000 -L quelstor-bench "$image"
fi
mkdir -p "$mnt"
mountpoint -q "$mnt" || mount -o loop "$image" "$mnt"
python3 "$repo/bench/make_tree.py" "$mnt/tree" --entries "$entries"
