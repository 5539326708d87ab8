// The grown-up's switches: on unless the grown-up (the store), the packager (config.json) or the
// administrator (/etc/cakeshop/config.json) turned them off, each switch on its own keys, and an
// "off" of the packager or the administrator holding over everything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <cstdlib>
#include <string>

#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/SystemSwitches.h"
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

// The administrator's file, as the engine reads it at start-up: only "off" for one of the three
// switches counts; "on" there cannot undo the packager's "off"; any other key, a bad value or a
// damaged file is logged naming the file (and the key) and the game starts as if it said nothing.
TEST_F(GrownUpSwitchesTest, TheAdministratorsFileTurnsSwitchesOffForEveryPlayer) {
    struct Case {
        const char* what;
        const char* file;      // the text of the administrator's file; nullptr: no file
        const char* packager;  // "adverts" in content/config.json; nullptr: absent
        bool advertsOn, remindersOn;
        const char* log;       // a log line that must appear (nullptr: no "config:" line at all)
    };
    const Case cases[] = {
        {"missing file", nullptr, nullptr, true, true, nullptr},
        {"the packaged default", R"({"_comment": "set off", "adverts": "on", "promotion": "on", "reminders": "on"})", nullptr, true, true, nullptr},
        {"the packager's off", nullptr, "off", false, true, nullptr},
        {"the administrator's off", R"({"adverts": "off"})", nullptr, false, true, nullptr},
        {"the administrator's off beside the packager's on", R"({"reminders": "off"})", "on", true, false, nullptr},
        {"the administrator's on cannot undo the packager's off", R"({"adverts": "on"})", "off", false, true, nullptr},
        {"an unknown key is ignored alone", R"({"moreGamesUrl": "https://x.example/", "adverts": "off"})", nullptr, false, true,
         "config: @: 'moreGamesUrl' is not a switch of this file; ignored"},
        {"a value neither on nor off is ignored alone", R"({"adverts": "OFF", "reminders": "off"})", nullptr, true, false,
         "config: @: 'adverts' is neither \"on\" nor \"off\"; ignored"},
        {"a value that is not a text", R"({"adverts": false})", nullptr, true, true, "config: @: 'adverts' is neither"},
        {"a damaged file is ignored whole", R"({"adverts": "off", "reminders": )", nullptr, true, true, "config: @ is not a JSON object; ignored"},
        {"a file that is not an object", R"(["adverts", "off"])", nullptr, true, true, "config: @ is not a JSON object; ignored"},
        {"an empty file", "", nullptr, true, true, "config: @ is not a JSON object; ignored"},
    };
    const std::filesystem::path dir = testing::MakeTempDir("etc-switches");
    const std::filesystem::path file = dir / "etc" / "config.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "etc");
        if (c.file) testing::WriteFile(file, c.file);
        engine.reset();
        EngineConfig config;
        config.contentDir = testing::FixtureContent();
        config.systemConfig = file;
        config.headless = true;
        engine = std::make_unique<Engine>(config);
        if (c.packager) engine->PackagerConfig().Set("adverts", c.packager);
        engine->Store().SetInt("AdvertsPref", 0);  // the grown-up's on changes nothing
        EXPECT_EQ(IsSwitchedOn(GrownUpSwitch::Adverts), c.advertsOn);
        EXPECT_EQ(InstallationTurnedOff(GrownUpSwitch::Adverts), !c.advertsOn);
        EXPECT_EQ(IsSwitchedOn(GrownUpSwitch::Reminders), c.remindersOn);
        EXPECT_TRUE(IsSwitchedOn(GrownUpSwitch::Promotion));
        EXPECT_FALSE(PackagerTurnedOff(GrownUpSwitch::Reminders));
        if (c.log) {
            std::string wanted = c.log;
            wanted.replace(wanted.find('@'), 1, file.string());
            EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, wanted)) << wanted;
        } else {
            EXPECT_FALSE(engine->GetServices().AnyContains(Channel::Logs, "config: " + file.string()));
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(SystemSwitchesTest, TheFileComesFromTheVariableElseEtc) {
    const char* saved = std::getenv("CAKESHOP_SYSTEM_CONFIG");
    const std::string keep = saved ? saved : "";
    ::setenv("CAKESHOP_SYSTEM_CONFIG", "/tmp/x/config.json", 1);
    EXPECT_EQ(DefaultSystemConfigFile(), "/tmp/x/config.json");
    ::setenv("CAKESHOP_SYSTEM_CONFIG", "", 1);
    EXPECT_EQ(DefaultSystemConfigFile(), "/etc/cakeshop/config.json");
    ::unsetenv("CAKESHOP_SYSTEM_CONFIG");
    EXPECT_EQ(DefaultSystemConfigFile(), "/etc/cakeshop/config.json");
    if (saved) ::setenv("CAKESHOP_SYSTEM_CONFIG", keep.c_str(), 1);
}

TEST(SystemSwitchesTest, TheShippedFileTurnsNothingOffAndLogsNothing) {
    SystemSwitches switches;
    const auto problems =
        switches.Load(std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "data" / "etc" / "config.json",
                      GrownUpSwitchConfigKeys());
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const char* key : {"adverts", "promotion", "reminders"}) EXPECT_FALSE(switches.TurnedOff(key)) << key;
}

}  // namespace
}  // namespace cs
