// The desktop helpers the window run starts: every helper is reaped on a later frame (no zombie
// of ours is left, counted in /proc), notify-send gets "--" before the texts and an icon only
// when its stored name is a plain file name, xdg-open gets the address as one argument, and
// reminders become user timers (systemd-run) that cancelling or rescheduling stops (systemctl).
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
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
        std::string stat;
        try {
            std::ifstream in(e.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;  // the process ended between the listing and the read (the read fails with ESRCH)
        }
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

// The user timers: each pending reminder becomes a transient timer that runs notify-send at its
// due time (UTC calendar time, texts after "--"), and every timer the game made is stopped when
// the reminder is rescheduled, cancelled or dropped. A reminder whose timer came due is never
// shown a second time by the window.
class ReminderTimersTest : public ChildProcessTest {
protected:
    // 2026-01-06T09:00:00 UTC and an hour later.
    const int64_t due = TicksFromCivil(2026, 1, 6, 9, 0, 0);
    const int64_t later = TicksFromCivil(2026, 1, 6, 10, 0, 0);
    const int64_t start = TicksFromCivil(2026, 1, 5, 9, 0, 0);
    fs::path icons;

    void SetUp() override {
        ChildProcessTest::SetUp();
        FakeHelper("systemd-run");
        FakeHelper("systemctl");
        FakeHelper("notify-send");
        icons = dir / "icons";
    }

    // The timer units started so far, and the ones stopped.
    std::vector<std::string> Made() const {
        std::vector<std::string> units;
        for (const auto& call : Calls("systemd-run")) units.push_back(call.at(1).substr(std::string("--unit=").size()));
        std::sort(units.begin(), units.end());
        return units;
    }
    std::vector<std::string> Stopped() const {
        std::vector<std::string> units;
        for (const auto& call : Calls("systemctl")) {
            EXPECT_EQ(std::vector<std::string>(call.begin(), call.end() - 1),
                      (std::vector<std::string>{"--user", "--quiet", "stop"}));
            units.push_back(call.back());
        }
        std::sort(units.begin(), units.end());
        return units;
    }
};

TEST_F(ReminderTimersTest, EachReminderBecomesATimerThatRunsNotifySendAtItsTime) {
    Notifications reminders;
    ASSERT_TRUE(reminders.Open(dir / "progress.db"));
    reminders.UseUserTimers({icons, start});
    reminders.Schedule("--help", "It's \"cake\" time; $(boom)", due, "icon_0", "icon_1", "data");
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    const auto calls = Calls("systemd-run");
    ASSERT_EQ(calls.size(), 1u);
    const std::string unit = reminders.All().front().timerUnit;
    EXPECT_EQ(unit.rfind("cakeshop-reminder-", 0), 0u) << unit;
    const std::vector<std::string> expected = {"--user", "--unit=" + unit, "--description=Cake Shop reminder",
                                               "--on-calendar=2026-01-06 09:00:00 UTC", "--timer-property=AccuracySec=1s",
                                               "--collect", "--quiet", "--", "notify-send", "--app-name=Cake Shop",
                                               "--icon=" + (fs::absolute(icons) / "icon_1.svg").string(), "--",
                                               "--help", "It's \"cake\" time; $(boom)"};
    EXPECT_EQ(calls.front(), expected);
    EXPECT_TRUE(Calls("systemctl").empty());

    // The timer's name is kept with the reminder, and the window does not show it again once due.
    Notifications again;
    ASSERT_TRUE(again.Open(dir / "progress.db"));
    ASSERT_EQ(again.All().size(), 1u);
    EXPECT_EQ(again.All().front().timerUnit, unit);
    EXPECT_EQ(reminders.DeliverDue(due, icons), 0);
    EXPECT_TRUE(reminders.All().front().delivered);
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    EXPECT_TRUE(Calls("notify-send").empty());
}

TEST_F(ReminderTimersTest, ReschedulingCancellingAndDroppingStopTheTimersTheGameMade) {
    Notifications reminders;
    ASSERT_TRUE(reminders.Open(dir / "progress.db"));
    reminders.UseUserTimers({icons, start});
    for (const char* title : {"one", "two", "three", "four"}) reminders.Schedule(title, "b", due, "icon_0", "icon_1", "");
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    std::vector<std::string> first;
    for (const ScheduledNotification& n : reminders.All()) first.push_back(n.timerUnit);
    ASSERT_EQ(Made(), (std::vector<std::string>(first.begin(), first.end())));
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size()) << "timer names must differ";

    ASSERT_TRUE(reminders.Reschedule(reminders.All()[0].id, later));
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    EXPECT_EQ(Stopped(), (std::vector<std::string>{first[0] + ".timer"}));
    const std::string moved = reminders.All()[0].timerUnit;
    EXPECT_NE(moved, first[0]);
    EXPECT_EQ(Calls("systemd-run").size(), 5u);
    for (const auto& call : Calls("systemd-run")) {
        if (call.at(1) == "--unit=" + moved) {
            EXPECT_EQ(call.at(3), "--on-calendar=2026-01-06 10:00:00 UTC");
        }
    }

    const int64_t second = reminders.All()[1].id;
    ASSERT_TRUE(reminders.Cancel(second));
    EXPECT_FALSE(reminders.Cancel(second));
    EXPECT_FALSE(reminders.Reschedule(second, later));
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    EXPECT_EQ(Stopped(), (std::vector<std::string>{first[0] + ".timer", first[1] + ".timer"}));

    // The third has come due and was shown by its timer; dropping the pending ones stops only the rest.
    EXPECT_EQ(reminders.DeliverDue(due, icons), 0);
    ASSERT_TRUE(reminders.Reschedule(reminders.All()[0].id, later + 1));  // due again later
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    const std::string last = reminders.All()[0].timerUnit;
    reminders.Initialize(true);
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    std::vector<std::string> stopped = {first[0] + ".timer", first[1] + ".timer", moved + ".timer", last + ".timer"};
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(Stopped(), stopped);
    EXPECT_TRUE(Calls("notify-send").empty());

    Notifications again;
    ASSERT_TRUE(again.Open(dir / "progress.db"));
    ASSERT_EQ(again.All().size(), 2u);  // the two delivered by their timers
    for (const ScheduledNotification& n : again.All()) EXPECT_TRUE(n.delivered) << n.title;
}

// A later window run makes fresh timers for the reminders still to come (transient timers end
// with the desktop session) and stops the old ones; one whose old timer came due while the game
// was closed counts as shown. Reminders stored without a timer and already due are left to the
// window, which shows them itself.
TEST_F(ReminderTimersTest, ALaterRunRenewsThePendingTimersAndTrustsTheOnesThatCameDue) {
    {
        Notifications before;
        ASSERT_TRUE(before.Open(dir / "progress.db"));
        before.Schedule("untimed", "b", start - 20 * kTicksPerSecond, "icon_0", "icon_1", "");  // before the timers
        before.UseUserTimers({icons, start - 10 * kTicksPerSecond});
        before.Schedule("came due", "b", due, "icon_0", "icon_1", "");
        before.Schedule("to come", "b", later, "icon_0", "icon_1", "");
        ASSERT_TRUE(ReapAll());
        before.CollectHelpers();
    }
    ASSERT_EQ(Calls("systemd-run").size(), 2u);  // the untimed one was already due: no timer for it
    Notifications reminders;
    ASSERT_TRUE(reminders.Open(dir / "progress.db"));
    ASSERT_TRUE(reminders.All()[0].timerUnit.empty());
    const std::string oldUnit = reminders.All()[2].timerUnit;
    ASSERT_FALSE(oldUnit.empty());
    reminders.UseUserTimers({icons, due + kTicksPerSecond});
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    EXPECT_FALSE(reminders.All()[0].delivered);
    EXPECT_TRUE(reminders.All()[1].delivered);  // its timer was due before this run
    EXPECT_FALSE(reminders.All()[2].delivered);
    EXPECT_NE(reminders.All()[2].timerUnit, oldUnit);
    EXPECT_EQ(Stopped(), (std::vector<std::string>{oldUnit + ".timer"}));
    EXPECT_EQ(Calls("systemd-run").size(), 3u);

    EXPECT_EQ(reminders.DeliverDue(due + kTicksPerSecond, icons), 1);  // the untimed one, by the window
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    ASSERT_EQ(Calls("notify-send").size(), 1u);
    EXPECT_EQ(Calls("notify-send").front().back(), "b");
    EXPECT_EQ(Calls("notify-send").front().at(Calls("notify-send").front().size() - 2), "untimed");
}

// A reminder counts as delivered only when notify-send says it showed it, and a timer's name is
// kept only when systemd-run says it made it. One that failed (no session bus, no user manager,
// killed) stays pending, in memory and in the file: it is not tried again every second of this
// run, and the next run shows it.
TEST_F(ReminderTimersTest, OnlyAHelperThatSucceededMarksAReminderDeliveredOrTimed) {
    struct Case {
        const char* what;
        std::string notifySend;  // what the fake notify-send does after recording its call
        bool shown;
    };
    const std::vector<Case> cases = {
        {"notify-send shows it", "exit 0", true},
        {"no session bus: notify-send exits 1", "echo 'Cannot autolaunch D-Bus' >&2; exit 1", false},
        {"notify-send killed", "kill -9 $$", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string("progress-") + std::to_string(&c - cases.data()) + ".db");
        fs::remove_all(calls);
        fs::create_directories(calls);
        FakeHelper("notify-send", c.notifySend);
        {
            Notifications reminders;
            ASSERT_TRUE(reminders.Open(file));
            reminders.Schedule("Warm oven", "Come and bake", due, "icon_0", "icon_1", "");
            EXPECT_EQ(reminders.DeliverDue(due, icons), 1);
            EXPECT_FALSE(reminders.All().front().delivered) << "not before notify-send answered";
            ASSERT_TRUE(ReapAll());
            EXPECT_EQ(reminders.DeliverDue(due + kTicksPerSecond, icons), 0);
            EXPECT_EQ(reminders.All().front().delivered, c.shown);
            EXPECT_EQ(reminders.DeliverDue(due + 2 * kTicksPerSecond, icons), 0) << "not tried again this run";
            ASSERT_TRUE(ReapAll());
            EXPECT_EQ(Calls("notify-send").size(), 1u);
            EXPECT_EQ(GameServices().AnyContains(Channel::Logs, "notify-send could not show 'Warm oven'"), !c.shown);
        }
        // The next run, with a notify-send that works, shows what was not shown, and only that.
        FakeHelper("notify-send", "exit 0");
        Notifications next;
        ASSERT_TRUE(next.Open(file));
        ASSERT_EQ(next.All().size(), 1u);
        EXPECT_EQ(next.All().front().delivered, c.shown);
        EXPECT_EQ(next.DeliverDue(due + kTicksPerSecond, icons), c.shown ? 0 : 1);
        ASSERT_TRUE(ReapAll());
        next.CollectHelpers();
        EXPECT_TRUE(next.All().front().delivered);
    }

    // systemd-run that cannot reach the user manager makes no timer: no name is kept, the rest of
    // the run makes no more, and the window shows the reminder itself when it is due.
    FakeHelper("systemd-run", "echo 'Failed to connect to bus' >&2; exit 1");
    fs::remove_all(calls);
    fs::create_directories(calls);
    const fs::path file = dir / "progress-timers.db";
    {
        Notifications reminders;
        ASSERT_TRUE(reminders.Open(file));
        reminders.UseUserTimers({icons, start});
        reminders.Schedule("one", "b", due, "icon_0", "icon_1", "");
        ASSERT_TRUE(ReapAll());
        EXPECT_EQ(reminders.CollectHelpers(), 0u);
        EXPECT_TRUE(reminders.All().front().timerUnit.empty());
        EXPECT_FALSE(reminders.UsesUserTimers());
        EXPECT_TRUE(GameServices().AnyContains(Channel::Logs, "systemd-run could not make a timer"));
        reminders.Schedule("two", "b", later, "icon_0", "icon_1", "");
        EXPECT_EQ(Calls("systemd-run").size(), 1u);
        EXPECT_EQ(reminders.DeliverDue(due, icons), 1);
        ASSERT_TRUE(ReapAll());
        reminders.CollectHelpers();
        EXPECT_TRUE(reminders.All().front().delivered);
    }
    Notifications next;
    ASSERT_TRUE(next.Open(file));
    ASSERT_EQ(next.All().size(), 2u);
    EXPECT_TRUE(next.All()[0].timerUnit.empty());
    EXPECT_TRUE(next.All()[0].delivered);
    EXPECT_TRUE(next.All()[1].timerUnit.empty());
    EXPECT_FALSE(next.All()[1].delivered);
}

TEST_F(ReminderTimersTest, TimersAreUsedOnlyWhereTheSessionHasAUserManager) {
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    const fs::path runtime = dir / "run";
    fs::create_directories(runtime / "systemd");
    std::ofstream(runtime / "systemd" / "private") << "";
    struct Case {
        const char* what;
        std::string runtimeDir;  // "" unsets it
        std::string path;
        bool available;
    };
    const std::vector<Case> cases = {
        {"manager and systemd-run", runtime.string(), bin.string(), true},
        {"no systemd-run on PATH", runtime.string(), (dir / "empty").string(), false},
        {"no runtime folder", "", bin.string(), false},
        {"relative runtime folder", "run", bin.string(), false},
        {"no manager socket", (dir / "icons").string(), bin.string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtimeDir.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
        ::setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(Notifications::UserTimersAvailable(), c.available);
    }
    if (oldRuntime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");

    // Without timers (a headless run, or no manager), nothing is started and the window shows it.
    ::setenv("PATH", bin.string().c_str(), 1);
    Notifications reminders;
    ASSERT_TRUE(reminders.Open({}));
    reminders.Schedule("plain", "b", due, "icon_0", "icon_1", "");
    EXPECT_TRUE(reminders.All().front().timerUnit.empty());
    EXPECT_TRUE(reminders.Cancel(reminders.All().front().id));
    reminders.Schedule("shown", "b", due, "icon_0", "icon_1", "");
    EXPECT_EQ(reminders.DeliverDue(due, icons), 1);
    ASSERT_TRUE(ReapAll());
    reminders.CollectHelpers();
    EXPECT_TRUE(Calls("systemd-run").empty());
    EXPECT_TRUE(Calls("systemctl").empty());
    EXPECT_EQ(Calls("notify-send").size(), 1u);
}

}  // namespace
}  // namespace cs
