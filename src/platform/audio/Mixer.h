// The mixer behind the audio device: 32 channels of decoded clips added up on a master bus that
// leaves headroom and ends in a look-ahead limiter, so that however many sounds overlap (an order
// finished and eaten: cheers, munches, hearts, sheets and coins at once) no sample reaches full
// scale and nothing is clipped. Plain C++ with no SDL: the device's callback runs it on SDL's
// audio thread, tests and the offline mix run it directly. It never allocates while it mixes and
// gives the same output for the same input, bit for bit. Not thread-safe: the device locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cs {

// A clip as the mixer plays it: interleaved left, right 16-bit samples at 44100 Hz.
struct MixClip {
    std::vector<int16_t> samples;
};

// One sound started on the mixer: its channel and the serial number of that start, so that a
// source never stops or asks about a channel another sound has taken over since.
struct Voice {
    int channel = -1;  // -1: not on the device (silent)
    uint64_t serial = 0;
};

// A brickwall limiter with look-ahead, for the master bus. Each frame's gain is at most what keeps
// that frame at the ceiling; the gain goes down over the look-ahead (a ramp, never a step) and
// comes back up with the release, so a loud moment is turned down smoothly and nothing is clipped.
// Below the ceiling it leaves the sound as it is, only delayed by the look-ahead.
class Limiter {
public:
    static constexpr size_t kLookAhead = 128;     // frames (2.9 ms): the attack, and the delay
    static constexpr float kCeiling = 0.8913f;    // -1 dBFS, in full scale 1
    static constexpr float kReleaseSeconds = 0.15f;

    Limiter();
    // One stereo frame in (full scale 1); out comes the frame of kLookAhead - 1 frames earlier,
    // at the gain it needs.
    void Process(float& left, float& right);
    void Reset();
    float Gain() const { return gain_; }  // applied to the last frame out

private:
    struct Held {
        uint64_t at;
        float gain;
    };
    std::array<float, 2 * kLookAhead> delay_{};   // the frames waiting, interleaved
    std::array<Held, kLookAhead> window_{};       // rising minima of the needed gains in the look-ahead
    std::array<float, kLookAhead> smoothing_{};   // the released gains the applied one averages
    size_t windowFirst_ = 0, windowCount_ = 0;
    uint64_t frame_ = 0;
    float released_ = 1.0f;
    double sum_ = kLookAhead;   // of smoothing_
    size_t belowOne_ = 0;       // entries of smoothing_ under 1
    float gain_ = 1.0f;
    float releaseStep_;
};

class Mixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 32;  // loops (oven, mixer, cream, music) plus overlapping one-shots
    // The master bus's gain before the limiter (-4.4 dB). Each clip peaks at 0.6 of full scale at
    // most (its recipe's volume); the busiest moments of a whole order have four clips sounding at
    // once and their sum peaks at 1.17 times full scale. At 0.6 that moment stays at 0.70, under
    // the ceiling, so the limiter is idle through an ordinary order and only takes down what is
    // busier by half again (a child tapping fast while the cheers play); a single clip, however
    // loud, never reaches it.
    static constexpr float kHeadroom = 0.6f;

    // What the mix has been since the last ResetStats, in full scale 1.
    struct Stats {
        float busPeak = 0.0f;        // the channels' sum, before the headroom
        float outputPeak = 0.0f;     // what was written
        uint64_t frames = 0;
        uint64_t limitedFrames = 0;  // frames the limiter turned down
        int mostVoices = 0;          // channels sounding in one block at most
    };

    Mixer();
    // Starts the clip from its beginning on a free channel at the volume (0..1); a silent Voice
    // when every channel is busy.
    Voice Start(const MixClip* clip, bool loop, float volume);
    bool Playing(const Voice& voice) const;
    void Stop(const Voice& voice);
    void SetVolume(const Voice& voice, float volume);
    // Every channel free, the limiter at rest (the clips the channels pointed to may then go).
    void Reset();

    // Writes `frames` stereo frames, interleaved.
    void Mix(int16_t* out, size_t frames);

    const Stats& GetStats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

private:
    static constexpr size_t kBlockFrames = 256;
    struct Channel {
        const MixClip* clip = nullptr;  // null: free
        size_t at = 0;                  // the next sample
        bool loop = false;
        float volume = 1.0f;
        uint64_t serial = 0;            // of the sound started on it last
    };
    Channel* Find(const Voice& voice);
    void MixBlock(int16_t* out, size_t frames);

    std::array<Channel, kChannels> channels_{};
    std::array<float, 2 * kBlockFrames> bus_{};
    Limiter limiter_;
    uint64_t nextSerial_ = 1;
    Stats stats_;
};

}  // namespace cs
