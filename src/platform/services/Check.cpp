// Checks that hold in every build; see Check.h.
#include "platform/services/Check.h"

#include <cstring>

#include "platform/services/Services.h"

namespace cs {

namespace {
// Built on first call, so a check made during another file's static initialisation still finds a
// constructed hook.
CheckHook& Hook() {
    static CheckHook hook;
    return hook;
}
}  // namespace

CheckHook SetCheckHook(CheckHook hook) {
    CheckHook previous = std::move(Hook());
    // The move above leaves the stored hook unspecified, so this must follow even for an empty
    // one.
    Hook() = std::move(hook);
    return previous;
}

std::string CheckLogLine(const CheckFailure& failure) {
    return "check failed: " + failure.what + " (" + failure.file + ":" + std::to_string(failure.line) + ")";
}

bool CheckFailed(const char* what, const char* file, int line) {
    // "src/a/Grid.cpp" gives "Grid.cpp"; a path without a slash stays whole, a null one becomes
    // "?".
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    const CheckFailure failure{what ? what : "?", slash ? slash + 1 : (file ? file : "?"), line};
    if (const CheckHook& hook = Hook()) hook(failure);
    else Log(CheckLogLine(failure));
    return false;
}

}  // namespace cs
