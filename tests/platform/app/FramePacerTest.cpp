// The window's frame pacing on a simulated loop: a renderer whose vsync holds is left to it; one
// that only says so (the software renderer, a compositor that returns at once), one that does not
// say so, and a minimised window are paced by the clock, to the display's refresh or to the
// hidden rate; a sleep that wakes late drifts nothing, and a stalled frame is not caught up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/app/FramePacer.h"

namespace cs {
namespace {

// How a simulated present behaves: `vsyncHz` > 0 blocks to the next refresh of that rate, 0 returns
// at once.
struct Loop {
    double workSeconds = 0.004;   // events, logic and drawing
    double vsyncHz = 0.0;
    double oversleep = 0.0;       // every wait wakes this late
    std::function<bool(int)> hidden = [](int) { return false; };
    std::function<double(int)> extraWork = [](int) { return 0.0; };
};

struct Outcome {
    double fps = 0.0;         // over the frames measured
    double longestWait = 0.0;
    int zeroWaitsAfterStall = 0;
    FramePacer::Mode mode = FramePacer::Mode::Probing;
};

// Runs `frames` frames and measures the rate over those from `from` on.
Outcome Simulate(FramePacer& pacer, const Loop& loop, int frames, int from) {
    double now = 0.0;
    double measuredStart = 0.0;
    Outcome run;
    for (int i = 0; i < frames; ++i) {
        if (i == from) measuredStart = now;
        now += loop.workSeconds + loop.extraWork(i);
        const bool hidden = loop.hidden(i);
        if (loop.vsyncHz > 0.0 && !hidden) now = std::ceil(now * loop.vsyncHz - 1e-9) / loop.vsyncHz;
        const double wait = pacer.AfterPresent(now, hidden);
        EXPECT_GE(wait, 0.0) << "frame " << i;
        run.longestWait = std::max(run.longestWait, wait);
        if (wait > 0.0) now += wait + loop.oversleep;
    }
    run.fps = (frames - from) / (now - measuredStart);
    run.mode = pacer.GetMode();
    return run;
}

TEST(FramePacerTest, PacesEveryKindOfRendererToItsRate) {
    using Mode = FramePacer::Mode;
    struct Case {
        const char* name;
        bool claimsVsync;
        double refreshHz;  // as the display reports it
        Loop loop;
        double fps;        // expected over the frames after the probe
        Mode mode;
    };
    const Case cases[] = {
        {"vsync honoured", true, 60.0, {.vsyncHz = 60.0}, 60.0, Mode::Vsync},
        {"vsync honoured, frames of 1.5 refreshes", true, 60.0, {.workSeconds = 0.025, .vsyncHz = 60.0}, 30.0, Mode::Vsync},
        {"vsync claimed, presents return at once", true, 60.0, {}, 60.0, Mode::Clock},
        {"software renderer, no vsync claimed", false, 60.0, {}, 60.0, Mode::Clock},
        {"unknown refresh (Xvfb says 0)", false, 0.0, {}, 60.0, Mode::Clock},
        {"a 144 Hz display without vsync", false, 144.0, {.workSeconds = 0.002}, 144.0, Mode::Clock},
        {"sleeps that wake 0.7 ms late drift nothing", false, 60.0, {.oversleep = 0.0007}, 60.0, Mode::Clock},
        {"frames slower than a refresh are not held back", false, 60.0, {.workSeconds = 0.030}, 1.0 / 0.030, Mode::Clock},
        {"minimised with vsync claimed", true, 60.0, {.hidden = [](int) { return true; }}, FramePacer::kHiddenHz, Mode::Probing},
        {"minimised without vsync", false, 60.0, {.hidden = [](int) { return true; }}, FramePacer::kHiddenHz, Mode::Clock},
        {"minimised on an honoured vsync", true, 60.0, {.vsyncHz = 60.0, .hidden = [](int i) { return i >= 100; }}, FramePacer::kHiddenHz, Mode::Vsync},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(c.claimsVsync, c.refreshHz);
        const int from = c.loop.hidden(1000) && !c.loop.hidden(0) ? 200 : 100;
        const Outcome run = Simulate(pacer, c.loop, 600, from);
        EXPECT_NEAR(run.fps, c.fps, c.fps * 0.01);
        EXPECT_EQ(run.mode, c.mode);
    }
}

TEST(FramePacerTest, TheProbeTrustsAVsyncOnlyWhenItsPresentsComeARefreshApart) {
    // Presents at once: measured and found out within the probe, so the loop runs unpaced only then.
    FramePacer fast(true, 60.0);
    Loop atOnce;
    Simulate(fast, atOnce, FramePacer::kProbeFrames, 0);
    EXPECT_EQ(fast.GetMode(), FramePacer::Mode::Probing);
    Simulate(fast, atOnce, 1, 0);
    EXPECT_EQ(fast.GetMode(), FramePacer::Mode::Clock);
    EXPECT_NEAR(fast.ProbedIntervalSeconds(), atOnce.workSeconds, 1e-9);

    // A honoured vsync that misses a refresh now and then is still believed.
    FramePacer honoured(true, 60.0);
    Loop missing{.vsyncHz = 60.0, .extraWork = [](int i) { return i % 5 == 0 ? 0.015 : 0.0; }};
    Simulate(honoured, missing, 300, 0);
    EXPECT_EQ(honoured.GetMode(), FramePacer::Mode::Vsync);
    EXPECT_NEAR(honoured.ProbedIntervalSeconds(), 1.0 / 60.0, 1e-6);
}

TEST(FramePacerTest, AVsyncThatStopsWaitingLaterIsPacedByTheClock) {
    FramePacer pacer(true, 60.0);
    Loop loop{.vsyncHz = 60.0};
    Simulate(pacer, loop, 200, 0);
    ASSERT_EQ(pacer.GetMode(), FramePacer::Mode::Vsync);
    loop.vsyncHz = 0.0;  // the compositor now returns at once
    const Outcome run = Simulate(pacer, loop, 600, 100);
    EXPECT_EQ(run.mode, FramePacer::Mode::Clock);
    EXPECT_NEAR(run.fps, 60.0, 0.6);
}

TEST(FramePacerTest, HiddenFramesDoNotPassForAVsync) {
    // Claimed, not honoured, minimised from the start: the hidden rate's waits are a twentieth of a
    // second apart, which would pass the probe; shown again, the probe must still find it out.
    FramePacer pacer(true, 60.0);
    Loop loop{.hidden = [](int i) { return i < 100; }};
    const Outcome run = Simulate(pacer, loop, 700, 200);
    EXPECT_EQ(run.mode, FramePacer::Mode::Clock);
    EXPECT_NEAR(run.fps, 60.0, 0.6);
}

TEST(FramePacerTest, AStalledFrameIsNotCaughtUpWithABurst) {
    FramePacer pacer(false, 60.0);
    double now = 0.0;
    for (int i = 0; i < 10; ++i) now += 0.004 + pacer.AfterPresent(now + 0.004, false);
    now += 0.300;  // a long frame (a screen's load)
    EXPECT_EQ(pacer.AfterPresent(now, false), 0.0);
    now += 0.004;
    // The next frame waits its whole refresh less its own work, not zero to make up for the stall.
    EXPECT_NEAR(pacer.AfterPresent(now, false), 1.0 / 60.0 - 0.004, 1e-9);
}

TEST(FramePacerTest, MovingToAnotherDisplayTakesItsRate) {
    FramePacer pacer(false, 60.0);
    pacer.SetRefreshHz(120.0);
    EXPECT_NEAR(Simulate(pacer, Loop{.workSeconds = 0.002}, 300, 50).fps, 120.0, 1.2);
    pacer.SetRefreshHz(-5.0);
    EXPECT_EQ(pacer.RefreshHz(), FramePacer::kDefaultRefreshHz);
}

// Frames that present nothing (they would show the same picture) wait as the present would
// have: with vsync to the refresh after the last one seen, so a run of them keeps the display's
// beat and the first frame presented after them is not late; they are no presents for the probe,
// which goes on until presents come in a row (the existing cases above).
TEST(FramePacerTest, FramesThatPresentNothingKeepTheBeat) {
    struct Case {
        const char* name;
        bool vsyncHolds;  // the present blocks to a 60 Hz refresh (else returns at once)
        double fps;       // the present that returns at once is not paced: ten frames take 9/60 s and a frame's work
    };
    for (const Case& c : {Case{"vsync", true, 60.0}, Case{"a vsync that does not hold", false, 10.0 / (9.0 / 60.0 + 0.002)}}) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(true, 60.0);
        const double period = 1.0 / 60.0;
        double now = 0.0;
        int presents = 0;
        // Nine frames in ten present nothing from the start on: the probe still ends.
        for (int i = 0; i < 600; ++i) {
            now += 0.002;  // events, logic and the deferred drawing
            const bool kept = i % 10 != 0;
            double wait = 0.0;
            if (kept) {
                wait = pacer.AfterKeptFrame(now, false);
                EXPECT_GT(wait, 0.0) << "frame " << i;
                EXPECT_LE(wait, period + 1e-9) << "frame " << i;
            } else {
                if (c.vsyncHolds) now = std::ceil(now / period - 1e-9) * period;
                wait = pacer.AfterPresent(now, false);
                ++presents;
            }
            now += wait;
            if (c.vsyncHolds && i > 300) {
                // Every frame starts on a refresh: the present after kept frames blocks no longer than one.
                EXPECT_NEAR(std::remainder(now, period), 0.0, 1e-6) << "frame " << i;
            }
        }
        EXPECT_NEAR(600 / now, c.fps, 0.5);
        EXPECT_EQ(presents, 60);
        // The probe measures presents that come in a row only; until there are 30 it believes.
        EXPECT_EQ(pacer.GetMode(), FramePacer::Mode::Probing);
    }
    FramePacer hidden(true, 60.0);
    EXPECT_NEAR(hidden.AfterKeptFrame(1.0, true), 1.0 / FramePacer::kHiddenHz, 1e-9) << "hidden, the slow rate";
}

}  // namespace
}  // namespace cs
