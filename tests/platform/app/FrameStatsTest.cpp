// The window's frame-time readout: the slowest frame of the last second follows the frames as
// they age out, and the CSV line and the overlay carry each figure of the frame; the start's log
// line names its steps in order, then those done on another thread meanwhile.
#include <gtest/gtest.h>

#include <regex>

#include "platform/app/FrameStats.h"

namespace cs {
namespace {

FrameSample Frame(double ms) {
    FrameSample s;
    s.frameMs = ms;
    s.logicMs = 0.25;
    s.drawMs = 4.5;
    s.presentMs = ms - 4.75;
    s.textureBytes = 3u << 20;
    return s;
}

TEST(FrameStatsTest, TheSlowestFrameIsOfTheLastSecondOnly) {
    FrameStats stats;
    EXPECT_EQ(stats.SlowestLastSecond(), 0.0);
    stats.Add(0.0, Frame(16.0));
    stats.Add(0.5, Frame(48.0));
    stats.Add(1.0, Frame(17.0));
    EXPECT_DOUBLE_EQ(stats.SlowestLastSecond(), 48.0);  // 0.5 s ago: still in
    stats.Add(1.4, Frame(18.0));
    EXPECT_DOUBLE_EQ(stats.SlowestLastSecond(), 48.0);
    stats.Add(1.6, Frame(16.5));
    EXPECT_DOUBLE_EQ(stats.SlowestLastSecond(), 18.0);  // the long frame started 1.1 s ago
    EXPECT_EQ(stats.Frames(), 5u);
}

TEST(FrameStatsTest, TheCsvLineAndTheOverlayCarryTheFrame) {
    FrameStats stats;
    stats.Add(0.0, Frame(40.0));
    stats.Add(0.25, Frame(20.0));
    EXPECT_EQ(FrameStats::CsvHeader(),
              "frame,time_s,frame_ms,logic_ms,draw_ms,present_ms,texture_mib,slowest_last_second_ms,heap_mib,presented,scene\n");
    EXPECT_EQ(stats.CsvLine(), "2,0.250,20.000,0.250,4.500,15.250,3.00,40.000,0.00,1,\n");
    EXPECT_EQ(stats.OverlayText(), "frame 20.0 ms (slowest 40.0)\nlogic 0.25 ms\ndraw 4.50 ms\ntextures 3.0 MiB");
    FrameSample kept = Frame(16.0);
    kept.heapBytes = 5u << 19;
    kept.presented = false;
    kept.scene = "Cake1,\"x\"\n";  // nothing in a name may split the line
    stats.Add(0.5, kept);
    EXPECT_EQ(stats.CsvLine(), "3,0.500,16.000,0.250,4.500,11.250,3.00,40.000,2.50,0,Cake1x\n");
}

TEST(StartTimelineTest, TheLineGivesEachStepSinceTheOneBeforeThenWhatWasDoneAlongside) {
    StartTimeline start;
    start.Mark("display");
    start.Mark("renderer");
    start.Alongside("engine", 12.4);
    start.Alongside("scene", 3.6);
    start.Mark("first frame on screen");
    const std::string line = start.Line();
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(first frame on screen \d+ ms after the process started \(display \d+, renderer \d+, )"
                                                  R"(first frame \d+; alongside: engine 12, scene 4\))")))
        << line;
    StartTimeline alone;
    alone.Mark("first frame on screen");
    EXPECT_TRUE(std::regex_match(alone.Line(), std::regex(R"(first frame on screen \d+ ms after the process started \(first frame \d+\))"))) << alone.Line();
}

}  // namespace
}  // namespace cs
