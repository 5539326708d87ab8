#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/, configured here when it is not)
# and checks it as a family's machine gets it: unpacked into a scratch root with dpkg -x, the
# installed binary plays a driver script from another working directory, and lintian,
# appstreamcli and desktop-file-validate pass on the package, its AppStream entry and its
# desktop entry. Reuses what the build folder already built; prints where the .deb is.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"
build="${1:-build}"
. scripts/deps.sh
cakeshop_install_deps "${CAKESHOP_PACKAGING_TOOLS[@]}"

# Debian's games live in /usr/games. Setting it on a folder that is already configured builds
# nothing again: only the install rules change.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCAKESHOP_INSTALL_BINDIR=games -DCAKESHOP_INSTALL_SYSCONF=ON >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAKESHOP_TESTS=OFF -DCAKESHOP_BENCH=OFF \
    -DCAKESHOP_INSTALL_BINDIR=games -DCAKESHOP_INSTALL_SYSCONF=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target cakeshop desktop_files sounds
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/package/cakeshop_*.deb)"
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"

echo "== the installed game plays a script from another folder"
mkdir -p "$scratch/elsewhere"
(cd "$scratch/elsewhere" &&
  "$scratch/root/usr/games/cakeshop" --version &&
  "$scratch/root/usr/games/cakeshop" --headless --script "$source_dir/tests/scripts/app/first_launch.txt" \
    --scene Cake1 --data-dir "$scratch/data" > "$scratch/answers.txt")
if [ -n "$(ls -A "$scratch/elsewhere")" ]; then
  echo "the installed game wrote into the folder it was started from" >&2
  exit 1
fi
echo "the installed game ran its script through"

echo "== the administrator's switches: a conffile the installed game reads without complaint"
etc_config="$scratch/root/etc/cakeshop/config.json"
dpkg-deb --info "$deb" conffiles | grep -qx /etc/cakeshop/config.json ||
  { echo "/etc/cakeshop/config.json is not a conffile of the package" >&2; exit 1; }
printf 'wait 0.1\nlogs\n' | "$scratch/root/usr/games/cakeshop" --headless --script - --scene Cake1 \
  --data-dir "$scratch/data" --system-config "$etc_config" > "$scratch/logs.txt"
if grep -q '"config: ' "$scratch/logs.txt"; then
  echo "the installed game complained about its own files:" >&2
  cat "$scratch/logs.txt" >&2
  exit 1
fi
echo "/etc/cakeshop/config.json is a conffile and reads cleanly"

echo "== the manual page renders without a warning"
man_warnings="$(MANWIDTH=80 man -l "$source_dir/data/cakeshop.6" 2>&1 >/dev/null; groff -ww -man -z "$source_dir/data/cakeshop.6" 2>&1)"
if [ -n "$man_warnings" ]; then
  echo "$man_warnings" >&2
  exit 1
fi

echo "== lintian, appstreamcli, desktop-file-validate"
lintian --fail-on error "$deb"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/example.cakeshop.CakeShop.metainfo.xml"
# The installed tree as a software centre reads it: the entry's file is named for its id.
appstreamcli validate-tree --no-net "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/cakeshop.desktop"
echo "package checks passed"
