#!/usr/bin/env bash
# Takes every picture of docs/screens.md again: plays tools/screenshots/banner_tour.txt (the
# banner and the toasts) and tools/screenshots/screens_tour.txt headless, each on a fresh data
# folder, from docs/screens/, at a third of the reference size. Needs a built ./build/cakeshop.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$root/docs/screens"
cd "$root/docs/screens"
# The banner and the toasts first, on a data folder of their own (their run has no rewarded video).
banner="$(mktemp -d)"
"$root/build/cakeshop" --headless --script "$root/tools/screenshots/banner_tour.txt" --data-dir "$banner" --size 360x640 --scene SampleScene
rm -rf "$banner"
"$root/build/cakeshop" --headless --script "$root/tools/screenshots/screens_tour.txt" --data-dir "$data" --size 360x640 --scene SampleScene
# Smaller files for the repository when pngquant is there (Debian's pngquant); the pictures stay PNG.
if command -v pngquant >/dev/null; then
  for f in *.png; do pngquant --force --quality 70-90 --output "$f" "$f"; done
fi
