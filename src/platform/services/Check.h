// Checks of what must hold, kept in every build (an assert vanishes from the players' build, where
// the fault it guards would then do its harm unseen). A check that fails goes to the check hook:
// the tests install one that fails the running test; without one (the players' game) it writes one
// log line, "check failed: WHAT (FILE:LINE)", and the code after the check goes its own safe way,
// which each check's place says (a move refused, a value left as it was, a default answered).
//
//     if (!CS_CHECK(c != nullptr, "Physics2D::Add needs a collider")) return;
//
// CS_CHECK is true when the condition holds. The hook is process-wide; install it before threads
// that might check start, and not from them.
#pragma once

#include <functional>
#include <string>

namespace cs {

struct CheckFailure {
    std::string what;  // what should have held, in words
    std::string file;  // the file's name, without its folders
    int line = 0;
};

using CheckHook = std::function<void(const CheckFailure&)>;

// Installs `hook` (an empty one: the log line) and gives back the one it replaced.
CheckHook SetCheckHook(CheckHook hook);

// Reports a failed check to the hook; always false.
bool CheckFailed(const char* what, const char* file, int line);

// The log line a failed check writes without a hook: "check failed: WHAT (FILE:LINE)".
std::string CheckLogLine(const CheckFailure& failure);

}  // namespace cs

#define CS_CHECK(cond, what) (static_cast<bool>(cond) ? true : ::cs::CheckFailed((what), __FILE__, __LINE__))
