// A check of the game's that fails during a test fails that test, naming the check's place. A test
// that means to make a check fail installs a hook of its own for the while (ScopedCheckHook).
#include <gtest/gtest.h>

#include "platform/services/Check.h"

namespace {
const bool kFailedChecksFail = (cs::SetCheckHook([](const cs::CheckFailure& f) {
                                    ADD_FAILURE_AT(f.file.c_str(), f.line) << "check failed: " << f.what;
                                }),
                                true);
}  // namespace
