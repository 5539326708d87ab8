// The window's shake for a vibration: seen even for a short buzz, swinging to both sides at 60
// frames a second, fading out, never longer than it should be, and still when nothing vibrated.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/WindowShake.h"

namespace cs {
namespace {

TEST(WindowShakeTest, StillUntilSomethingVibrates) {
    WindowShake shake;
    for (double t = 0.0; t < 1.0; t += 1.0 / 60.0) EXPECT_EQ(shake.OffsetAt(t, 6.0f).x, 0.0f);
}

TEST(WindowShakeTest, AShortBuzzStillSwingsBothWaysAtSixtyFramesASecond) {
    WindowShake shake;
    shake.Vibrate(20, 10.0);
    float left = 0.0f, right = 0.0f;
    int frames = 0;
    for (double t = 10.0; shake.IsShaking(t); t += 1.0 / 60.0, ++frames) {
        const float x = shake.OffsetAt(t, 6.0f).x;
        EXPECT_LE(std::fabs(x), 6.0f);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    EXPECT_GE(frames, 4) << "80 ms at least";
    EXPECT_LT(left, -2.0f);
    EXPECT_GT(right, 2.0f);
    EXPECT_EQ(shake.OffsetAt(10.2, 6.0f).x, 0.0f);
}

TEST(WindowShakeTest, FadesOutAndKeepsTheLongerOfTwoVibrations) {
    WindowShake shake;
    shake.Vibrate(5000, 0.0);
    EXPECT_FALSE(shake.IsShaking(WindowShake::kLongest + 0.01)) << "never longer than 0.4 s";
    shake.Vibrate(300, 1.0);
    shake.Vibrate(20, 1.1);  // 0.2 s were left: those stay
    EXPECT_TRUE(shake.IsShaking(1.28));
    EXPECT_FALSE(shake.IsShaking(1.31));
    EXPECT_GT(std::fabs(shake.OffsetAt(1.1, 6.0f).x), std::fabs(shake.OffsetAt(1.1 + 2.0 / 15.0, 6.0f).x))
        << "the same phase later is smaller";
}

}  // namespace
}  // namespace cs
