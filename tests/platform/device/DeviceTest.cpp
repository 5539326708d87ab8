// The vibrator obeys the player's setting on every call; an on/off setting reads any number but 0
// as off and a text as on, with a log line; toasts are recorded in order.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/EngineTestSupport.h"
#include "platform/device/Device.h"

namespace cs {
namespace {

using testing::EngineTest;

// One engine serves the three calls and only the stored value changes between them, so a setting
// cached at start or at the first call would fail here. The key is absent for 20, which vibrates;
// 1 suppresses 70; 0 lets 30 through.
TEST_F(EngineTest, VibrationReadsTheSettingOnEveryCall) {
    gameKeys.vibrationSetting = "VibrationPref";
    StartEngine();
    Vibration::Vibrate(20);
    engine->Store().SetInt("VibrationPref", 1);
    Vibration::Vibrate(70);
    engine->Store().SetInt("VibrationPref", 0);
    Vibration::Vibrate(30);
    // The suppressed 70 leaves no record at all, not even an empty one, which is why the 30 sits
    // at index 1.
    const auto& v = engine->GetServices().All(Channel::Vibrations);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].text, "vibrate 20");
    EXPECT_EQ(v[1].text, "vibrate 30");
    // The duration is kept as a number beside the text. std::get throws if the field holds another
    // type, so this also pins it to int64_t.
    EXPECT_EQ(std::get<int64_t>(v[1].fields[0].second), 30);
}

// The platform names no switch of the game's: the vibrator obeys the one the game handed over, and
// with none it always vibrates.
TEST_F(EngineTest, VibrationObeysTheSwitchTheGameNames) {
    struct Case {
        const char* named;
        const char* off;  // the key set to 1
        bool vibrates;
    };
    // In the second row VibrationPref is set to 1 but the game named Buzz, so the call must still
    // vibrate. A platform that fell back to a name of its own would fail there.
    const Case cases[] = {
        {"Buzz", "Buzz", false},
        {"Buzz", "VibrationPref", true},
        {"", "VibrationPref", true},
        {"VibrationPref", "VibrationPref", false},
    };
    for (const Case& c : cases) {
        gameKeys.vibrationSetting = c.named;
        // The engine starts anew for each row, after the name is assigned. The counts of 0 or 1
        // below hold only if no record or stored key carries over from the row before.
        StartEngine();
        engine->Store().SetInt(c.off, 1);
        Vibration::Vibrate(10);
        EXPECT_EQ(engine->GetServices().All(Channel::Vibrations).size(), c.vibrates ? 1u : 0u) << c.named << " / " << c.off;
    }
}

TEST_F(EngineTest, AnOnOffSettingIsOffForAnyNumberButZeroAndOnForAText) {
    struct Case {
        const char* what;
        // Writes the key with the setter of the type under test; the "absent" row writes nothing.
        std::function<void(ProgressStore&)> store;
        bool off;
        bool logged;
    };
    const Case cases[] = {
        {"absent", [](ProgressStore&) {}, false, false},
        {"0", [](ProgressStore& s) { s.SetInt("VibrationPref", 0); }, false, false},
        {"1", [](ProgressStore& s) { s.SetInt("VibrationPref", 1); }, true, false},
        {"2", [](ProgressStore& s) { s.SetInt("VibrationPref", 2); }, true, false},
        {"-1", [](ProgressStore& s) { s.SetInt("VibrationPref", -1); }, true, false},
        {"0.0", [](ProgressStore& s) { s.SetFloat("VibrationPref", 0.0f); }, false, false},
        {"0.25", [](ProgressStore& s) { s.SetFloat("VibrationPref", 0.25f); }, true, false},
        {"text 1", [](ProgressStore& s) { s.SetText("VibrationPref", "1"); }, false, true},
        {"empty text", [](ProgressStore& s) { s.SetText("VibrationPref", ""); }, false, true},
    };
    gameKeys.vibrationSetting = "VibrationPref";
    for (const Case& c : cases) {
        StartEngine();
        c.store(engine->Store());
        EXPECT_EQ(SettingIsOff("VibrationPref"), c.off) << c.what;
        // Checked before Vibrate runs, so the log line can't come from the vibrator's own read of
        // the setting.
        EXPECT_EQ(engine->GetServices().AnyContains(Channel::Logs, "setting VibrationPref holds the text"), c.logged) << c.what;
        Vibration::Vibrate(10);
        EXPECT_EQ(engine->GetServices().All(Channel::Vibrations).size(), c.off ? 0u : 1u) << c.what;
    }
}

TEST_F(EngineTest, ToastsAreRecordedInOrder) {
    Toast::Show("Sorry,No Internet Connection");
    Toast::Show("Sorry,No Video Available");
    // TakeNew hands out each record once, hence the empty second take below. AnyContains still
    // finds a toast that was already taken.
    const auto got = engine->GetServices().TakeNew(Channel::Toasts);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].text, "Sorry,No Video Available");
    EXPECT_TRUE(engine->GetServices().TakeNew(Channel::Toasts).empty());
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Toasts, "No Internet"));
}

}  // namespace
}  // namespace cs
