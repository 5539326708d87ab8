// The oven's arithmetic on its own: the needle zones against the angles the thermometer art is
// drawn at, the decorative meter bars, and the background button's next kitchen.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../platform/EngineTestSupport.h"
#include "order/NeedleZones.h"
#include "order/OvenObj.h"

namespace cs {
namespace {

// Checks three pieces of oven arithmetic by calling static functions directly, with no oven scene
// loaded. Angle rows are turned into the needle's rotation value and put to the NeedleZones
// predicates. Meter rows go through a single StepMeterBars step, and a longer run shows where the
// bars settle. NextBackground is called many times, because from the last kitchen onwards its
// result varies between calls.
struct ZoneCase {
    float degrees = 0.0f;
    // The zones overlap, so several flags can be true in one row: at -11.5 degrees the needle is
    // already cooking while the player is still asked to hold.
    bool cold = false, hold = false, ideal = false, release = false, cooking = false, burning = false;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.degrees << " degrees"; }

class OvenNeedleZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(OvenNeedleZones, MatchTheAnglesOfTheBand) {
    const ZoneCase& c = GetParam();
    // The zones take sin(angle / 2), the z part of a quaternion turned about the z axis, not
    // degrees. For example, -67.5 degrees gives sin(-33.75), about -0.556, so a hotter needle
    // means a more negative value.
    const float z = std::sin(c.degrees * 3.14159265f / 180.0f / 2.0f);
    EXPECT_EQ(NeedleZones::IsCold(z), c.cold);
    EXPECT_EQ(NeedleZones::AsksToHold(z), c.hold);
    EXPECT_EQ(NeedleZones::InIdealBand(z), c.ideal);
    EXPECT_EQ(NeedleZones::AsksToRelease(z), c.release);
    EXPECT_EQ(NeedleZones::InCookingBand(z), c.cooking);
    EXPECT_EQ(NeedleZones::IsBurning(z), c.burning);
}

// Rows come in close pairs on either side of a limit: -10 and -11.5 for the end of cold, -66 and
// -67.5 for the start of the ideal band, -158 and -159.5 where cooking turns to burning. Moving a
// limit past either row of its pair breaks a case.
INSTANTIATE_TEST_SUITE_P(Angles, OvenNeedleZones,
                         ::testing::Values(
                             //       deg    cold   hold   ideal  release cook   burn
                             ZoneCase{5.0f, true, true, false, false, false, false},
                             ZoneCase{-10.0f, true, true, false, false, false, false},
                             ZoneCase{-11.5f, false, true, false, false, true, false},
                             ZoneCase{-39.0f, false, true, false, false, true, false},
                             ZoneCase{-40.5f, false, false, false, false, true, false},
                             ZoneCase{-66.0f, false, false, false, false, true, false},
                             ZoneCase{-67.5f, false, false, true, false, true, false},
                             ZoneCase{-98.0f, false, false, true, false, true, false},
                             ZoneCase{-100.0f, false, false, false, false, true, false},
                             ZoneCase{-116.0f, false, false, false, false, true, false},
                             ZoneCase{-117.0f, false, false, false, true, true, false},
                             ZoneCase{-158.0f, false, false, false, true, true, false},
                             ZoneCase{-159.5f, false, false, false, true, false, true},
                             ZoneCase{-170.0f, false, false, false, true, false, true}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                             // Test names may hold neither a minus sign nor a point, so the angle
                             // is written in tenths: -11.5 becomes "minus115tenths" and 5 becomes
                             // "plus50tenths".
                             const long tenths = std::lround(info.param.degrees * 10.0f);
                             return (tenths < 0 ? "minus" : "plus") + std::to_string(std::labs(tenths)) + "tenths";
                         });

struct MeterCase {
    // The fills before the step, then the fills expected after it; x picks which of the three
    // rules applies.
    float x = 0.0f, yellow = 0.0f, green = 0.0f, yellowAfter = 0.0f, greenAfter = 0.0f;
};

void PrintTo(const MeterCase& c, std::ostream* os) { *os << "x " << c.x << ", yellow " << c.yellow << ", green " << c.green; }

class OvenMeterBars : public ::testing::TestWithParam<MeterCase> {};

TEST_P(OvenMeterBars, MoveByOneStepTowardsTheirMarks) {
    const MeterCase& c = GetParam();
    float yellow = c.yellow;
    float green = c.green;
    // Both fills are passed by reference and changed in place, hence the local copies of the
    // constant row.
    OvenObj::StepMeterBars(c.x, 1.0f, yellow, green);  // one second: 0.05 of fill
    EXPECT_NEAR(yellow, c.yellowAfter, 1e-6f);
    EXPECT_NEAR(green, c.greenAfter, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rules, OvenMeterBars,
                         ::testing::Values(
                             // middle of the meter: yellow hovers at 0.5, green at 0.7
                             MeterCase{50.0f, 0.40f, 0.80f, 0.45f, 0.75f},
                             MeterCase{50.0f, 0.50f, 0.70f, 0.45f, 0.75f},
                             MeterCase{1.5f, 0.60f, 0.60f, 0.55f, 0.65f},
                             // right: yellow up to 0.574, green down to 0.6, never back
                             MeterCase{100.0f, 0.50f, 0.70f, 0.55f, 0.65f},
                             MeterCase{250.0f, 0.60f, 0.50f, 0.60f, 0.50f},
                             // left: both up, to 0.64 and 0.7
                             MeterCase{1.0f, 0.60f, 0.60f, 0.65f, 0.65f},
                             MeterCase{-250.0f, 0.70f, 0.80f, 0.70f, 0.80f}));

TEST(OvenMeterBarsOverTime, HoverAtTheirMarksInTheMiddle) {
    float yellow = 0.2f;
    float green = 0.95f;
    // Each step moves 0.05 * 0.02 = 0.001. Yellow needs about 300 steps from 0.2 and green about
    // 250 from 0.95, so the rest of the run is hovering, and the tolerance is one step wide.
    for (int step = 0; step < 1000; ++step) OvenObj::StepMeterBars(50.0f, 0.02f, yellow, green);
    EXPECT_NEAR(yellow, 0.5f, 0.001f);
    EXPECT_NEAR(green, 0.7f, 0.001f);
}

using OvenBackground = testing::EngineTest;

TEST_F(OvenBackground, TenStepsInOrderThenAnyOtherOfTheEleven) {
    for (int bg = 0; bg <= 9; ++bg) EXPECT_EQ(OvenObj::NextBackground(bg), bg + 1);
    // From the last kitchen: every other one comes, never the one on show.
    std::set<int> seen;
    // The pick varies, so many draws are needed before each candidate can be expected to have
    // turned up.
    for (int i = 0; i < 300; ++i) {
        const int next = OvenObj::NextBackground(10);
        ASSERT_GE(next, 0);
        // The upper limit of 9 is what rules out 10, the kitchen on show; ten distinct values
        // within 0 to 9 then mean that every other one came.
        ASSERT_LE(next, 9);
        seen.insert(next);
    }
    EXPECT_EQ(seen.size(), 10u);
    // A stored value beyond the kitchens shows none of them: any of the eleven may come.
    seen.clear();
    for (int i = 0; i < 300; ++i) seen.insert(OvenObj::NextBackground(40));
    // One more than from kitchen 10, since nothing is left out here.
    EXPECT_EQ(seen.size(), 11u);
}

}  // namespace
}  // namespace cs
