// One libFuzzer binary per target of Targets.h; the build names the target (CAKESHOP_FUZZ_TARGET).
// scripts/fuzz.sh builds and runs them all.
#include <cstdio>
#include <cstdlib>

#include "Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cs::fuzz::Target* const target = cs::fuzz::FindTarget(CAKESHOP_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named '%s'\n", CAKESHOP_FUZZ_TARGET);
        std::abort();
    }
    target->run(data, size);
    return 0;
}
