#!/usr/bin/env bash
# Builds the Debian package and checks it as a family's machine gets it.
#
#   scripts/package.sh               dpkg-buildpackage -us -uc -b, then the checks
#   scripts/package.sh --check-only  the checks, on the package built before
#
# dpkg-buildpackage runs debian/rules: the project's main build in build/ (RelWithDebInfo with the
# distribution's hardening flags from dpkg-buildflags), every test there (ctest, unless
# DEB_BUILD_OPTIONS has nocheck), and the package of what `cmake --install` lays out, with its
# debug symbols in cakeshop-dbgsym. The .deb files, .buildinfo and .changes are moved from the
# parent folder, where dpkg-buildpackage leaves them, to build/package/. scripts/test.sh and the
# other steps after it use that same build/.
#
# The checks: the package unpacked into a scratch root with dpkg -x, the installed binary plays a
# driver script from another working directory, its conffile reads cleanly, the manual page
# renders without a warning, lintian finds no error, warning, pedantic or hardening tag on either
# package or the .changes, hardening-check passes on the installed binary, and appstreamcli and
# desktop-file-validate pass on its AppStream entry and desktop entry.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"
. scripts/deps.sh
cakeshop_install_deps "${CAKESHOP_PACKAGING_TOOLS[@]}"

version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
out=build/package
deb="$out/cakeshop_${version}_${arch}.deb"
dbgsym="$out/cakeshop-dbgsym_${version}_${arch}.deb"
changes="$out/cakeshop_${version}_${arch}.changes"

if [ "${1:-}" != "--check-only" ]; then
  echo "== dpkg-buildpackage -us -uc -b: build/ with the distribution's flags, every test, the package"
  dpkg-buildpackage -us -uc -b -j"$(nproc)"
  mkdir -p "$out"
  for f in "cakeshop_${version}_${arch}.deb" "cakeshop-dbgsym_${version}_${arch}.deb" \
    "cakeshop_${version}_${arch}.buildinfo" "cakeshop_${version}_${arch}.changes"; do
    mv -f "../$f" "$out/"
  done
fi
for f in "$deb" "$dbgsym" "$changes"; do
  [ -f "$f" ] || { echo "$f is missing: build it with scripts/package.sh" >&2; exit 1; }
done
echo "package: $deb ($(stat -c %s "$deb") bytes; debug symbols: $(stat -c %s "$dbgsym") bytes)"
dpkg-deb --field "$deb" Package Version Installed-Size Depends Recommends

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
game="$scratch/root/usr/games/cakeshop"

echo "== the installed game plays a script from another folder"
mkdir -p "$scratch/elsewhere"
(cd "$scratch/elsewhere" &&
  "$game" --version &&
  "$game" --headless --script "$source_dir/tests/scripts/app/first_launch.txt" \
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
printf 'wait 0.1\nlogs\n' | "$game" --headless --script - --scene Cake1 \
  --data-dir "$scratch/data" --system-config "$etc_config" > "$scratch/logs.txt"
if grep -q '"config: ' "$scratch/logs.txt"; then
  echo "the installed game complained about its own files:" >&2
  cat "$scratch/logs.txt" >&2
  exit 1
fi
echo "/etc/cakeshop/config.json is a conffile and reads cleanly"

echo "== the manual page renders without a warning"
man_page="$scratch/root/usr/share/man/man6/cakeshop.6.gz"
man_warnings="$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null; zcat "$man_page" | groff -ww -man -z 2>&1)"
if [ -n "$man_warnings" ]; then
  echo "$man_warnings" >&2
  exit 1
fi

echo "== lintian on both packages and the .changes: no error, warning, pedantic or hardening tag"
# Info tags are shown (the hardening tags are info tags) but only the hardening ones fail the run.
lintian_out="$scratch/lintian.txt"
lintian --display-info --pedantic --fail-on error,warning,pedantic "$changes" | tee "$lintian_out"
if grep -q 'hardening-' "$lintian_out"; then
  echo "lintian says the binary misses a hardening flag" >&2
  exit 1
fi

echo "== hardening-check on the installed binary"
# Less control-flow integrity, which no program built on Debian 12 has (its C start files are not
# marked for it; hardening-check says "no" for /usr/bin/ls too): see debian/rules.
hardening-check --nocfprotection "$game"

echo "== appstreamcli, desktop-file-validate"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/example.cakeshop.CakeShop.metainfo.xml"
# The installed tree as a software centre reads it: the entry's file is named for its id.
appstreamcli validate-tree --no-net "$scratch/root"
desktop-file-validate "$scratch/root/usr/share/applications/cakeshop.desktop"
echo "package checks passed"
