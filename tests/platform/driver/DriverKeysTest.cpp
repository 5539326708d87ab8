// The driver's keyboard, virtual gamepad and focus-ring commands on the driver's fixture scene:
// the `focus` answer's exact shape before and after the ring shows, a key stroke that wakes the
// ring and one that presses the button it is on, the pad's A doing the same, the gamepad staying
// plugged in across a restart, and malformed lines answered with their usage or reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/EngineTestSupport.h"
#include "platform/driver/Driver.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

struct KeysRun {
    int status = -1;
    std::vector<std::string> lines;
};

class DriverKeysTest : public ::testing::Test {
protected:
    fs::path data = fs::temp_directory_path() / ("cakeshop-driver-keys-" + std::to_string(::getpid()));

    void SetUp() override {
        fs::remove_all(data);
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(data); }

    KeysRun Play(const std::string& script) const {
        AppOptions o;
        o.headless = true;
        o.script = "-";
        o.contentDir = testing::FixtureContent();
        o.dataDir = data;
        o.firstScene = "Driver";
        std::istringstream in(script);
        std::ostringstream out, err;
        KeysRun run;
        run.status = RunScript(in, out, o, false, &err);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
        return run;
    }
};

TEST_F(DriverKeysTest, KeysWakeTheRingThenPressWhatItIsOn) {
    const KeysRun run = Play(R"(focus
key press enter
expect field AppProbe.reports == 0
focus
key press enter
expect field AppProbe.reports == 1
key down space
key up space
expect field AppProbe.reports == 2
expect field FocusRing.on == Report
)");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? "" : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], R"({"focus":null,"name":null,"kind":null,"x":null,"y":null,"carrying":false,"ring":null})");
    const nlohmann::ordered_json on = nlohmann::ordered_json::parse(run.lines[1]);
    std::vector<std::string> keys;
    for (auto it = on.begin(); it != on.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"focus", "name", "kind", "x", "y", "carrying", "ring"}));
    EXPECT_EQ(on["focus"], "/Driver/Canvas/Report");
    EXPECT_EQ(on["kind"], "button");
    ASSERT_TRUE(on["ring"].is_array());
    EXPECT_LT(on["ring"][0].get<double>(), on["x"].get<double>()) << "the ring goes round the button";
    EXPECT_GT(on["ring"][2].get<double>(), on["x"].get<double>());
}

// What the ring can be on and what `pressables` lists come from one rule: every ring target is
// listed by `pressables` under the same REF, with the same kind, as reached.
TEST_F(DriverKeysTest, EveryRingTargetIsAPressableReachedUnderTheSameRef) {
    const KeysRun run = Play("focus targets\npressables\n");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? "" : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    const nlohmann::json targets = nlohmann::json::parse(run.lines[0])["targets"];
    const nlohmann::json pressables = nlohmann::json::parse(run.lines[1])["pressables"];
    ASSERT_FALSE(targets.empty());
    for (const auto& t : targets) {
        ASSERT_TRUE(t["ref"].is_string()) << t.dump();
        const auto p = std::find_if(pressables.begin(), pressables.end(), [&](const auto& q) { return q["ref"] == t["ref"]; });
        ASSERT_NE(p, pressables.end()) << t.dump();
        EXPECT_EQ((*p)["kind"], t["kind"]) << t.dump();
        EXPECT_EQ((*p)["reached"], true) << t.dump();
        EXPECT_EQ((*p)["x"], t["x"]) << t.dump();
    }
}

TEST_F(DriverKeysTest, TheVirtualPadPressesAndStaysPluggedInAcrossARestart) {
    const KeysRun run = Play(R"(pad plug
pad button press a
pad button press a
expect field AppProbe.reports == 1
pad
restart
pad
)");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? "" : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], R"({"pad":"plugged","buttons":[],"leftx":0.0,"lefty":0.0})");
    EXPECT_EQ(run.lines[1], run.lines[0]);
}

TEST_F(DriverKeysTest, MalformedKeyAndPadLinesSayWhatIsWrong) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"key down", "usage: key back"},
        {"key down home", "unknown key 'home'"},
        {"key press enter now", "usage: key back"},
        {"pad button down a", "no gamepad is plugged in"},
        {"pad plug\npad button down z", "unknown button 'z'"},
        {"pad plug\npad button hold a", "usage: pad"},
        {"pad plug\npad axis leftx 2", "an axis goes from -1 to 1"},
        {"pad plug\npad axis rightx 0", "unknown axis 'rightx'"},
        {"pad plug\npad wiggle", "usage: pad"},
        {"focus targets now", "usage: focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const KeysRun run = Play(std::string(c.script) + "\n");
        EXPECT_EQ(run.status, kExitScriptError);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_NE(nlohmann::json::parse(run.lines[0])["error"].get<std::string>().find(c.message), std::string::npos) << run.lines[0];
    }
}

}  // namespace
}  // namespace cs
