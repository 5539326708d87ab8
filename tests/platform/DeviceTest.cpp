// The vibrator obeys the player's setting on every call; toasts are recorded in order.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/Device.h"

namespace cs {
namespace {

using testing::EngineTest;

// The setting is changed between calls, so a value cached at the first call would fail here. An
// unwritten key and 0 both let the vibration through, while 1 drops it before it is recorded. That
// leaves 20 and 30 as the two entries.
TEST_F(EngineTest, VibrationReadsTheSettingOnEveryCall) {
    Vibration::Vibrate(20);
    engine->Store().SetInt("VibrationPref", 1);
    Vibration::Vibrate(70);
    engine->Store().SetInt("VibrationPref", 0);
    Vibration::Vibrate(30);
    const auto& v = engine->GetServices().All(Channel::Vibrations);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].text, "vibrate 20");
    EXPECT_EQ(v[1].text, "vibrate 30");
    EXPECT_EQ(std::get<int64_t>(v[1].fields[0].second), 30);
}

TEST_F(EngineTest, ToastsAreRecordedInOrder) {
    Toast::Show("Sorry,No Internet Connection");
    Toast::Show("Sorry,No Video Available");
    const auto got = engine->GetServices().TakeNew(Channel::Toasts);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].text, "Sorry,No Video Available");
    // Taking moves on past the entries without erasing them, so AnyContains below still finds the
    // first toast.
    EXPECT_TRUE(engine->GetServices().TakeNew(Channel::Toasts).empty());
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Toasts, "No Internet"));
}

}  // namespace
}  // namespace cs
