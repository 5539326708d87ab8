// The window's sound, end to end: the real game binary in a window under Xvfb, its audio through
// SDL's disk driver, which writes the mixed output (16-bit stereo at 44100 Hz) to a file. The
// game scene is prepared so that its load opens the gift popup, whose "sheetDown" is then the
// only sound of the run; the test finds that clip in the output, sample for sample, at the master
// bus's gain, wherever the run's real timing put it. Muted by "SoundPref", the same run mixes silence;
// with no audio device it plays on silently after one log line; the headless driver never opens
// the device at all. Skipped, saying why, without xvfb-run (scripts/deps.sh installs it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/audio/Mixer.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

// Exit status of a shell command, -1 when it did not exit normally.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The samples of a 16-bit PCM WAV's first channel.
std::vector<int16_t> ReadWavChannel0(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return out;
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    int channels = 1;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            uint16_t c = 1;
            std::memcpy(&c, bytes.data() + at + 10, 2);
            channels = c;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / (2 * channels);
            for (size_t i = 0; i < frames; ++i) {
                int16_t s = 0;
                std::memcpy(&s, bytes.data() + at + 8 + i * 2 * channels, 2);
                out.push_back(s);
            }
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// The disk driver's output: interleaved 16-bit stereo frames.
struct Output {
    std::vector<int16_t> left, right;
    double Seconds() const { return static_cast<double>(left.size()) / kRate; }
    int Peak() const {
        int peak = 0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(static_cast<int>(left[i])), std::abs(static_cast<int>(right[i]))});
        return peak;
    }
};

Output ReadOutput(const fs::path& file) {
    Output out;
    std::ifstream in(file, std::ios::binary);
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        out.left.push_back(frame[0]);
        out.right.push_back(frame[1]);
    }
    return out;
}

// Where the clip sits best in the signal, how closely its shape matches there (normalised
// correlation, 1 = the same waveform) and at what gain (1 = full volume). Only lags within
// `slack` frames before the first sound are tried: a one-shot that starts softly first shows a
// little after its start.
struct Match {
    size_t at = 0;
    double shape = 0.0;
    double gain = 0.0;
    size_t compared = 0;  // clip frames inside the output
};

Match FindClip(const std::vector<int16_t>& signal, const std::vector<int16_t>& clip, size_t slack) {
    Match best;
    size_t first = 0;
    while (first < signal.size() && std::abs(static_cast<int>(signal[first])) < 16) ++first;
    if (first == signal.size() || clip.empty()) return best;
    for (size_t at = first > slack ? first - slack : 0; at <= first; ++at) {
        const size_t n = std::min(clip.size(), signal.size() - at);
        double sc = 0.0, ss = 0.0, cc = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double s = signal[at + i], c = clip[i];
            sc += s * c;
            ss += s * s;
            cc += c * c;
        }
        if (ss == 0.0 || cc == 0.0) continue;
        const double shape = sc / std::sqrt(ss * cc);
        if (shape > best.shape) best = {at, shape, sc / cc, n};
    }
    return best;
}

class WindowSound : public ::testing::Test {
protected:
    fs::path dir = MakeTempDir(std::string("window-sound-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path data = dir / "data";
    fs::path raw = dir / "out.raw";
    fs::path log = dir / "log.txt";

    void SetUp() override {
        if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs it): the window's sound is not tested";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The next load of the game scene opens the gift popup (a later load, the gift's turn); muted
    // too when asked.
    void PrepareTheGiftLoad(bool muted) {
        std::ofstream(dir / "prepare.txt") << "set OnlyOneTime int 5\nset GiftPref int 19\nset SoundPref int " << (muted ? 1 : 0)
                                           << "\n";
        ASSERT_EQ(Shell("'" + std::string(CAKESHOP_BINARY) + "' --headless --script '" + (dir / "prepare.txt").string() +
                      "' --scene Cake1 --data-dir '" + data.string() + "' >/dev/null 2>&1"),
                  0);
    }

    // The game scene in a window for `frames` frames, sound through `driver`, with more of the
    // environment in `env` ("NAME='value' ..."). Each test has its own range of X displays, so
    // that tests running side by side do not race for one. In the sanitizer build the window's
    // leak check is off: what the X and OpenGL libraries keep at exit is theirs, and the game's
    // own code is leak-checked by every headless test.
    int RunWindow(int frames, const std::string& driver, const std::string& env = "") {
        const int display = 200 + static_cast<int>(::getpid() % 500);
        const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                    env + " SDL_AUDIODRIVER=" + driver + " SDL_DISKAUDIOFILE='" +
                                    raw.string() + "' xvfb-run -a -n " + std::to_string(display) +
                                    " -s '-screen 0 1280x1024x24' '" + std::string(CAKESHOP_BINARY) +
                                    "' --quit-after-frames " + std::to_string(frames) +
                                    " --scene Cake1 --seed 7 --data-dir '" + data.string() + "' >'" + log.string() +
                                    "' 2>&1";
        return Shell(command);
    }
};

TEST_F(WindowSound, ThePlayedClipReachesTheDeviceAtFullVolume) {
    const fs::path clipFile = fs::path(CAKESHOP_BUILD_DIR) / "content" / "sounds" / "sheetDown.wav";
    const std::vector<int16_t> clip = ReadWavChannel0(clipFile);
    ASSERT_GT(clip.size(), static_cast<size_t>(kRate / 10)) << clipFile << " missing: the build renders it (target 'sounds')";
    PrepareTheGiftLoad(false);
    ASSERT_EQ(RunWindow(90, "disk"), 0) << ReadText(log);
    ASSERT_TRUE(fs::exists(raw)) << "the window wrote no sound at all\n" << ReadText(log);

    const Output out = ReadOutput(raw);
    const Match left = FindClip(out.left, clip, 4096);
    ASSERT_GT(left.compared, clip.size() / 2) << "the run ended before half of the clip was mixed: " << out.Seconds() << " s\n"
                                               << ReadText(log);
    // The clip's own waveform, not merely noise: a muted, a different or a garbled sound fails.
    EXPECT_GT(left.shape, 0.97) << "at " << static_cast<double>(left.at) / kRate << " s";
    EXPECT_NEAR(left.gain, Mixer::kHeadroom, 0.05) << "the source plays at volume 1 with the game unmuted, through the master bus's headroom";
    // Mono clips reach both speakers alike.
    const Match right = FindClip(out.right, clip, 4096);
    EXPECT_EQ(right.at, left.at);
    EXPECT_GT(right.shape, 0.97);
}

TEST_F(WindowSound, SoundPrefSilencesTheDevice) {
    PrepareTheGiftLoad(true);
    ASSERT_EQ(RunWindow(60, "disk"), 0) << ReadText(log);
    ASSERT_TRUE(fs::exists(raw)) << "the device must still open, muted by the game's own volume\n" << ReadText(log);
    const Output out = ReadOutput(raw);
    EXPECT_GT(out.Seconds(), 0.5) << "the device ran for the whole window";
    EXPECT_EQ(out.Peak(), 0) << "the gift popup's sound was heard although the game is muted";
}

// A machine without a sound card, as ALSA sees it with an empty configuration, and a driver SDL
// does not have: the game plays on and says so once, and ALSA's own complaints stay out of it.
TEST_F(WindowSound, WithoutAnAudioDeviceTheWindowPlaysOnSilently) {
    PrepareTheGiftLoad(false);
    std::ofstream(dir / "alsa.conf").flush();
    const struct {
        std::string driver, env;
    } machines[] = {{"alsa", "ALSA_CONFIG_PATH='" + (dir / "alsa.conf").string() + "'"}, {"no-such-driver", ""}};
    for (const auto& [driver, env] : machines) {
        ASSERT_EQ(RunWindow(10, driver, env), 0) << driver << "\n" << ReadText(log);
        const std::string printed = ReadText(log);
        size_t lines = 0;
        for (size_t at = printed.find("sound is off"); at != std::string::npos; at = printed.find("sound is off", at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << driver << "\n" << printed;
        EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << driver << "\n" << printed;
        EXPECT_FALSE(fs::exists(raw)) << driver;
    }
}

// No display needed: the headless driver plays the same load with SDL's disk driver asked for,
// records the sound and writes no file.
TEST(HeadlessSound, TheDriverNeverOpensTheDevice) {
    const fs::path dir = MakeTempDir("headless-sound");
    std::ofstream(dir / "play.txt") << "set OnlyOneTime int 5\nset GiftPref int 19\nload Cake1\nframes 60\n"
                                       "expect sounds contains play sheetDown\n";
    const int status = Shell("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + (dir / "out.raw").string() + "' '" +
                           std::string(CAKESHOP_BINARY) + "' --headless --script '" + (dir / "play.txt").string() +
                           "' --scene Cake1 --data-dir '" + (dir / "data").string() + "' >'" + (dir / "log.txt").string() +
                           "' 2>&1");
    EXPECT_EQ(status, 0) << ReadText(dir / "log.txt");
    EXPECT_FALSE(fs::exists(dir / "out.raw"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
