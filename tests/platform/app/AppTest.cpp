// The program's command line and folders: the window's smoke-test options parsed strictly and
// shown in --help, a window run that closes itself and saves its last frame (SDL's offscreen
// driver, no display needed), and where the player's data goes for each environment, played
// through the real binary with nothing inherited but what the case sets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/app/App.h"
#include "platform/render/Capture.h"
#include "platform/store/ProgressStore.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

struct ParseResult {
    bool ok = false;
    AppOptions options;
    std::string error;
};

ParseResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "cakeshop");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ParseResult r;
    r.ok = ParseAppOptions(static_cast<int>(argv.size()), argv.data(), r.options, r.error);
    return r;
}

TEST(AppOptionsTest, TheWindowsSmokeTestOptionsAreParsedStrictly) {
    const ParseResult both = Parse({"--quit-after-frames", "30", "--screenshot-on-quit", "shots/last.png"});
    ASSERT_TRUE(both.ok) << both.error;
    EXPECT_EQ(both.options.quitAfterFrames, 30);
    EXPECT_EQ(both.options.screenshotOnQuit, fs::path("shots/last.png"));
    const ParseResult alone = Parse({"--quit-after-frames", "2147483647"});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(alone.options.quitAfterFrames, 2147483647);
    EXPECT_TRUE(alone.options.screenshotOnQuit.empty());
    EXPECT_EQ(Parse({}).options.quitAfterFrames, 0);

    struct Bad {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Bad> bad = {
        {{"--quit-after-frames", "abc"}, "--quit-after-frames"},
        {{"--quit-after-frames", "-3"}, "--quit-after-frames"},
        {{"--quit-after-frames", "0"}, "--quit-after-frames"},
        {{"--quit-after-frames", "30x"}, "--quit-after-frames"},
        {{"--quit-after-frames", "3.5"}, "--quit-after-frames"},
        {{"--quit-after-frames", " 30"}, "--quit-after-frames"},
        {{"--quit-after-frames", "+30"}, "--quit-after-frames"},
        {{"--quit-after-frames", ""}, "--quit-after-frames"},
        {{"--quit-after-frames", "2147483648"}, "--quit-after-frames"},
        {{"--quit-after-frames"}, "needs a value"},
        {{"--quit-after-frames", "5", "--screenshot-on-quit", "last.bmp"}, ".png"},
        {{"--quit-after-frames", "5", "--screenshot-on-quit"}, "needs a value"},
        {{"--screenshot-on-quit", "last.png"}, "--quit-after-frames"},
        {{"--headless", "--script", "-", "--quit-after-frames", "5"}, "for the window"},
    };
    for (const Bad& b : bad) {
        const ParseResult r = Parse(b.args);
        EXPECT_FALSE(r.ok) << ::testing::PrintToString(b.args);
        EXPECT_NE(r.error.find(b.mentions), std::string::npos) << r.error;
    }
}

TEST(AppOptionsTest, TheWindowsSizeFullScreenAndStatsOptions) {
    const ParseResult all = Parse({"--window", "1080x1920", "--fullscreen", "--stats", "frames.csv"});
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.options.windowWidth, 1080);
    EXPECT_EQ(all.options.windowHeight, 1920);
    EXPECT_TRUE(all.options.fullscreen);
    EXPECT_EQ(all.options.statsFile, fs::path("frames.csv"));
    const ParseResult none = Parse({});
    EXPECT_EQ(none.options.windowWidth, 0);
    EXPECT_FALSE(none.options.fullscreen);
    EXPECT_TRUE(none.options.statsFile.empty());
    EXPECT_FALSE(none.options.verbose);
    EXPECT_TRUE(Parse({"--verbose"}).options.verbose);
    struct Bad {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Bad> bad = {
        {{"--window", "1080"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "100x320"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "540x-960"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "540x960x2"}, "--window needs WIDTHxHEIGHT"},
        {{"--window"}, "needs a value"},
        {{"--stats", ""}, "--stats needs a file name"},
        {{"--system-config", ""}, "--system-config needs a file name"},
        {{"--system-config"}, "needs a value"},
        {{"--headless", "--script", "-", "--window", "540x960"}, "for the window"},
        {{"--headless", "--script", "-", "--fullscreen"}, "for the window"},
        {{"--headless", "--script", "-", "--stats", "f.csv"}, "for the window"},
        {{"--headless", "--script", "-", "--verbose"}, "--verbose is for the window"},
    };
    for (const Bad& b : bad) {
        const ParseResult r = Parse(b.args);
        EXPECT_FALSE(r.ok) << ::testing::PrintToString(b.args);
        EXPECT_NE(r.error.find(b.mentions), std::string::npos) << r.error;
    }
}

struct ProcessRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs cakeshop (or a copy of it) in `cwd` with exactly this environment; killed (status -1) after 60 s.
ProcessRun RunBinary(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
                     const fs::path& logs, const fs::path& binary = CAKESHOP_BINARY) {
    const fs::path out = logs / "stdout.txt", err = logs / "stderr.txt";
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdIn = ::open("/dev/null", O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {-1, ReadAll(out), ReadAll(err)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

class AppBinaryTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = testing::MakeTempDir("app-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir / "logs");
        fs::create_directories(dir / "content");  // no scenes: the empty scene
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AppBinaryTest, HelpNamesEveryOptionAndABadCountIsAUsageError) {
    const ProcessRun help = RunBinary({"--help"}, {}, dir, dir / "logs");
    EXPECT_EQ(help.status, 0) << help.err;
    // Every option the parser takes, each at the start of its own line of the list.
    for (const char* option : {"--data-dir DIR", "--scene NAME", "--seed N", "--content-dir DIR", "-h, --help", "--version",
                               "--quit-after-frames N", "--screenshot-on-quit FILE.png", "--headless", "--script FILE|-",
                               "--size WxH", "--clock T", "--system-config FILE", "--verbose"})
        EXPECT_NE(help.out.find("\n  " + std::string(option)), std::string::npos) << option << "\n" << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;

    const ProcessRun version = RunBinary({"--version"}, {}, dir, dir / "logs");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "cakeshop " CAKESHOP_VERSION "\n");
    EXPECT_TRUE(fs::is_empty(dir / "content")) << "--version wrote something";

    const ProcessRun bad = RunBinary({"--quit-after-frames", "30frames", "--data-dir", (dir / "data").string()}, {}, dir,
                                     dir / "logs");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--quit-after-frames"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos) << bad.err;
}

// The window on SDL's offscreen driver: it closes itself after the frames asked for and saves
// the last one. The old environment switches are not read any more. The video drivers SDL loads
// keep allocations past exit (LeakSanitizer reports them in an unloaded module, never in ours),
// so a sanitizer build of this run does not check for leaks; the rest of the suite does.
TEST_F(AppBinaryTest, TheWindowClosesAfterTheFramesAskedForAndSavesItsLastFrame) {
    const fs::path shot = dir / "last.png";
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                          "CAKESHOP_WINDOW_SCREENSHOT=" + (dir / "from-env.png").string(),
                                          "HOME=" + dir.string()};
    const ProcessRun run = RunBinary({"--quit-after-frames", "3", "--screenshot-on-quit", shot.string(), "--content-dir",
                                      testing::FixtureContent().string(), "--scene", "Drawing", "--data-dir",
                                      (dir / "data").string()},
                                     env, dir, dir / "logs");
    ASSERT_EQ(run.status, 0) << run.err;
    // The log tells once where the progress is kept.
    const std::string told = "progress: kept in " + (dir / "data" / "progress.db").string();
    const size_t at = run.err.find(told);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("progress: kept in", at + 1), std::string::npos) << run.err;
    RgbaImage picture;
    std::string error;
    ASSERT_TRUE(ReadImageFile(shot, picture, error)) << error;
    EXPECT_GT(picture.width, 0);
    EXPECT_GT(picture.height, picture.width);  // portrait
    EXPECT_FALSE(fs::exists(dir / "from-env.png"));
}

// The grown-up runs the window, not a script: the administrator's damaged file, found through the
// variable, is named in the window's log (what the engine logs while it starts is echoed too).
TEST_F(AppBinaryTest, TheWindowsLogNamesADamagedAdministratorsFile) {
    const fs::path etc = dir / "etc-config.json";
    std::ofstream(etc) << R"({"adverts": "off", )";
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                          "HOME=" + dir.string(), "CAKESHOP_SYSTEM_CONFIG=" + etc.string()};
    const ProcessRun run = RunBinary({"--quit-after-frames", "1", "--content-dir", testing::FixtureContent().string(), "--scene",
                                      "Drawing", "--data-dir", (dir / "data").string()},
                                     env, dir, dir / "logs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("config: " + etc.string() + " is not a JSON object; ignored"), std::string::npos) << run.err;
}

// The window's log in the game's oven: the oven's hint ("Hold Me") and the advert start-up's
// chatter are recorded as always but printed only with --verbose; what a grown-up needs (where
// the progress is kept) is printed either way.
TEST_F(AppBinaryTest, TheWindowPrintsDebugLinesOnlyWithVerbose) {
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                          "HOME=" + dir.string()};
    for (const bool verbose : {false, true}) {
        std::vector<std::string> args = {"--quit-after-frames", "200", "--scene", "Cake1", "--seed", "3", "--data-dir",
                                         (dir / (verbose ? "loud" : "quiet")).string()};
        if (verbose) args.push_back("--verbose");
        const ProcessRun run = RunBinary(args, env, dir, dir / "logs");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("progress: kept in"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Hold Me") != std::string::npos, verbose) << "verbose " << verbose << ":\n" << run.err;
        EXPECT_EQ(run.err.find("Oven SceneStart") != std::string::npos, verbose) << run.err;
    }
}

// The first frame the window shows has the first scene in it (not an empty frame before the
// scene activates), at the window size asked for; --stats writes a line for each frame.
TEST_F(AppBinaryTest, TheFirstFrameShowsTheSceneAndStatsHaveALineAFrame) {
    const fs::path shot = dir / "first.png";
    const fs::path csv = dir / "frames.csv";
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                          "HOME=" + dir.string()};
    const ProcessRun run = RunBinary({"--quit-after-frames", "1", "--screenshot-on-quit", shot.string(), "--window", "360x640",
                                      "--stats", csv.string(), "--content-dir", testing::FixtureContent().string(), "--scene",
                                      "Drawing", "--data-dir", (dir / "data").string()},
                                     env, dir, dir / "logs");
    ASSERT_EQ(run.status, 0) << run.err;
    RgbaImage picture;
    std::string error;
    ASSERT_TRUE(ReadImageFile(shot, picture, error)) << error;
    EXPECT_EQ(picture.width, 360);
    EXPECT_EQ(picture.height, 640);
    // An empty frame is all the bars' vanilla (the play area cleared to it, nothing drawn).
    size_t drawn = 0;
    for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
        if (picture.pixels[i] != 0xF3 || picture.pixels[i + 1] != 0xDF || picture.pixels[i + 2] != 0xB8) ++drawn;
    EXPECT_GT(drawn, picture.pixels.size() / 4 / 4) << "the first frame is (nearly) empty";
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "frame,time_s,frame_ms,logic_ms,draw_ms,present_ms,texture_mib,slowest_last_second_ms,heap_mib,presented,scene");
    EXPECT_EQ(lines[1].rfind("1,", 0), 0u) << lines[1];
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 10);
    const std::string tail = ",1,Drawing";  // presented, in the scene asked for
    EXPECT_TRUE(lines[1].size() > tail.size() && lines[1].compare(lines[1].size() - tail.size(), tail.size(), tail) == 0) << lines[1];
}

TEST_F(AppBinaryTest, TheDataFolderIsNeverGuessedFromTheCurrentFolder) {
    std::ofstream(dir / "set.txt") << "set Hearts int 3\n";
    const fs::path cwd = dir / "started-here";
    const fs::path home = dir / "home";
    const fs::path xdg = dir / "xdg";
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::vector<std::string> extra;
        fs::path store;  // empty: refused with status 2
    };
    const std::vector<Case> cases = {
        {"nothing set", {}, {}, {}},
        {"empty HOME", {"HOME="}, {}, {}},
        {"relative HOME", {"HOME=home"}, {}, {}},
        {"relative HOME and XDG_DATA_HOME", {"HOME=./home", "XDG_DATA_HOME=xdg"}, {}, {}},
        {"absolute HOME", {"HOME=" + home.string()}, {}, home / ".local/share/cakeshop/progress.db"},
        {"relative XDG_DATA_HOME, absolute HOME", {"HOME=" + home.string(), "XDG_DATA_HOME=xdg"}, {},
         home / ".local/share/cakeshop/progress.db"},
        {"absolute XDG_DATA_HOME", {"HOME=" + home.string(), "XDG_DATA_HOME=" + xdg.string()}, {},
         xdg / "cakeshop/progress.db"},
        {"absolute XDG_DATA_HOME alone", {"XDG_DATA_HOME=" + xdg.string()}, {}, xdg / "cakeshop/progress.db"},
        {"--data-dir without HOME", {}, {"--data-dir", "saves"}, cwd / "saves/progress.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {cwd, home, xdg}) {
            fs::remove_all(p);
            fs::create_directories(p);
        }
        std::vector<std::string> args = {"--headless", "--script", (dir / "set.txt").string(), "--content-dir",
                                         (dir / "content").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProcessRun run = RunBinary(args, c.env, cwd, dir / "logs");
        if (c.store.empty()) {
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find("--data-dir"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("HOME"), std::string::npos) << run.err;
            EXPECT_TRUE(fs::is_empty(cwd)) << "something was written where the game was started";
            EXPECT_TRUE(fs::is_empty(home));
            EXPECT_TRUE(fs::is_empty(xdg));
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(fs::exists(c.store)) << c.store;
            if (c.extra.empty()) {
                EXPECT_TRUE(fs::is_empty(cwd));
            }
        }
    }
}

// An installed game: the binary finds share/cakeshop/content beside its own folder (bin/ as
// cmake --install lays it out, games/ as the Debian package does) from any working folder,
// and --content-dir still wins. The fixture content stands in for the game's: its "Drawing"
// scene is not in the game's own content, so a run that fell back to the source tree fails.
TEST_F(AppBinaryTest, AnInstalledBinaryFindsTheContentBesideItFromAnyFolder) {
    std::ofstream(dir / "check.txt") << "expect scene == Drawing\n";
    fs::create_directories(dir / "elsewhere");
    for (const char* binDir : {"bin", "games"}) {
        SCOPED_TRACE(binDir);
        const fs::path prefix = dir / ("prefix-" + std::string(binDir));
        fs::create_directories(prefix / binDir);
        fs::create_directories(prefix / "share" / "cakeshop");
        fs::copy(testing::FixtureContent(), prefix / "share" / "cakeshop" / "content", fs::copy_options::recursive);
        const fs::path binary = prefix / binDir / "cakeshop";
        std::error_code ec;
        fs::create_hard_link(CAKESHOP_BINARY, binary, ec);  // the build's binary is large
        if (ec) fs::copy_file(CAKESHOP_BINARY, binary);
        const std::vector<std::string> args = {"--headless", "--script", (dir / "check.txt").string(), "--scene", "Drawing",
                                               "--data-dir", (dir / "data").string()};
        const ProcessRun run = RunBinary(args, {}, dir / "elsewhere", dir / "logs", binary);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

        std::vector<std::string> other = args;
        other.insert(other.end(), {"--content-dir", (dir / "content").string()});  // no scenes at all
        EXPECT_EQ(RunBinary(other, {}, dir / "elsewhere", dir / "logs", binary).status, 2);
    }
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

// Every option the parser takes is in --help and in the manual page, so neither falls behind
// when an option is added.
TEST(ManualPageTest, DocumentsEveryOptionTheParserTakes) {
    const std::filesystem::path source = std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path();
    const std::string parser = testing::ReadText(source / "src/platform/app/App.cpp");
    const std::string man = testing::ReadText(source / "data/cakeshop.6");
    ASSERT_FALSE(parser.empty());
    ASSERT_FALSE(man.empty());
    std::vector<std::string> options;
    for (size_t at = parser.find("arg == \""); at != std::string::npos; at = parser.find("arg == \"", at + 1)) {
        const size_t begin = at + 8;
        options.push_back(parser.substr(begin, parser.find('"', begin) - begin));
    }
    ASSERT_GE(options.size(), 15u) << "the parser's options were not found";
    for (const std::string& option : options) {
        std::string inRoff;  // groff writes each - as \-
        for (char c : option) inRoff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(inRoff), std::string::npos) << option << " is not in the manual page";
        EXPECT_NE(HelpText().find(option), std::string::npos) << option << " is not in --help";
    }
    for (const char* section : {".SH OPTIONS", ".SH FILES", ".SH ENVIRONMENT", ".SH EXIT STATUS"})
        EXPECT_NE(man.find(section), std::string::npos) << section;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "user\\-dirs.dirs"})
        EXPECT_NE(man.find(variable), std::string::npos) << variable;
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

// F11's choice outlives the run: it is kept in the store file at once, and read back by the next
// run's store; only 1 means full screen.
TEST(FullscreenChoiceTest, IsKeptInTheStoreAcrossARestart) {
    const fs::path dir = testing::MakeTempDir("fullscreen-store");
    {
        ProgressStore store;
        store.Open(dir / "progress.db");
        EXPECT_FALSE(FullscreenRemembered(store)) << "a first start opens a window";
        RememberFullscreen(store, true);
        EXPECT_FALSE(store.HasPendingChanges()) << "written at once, not at the next commit";
    }
    {
        ProgressStore store;
        store.Open(dir / "progress.db");
        EXPECT_TRUE(FullscreenRemembered(store));
        EXPECT_EQ(store.GetInt("FullscreenPref"), 1);
        // In the middle of an order (its writes held until it is settled) the choice is written at
        // once too, and the order's own change is not: another reader of the file sees only the first.
        store.BeginHold();
        store.SetInt("CakeNum", 7);
        RememberFullscreen(store, false);
        ProgressStore reader;
        reader.Open(dir / "progress.db");
        EXPECT_EQ(reader.GetInt("FullscreenPref", -1), 0) << "F11 in the middle of an order is kept";
        EXPECT_EQ(reader.GetInt("CakeNum", -1), -1) << "the order under way is not";
    }
    ProgressStore store;
    store.Open(dir / "progress.db");
    EXPECT_FALSE(FullscreenRemembered(store));
    for (const auto& [what, set] : std::vector<std::pair<const char*, std::function<void(ProgressStore&)>>>{
             {"2", [](ProgressStore& s) { s.SetInt("FullscreenPref", 2); }},
             {"float 1", [](ProgressStore& s) { s.SetFloat("FullscreenPref", 1.0f); }},
             {"text 1", [](ProgressStore& s) { s.SetText("FullscreenPref", "1"); }}}) {
        set(store);
        EXPECT_FALSE(FullscreenRemembered(store)) << what;
    }
    fs::remove_all(dir);
}

// The window opens the way F11 left it: full screen covers the display (the offscreen driver's
// is 1024x768) instead of the --window size, and says so in the log once.
TEST_F(AppBinaryTest, TheWindowOpensFullScreenWhenF11LastLeftItSo) {
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                          "HOME=" + dir.string()};
    for (const int stored : {1, 0}) {
        SCOPED_TRACE(stored);
        std::ofstream(dir / "set.txt") << "set FullscreenPref int " << stored << "\n";
        ASSERT_EQ(RunBinary({"--headless", "--script", (dir / "set.txt").string(), "--data-dir", (dir / "data").string()}, env,
                            dir, dir / "logs")
                      .status,
                  0);
        const fs::path shot = dir / "shot.png";
        const ProcessRun run = RunBinary({"--quit-after-frames", "3", "--screenshot-on-quit", shot.string(), "--window", "360x640",
                                          "--content-dir", testing::FixtureContent().string(), "--scene", "Drawing", "--data-dir",
                                          (dir / "data").string()},
                                         env, dir, dir / "logs");
        ASSERT_EQ(run.status, 0) << run.err;
        RgbaImage picture;
        std::string error;
        ASSERT_TRUE(ReadImageFile(shot, picture, error)) << error;
        if (stored == 1) {
            EXPECT_NE(run.err.find("window: full screen, as F11 left it"), std::string::npos) << run.err;
            EXPECT_GT(picture.width, 360);
        } else {
            EXPECT_EQ(run.err.find("full screen"), std::string::npos) << run.err;
            EXPECT_EQ(picture.width, 360);
            EXPECT_EQ(picture.height, 640);
        }
    }
}

}  // namespace
}  // namespace cs
