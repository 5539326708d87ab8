#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/Targets.h: scene files, template files, driver sessions, the
# progress database) with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs them
# all, as many at once as there are cores, each for its share of the time: SECONDS in all, the
# build included (default 3600; scripts/test.sh gives 600, about half of it building on a fresh
# 2-core machine; each target gets at least 30 s).
#
#   scripts/fuzz.sh [SECONDS]
#
# Each target starts from the seeds that content/ and tests/ hold and from its corpus folder
# tests/fuzz/<target>/, and keeps what it learns in build-fuzz/corpus/<target>/ for the next run.
# At the end a table gives each target's executions, coverage (edges and features), corpus and
# crashes. An input that crashes a target, breaks one of its checks or takes over 20 s is kept in
# build-fuzz/crashes/<target>/; the run then fails. Fix the fault and copy the input into
# tests/fuzz/<target>/ with a name that says what it does: the normal tests replay every file
# there (or, when the fix is someone else's, list it in tests/fuzz/known-faults.txt). Replay one
# input by hand: build-fuzz/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 4 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]   (4 or more)" >&2
  exit 2
fi

. scripts/deps.sh
cakeshop_install_deps
# The fuzz job's own compiler and runtime, installed the same way (only here: no other job needs them).
CAKESHOP_PACKAGES=(clang-14 libclang-rt-14-dev libfuzzer-14-dev)
cakeshop_install_deps

started=$SECONDS
jobs="$(nproc)"
targets=(scene template driver store)
out=build-fuzz

echo "== build the fuzzers"
# -O1 with line tables: quick to build, fast enough to fuzz, and asserts stay on (a broken contract
# is a find too).
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCAKESHOP_FUZZ=ON -DCAKESHOP_TESTS=OFF -DCAKESHOP_BENCH=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target "${targets[@]/#/fuzz_}"

# Seeds beside the corpus folder of each target (libFuzzer reads folders recursively). The files
# of tests/fuzz/<target>/ are copied, less the known faults, which would stop a run at once.
for t in "${targets[@]}"; do
  rm -rf "$out/seeds/$t"
  mkdir -p "$out/seeds/$t"
  cp tests/fuzz/"$t"/* "$out/seeds/$t/"
  while read -r known _; do
    case "$known" in "$t"/*) rm -f "$out/seeds/$known" ;; esac
  done < <(grep -v '^#' tests/fuzz/known-faults.txt)
done
seeds_scene=(content/scenes tests/fixtures/content/scenes "$out/seeds/scene")
seeds_template=(content/templates tests/fixtures/content/templates "$out/seeds/template")
seeds_driver=(tests/fixtures/scripts tests/scripts "$out/seeds/driver")
seeds_store=("$out/seeds/store")
declare -A dict=([scene]=fuzz/content.dict [template]=fuzz/content.dict [driver]=fuzz/driver.dict)
declare -A maxlen=([scene]=65536 [template]=65536 [driver]=16384 [store]=65536)

rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
left=$(( seconds - (SECONDS - started) ))
each=$(( left / rounds ))
if [ "$each" -lt 30 ]; then each=30; fi
echo "== fuzz ${#targets[@]} targets, $jobs at a time, ${each} s each"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1"
run_target() {
  local t="$1" seedsvar="seeds_$1[@]"
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  local args=(-max_total_time="$each" -timeout=20 -rss_limit_mb=2048 -max_len="${maxlen[$t]}"
              -print_final_stats=1 -artifact_prefix="$out/crashes/$t/")
  if [ -n "${dict[$t]:-}" ]; then args+=(-dict="${dict[$t]}"); fi
  "$out/fuzz_$t" "${args[@]}" "$out/corpus/$t" "${!seedsvar}" >"$out/fuzz_$t.log" 2>&1 || true
}
touch "$out/.run-start"
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

echo "== figures"
printf '%-10s %12s %10s %10s %8s %8s\n' target executions "cov/edges" features corpus crashes
failed=0
for t in "${targets[@]}"; do
  log="$out/fuzz_$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  status=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  crashes=$(find "$out/crashes/$t" -type f -newer "$out/.run-start" | wc -l)
  printf '%-10s %12s %10s %10s %8s %8s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes"
  if [ "$crashes" -gt 0 ] || [ -z "$execs" ]; then
    failed=1
    echo "-- $t: see $log" >&2
    grep -E 'ERROR|fuzz target:|Test unit written|SUMMARY' "$log" | head -20 >&2 || true
  fi
done
exit "$failed"
