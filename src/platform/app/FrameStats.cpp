// The window's frame-time readout; see FrameStats.h.
#include "platform/app/FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace cs {

void FrameStats::Add(double at, const FrameSample& sample) {
    ++frames_;
    at_ = at;
    last_ = sample;
    recent_.emplace_back(at, sample.frameMs);
    while (!recent_.empty() && recent_.front().first < at - 1.0) recent_.pop_front();
}

double FrameStats::SlowestLastSecond() const {
    double slowest = 0.0;
    for (const auto& [at, ms] : recent_) slowest = std::max(slowest, ms);
    return slowest;
}

std::string FrameStats::CsvHeader() { return "frame,time_s,frame_ms,logic_ms,draw_ms,present_ms,texture_mib,slowest_last_second_ms\n"; }

std::string FrameStats::CsvLine() const {
    char line[200];
    std::snprintf(line, sizeof line, "%llu,%.3f,%.3f,%.3f,%.3f,%.3f,%.2f,%.3f\n", static_cast<unsigned long long>(frames_), at_,
                  last_.frameMs, last_.logicMs, last_.drawMs, last_.presentMs,
                  static_cast<double>(last_.textureBytes) / (1024.0 * 1024.0), SlowestLastSecond());
    return line;
}

std::string FrameStats::OverlayText() const {
    char text[300];
    std::snprintf(text, sizeof text, "frame %.1f ms (slowest %.1f)\nlogic %.2f ms\ndraw %.2f ms\ntextures %.1f MiB",
                  last_.frameMs, SlowestLastSecond(), last_.logicMs, last_.drawMs,
                  static_cast<double>(last_.textureBytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace cs
