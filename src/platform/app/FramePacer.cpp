#include "platform/app/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace cs {

namespace {

double SaneRefresh(double hz) {
    // Xvfb and some drivers say 0; nothing real runs below 20 Hz or above 500 Hz.
    return hz >= 20.0 && hz <= 500.0 ? hz : FramePacer::kDefaultRefreshHz;
}

}  // namespace

FramePacer::FramePacer(bool claimsVsync, double refreshHz)
    : mode_(claimsVsync ? Mode::Probing : Mode::Clock), refreshHz_(SaneRefresh(refreshHz)) {
    intervals_.reserve(kProbeFrames);
}

void FramePacer::SetRefreshHz(double refreshHz) {
    refreshHz_ = SaneRefresh(refreshHz);
    intervals_.clear();  // measured against the old refresh
    lastPresent_ = -1.0;
}

double FramePacer::AfterPresent(double now, bool hidden) {
    if (hidden) {
        // A hidden window's presents say nothing about vsync, and the waits here would look like it.
        lastPresent_ = -1.0;
        return ClockWait(now, 1.0 / kHiddenHz);
    }
    if (mode_ == Mode::Clock) return ClockWait(now, 1.0 / refreshHz_);

    // Believed (or on trial): watch the presents, a probe's worth at a time, for as long as it runs,
    // since a compositor may stop waiting later on.
    deadline_ = -1.0;
    beat_ = now;
    if (lastPresent_ >= 0.0) intervals_.push_back(now - lastPresent_);
    lastPresent_ = now;
    if (static_cast<int>(intervals_.size()) < kProbeFrames) return 0.0;
    auto middle = intervals_.begin() + static_cast<std::ptrdiff_t>(intervals_.size() / 2);
    std::nth_element(intervals_.begin(), middle, intervals_.end());
    probed_ = *middle;
    intervals_.clear();
    if (probed_ >= kHonouredShare / refreshHz_) {
        mode_ = Mode::Vsync;
        return 0.0;
    }
    // Once paced by the clock the presents are our own waits apart: no later probe could tell.
    mode_ = Mode::Clock;
    return ClockWait(now, 1.0 / refreshHz_);
}

double FramePacer::AfterKeptFrame(double now, bool hidden) {
    if (hidden) return AfterPresent(now, true);
    if (mode_ == Mode::Clock) return ClockWait(now, 1.0 / refreshHz_);
    lastPresent_ = -1.0;  // the next present comes more than a refresh after the last: no interval for the probe
    deadline_ = -1.0;
    const double period = 1.0 / refreshHz_;
    if (beat_ < 0.0 || beat_ > now) beat_ = now;
    beat_ += period * std::max(1.0, std::ceil((now - beat_) / period));
    return beat_ - now;
}

double FramePacer::ClockWait(double now, double period) {
    // The next start is one period after the last start that was planned, so a sleep that wakes a
    // little late costs nothing over the next frames; a late frame is not caught up with a burst.
    if (deadline_ < 0.0) deadline_ = now;
    deadline_ += period;
    if (deadline_ < now) deadline_ = now;
    if (deadline_ > now + period) deadline_ = now + period;  // a slower rate has just ended
    return deadline_ - now;
}

}  // namespace cs
