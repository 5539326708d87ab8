// Sound sources and the SDL2_mixer device; see Audio.h.
#include "platform/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 32;     // loops (oven, mixer, cream, music) plus overlapping one-shots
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

int MixerVolume(float volume) { return static_cast<int>(std::lround(Clamp01(volume) * MIX_MAX_VOLUME)); }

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

// The device's opening, on whichever thread makes it: SDL's audio, then the mixer. Empty when it
// opened, else the log line that says why not. Touches nothing of the engine.
std::string OpenMixer(int& channels) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("sound is off: no audio (") + SDL_GetError() + ")";
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        std::string failure = std::string("sound is off: the audio device did not open (") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return failure;
    }
    channels = Mix_AllocateChannels(kChannels);
    return {};
}
}  // namespace

float ClipLengthSeconds(const std::string& file) {
    static std::unordered_map<std::string, float> lengths;
    auto it = lengths.find(file);
    if (it == lengths.end()) it = lengths.emplace(file, ReadWavLength(file)).first;
    return it->second;
}

// ---------------------------------------------------------------- the device

struct AudioDevice::State {
    std::unordered_map<std::string, Mix_Chunk*> chunks;  // nullptr: the file failed to load (logged once)
    std::vector<uint64_t> channelSerial;                 // the serial of the sound each channel last started
    uint64_t nextSerial = 1;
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
    int channels = 0;
    const std::string failure = OpenMixer(channels);  // before `channels` is read
    return Opened(failure, channels);
}

bool AudioDevice::Opened(const std::string& failure, int channels) {
    if (!failure.empty()) {
        Log(failure);
        return false;
    }
    state_->channelSerial.assign(static_cast<size_t>(std::max(channels, 0)), 0);
    open_ = true;
    return true;
}

void AudioDevice::OpenInBackground() {
    if (open_ || !allowed_ || triedLazyOpen_ || opening_.joinable()) return;
    triedLazyOpen_ = true;
    openingFailure_.clear();
    openingChannels_ = 0;
    opening_ = std::thread([this] { openingFailure_ = OpenMixer(openingChannels_); });
}

bool AudioDevice::FinishOpening() {
    if (opening_.joinable()) {
        opening_.join();
        Opened(openingFailure_, openingChannels_);
    }
    return open_;
}

void AudioDevice::Close() {
    FinishOpening();
    if (!open_) return;
    open_ = false;
    // When SDL was shut down first it took the device with it; only the chunks are left to free.
    const bool sdlAudioUp = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (sdlAudioUp) Mix_HaltChannel(-1);
    for (auto& [file, chunk] : state_->chunks)
        if (chunk) Mix_FreeChunk(chunk);
    state_->chunks.clear();
    state_->channelSerial.clear();
    if (!sdlAudioUp) return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    auto it = state_->chunks.find(file);
    if (it == state_->chunks.end()) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) Log("sound file did not load: " + file + " (" + Mix_GetError() + ")");
        it = state_->chunks.emplace(file, chunk).first;
    }
    if (!it->second) return {};
    const int channel = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= state_->channelSerial.size()) return {};
    Mix_Volume(channel, MixerVolume(volume));
    const uint64_t serial = state_->nextSerial++;
    state_->channelSerial[static_cast<size_t>(channel)] = serial;
    return {channel, serial};
}

bool AudioDevice::IsPlaying(const Voice& voice) const {
    if (!open_ || voice.channel < 0 || static_cast<size_t>(voice.channel) >= state_->channelSerial.size()) return false;
    return state_->channelSerial[static_cast<size_t>(voice.channel)] == voice.serial && Mix_Playing(voice.channel) != 0;
}

void AudioDevice::Stop(const Voice& voice) {
    if (IsPlaying(voice)) Mix_HaltChannel(voice.channel);
}

void AudioDevice::SetVolume(const Voice& voice, float volume) {
    if (IsPlaying(voice)) Mix_Volume(voice.channel, MixerVolume(volume));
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

SoundSource::Playing SoundSource::Start(const ClipRef& what, bool looping) {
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
