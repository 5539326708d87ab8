#!/usr/bin/env bash
# Installs the Debian packages Cake Shop needs to build, play and test, when any is missing.
# Sourced by play.sh, test.sh and package.sh; safe to run again (installs nothing when all are
# there). The packaging tools are installed only by the scripts that build and check the package.
set -euo pipefail

CAKESHOP_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-comfortaa fonts-dejavu-core
  gettext  # msgfmt builds the catalogues of po/; xgettext and msgmerge for the pot target
  locales  # the locales' sources: LanguageTest makes a German locale of its own with localedef
  xvfb xauth
  libxtst6  # tools/sound/record_order.py plays touches into the window through XTest
)

# Building the .deb (dpkg-shlibdeps, file) and checking it (lintian, appstreamcli, desktop-file-validate).
CAKESHOP_PACKAGING_TOOLS=(
  dpkg-dev debhelper fakeroot file lintian appstream desktop-file-utils
  devscripts  # hardening-check
)

# Installs CAKESHOP_PACKAGES and any packages given as arguments.
cakeshop_install_deps() {
  local missing=()
  for p in "${CAKESHOP_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
