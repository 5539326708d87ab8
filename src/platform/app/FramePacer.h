// How long the window waits after each present before it starts the next frame. A renderer that
// says it waits for the display's refresh is believed only while its presents come about a
// refresh apart: SDL's software renderer, a compositor that returns at once or a driver that
// ignores the request all say "vsync" and then present as fast as the loop runs, burning a core
// for hours. Without a trusted vsync the frames are paced by the clock to the display's refresh,
// and while the window is minimised or hidden (when some drivers present nothing and return at
// once) to a slow rate of its own. Plain figures in, a wait out: no SDL, no clock of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace cs {

class FramePacer {
public:
    static constexpr double kDefaultRefreshHz = 60.0;
    static constexpr double kHiddenHz = 20.0;  // minimised or hidden: game time still runs whole
    static constexpr int kProbeFrames = 30;    // shown frames measured before vsync is believed
    // A vsync that is honoured puts presents at least this share of a refresh apart (median).
    static constexpr double kHonouredShare = 0.85;

    // `claimsVsync`: the renderer reports SDL_RENDERER_PRESENTVSYNC. `refreshHz`: the display's
    // rate, 0 or nonsense when it is not known (then 60).
    FramePacer(bool claimsVsync, double refreshHz);

    // After the present of a frame, `now` seconds on a monotonic clock; `hidden` when the window is
    // minimised or hidden. Returns the seconds to wait before the next frame starts (0: none).
    double AfterPresent(double now, bool hidden);
    // After a frame that presented nothing (it would have shown the same picture): the wait the
    // present would have made. With vsync that is to the refresh after the last one a present
    // returned at (or after the last such wait), so the frames keep the display's beat; paced by
    // the clock or hidden, the clock's wait. Such a frame is no present for the vsync probe.
    double AfterKeptFrame(double now, bool hidden);

    // The display's rate changed (the window moved to another display).
    void SetRefreshHz(double refreshHz);

    enum class Mode { Probing, Vsync, Clock };
    Mode GetMode() const { return mode_; }
    double RefreshHz() const { return refreshHz_; }
    // The median interval between presents the probe measured (0 before it ended).
    double ProbedIntervalSeconds() const { return probed_; }

private:
    double ClockWait(double now, double period);

    Mode mode_;
    double refreshHz_ = kDefaultRefreshHz;
    double lastPresent_ = -1.0;       // the last shown frame's present, for the probe
    std::vector<double> intervals_;   // the probe's intervals between shown presents
    double probed_ = 0.0;
    double deadline_ = -1.0;          // the next frame's start when paced by the clock
    double beat_ = -1.0;              // with vsync: the last refresh a present returned at, or a kept frame waited for
};

}  // namespace cs
