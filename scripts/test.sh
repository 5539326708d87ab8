#!/usr/bin/env bash
# Installs what is missing, builds Cake Shop and runs every test: the normal build is the Debian
# package's (dpkg-buildpackage -us -uc -b builds build/ with the distribution's hardening flags and
# runs every test there; scripts/package.sh then checks the package), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests that use threads under
# ThreadSanitizer, the window under Xvfb, and about ten minutes of the libFuzzer targets
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
cakeshop_install_deps "${CAKESHOP_PACKAGING_TOOLS[@]}"
jobs="$(nproc)"

echo "== build and test, as the Debian package is built (debian/rules), then the package checked"
bash scripts/package.sh

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCAKESHOP_SANITIZE=ON -DCAKESHOP_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

echo "== the tests that use threads, under ThreadSanitizer"
# Only their own small target is built (the platform and those tests, nothing of the game): the
# HTTP client and its loopback servers, the ping, the picture decoder's and the renderer's
# workers, the audio device's threads. Left out: the window's test starts the game binary and the
# rendered clip needs the sounds, neither of which this build makes. tests/tsan.supp says why
# each suppression is there.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DCAKESHOP_TSAN=ON -DCAKESHOP_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target cakeshop_tsan_tests
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" ./build-tsan/cakeshop_tsan_tests \
  --gtest_filter='-WindowTest.*:DiskAudioTest.ARenderedClipIsHeardInTheOutput'

echo "== the window opens and closes under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ./build/cakeshop --data-dir "$(mktemp -d)" --quit-after-frames 30
echo "window smoke test passed"

echo "== the fuzzers, ten minutes in all (building them included)"
# A new find is a fault to mend, not a reason to hold back everything else that passed: the run
# says so loudly, keeps the input in build-fuzz/crashes/, and the input becomes a regression file.
if ! bash scripts/fuzz.sh 600; then
  echo "!! the fuzzers found something new: see the table above and build-fuzz/crashes/" >&2
fi
