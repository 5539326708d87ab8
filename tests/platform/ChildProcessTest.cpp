// The desktop helpers the window run starts: every helper is reaped on a later frame (no zombie
// of ours is left, counted in /proc), notify-send gets "--" before the texts and an icon only
// when its stored name is a plain file name, and xdg-open gets the address as one argument.
// Fake helpers on PATH record the arguments they were given, one file per call.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/services/ChildProcess.h"
#include "platform/services/Notifications.h"
#include "platform/device/UrlOpener.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

struct ChildCounts {
    int alive = 0;    // running or stopped
    int zombies = 0;  // exited and never waited for
};

// Our children, by the parent id in /proc/N/stat ("pid (comm) S ppid ...": comm may hold
// spaces and parentheses, so the fields are read after the last ')').
ChildCounts CountOurChildren() {
    ChildCounts counts;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state, parent;
        fields >> state >> parent;
        if (parent != self) continue;
        if (state == "Z") ++counts.zombies;
        else ++counts.alive;
    }
    return counts;
}

// Polls until `done` holds; false after 20 s (a helper that never ends is a failure, not a wait).
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ChildProcessTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path bin;
    fs::path calls;
    std::string oldPath;

    void SetUp() override {
        dir = testing::MakeTempDir("helpers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        bin = dir / "bin";
        calls = dir / "calls";
        fs::create_directories(bin);
        fs::create_directories(calls);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
        ASSERT_EQ(ReapFinishedChildren(), 0u) << "a helper of an earlier test is still running";
        before_ = CountOurChildren();
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }

    // A program on PATH that records its arguments (NUL after each) in calls/NAME.PID, then runs
    // `then` (shell).
    void FakeHelper(const std::string& name, const std::string& then = {}) {
        const fs::path file = bin / name;
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << calls.string() << "/" << name << ".'$$\n"
                            << then << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }

    // Every recorded call of the helper, sorted (helpers run in parallel, so their order is not theirs).
    std::vector<std::vector<std::string>> Calls(const std::string& name) const {
        std::vector<std::vector<std::string>> all;
        for (const fs::directory_entry& e : fs::directory_iterator(calls)) {
            if (e.path().filename().string().rfind(name + ".", 0) != 0) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<std::string> args;
            for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
            all.push_back(args);
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    // Later frames: reaps until every helper has finished.
    static bool ReapAll() {
        return WaitFor([] { return ReapFinishedChildren() == 0; });
    }

    ChildCounts Extra() const {
        const ChildCounts now = CountOurChildren();
        return {now.alive - before_.alive, now.zombies - before_.zombies};
    }

private:
    ChildCounts before_;
};

TEST_F(ChildProcessTest, FinishedHelpersAreReapedOnLaterFramesAndNoZombieRemains) {
    FakeHelper("cakeshop-quick");
    constexpr int kSpawns = 5;
    for (int i = 0; i < kSpawns; ++i) ASSERT_TRUE(SpawnHelper({"cakeshop-quick", std::to_string(i)}));
    // They finish at once. Each spawn reaps those before it, but the last waits for a later frame.
    ASSERT_TRUE(WaitFor([&] { return Extra().alive == 0; })) << Extra().alive << " still running";
    EXPECT_GE(Extra().zombies, 1);
    EXPECT_EQ(ReapFinishedChildren(), 0u);
    EXPECT_EQ(Extra().zombies, 0);
    EXPECT_EQ(Extra().alive, 0);
    EXPECT_EQ(Calls("cakeshop-quick").size(), static_cast<size_t>(kSpawns));

    // A helper still running is not waited for, and is reaped on a frame after it ended.
    const fs::path go = dir / "go";
    FakeHelper("cakeshop-slow", "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done");
    ASSERT_TRUE(SpawnHelper({"cakeshop-slow"}));
    EXPECT_EQ(ReapFinishedChildren(), 1u);
    EXPECT_EQ(Extra().alive, 1);
    std::ofstream(go) << "";
    ASSERT_TRUE(ReapAll());
    EXPECT_EQ(Extra().zombies, 0);
    EXPECT_EQ(Extra().alive, 0);

    // A program that is not there is not started, and leaves nothing behind.
    EXPECT_FALSE(SpawnHelper({"cakeshop-no-such-helper"}));
    EXPECT_FALSE(SpawnHelper({}));
    EXPECT_EQ(ReapFinishedChildren(), 0u);
    EXPECT_EQ(Extra().zombies, 0);
}

TEST_F(ChildProcessTest, NotifySendGetsTextsAfterDoubleDashAndOnlyPlainIconNames) {
    FakeHelper("notify-send");
    const fs::path icons = dir / "icons";
    struct Case {
        std::string title;
        std::string body;
        std::string icon;
        bool iconKept;
    };
    const std::vector<Case> cases = {
        {"--help", "-u critical", "icon_1", true},
        {"Warm oven", "--version", "icon_0", true},
        {"Up", "a", "../../../etc/passwd", false},
        {"Root", "b", "/etc/hostname", false},
        {"Inside", "c", "ui/icon_1", false},
        {"Back", "d", "a\\b", false},
        {"Dots", "e", "..", false},
        {"Empty", "f", "", false},
    };
    Notifications reminders;
    ASSERT_TRUE(reminders.Open({}));
    for (const Case& c : cases) reminders.Schedule(c.title, c.body, 100, "icon_0", c.icon, "");
    reminders.Schedule("Later", "not yet", 200, "icon_0", "icon_1", "");

    EXPECT_EQ(reminders.DeliverDue(150, icons), static_cast<int>(cases.size()));
    ASSERT_TRUE(ReapAll());
    EXPECT_EQ(Extra().zombies, 0);

    std::vector<std::vector<std::string>> expected;
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"--app-name=Cake Shop"};
        if (c.iconKept) argv.push_back("--icon=" + (icons / (c.icon + ".svg")).string());
        argv.insert(argv.end(), {"--", c.title, c.body});
        expected.push_back(argv);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Calls("notify-send"), expected);
    for (const Case& c : cases) {
        if (c.iconKept || c.icon.empty()) continue;
        EXPECT_TRUE(GameServices().AnyContains(Channel::Logs, "icon name '" + c.icon + "' is not a plain file name"))
            << c.icon;
    }
    EXPECT_FALSE(GameServices().AnyContains(Channel::Logs, "icon name '' "));
    EXPECT_FALSE(reminders.All().back().delivered);

    // Without notify-send on PATH, nothing is started and the reminder waits for a later run.
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_EQ(reminders.DeliverDue(250, icons), 0);
    EXPECT_FALSE(reminders.All().back().delivered);
    EXPECT_TRUE(GameServices().AnyContains(Channel::Logs, "no desktop notification service"));
    EXPECT_EQ(Extra().zombies + Extra().alive, 0);
}

TEST_F(ChildProcessTest, AnAddressPastTheGateGoesToXdgOpenAsOneArgumentAndIsReaped) {
    FakeHelper("xdg-open");
    EngineConfig config;
    config.contentDir = testing::FixtureContent();
    config.headless = false;  // a window run: the address leaves the game
    config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    Engine engine(config);
    const std::string url = "https://example.org/privacy?a=1;b=$(id)&c=|x";
    ASSERT_TRUE(UrlOpener::Open(url));
    std::vector<ParentalGate*> gates = engine.FindAll<ParentalGate>();
    ASSERT_EQ(gates.size(), 1u);
    gates.front()->Hold();
    for (int frame = 0; frame < 4 * 60; ++frame) engine.Frame({}, 1.0f / 60.0f);
    EXPECT_TRUE(engine.FindAll<ParentalGate>().empty());
    ASSERT_TRUE(ReapAll());
    EXPECT_EQ(Extra().zombies, 0);
    EXPECT_EQ(Calls("xdg-open"), (std::vector<std::vector<std::string>>{{url}}));
}

}  // namespace
}  // namespace cs
