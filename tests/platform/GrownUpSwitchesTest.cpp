// The grown-up's switches: on unless the grown-up (the store) or the packager (config.json) turned
// them off, each switch on its own keys, and the packager's "off" holding over the store.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/engine/GrownUpSwitches.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs {
namespace {

using testing::EngineTest;

class GrownUpSwitchesTest : public EngineTest {};

TEST_F(GrownUpSwitchesTest, OnUnlessTheGrownUpOrThePackagerTurnedItOff) {
    struct Case {
        const char* what;
        std::optional<int> stored;          // "AdvertsPref"; nullopt: never written
        std::optional<std::string> text;    // a text under the key instead (an edited store)
        const char* packager;               // "adverts" in config.json; nullptr: absent
        bool on;
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, std::nullopt, nullptr, true},
        {"stored on", 0, std::nullopt, nullptr, true},
        {"stored off", 1, std::nullopt, nullptr, false},
        {"any other number is off", 7, std::nullopt, nullptr, false},
        {"a text stays as shipped", std::nullopt, "yes", nullptr, true},
        {"the packager's off", std::nullopt, std::nullopt, "off", false},
        {"the packager's off beats the grown-up's on", 0, std::nullopt, "off", false},
        {"the packager's on leaves the grown-up's off", 1, std::nullopt, "on", false},
        {"only \"off\" turns it off", std::nullopt, std::nullopt, "OFF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartEngine();
        if (c.stored) engine->Store().SetInt("AdvertsPref", *c.stored);
        if (c.text) engine->Store().SetText("AdvertsPref", *c.text);
        if (c.packager) engine->PackagerConfig().Set("adverts", c.packager);
        EXPECT_EQ(IsSwitchedOn(GrownUpSwitch::Adverts), c.on);
        EXPECT_EQ(PackagerTurnedOff(GrownUpSwitch::Adverts), c.packager && std::string(c.packager) == "off");
        // The other switches keep their own keys.
        EXPECT_TRUE(IsSwitchedOn(GrownUpSwitch::Promotion));
        EXPECT_TRUE(IsSwitchedOn(GrownUpSwitch::Reminders));
    }
}

TEST_F(GrownUpSwitchesTest, EachSwitchIsStoredUnderItsOwnKeyAsZeroOrOne) {
    struct Case {
        GrownUpSwitch which;
        const char* key;
        const char* configKey;
    };
    for (const Case& c : {Case{GrownUpSwitch::Adverts, "AdvertsPref", "adverts"}, Case{GrownUpSwitch::Promotion, "PromotionPref", "promotion"},
                          Case{GrownUpSwitch::Reminders, "RemindersPref", "reminders"}}) {
        SCOPED_TRACE(c.key);
        StartEngine();
        SetGrownUpSwitch(c.which, false);
        EXPECT_EQ(engine->Store().GetInt(c.key), 1);
        EXPECT_FALSE(IsSwitchedOn(c.which));
        SetGrownUpSwitch(c.which, true);
        EXPECT_EQ(engine->Store().GetInt(c.key), 0);
        EXPECT_TRUE(IsSwitchedOn(c.which));
        engine->PackagerConfig().Set(c.configKey, "off");
        EXPECT_FALSE(IsSwitchedOn(c.which));
        EXPECT_TRUE(GrownUpTurnedOff(c.which) == false);
    }
}

}  // namespace
}  // namespace cs
