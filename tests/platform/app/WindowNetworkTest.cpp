// The window's network and remote settings, end to end: the real game binary in a window under
// Xvfb. The network file named by CAKESHOP_NETWORK_FILE is the window's `network offline` /
// `network online`: written while the game runs, the no-internet gate opens within about two
// seconds and closes again within about two seconds of "online" (its check runs every 2 s of real
// time; the bound here leaves room for a slow machine). remote_settings.json in the data folder
// delivers "Internet" = false, and then the gate never opens. Nothing leaves the machine: the
// window only asks the kernel about its interfaces. Skipped, saying why, without xvfb-run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class WindowNetwork : public ::testing::Test {
protected:
    fs::path dir = MakeTempDir(std::string("window-network-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path data = dir / "data";
    fs::path network = dir / "network";
    fs::path log = dir / "log.txt";
    FILE* window = nullptr;

    void SetUp() override {
        if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs it): the window's network is not tested";
        // A later load with no greeting popup, so the kitchen is what the gate covers.
        std::ofstream(dir / "prepare.txt") << "set _FirstTime int 1\nset OnlyOneTime int 5\nset GiftPref int 1\n";
        ASSERT_EQ(std::system(("'" + std::string(CAKESHOP_BINARY) + "' --headless --script '" + (dir / "prepare.txt").string() +
                               "' --scene Cake1 --data-dir '" + data.string() + "' >/dev/null 2>&1").c_str()),
                  0);
    }
    void TearDown() override {
        if (window) pclose(window);
        fs::remove_all(dir);
    }
    void SetNetwork(const char* word) {
        const fs::path next = dir / "network.next";
        std::ofstream(next) << word << "\n";
        fs::rename(next, network);  // whole, so the window never reads half a word
    }
    // The game scene in a window for `frames` frames, in the background; --verbose, as the oven's
    // "Hold Me" in its log is the sign the oven runs.
    void StartWindow(int frames) {
        const int display = 300 + static_cast<int>(::getpid() % 400);
        const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                                    "SDL_AUDIODRIVER=dummy CAKESHOP_NETWORK_FILE='" + network.string() +
                                    "' xvfb-run -a -n " +
                                    std::to_string(display) + " -s '-screen 0 1280x1024x24' '" + std::string(CAKESHOP_BINARY) +
                                    "' --verbose --quit-after-frames " + std::to_string(frames) + " --scene Cake1 --seed 7 --data-dir '" + data.string() + "' >'" + log.string() + "' 2>&1";
        window = popen(command.c_str(), "r");
        ASSERT_NE(window, nullptr);
    }
    int WaitForWindow() {
        const int status = pclose(window);
        window = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Seconds until the log holds `text`, or a negative number after `limit` seconds.
    double SecondsUntil(const std::string& text, double limit) {
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < limit) {
            if (ReadText(log).find(text) != std::string::npos) return std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1.0;
    }
};

TEST_F(WindowNetwork, TheGateFollowsTheNetworkFileWhileTheGameRuns) {
    SetNetwork("online");
    StartWindow(600);
    ASSERT_GE(SecondsUntil("window: renderer", 30.0), 0.0) << ReadText(log);
    ASSERT_GE(SecondsUntil("Hold Me", 30.0), 0.0) << "the oven is running\n" << ReadText(log);
    EXPECT_EQ(ReadText(log).find("no-internet gate"), std::string::npos) << "online, no gate";
    SetNetwork("offline");
    const double shown = SecondsUntil("no-internet gate: offline, the game waits", 8.0);
    EXPECT_GE(shown, 0.0) << ReadText(log);
    SetNetwork("online");
    const double gone = SecondsUntil("no-internet gate: online again, the game goes on", 8.0);
    EXPECT_GE(gone, 0.0) << ReadText(log);
    std::printf("gate shown %.2f s after offline, gone %.2f s after online\n", shown, gone);
    EXPECT_EQ(WaitForWindow(), 0) << ReadText(log);
}

TEST_F(WindowNetwork, RemoteSettingsFromTheDataFolderSwitchTheGateOff) {
    std::ofstream(data / "remote_settings.json") << R"({"Internet": false})";
    SetNetwork("offline");
    StartWindow(240);
    EXPECT_EQ(WaitForWindow(), 0) << ReadText(log);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("no-internet gate: off (remote \"Internet\" is 'false')"), std::string::npos) << text;
    EXPECT_EQ(text.find("the game waits"), std::string::npos) << text;
}

}  // namespace
}  // namespace cs::testing
