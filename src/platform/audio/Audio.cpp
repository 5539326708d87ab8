// Sound sources, the audio device and its mixer; see Audio.h.
#include "platform/audio/Audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr int kFrequency = Mixer::kRate;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency
constexpr float kMissingClipSeconds = 1.0f;

uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Walks the RIFF chunks for "fmt " (byte rate) and "data" (size).
float ReadWavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return kMissingClipSeconds;
    unsigned char riff[12] = {};
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return kMissingClipSeconds;
    uint32_t byteRate = 0;
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char head[8] = {};
        if (!in.read(reinterpret_cast<char*>(head), 8)) break;
        const uint32_t size = ReadLe32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16] = {};
            if (!in.read(reinterpret_cast<char*>(fmt), 16)) break;
            byteRate = ReadLe32(fmt + 8);
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (byteRate == 0) break;
            return static_cast<float>(static_cast<double>(size) / byteRate);
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
    }
    return kMissingClipSeconds;
}

// ALSA prints screens of its own complaints to standard error when a machine has no sound card.
// Open says it once, in one log line with SDL's reason, so ALSA's error handler is a silent one.
// The library is the one SDL loads (already in the process, or opened here and kept, so SDL's
// own load finds it with the handler set); without ALSA there is nothing to silence.
void SilenceAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&SilenceAlsa);
        return true;
    }();
    (void)done;
}

}  // namespace

float ClipLengthSeconds(const std::string& file) {
    static std::unordered_map<std::string, float> lengths;
    auto it = lengths.find(file);
    if (it == lengths.end()) it = lengths.emplace(file, ReadWavLength(file)).first;
    return it->second;
}

// ---------------------------------------------------------------- the device

// The device: each clip decoded once to the mixer's format (16-bit stereo at 44100 Hz) and the
// mixer (Mixer.h) that the device's callback runs on SDL's audio thread; the game's thread touches
// the mixer only under the device's lock. Offline there is no device and no other thread: the
// mixer runs on the game's thread, up to the engine's now, whenever the game calls the device.
struct AudioDevice::State {
    std::unordered_map<std::string, std::unique_ptr<MixClip>> clips;  // null: the file failed to load (logged once)
    Mixer mixer;
    SDL_AudioDeviceID device = 0;
    bool offline = false;
    double offlineAt = 0.0;           // engine time mixed up to
    std::vector<int16_t> offlineMix;  // interleaved stereo

    static void Mix(void* user, Uint8* stream, int bytes) {
        auto& st = *static_cast<State*>(user);
        st.mixer.Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(int16_t)));
    }

    void Lock() {
        if (device != 0) SDL_LockAudioDevice(device);
    }
    void Unlock() {
        if (device != 0) SDL_UnlockAudioDevice(device);
    }

    // Offline: mixes on to the engine's unscaled time (a new engine's time starts again from 0:
    // the mix goes on from where it was).
    void CatchUp() {
        if (!offline || !Engine::HasCurrent()) return;
        const double now = Engine::Current().Time().unscaledTime;
        if (now > offlineAt) MixOffline(now - offlineAt);
        offlineAt = now;
    }
    void MixOffline(double seconds) {
        const auto frames = static_cast<size_t>(std::llround(seconds * kFrequency));
        const size_t at = offlineMix.size();
        offlineMix.resize(at + 2 * frames);
        mixer.Mix(offlineMix.data() + at, frames);
    }

    // SDL's audio, then the device, on whichever thread opens it; the channels are ready before
    // the callback first runs. Empty when it opened, else the log line that says why not.
    std::string Open() {
        QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("sound is off: no audio (") + SDL_GetError() + ")";
        SDL_AudioSpec want{};
        want.freq = kFrequency;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kChunkFrames;
        want.callback = &State::Mix;
        want.userdata = this;
        SDL_AudioSpec have{};
        mixer.Reset();
        mixer.ResetStats();
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to whatever the device takes
        if (device == 0) {
            std::string failure = std::string("sound is off: the audio device did not open (") + SDL_GetError() + ")";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return failure;
        }
        SDL_PauseAudioDevice(device, 0);
        return {};
    }

    // The file as the device plays it; null (logged) when it is no WAV SDL reads.
    const MixClip* Load(const std::string& file) {
        auto it = clips.find(file);
        if (it != clips.end()) return it->second.get();
        std::unique_ptr<MixClip> clip;
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(file.c_str(), &spec, &data, &length)) {
            SDL_AudioCVT cvt{};
            const int build = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, kFrequency);
            if (build >= 0) {
                std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
                std::memcpy(work.data(), data, length);
                cvt.buf = work.data();
                cvt.len = static_cast<int>(length);
                if (build == 0 || SDL_ConvertAudio(&cvt) == 0) {
                    const size_t bytes = build == 0 ? length : static_cast<size_t>(cvt.len_cvt);
                    clip = std::make_unique<MixClip>();
                    clip->samples.resize(bytes / sizeof(int16_t));
                    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(int16_t));
                }
            }
            SDL_FreeWAV(data);
        }
        if (!clip) Log("sound file did not load: " + file + " (" + SDL_GetError() + ")");
        return clips.emplace(file, std::move(clip)).first->second.get();
    }

};

AudioDevice& AudioDevice::Get() {
    static AudioDevice device;
    return device;
}

AudioDevice::AudioDevice() : state_(std::make_unique<State>()) {}

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open() {
    FinishOpening();
    if (open_) return true;
    return Opened(state_->Open());
}

bool AudioDevice::Opened(const std::string& failure) {
    if (!failure.empty()) {
        Log(failure);
        return false;
    }
    open_ = true;
    return true;
}

void AudioDevice::OpenInBackground() {
    if (open_ || !allowed_ || triedLazyOpen_ || opening_.joinable()) return;
    triedLazyOpen_ = true;
    openingFailure_.clear();
    opening_ = std::thread([this] {
        openingFailure_ = state_->Open();
#if SDL_VERSION_ATLEAST(2, 0, 16)
        SDL_TLSCleanup();  // SDL's error text for this thread, which SDL frees only for its own threads
#endif
    });
}

bool AudioDevice::FinishOpening() {
    if (opening_.joinable()) {
        opening_.join();
        Opened(openingFailure_);
    }
    return open_;
}

void AudioDevice::Close() {
    FinishOpening();
    if (!open_) return;
    open_ = false;
    // When SDL was shut down first it took the device with it; only the clips are left to free.
    if (!state_->offline && SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_CloseAudioDevice(state_->device);  // waits for a callback under way
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    state_->device = 0;
    state_->offline = false;
    state_->offlineMix.clear();
    state_->mixer.Reset();
    state_->clips.clear();
}

bool AudioDevice::OpenIfAllowed() {
    FinishOpening();
    if (!open_ && allowed_ && !triedLazyOpen_) {
        triedLazyOpen_ = true;
        Open();
    }
    return open_;
}

Voice AudioDevice::Play(const std::string& file, bool loop, float volume) {
    if (!OpenIfAllowed() || file.empty()) return {};
    const MixClip* clip = state_->Load(file);
    if (!clip) return {};
    state_->Lock();
    state_->CatchUp();
    const Voice voice = state_->mixer.Start(clip, loop, volume);
    state_->Unlock();
    return voice;  // silent when every channel is busy
}

bool AudioDevice::IsPlaying(const Voice& voice) const {
    if (!open_) return false;
    state_->Lock();
    state_->CatchUp();
    const bool playing = state_->mixer.Playing(voice);
    state_->Unlock();
    return playing;
}

void AudioDevice::Stop(const Voice& voice) {
    if (!open_) return;
    state_->Lock();
    state_->CatchUp();
    state_->mixer.Stop(voice);
    state_->Unlock();
}

void AudioDevice::SetVolume(const Voice& voice, float volume) {
    if (!open_) return;
    state_->Lock();
    state_->CatchUp();
    state_->mixer.SetVolume(voice, volume);
    state_->Unlock();
}

void AudioDevice::OpenOffline() {
    Close();
    state_->mixer.Reset();
    state_->mixer.ResetStats();
    state_->offline = true;
    state_->offlineAt = Engine::HasCurrent() ? Engine::Current().Time().unscaledTime : 0.0;
    state_->offlineMix.clear();
    open_ = true;
}

std::vector<int16_t> AudioDevice::TakeOfflineMix(double moreSeconds) {
    if (!state_->offline) return {};
    state_->CatchUp();
    if (moreSeconds > 0.0) state_->MixOffline(moreSeconds);
    return std::exchange(state_->offlineMix, {});
}

Mixer::Stats AudioDevice::MixStats() const {
    if (!open_) return state_->mixer.GetStats();
    state_->Lock();
    const Mixer::Stats stats = state_->mixer.GetStats();
    state_->Unlock();
    return stats;
}

// ---------------------------------------------------------------- the component

float SoundSource::EffectiveVolume() const {
    const float master = Engine::HasCurrent() ? Clamp01(Engine::Current().masterVolume) : 1.0f;
    return Clamp01(volume) * master;
}

void SoundSource::Record(const char* action, const std::string& name) {
    const std::string object = node ? node->name : std::string();
    Engine::Current().GetServices().Record(Channel::Sounds, std::string(action) + " " + name,
                                           {{"sound", name}, {"action", std::string(action)}, {"object", object}});
}

namespace {
uint64_t g_soundsStarted = 0;
// The engine's press answer asks the audio room whether a sound started between a press and its click.
const bool kCountTold = (Engine::SetSoundStartCount(&SoundSource::StartedCount), true);
}  // namespace

uint64_t SoundSource::StartedCount() { return g_soundsStarted; }

SoundSource::Playing SoundSource::Start(const ClipRef& what, bool looping) {
    ++g_soundsStarted;
    Playing p;
    p.name = what.Name();
    p.loop = looping;
    p.length = ClipLengthSeconds(what.asset->file);
    p.startedAt = Engine::Current().Time().unscaledTime;
    p.voice = AudioDevice::Get().Play(what.asset->file, looping, EffectiveVolume());
    appliedVolume_ = EffectiveVolume();
    return p;
}

bool SoundSource::Sounding(const Playing& p) const {
    if (p.voice.channel >= 0) return AudioDevice::Get().IsPlaying(p.voice);
    return p.loop || Engine::Current().Time().unscaledTime - p.startedAt < static_cast<double>(p.length);
}

void SoundSource::Play() {
    if (!clip) {
        Log("a sound source without a clip cannot play: " + (node ? node->Path() : std::string("?")));
        return;
    }
    for (auto it = playing_.begin(); it != playing_.end();)
        if (!it->oneShot) {
            AudioDevice::Get().Stop(it->voice);
            it = playing_.erase(it);
        } else {
            ++it;
        }
    Record("play", clip.Name());
    playing_.push_back(Start(clip, loop));
}

void SoundSource::PlayOneShot(ClipRef oneShot) {
    if (!oneShot) {
        Log("PlayOneShot needs a clip: " + (node ? node->Path() : std::string("?")));
        return;
    }
    Record("play", oneShot.Name());
    Playing p = Start(oneShot, false);
    p.oneShot = true;
    playing_.push_back(std::move(p));
}

void SoundSource::StopAll(bool record) {
    if (record) {
        std::string name = clip.Name();
        if (name.empty() && !playing_.empty()) name = playing_.back().name;
        Record("stop", name);
    }
    for (const Playing& p : playing_) AudioDevice::Get().Stop(p.voice);
    playing_.clear();
}

void SoundSource::Stop() { StopAll(true); }

bool SoundSource::IsPlaying() const {
    return std::any_of(playing_.begin(), playing_.end(), [this](const Playing& p) { return Sounding(p); });
}

void SoundSource::OnEnable() {
    if (playOnAwake) Play();
}

// A source switched off falls silent; it says so only when something was still sounding.
void SoundSource::OnDisable() { StopAll(IsPlaying()); }

void SoundSource::OnDestroy() { StopAll(IsPlaying()); }

void SoundSource::Update() {
    std::erase_if(playing_, [this](const Playing& p) { return !Sounding(p); });
    const float v = EffectiveVolume();
    if (v == appliedVolume_) return;
    appliedVolume_ = v;
    for (const Playing& p : playing_) AudioDevice::Get().SetVolume(p.voice, v);
}

void TapSound::LateUpdate() {
    if (!Engine::Current().TapUnanswered()) return;
    if (SoundSource* source = node->Get<SoundSource>()) source->Play();
}

// Registered here, not with the engine's own components, so the engine never depends on sound.
CS_REGISTER_COMPONENT(SoundSource)
CS_REGISTER_COMPONENT(TapSound)

}  // namespace cs
