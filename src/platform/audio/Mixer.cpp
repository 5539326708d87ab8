// The mixer and its limiter; see Mixer.h.
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace cs {

namespace {
constexpr float kFullScale = 32768.0f;

float Volume01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

// ---------------------------------------------------------------- the limiter

// Per frame: the gain it needs (ceiling over its peak, at most 1); the least of those over the
// look-ahead (a sliding minimum, kept as rising minima); released, so that after a loud moment
// the gain climbs back along an exponential instead of jumping; then averaged over the look-ahead.
// Every gain in that average is at most the needed gain of the frame about to leave the delay
// (each one's window held that frame), so neither is the average: no frame out is over the
// ceiling, and the gain falls along a ramp as long as the look-ahead.
Limiter::Limiter() : releaseStep_(1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(Mixer::kRate)))) {
    Reset();
}

void Limiter::Reset() {
    delay_.fill(0.0f);
    smoothing_.fill(1.0f);
    windowFirst_ = windowCount_ = 0;
    frame_ = 0;
    released_ = 1.0f;
    sum_ = static_cast<double>(kLookAhead);
    belowOne_ = 0;
    gain_ = 1.0f;
}

void Limiter::Process(float& left, float& right) {
    const size_t slot = static_cast<size_t>(frame_ % kLookAhead);
    const float peak = std::max(std::fabs(left), std::fabs(right));
    const float needed = peak > kCeiling ? kCeiling / peak : 1.0f;

    // The sliding minimum over the last kLookAhead frames.
    if (windowCount_ > 0 && window_[windowFirst_].at + kLookAhead <= frame_) {  // left the look-ahead
        windowFirst_ = (windowFirst_ + 1) % kLookAhead;
        --windowCount_;
    }
    while (windowCount_ > 0 && window_[(windowFirst_ + windowCount_ - 1) % kLookAhead].gain >= needed) --windowCount_;
    window_[(windowFirst_ + windowCount_) % kLookAhead] = {frame_, needed};
    ++windowCount_;
    const float held = window_[windowFirst_].gain;

    // Down at once (the average makes that a ramp), back up with the release.
    released_ = held < released_ ? held : released_ + (held - released_) * releaseStep_;
    if (held == 1.0f && released_ > 0.99999f) released_ = 1.0f;

    // The average over the look-ahead.
    const float old = smoothing_[slot];
    if (old < 1.0f) --belowOne_;
    if (released_ < 1.0f) ++belowOne_;
    sum_ += static_cast<double>(released_) - static_cast<double>(old);
    smoothing_[slot] = released_;
    if (belowOne_ == 0) sum_ = static_cast<double>(kLookAhead);  // at rest: exactly 1, no rounding left over
    gain_ = belowOne_ == 0 ? 1.0f : std::min(1.0f, static_cast<float>(sum_ / static_cast<double>(kLookAhead)));

    // Out goes the frame of kLookAhead - 1 frames ago; this one goes where the one before that was.
    const size_t out = static_cast<size_t>((frame_ + 1) % kLookAhead);
    const float inL = left, inR = right;
    left = delay_[2 * out] * gain_;
    right = delay_[2 * out + 1] * gain_;
    delay_[2 * slot] = inL;
    delay_[2 * slot + 1] = inR;
    ++frame_;
}

// ---------------------------------------------------------------- the mixer

Mixer::Mixer() = default;

Voice Mixer::Start(const MixClip* clip, bool loop, float volume) {
    if (!clip) return {};
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& ch = channels_[i];
        if (ch.clip) continue;
        ch = {clip, 0, loop, Volume01(volume), nextSerial_++};
        return {static_cast<int>(i), ch.serial};
    }
    return {};
}

Mixer::Channel* Mixer::Find(const Voice& voice) {
    if (voice.channel < 0 || static_cast<size_t>(voice.channel) >= channels_.size()) return nullptr;
    Channel& ch = channels_[static_cast<size_t>(voice.channel)];
    return ch.clip && ch.serial == voice.serial ? &ch : nullptr;
}

bool Mixer::Playing(const Voice& voice) const { return const_cast<Mixer*>(this)->Find(voice) != nullptr; }

void Mixer::Stop(const Voice& voice) {
    if (Channel* ch = Find(voice)) ch->clip = nullptr;
}

void Mixer::SetVolume(const Voice& voice, float volume) {
    if (Channel* ch = Find(voice)) ch->volume = Volume01(volume);
}

void Mixer::Reset() {
    channels_.fill(Channel{});
    limiter_.Reset();
}

void Mixer::Mix(int16_t* out, size_t frames) {
    while (frames > 0) {
        const size_t n = std::min(frames, kBlockFrames);
        MixBlock(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::MixBlock(int16_t* out, size_t frames) {
    const size_t n = 2 * frames;
    std::fill(bus_.begin(), bus_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    int voices = 0;
    for (Channel& ch : channels_) {
        if (ch.clip) ++voices;
        const float scale = ch.volume / kFullScale;
        size_t i = 0;
        while (ch.clip && i < n) {
            const std::vector<int16_t>& from = ch.clip->samples;
            if (ch.at >= from.size()) {
                if (ch.loop && !from.empty()) ch.at = 0;
                else ch.clip = nullptr;
                continue;
            }
            const size_t take = std::min(n - i, from.size() - ch.at);
            for (size_t k = 0; k < take; ++k) bus_[i + k] += static_cast<float>(from[ch.at + k]) * scale;
            i += take;
            ch.at += take;
        }
    }
    stats_.mostVoices = std::max(stats_.mostVoices, voices);
    for (size_t f = 0; f < frames; ++f) {
        float left = bus_[2 * f], right = bus_[2 * f + 1];
        stats_.busPeak = std::max({stats_.busPeak, std::fabs(left), std::fabs(right)});
        left *= kHeadroom;
        right *= kHeadroom;
        limiter_.Process(left, right);
        if (limiter_.Gain() < 1.0f) ++stats_.limitedFrames;
        stats_.outputPeak = std::max({stats_.outputPeak, std::fabs(left), std::fabs(right)});
        // The limiter keeps |sample| at the ceiling, well inside 16 bits; the clamp only guards.
        out[2 * f] = static_cast<int16_t>(std::clamp(std::lround(left * kFullScale), -32767L, 32767L));
        out[2 * f + 1] = static_cast<int16_t>(std::clamp(std::lround(right * kFullScale), -32767L, 32767L));
    }
    stats_.frames += frames;
}

}  // namespace cs
