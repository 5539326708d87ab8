// Sound sources: what they record for the driver, how long they count as playing without a device,
// master volume, a device that fails to open, and real playback through SDL's disk audio driver
// (the played clip ends up in the output file; master volume reaches a channel already playing).
// Clips are small WAV files written here, plus one clip rendered by the build's sound pipeline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/audio/Audio.h"

namespace cs {
namespace {

using testing::EngineTest;

// A 16-bit PCM WAV of a sine tone; `extraChunk` puts a LIST chunk before the data, as some tools do.
void WriteWav(const std::filesystem::path& file, int rate, int channels, float seconds, float amplitude,
              bool extraChunk = false) {
    std::filesystem::create_directories(file.parent_path());
    const uint32_t frames = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes + (extraChunk ? 12 : 0));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    if (extraChunk) {
        out.write("LIST", 4);
        u32(4);
        out.write("INFO", 4);
    }
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(amplitude * 32767.0f * std::sin(2.0f * 3.14159265f * 440.0f * i / rate));
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(s));
    }
}

std::string Text(const ServiceValue& v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?"; }

class SoundTest : public EngineTest {
protected:
    // One folder per test: ctest runs tests side by side.
    std::filesystem::path dir =
        testing::MakeTempDir(std::string("sound-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

    ClipRef Clip(const std::string& name, const std::filesystem::path& file) {
        return ClipRef{engine->GetAssets().AddClip(name, file.string())};
    }
    SoundSource* Source(const std::string& nodeName, ClipRef clip, bool loop = false) {
        auto* s = engine->CreateNode(nodeName)->Add<SoundSource>();
        s->clip = clip;
        s->loop = loop;
        return s;
    }
    std::vector<std::string> Recorded() {
        std::vector<std::string> out;
        for (const ServiceEntry& e : engine->GetServices().All(Channel::Sounds)) out.push_back(e.text);
        return out;
    }
};

TEST_F(SoundTest, PlaysAndStopsAreRecordedInOrderWithTheirFields) {
    WriteWav(dir / "hum.wav", 22050, 1, 0.3f, 0.5f);
    WriteWav(dir / "ding.wav", 22050, 1, 0.3f, 0.5f);
    SoundSource* oven = Source("Oven", Clip("OvenSound", dir / "hum.wav"), true);
    oven->Play();
    oven->PlayOneShot(Clip("OpenTingSound", dir / "ding.wav"));
    oven->Stop();
    EXPECT_FALSE(oven->IsPlaying());
    Frames(1);

    // Play on awake plays each time the source is switched on; switching it off while it sounds
    // stops it, and says so; switching it off when silent says nothing.
    Node* radio = engine->CreateNode("Radio");
    radio->SetActive(false);
    auto* tune = radio->Add<SoundSource>();
    tune->clip = Clip("music_loop", dir / "hum.wav");
    tune->loop = true;
    tune->playOnAwake = true;
    radio->SetActive(true);
    Frames(2);
    radio->SetActive(false);
    oven->SetEnabled(false);
    radio->SetActive(true);
    engine->Destroy(radio);
    Frames(1);

    // A source without a clip plays nothing and records nothing, but logs why.
    Source("Mute", ClipRef{})->Play();

    const std::vector<std::string> expected = {"play OvenSound", "play OpenTingSound", "stop OvenSound",
                                               "play music_loop", "stop music_loop",  "play music_loop",
                                               "stop music_loop"};
    EXPECT_EQ(Recorded(), expected);
    const ServiceEntry& first = engine->GetServices().All(Channel::Sounds).at(0);
    ASSERT_EQ(first.fields.size(), 3u);
    EXPECT_EQ(first.fields[0].first, "sound");
    EXPECT_EQ(Text(first.fields[0].second), "OvenSound");
    EXPECT_EQ(first.fields[1].first, "action");
    EXPECT_EQ(Text(first.fields[1].second), "play");
    EXPECT_EQ(first.fields[2].first, "object");
    EXPECT_EQ(Text(first.fields[2].second), "Oven");
    EXPECT_EQ(Text(engine->GetServices().All(Channel::Sounds).at(2).fields[1].second), "stop");
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "without a clip"));
}

struct LengthCase {
    const char* what;
    int rate;
    int channels;
    float seconds;  // 0: no file at all
    bool extraChunk;
    bool loop;
    float stillPlayingAt;
    float silentAt;  // < 0: never silent
};

// Without a device a source counts as playing for the clip's length in unscaled time: frozen game
// time (a pause) must not hold a sound open.
TEST_F(SoundTest, WithoutADeviceIsPlayingFollowsTheClipLengthInUnscaledTime) {
    const LengthCase cases[] = {
        {"mono 22 kHz, extra chunk", 22050, 1, 0.5f, true, false, 0.45f, 0.55f},
        {"stereo 44 kHz", 44100, 2, 0.25f, false, false, 0.2f, 0.3f},
        {"missing file counts as 1 s", 0, 0, 0.0f, false, false, 0.95f, 1.05f},
        {"a loop plays until stopped", 44100, 1, 0.25f, false, true, 0.3f, -1.0f},
    };
    ASSERT_FALSE(AudioDevice::Get().IsOpen());
    engine->Time().timeScale = 0.0f;
    int n = 0;
    for (const LengthCase& c : cases) {
        const auto file = dir / ("clip" + std::to_string(n) + ".wav");
        if (c.seconds > 0.0f) WriteWav(file, c.rate, c.channels, c.seconds, 0.3f, c.extraChunk);
        SoundSource* s = Source("S" + std::to_string(n), Clip("clip" + std::to_string(n), file), c.loop);
        ++n;
        if (c.seconds > 0.0f) {
            EXPECT_NEAR(ClipLengthSeconds(file.string()), c.seconds, 1e-4f) << c.what;
        }
        Frames(1);  // started
        s->Play();
        EXPECT_TRUE(s->IsPlaying()) << c.what;
        Seconds(c.stillPlayingAt);
        EXPECT_TRUE(s->IsPlaying()) << c.what;
        if (c.silentAt < 0.0f) {
            Seconds(5.0f);
            EXPECT_TRUE(s->IsPlaying()) << c.what;
            s->Stop();
        } else {
            Seconds(c.silentAt - c.stillPlayingAt);
        }
        EXPECT_FALSE(s->IsPlaying()) << c.what;
    }
}

TEST_F(SoundTest, ReplayRestartsTheClipAndOneShotsCountAsPlaying) {
    WriteWav(dir / "short.wav", 44100, 1, 0.2f, 0.3f);
    WriteWav(dir / "long.wav", 44100, 1, 0.6f, 0.3f);
    SoundSource* s = Source("Fx", Clip("short", dir / "short.wav"));
    Frames(1);
    s->Play();
    Seconds(0.1f);
    s->Play();  // starts over: it now ends 0.3 s after the first start
    Seconds(0.15f);
    EXPECT_TRUE(s->IsPlaying());
    Seconds(0.1f);
    EXPECT_FALSE(s->IsPlaying());
    s->PlayOneShot(Clip("long", dir / "long.wav"));
    Seconds(0.4f);
    EXPECT_TRUE(s->IsPlaying());
    Seconds(0.25f);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"play short", "play short", "play long"}));
}

TEST_F(SoundTest, MasterVolumeMultipliesEverySource) {
    SoundSource* s = Source("Fx", ClipRef{});
    const struct {
        float volume, master, expected;
    } cases[] = {{0.5f, 1.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {1.7f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        s->volume = c.volume;
        engine->masterVolume = c.master;
        EXPECT_FLOAT_EQ(s->EffectiveVolume(), c.expected) << c.volume << " x " << c.master;
    }
}

// CI has no audio device: the first sound tries once, logs one line, and everything else goes on.
TEST_F(SoundTest, ADeviceThatFailsToOpenLeavesTheGameSilentButRecorded) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    WriteWav(dir / "pop.wav", 44100, 1, 0.1f, 0.3f);
    AudioDevice::Get().AllowOpening(true);
    SoundSource* s = Source("Btn", Clip("BtnSound", dir / "pop.wav"));
    s->Play();
    s->Play();
    AudioDevice::Get().AllowOpening(false);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(AudioDevice::Get().IsOpen());
    int offLines = 0;
    for (const ServiceEntry& e : engine->GetServices().All(Channel::Logs))
        if (e.text.find("sound is off") != std::string::npos) ++offLines;
    EXPECT_EQ(offLines, 1);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"play BtnSound", "play BtnSound"}));
    EXPECT_TRUE(s->IsPlaying());  // timed from the clip, as without a device
}

// The window opens the device on a thread of its own while it starts. Whatever happens there, the
// first sound waits for it, and a failure is still one log line in the game's own log, written on
// the game's thread when the device is first needed; a device that opens plays that first sound,
// and the sound stays the source's own (stopping it stops it).
TEST_F(SoundTest, ABackgroundOpeningIsWaitedForByTheFirstSound) {
    WriteWav(dir / "tone.wav", 44100, 1, 0.6f, 0.5f);
    const std::filesystem::path raw = dir / "out.raw";
    const struct {
        const char* driver;
        bool opens;
    } machines[] = {{"no-such-driver", false}, {"disk", true}};
    for (const auto& m : machines) {
        setenv("SDL_AUDIODRIVER", m.driver, 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        const size_t logsBefore = engine->GetServices().All(Channel::Logs).size();
        AudioDevice::Get().AllowOpening(true);
        AudioDevice::Get().OpenInBackground();
        AudioDevice::Get().OpenInBackground();  // one attempt per allowing, however often asked
        SoundSource* s = Source(std::string("Tone-") + m.driver, Clip("tone", dir / "tone.wav"));
        s->Play();
        EXPECT_EQ(AudioDevice::Get().IsOpen(), m.opens) << m.driver;
        EXPECT_EQ(AudioDevice::Get().FinishOpening(), m.opens) << m.driver;
        int offLines = 0;
        const auto& logs = engine->GetServices().All(Channel::Logs);
        for (size_t i = logsBefore; i < logs.size(); ++i)
            if (logs[i].text.find("sound is off") != std::string::npos) ++offLines;
        EXPECT_EQ(offLines, m.opens ? 0 : 1) << m.driver;
        if (m.opens) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s->Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the tone's end
        }
        AudioDevice::Get().Close();
        AudioDevice::Get().AllowOpening(false);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        if (!m.opens) continue;
        std::ifstream in(raw, std::ios::binary);
        int peak = 0;
        size_t loud = 0;  // stereo samples of the tone
        int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), 2)) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
            if (std::abs(static_cast<int>(sample)) > 8) ++loud;
        }
        EXPECT_GT(peak, 8000) << "the first sound, played while the device was still opening, was not heard";
        EXPECT_LT(loud, 44100u * 2 * 3 / 10) << "the 0.6 s tone played on after its source stopped it";
    }
}

// ---- through SDL's disk audio driver: real mixing, written to a file of 16-bit stereo frames ----

class DiskAudioTest : public SoundTest {
protected:
    std::filesystem::path raw = dir / "out.raw";
    void SetUp() override {
        SoundTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        ASSERT_TRUE(AudioDevice::Get().Open()) << "disk audio did not open";
    }
    void TearDown() override {
        AudioDevice::Get().Close();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        SoundTest::TearDown();
    }
    // Real time passes for the device; the engine runs a frame now and then so sources update.
    void Wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Frames(1);
        }
    }
    std::vector<int16_t> Samples() {
        std::ifstream in(raw, std::ios::binary);
        std::vector<int16_t> out;
        int16_t s = 0;
        while (in.read(reinterpret_cast<char*>(&s), 2)) out.push_back(s);
        return out;
    }
    static int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    }
};

TEST_F(DiskAudioTest, ARenderedClipIsHeardInTheOutput) {
    const std::filesystem::path rendered = std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds" / "BtnSound.wav";
    ASSERT_TRUE(std::filesystem::exists(rendered)) << rendered << " missing: the build renders it (target 'sounds')";
    SoundSource* s = Source("Btn", Clip("BtnSound", rendered));
    Frames(1);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (s->IsPlaying() && std::chrono::steady_clock::now() < deadline) Wait(0.02);
    EXPECT_FALSE(s->IsPlaying()) << "the mixer channel should have finished the 0.12 s clip";
    Wait(0.1);
    AudioDevice::Get().Close();
    const std::vector<int16_t> samples = Samples();
    ASSERT_GT(samples.size(), 44100u / 10);  // well over the clip's 0.12 s of stereo frames
    EXPECT_GT(Peak(samples, 0, samples.size()), 3000);  // the recipe peaks at half of full scale
}

TEST_F(DiskAudioTest, MasterVolumeReachesAChannelAlreadyPlaying) {
    WriteWav(dir / "tone.wav", 44100, 1, 0.5f, 0.5f);
    SoundSource* s = Source("Music", Clip("music_loop", dir / "tone.wav"), true);
    Frames(1);
    engine->masterVolume = 0.0f;
    s->Play();
    Wait(0.3);
    const size_t mutedUpTo = static_cast<size_t>(std::filesystem::file_size(raw)) / 2;  // mixed before the change
    engine->masterVolume = 1.0f;
    Wait(0.4);
    EXPECT_TRUE(s->IsPlaying());
    AudioDevice::Get().Close();
    const std::vector<int16_t> samples = Samples();
    ASSERT_GT(mutedUpTo, 0u);
    EXPECT_LE(Peak(samples, 0, mutedUpTo), 8);
    EXPECT_GT(Peak(samples, mutedUpTo, samples.size()), 8000);
}

}  // namespace
}  // namespace cs
