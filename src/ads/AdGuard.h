// The advert layer's one guard: an operation on an advert SDK that raises an error has the error
// caught and dropped, as the player must never see it, but it always leaves a log line naming the
// operation, so a failing path shows in the driver's `logs`.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/services/Services.h"

namespace cs {

template <class Fn> bool Guarded(const char* where, Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception& e) {
        Log(std::string(where) + ": error dropped: " + e.what());
    } catch (...) {
        Log(std::string(where) + ": error dropped: unknown error");
    }
    return false;
}

// The delay before the next load after `failures` consecutive failed loads: 2, 4, 8, ... seconds.
// The exponent stops at kMaxRetryExponent (2^30 s, some 34 years), so no count of failures can
// overflow the computation or the wait it feeds; every delay below that is exactly as doubled.
constexpr int kMaxRetryExponent = 30;
inline float RetryDelaySeconds(int failures) {
    const int exponent = failures < 0 ? 0 : (failures > kMaxRetryExponent ? kMaxRetryExponent : failures);
    return static_cast<float>(1u << exponent);
}
// One more failure, saturating rather than wrapping.
inline int CountFailure(int failures) { return failures < (1 << 30) ? failures + 1 : failures; }

}  // namespace cs
