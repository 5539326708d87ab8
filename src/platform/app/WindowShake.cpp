// The window's shake for a vibration; see WindowShake.h.
#include "platform/app/WindowShake.h"

#include <algorithm>
#include <cmath>

namespace cs {

void WindowShake::Vibrate(int milliseconds, double now) {
    const double length = std::clamp(milliseconds / 1000.0, kShortest, kLongest);
    // Taken before end_ is overwritten: with 0.3 s left, a 100 ms vibration still runs 0.3 s.
    const double left = IsShaking(now) ? end_ - now : 0.0;
    start_ = now;
    end_ = now + std::max(length, left);
}

Vec2 WindowShake::OffsetAt(double now, float amplitude) const {
    if (!IsShaking(now)) return {};
    const double t = now - start_;
    // IsShaking guarantees start_ <= now < end_, so the divisor is positive and fade stays above
    // 0, falling from 1; a restart jumps it back to 1.
    const double fade = 1.0 - t / (end_ - start_);
    const double swing = std::cos(2.0 * 3.14159265358979323846 * kSwingsPerSecond * t);
    return {static_cast<float>(amplitude * fade * swing), 0.0f};
}

}  // namespace cs
