// Sound: the SoundSource component (a clip, loop, volume, play on awake), the TapSound that
// answers a button tap that made no sound of its own, and the process-wide audio device behind it
// (SDL's audio device with a mixer of our own, Mixer.h: 44100 Hz 16-bit stereo, 32 channels, each
// WAV file decoded once, a master bus with headroom and a limiter).
//
// Every Play and Stop is recorded in order on the engine's Services, channel Sounds, as
// "play NAME" / "stop NAME" with the fields {"sound": NAME, "action": "play"|"stop", "object":
// the node's name}, whether or not anything is heard. The device opens only where the window run
// allows it (AudioDevice::AllowOpening): the window opens it as it starts, and anything else that
// allows it opens it at the first sound. Headless runs never allow it and stay silent; where
// opening fails (a machine without an audio device) the game is silent too, with one log line,
// never a stop.
// Without an open device a source still knows whether it is playing: it measures the clip's length
// (from the WAV header; 1 s when the file is missing) against the engine's unscaled time; with the
// device open it asks the mixer channel. Engine::masterVolume multiplies every source and is applied
// to playing channels on the next Update. Single-threaded, like the rest of the engine, except the
// device's one opening the window may start on a thread of its own (OpenInBackground).
// Depends on the scene graph, the engine's time and services; SDL only inside Audio.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/engine/Fields.h"

namespace cs {

// Seconds of sound in a WAV file, from its header (data bytes / byte rate); 1 s when the file is
// missing or unreadable. Cached per file.
float ClipLengthSeconds(const std::string& file);

class AudioDevice {
public:
    static AudioDevice& Get();
    ~AudioDevice();

    // The window run allows the device; it then opens at OpenIfAllowed or the first sound played,
    // whichever comes first (one attempt per allowing). Headless runs never call this, so they stay
    // silent. The window run closes the device before it shuts SDL down.
    void AllowOpening(bool allowed) {
        allowed_ = allowed;
        triedLazyOpen_ = false;
    }
    bool OpeningAllowed() const { return allowed_; }
    // Makes the one attempt of this allowing now. True when the device is open.
    bool OpenIfAllowed();
    // Starts the one attempt of this allowing on a thread of its own: the window does, as soon as
    // SDL is up, so that the device (a sound server's answer, or a missing card's time-outs) opens
    // while the window and the first scene are made. Whatever uses the device first waits for the
    // attempt to end (FinishOpening); its log line is written then, on the game's thread. Call it
    // only while nothing else starts or stops SDL subsystems.
    void OpenInBackground();
    // Waits for a background attempt, if one runs. True when the device is open.
    bool FinishOpening();
    // Opens now. False, with one log line, when SDL or the mixer cannot open a device.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }

    // Opens lazily when allowed (only one attempt), then starts the file on a free channel at the
    // volume (0..1). A silent Voice when the device is closed, the file cannot be loaded or every
    // channel is busy.
    Voice Play(const std::string& file, bool loop, float volume);
    bool IsPlaying(const Voice& voice) const;
    void Stop(const Voice& voice);
    void SetVolume(const Voice& voice, float volume);

    // Mixes without SDL's device, into memory: the same mixer with the same clips, fed by the same
    // plays and stops, kept in step with the engine's unscaled time (every call above first mixes
    // up to the engine's now). A headless run played this way is heard as the window would play
    // it, frame for frame and deterministically; for tests. Open (offline) until Close().
    void OpenOffline();
    // Mixes `moreSeconds` past the last call (the tail of what still sounds), then hands over
    // everything mixed offline so far, interleaved stereo, and starts a new recording.
    std::vector<int16_t> TakeOfflineMix(double moreSeconds);
    // The mixer's figures since the device opened (Mixer::Stats).
    Mixer::Stats MixStats() const;

private:
    AudioDevice();
    bool Opened(const std::string& failure);  // logs the failure
    struct State;
    std::unique_ptr<State> state_;
    bool allowed_ = false;
    bool open_ = false;
    bool triedLazyOpen_ = false;
    std::thread opening_;            // a background attempt; its results are read after the join
    std::string openingFailure_;
};

// A sound source on a node. The clip plays from the start on Play(); PlayOneShot layers another clip
// over it without touching the source's own. Disabling or destroying the source stops everything
// it plays.
class SoundSource : public Component {
public:
    ClipRef clip;               // what Play() plays
    bool loop = false;          // Play() repeats the clip until Stop()
    float volume = 1.0f;        // 0..1, times Engine::masterVolume; may change while playing
    bool playOnAwake = false;   // plays each time the source becomes enabled and active

    // Starts the clip from its beginning (a clip already playing restarts). Recorded.
    void Play();
    // Stops the clip and every one-shot of this source. Recorded.
    void Stop();
    // The clip or any one-shot of this source is still sounding (a loop until stopped).
    bool IsPlaying() const;
    // Plays another clip once, over whatever plays. Recorded as "play NAME".
    void PlayOneShot(ClipRef oneShot);
    // What the device is told: volume clamped to 0..1 times the master volume.
    float EffectiveVolume() const;
    // How many clips and one-shots every source together has started in this process: the
    // engine's press answer asks it whether a tap made a sound of its own.
    static uint64_t StartedCount();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    static void Describe(FieldSet<SoundSource>& f) {
        f.Bind("clip", &SoundSource::clip);
        f.Bind("loop", &SoundSource::loop);
        f.Bind("volume", &SoundSource::volume);
        f.Bind("playOnAwake", &SoundSource::playOnAwake);
        f.Method("Play", &SoundSource::Play);
        f.Method("Stop", &SoundSource::Stop);
    }

private:
    struct Playing {
        std::string name;
        Voice voice;
        double startedAt = 0.0;  // engine unscaled time
        float length = 1.0f;
        bool loop = false;
        bool oneShot = false;
    };
    Playing Start(const ClipRef& what, bool looping);
    bool Sounding(const Playing& p) const;
    void Record(const char* action, const std::string& name);
    void StopAll(bool record);

    std::vector<Playing> playing_;  // the clip (if any) and one-shots, oldest first
    float appliedVolume_ = -1.0f;   // what the device channels were last set to
};

// Answers a tap on a button whose click played no sound of its own (Engine::TapUnanswered): plays
// the SoundSource on its own node, in the same frame. One per scene, holding a soft tap clip, so
// no button needs a sound of its own for a child to hear that it was touched.
class TapSound : public Component {
public:
    void LateUpdate() override;
    static void Describe(FieldSet<TapSound>&) {}
};

}  // namespace cs
