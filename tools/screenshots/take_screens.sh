#!/usr/bin/env bash
# Takes every picture of docs/screens.md again: plays tools/screenshots/banner_tour.txt (the banner and
# the toasts) and tools/screenshots/screens_tour.txt headless, each on a fresh data folder, from
# docs/screens/, at a third of the reference size. Needs a built ./build/cakeshop.
# With a language (take_screens.sh de), the same pictures with the game's words in that language,
# in docs/screens/LANG/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
lang="${1:-}"
out="$root/docs/screens${lang:+/$lang}"
language=(${lang:+--language "$lang"})
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$out"
cd "$out"
# The banner and the toasts first, on a data folder of their own (their run has no rewarded video).
banner="$(mktemp -d)"
"$root/build/cakeshop" --headless --script "$root/tools/screenshots/banner_tour.txt" --data-dir "$banner" --size 360x640 --scene SampleScene "${language[@]}"
rm -rf "$banner"
"$root/build/cakeshop" --headless --script "$root/tools/screenshots/screens_tour.txt" --data-dir "$data" --size 360x640 --scene SampleScene "${language[@]}"
# Smaller files for the repository when pngquant is there (Debian's pngquant); the pictures stay PNG.
if command -v pngquant >/dev/null; then
  for f in *.png; do pngquant --force --quality 70-90 --output "$f" "$f"; done
fi
