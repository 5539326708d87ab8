#!/usr/bin/env bash
# Installs what is missing, builds Cake Shop and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
cakeshop_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target cakeshop
exec ./build/cakeshop "$@"
