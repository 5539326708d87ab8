// The mixer's master bus: headroom and the look-ahead limiter. Loud voices summed never reach full
// scale and are turned down smoothly; a single quiet voice passes at exactly the headroom gain;
// the limiter comes back up within its release; busy channels, stops and volumes behave. Then a
// whole order of the game scene, played headless by its script, mixed offline through the same
// device code the window uses (AudioDevice::OpenOffline): the real clips at the real moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/driver/Driver.h"

namespace cs {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRate = Mixer::kRate;

// A stereo sine clip: `peak` in full scale 1, `hz`, both sides alike.
MixClip Tone(float peak, float hz, float seconds) {
    MixClip clip;
    const auto frames = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(peak * 32767.0f * std::sin(2.0f * kPi * hz * static_cast<float>(i) / kRate)));
        clip.samples.push_back(s);
        clip.samples.push_back(s);
    }
    return clip;
}

std::vector<int16_t> MixFrames(Mixer& mixer, size_t frames, size_t chunk = 1024) {
    std::vector<int16_t> out(2 * frames);
    for (size_t at = 0; at < frames; at += chunk) mixer.Mix(out.data() + 2 * at, std::min(chunk, frames - at));
    return out;
}

size_t FullScale(const std::vector<int16_t>& samples) {
    return static_cast<size_t>(std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s >= 32767 || s <= -32767; }));
}

int Peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// The largest jump from one sample of a side to the next: a clipped or stepped waveform jumps.
int LargestStep(const std::vector<int16_t>& samples) {
    int step = 0;
    for (size_t i = 2; i < samples.size(); ++i) step = std::max(step, std::abs(samples[i] - samples[i - 2]));
    return step;
}

const int kCeiling = static_cast<int>(Limiter::kCeiling * 32768.0f) + 1;

// How closely the output follows the clips' sum (normalised correlation over the clips' length,
// the look-ahead's delay allowed for; 1 = the same waveform at some gain). A clipped sum has
// flattened tops and scores well below a limited one, whose gain only moves slowly.
double Shape(const std::vector<int16_t>& out, const std::vector<MixClip>& clips) {
    const size_t delay = 2 * (Limiter::kLookAhead - 1);
    double oe = 0.0, oo = 0.0, ee = 0.0;
    for (size_t i = 0; i < clips[0].samples.size() && i + delay < out.size(); ++i) {
        double e = 0.0;
        for (const MixClip& c : clips) e += c.samples[i];
        const double o = out[i + delay];
        oe += o * e;
        oo += o * o;
        ee += e * e;
    }
    return oo > 0.0 && ee > 0.0 ? oe / std::sqrt(oo * ee) : 0.0;
}

TEST(MasterBus, LoudVoicesTogetherNeverReachFullScaleAndAreNotClipped) {
    // Clips at the loudest a recipe may be (-1 dBFS): eight in tune and in phase (seven times
    // full scale, the worst case there is), a chord of eight, and a low and a high voice.
    const struct {
        const char* what;
        std::vector<float> hz;
    } cases[] = {{"in phase", {220, 220, 220, 220, 220, 220, 220, 220}},
                 {"a chord", {262, 330, 392, 523, 659, 784, 1047, 1319}},
                 {"low and high", {55, 110, 3520}}};
    for (const auto& c : cases) {
        std::vector<MixClip> clips;
        for (float hz : c.hz) clips.push_back(Tone(0.891f, hz, 0.5f));
        Mixer mixer;
        for (const MixClip& clip : clips) ASSERT_GE(mixer.Start(&clip, false, 1.0f).channel, 0);
        const std::vector<int16_t> out = MixFrames(mixer, kRate * 6 / 10);
        EXPECT_EQ(FullScale(out), 0u) << c.what;
        EXPECT_LE(Peak(out), kCeiling) << c.what;
        EXPECT_GT(mixer.GetStats().busPeak, 1.0f) << c.what << ": the fixture must overload the bus";
        EXPECT_GT(mixer.GetStats().limitedFrames, 0u) << c.what;
        // Still loud: turned down to the ceiling, not to a whisper; and the same waveform.
        EXPECT_GT(Peak(out), kCeiling * 9 / 10) << c.what;
        EXPECT_GT(Shape(out, clips), 0.99) << c.what;
    }
}

TEST(MasterBus, AQuietVoicePassesAtTheHeadroomGainSampleForSample) {
    const MixClip clip = Tone(0.3f, 440.0f, 0.25f);
    Mixer mixer;
    ASSERT_GE(mixer.Start(&clip, false, 1.0f).channel, 0);
    const std::vector<int16_t> out = MixFrames(mixer, kRate / 2, 333);
    const size_t delay = 2 * (Limiter::kLookAhead - 1);
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        const long expected = std::lround(static_cast<float>(clip.samples[i]) * Mixer::kHeadroom);
        ASSERT_LE(std::abs(out[i + delay] - expected), 1) << "sample " << i;
    }
    EXPECT_EQ(Peak(out, 0, delay), 0) << "nothing before the look-ahead's delay";
    EXPECT_EQ(Peak(out, delay + clip.samples.size()), 0) << "silence after the clip";
    EXPECT_EQ(mixer.GetStats().limitedFrames, 0u);
}

TEST(MasterBus, TheGainFallsAlongARampAndRecoversWithinTheRelease) {
    // A quiet tone throughout, and for 50 ms a loud burst over it: the tone is turned down
    // during the burst, is back at its level a few release times after it, and the gain never
    // drops in one step.
    const MixClip bed = Tone(0.2f, 330.0f, 1.5f);
    const MixClip burst = Tone(0.891f, 330.0f, 0.05f);
    Mixer mixer;
    mixer.Start(&bed, false, 1.0f);
    MixFrames(mixer, kRate / 4);
    for (int i = 0; i < 6; ++i) mixer.Start(&burst, false, 1.0f);
    std::vector<float> gains;
    std::vector<int16_t> out;
    for (int block = 0; block < kRate / 64; ++block) {  // one second in steps of 64 frames
        const std::vector<int16_t> part = MixFrames(mixer, 64, 64);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(FullScale(out), 0u);
    EXPECT_GT(mixer.GetStats().limitedFrames, 0u);
    const int bedPeak = static_cast<int>(0.2f * 32767.0f * Mixer::kHeadroom);
    // 50 ms burst, then 4 release times (600 ms): the tone at its own level again.
    const size_t after = 2 * static_cast<size_t>(kRate * (0.05f + 4 * Limiter::kReleaseSeconds));
    EXPECT_NEAR(Peak(out, after), bedPeak, bedPeak / 50) << "the limiter let go";
    // 20 ms after the burst the tone is still below its level: the release is smooth, not a jump.
    const size_t soon = 2 * static_cast<size_t>(kRate * 0.07f);
    EXPECT_LT(Peak(out, soon, soon + 2 * kRate / 100), bedPeak * 95 / 100);
    // No sample-to-sample step bigger than the loudest 330 Hz sine at the ceiling makes.
    EXPECT_LT(LargestStep(out), static_cast<int>(kCeiling * 2.0f * kPi * 330.0f / kRate * 1.5f));
}

TEST(MasterBus, TheLimitersGainFallsAlongARampAsLongAsTheLookAhead) {
    // A quiet level, then suddenly four times full scale: the gain reaches what the loud part
    // needs just as it comes out, in even steps over the look-ahead (a step at once would be a
    // click), and rises again no faster than the release.
    Limiter limiter;
    std::vector<float> gains, outs;
    for (int i = 0; i < kRate; ++i) {
        float level = i < 1000 ? 0.1f : i < 3000 ? 4.0f : 0.1f;
        float left = level, right = -level;
        limiter.Process(left, right);
        gains.push_back(limiter.Gain());
        outs.push_back(left);
        EXPECT_LE(std::fabs(right), Limiter::kCeiling * 1.0001f) << "frame " << i;
    }
    const float least = *std::min_element(gains.begin(), gains.end());
    EXPECT_NEAR(least, Limiter::kCeiling / 4.0f, 1e-4f);
    float biggestDrop = 0.0f, biggestRise = 0.0f;
    for (size_t i = 1; i < gains.size(); ++i) {
        biggestDrop = std::max(biggestDrop, gains[i - 1] - gains[i]);
        biggestRise = std::max(biggestRise, gains[i] - gains[i - 1]);
    }
    EXPECT_LE(biggestDrop, (1.0f - least) / static_cast<float>(Limiter::kLookAhead) * 1.01f);
    EXPECT_LE(biggestRise, (1.0f - least) / (Limiter::kReleaseSeconds * kRate) * 1.01f);
    // The quiet frames before the loud part came out untouched, and so, once released, after it.
    const size_t delay = Limiter::kLookAhead - 1;
    EXPECT_FLOAT_EQ(outs[delay + 1000 - Limiter::kLookAhead], 0.1f);
    EXPECT_NEAR(outs.back(), 0.1f, 0.001f);
}

TEST(MasterBus, ChannelsStopRestartAndChangeVolume) {
    const MixClip a = Tone(0.4f, 440.0f, 0.1f);
    Mixer mixer;
    const Voice first = mixer.Start(&a, true, 1.0f);
    EXPECT_TRUE(mixer.Playing(first));
    MixFrames(mixer, kRate / 2);
    EXPECT_TRUE(mixer.Playing(first)) << "a loop plays on";
    mixer.SetVolume(first, 0.5f);
    const std::vector<int16_t> half = MixFrames(mixer, kRate / 5);
    EXPECT_NEAR(Peak(half, 2 * Limiter::kLookAhead), 0.4f * 0.5f * Mixer::kHeadroom * 32767.0f, 40.0f);
    mixer.Stop(first);
    EXPECT_FALSE(mixer.Playing(first));
    EXPECT_EQ(Peak(MixFrames(mixer, kRate / 10), 2 * Limiter::kLookAhead), 0) << "stopped means silent";

    // A one-shot ends by itself; its channel, taken by another sound, is not the old voice's.
    const Voice once = mixer.Start(&a, false, 1.0f);
    MixFrames(mixer, kRate / 5);
    EXPECT_FALSE(mixer.Playing(once));
    const Voice next = mixer.Start(&a, false, 1.0f);
    EXPECT_EQ(next.channel, once.channel);
    EXPECT_FALSE(mixer.Playing(once));
    mixer.Stop(once);
    EXPECT_TRUE(mixer.Playing(next)) << "stopping an old voice leaves the new one alone";

    // Every channel busy: a silent voice, and nothing else is disturbed.
    mixer.Reset();
    for (int i = 0; i < Mixer::kChannels; ++i) ASSERT_GE(mixer.Start(&a, true, 0.01f).channel, 0);
    EXPECT_EQ(mixer.Start(&a, true, 1.0f).channel, -1);
    EXPECT_EQ(mixer.Start(nullptr, false, 1.0f).channel, -1);
}

TEST(MasterBus, TheSameInputMixesToTheSameSamplesWhateverTheChunks) {
    const MixClip a = Tone(0.891f, 262.0f, 0.3f), b = Tone(0.891f, 392.0f, 0.3f), c = Tone(0.891f, 523.0f, 0.3f);
    std::vector<int16_t> runs[2];
    const size_t chunks[2] = {1024, 77};
    for (int r = 0; r < 2; ++r) {
        Mixer mixer;
        for (const MixClip* clip : {&a, &b, &c}) mixer.Start(clip, false, 0.9f);
        runs[r] = MixFrames(mixer, kRate / 2, chunks[r]);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// ---------------------------------------------------------------- a whole order, headless

std::filesystem::path GameSounds() { return std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds"; }

TEST(OrderMixTest, AWholeOrderMixedAsTheWindowPlaysItNeverReachesFullScale) {
    ASSERT_TRUE(std::filesystem::exists(GameSounds() / "EatSound.wav")) << "the build renders the clips (target 'sounds')";
    const std::filesystem::path dir = testing::MakeTempDir("order-mix");
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = CAKESHOP_SOURCE_CONTENT;
    options.soundsDir = GameSounds();
    options.dataDir = dir / "data";
    options.firstScene = "Cake1";
    options.seed = 7;
    std::ifstream script(std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" /
                         "whole_order_in_the_game.txt");
    ASSERT_TRUE(script);
    std::ostringstream out, err;
    AudioDevice::Get().OpenOffline();
    const int status = RunScript(script, out, options, false, &err);
    const std::vector<int16_t> mix = AudioDevice::Get().TakeOfflineMix(2.0);
    const Mixer::Stats stats = AudioDevice::Get().MixStats();
    AudioDevice::Get().Close();
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, kExitOk) << out.str() << err.str();

    const double seconds = static_cast<double>(mix.size()) / 2 / kRate;
    EXPECT_GT(seconds, 40.0) << "the order's whole time was mixed";
    EXPECT_EQ(FullScale(mix), 0u);
    EXPECT_LE(Peak(mix), kCeiling);
    // The order really is heard, loud where it is loud: the bus is overloaded at its busiest and
    // the limiter seldom has anything to do (no pumping heard through the whole order).
    EXPECT_GE(stats.mostVoices, 4);
    EXPECT_GT(stats.busPeak, 1.0f) << "the order's busiest moment would clip without headroom";
    EXPECT_GT(Peak(mix), 32768 / 4);
    EXPECT_LT(static_cast<double>(stats.limitedFrames) / static_cast<double>(stats.frames), 0.02)
        << stats.limitedFrames << " of " << stats.frames << " frames limited";
    std::printf("order mix: %.1f s, bus peak %.2f, output peak %d, %d voices at most, %.2f %% of frames limited\n", seconds,
                static_cast<double>(stats.busPeak), Peak(mix), stats.mostVoices,
                100.0 * static_cast<double>(stats.limitedFrames) / static_cast<double>(stats.frames));
}

}  // namespace
}  // namespace cs
