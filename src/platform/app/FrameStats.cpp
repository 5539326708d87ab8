// The window's frame-time readout; see FrameStats.h.
#include "platform/app/FrameStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/services/Files.h"

namespace cs {

// Takes one frame and has to run before CsvLine or OverlayText, which print the latest sample.
// `at` is in seconds and must not go backwards, since old entries are dropped from the front only:
// at 12.5 those before 11.5 go, and one at exactly 11.5 stays.
void FrameStats::Add(double at, const FrameSample& sample) {
    ++frames_;
    at_ = at;
    last_ = sample;
    recent_.emplace_back(at, sample.frameMs);
    while (!recent_.empty() && recent_.front().first < at - 1.0) recent_.pop_front();
}

// Looks through the frames that Add has kept, and gives 0 before the first.
double FrameStats::SlowestLastSecond() const {
    double slowest = 0.0;
    for (const auto& [at, ms] : recent_) slowest = std::max(slowest, ms);
    return slowest;
}

std::string FrameStats::CsvHeader() {
    // The names have to stay in the order in which CsvLine prints its values.
    return "frame,time_s,frame_ms,logic_ms,draw_ms,present_ms,texture_mib,slowest_last_second_ms,heap_mib,presented,scene\n";
}

std::string FrameStats::CsvLine() const {
    char line[200];
    // The format ends in a comma because the scene is appended afterwards as a string, so a long
    // name is not cut by the buffer.
    std::snprintf(line, sizeof line, "%llu,%.3f,%.3f,%.3f,%.3f,%.3f,%.2f,%.3f,%.2f,%d,", static_cast<unsigned long long>(frames_), at_,
                  last_.frameMs, last_.logicMs, last_.drawMs, last_.presentMs,
                  static_cast<double>(last_.textureBytes) / (1024.0 * 1024.0), SlowestLastSecond(),
                  static_cast<double>(last_.heapBytes) / (1024.0 * 1024.0), last_.presented ? 1 : 0);
    // A scene's name is a plain word; anything that would break the CSV is left out.
    std::string scene;
    for (char c : last_.scene)
        if (c != ',' && c != '"' && c != '\n' && c != '\r') scene += c;
    return line + scene + "\n";
}

std::string FrameStats::OverlayText() const {
    char text[300];
    std::snprintf(text, sizeof text, "frame %.1f ms (slowest %.1f)\nlogic %.2f ms\ndraw %.2f ms\ntextures %.1f MiB",
                  last_.frameMs, SlowestLastSecond(), last_.logicMs, last_.drawMs,
                  static_cast<double>(last_.textureBytes) / (1024.0 * 1024.0));
    return text;
}

namespace {
// Counts from boot and includes time spent suspended, as the kernel's process start time does, so
// the two can be subtracted.
double BootMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process's start in milliseconds since boot (field 22 of /proc/self/stat), or -1.
double ProcessStartBootMs() {
    std::string text;
    ReadWholeFile("/proc/self/stat", text);
    const size_t close = text.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) return -1.0;
    // Skips the parenthesis and the blank after it, so the first word read is field 3, which is
    // why the loop counts from 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) {
            // The field is in clock ticks: at 100 a second, 12345 ticks are 123450 ms.
            const long hz = sysconf(_SC_CLK_TCK);
            char* end = nullptr;
            const double ticks = std::strtod(field.c_str(), &end);
            if (hz <= 0 || end == field.c_str()) return -1.0;
            return ticks * 1000.0 / static_cast<double>(hz);
        }
    return -1.0;
}
}  // namespace

StartTimeline::StartTimeline() {
    const double now = BootMs();
    const double start = ProcessStartBootMs();
    // When the start can't be read or lies after now, times count from this constructor, which
    // keeps them from being negative.
    originMs_ = start >= 0.0 && start <= now ? start : now;
}

double StartTimeline::Now() const { return BootMs() - originMs_; }

// Keeps the pointer and not the text, so `step` should be a literal or otherwise outlive the
// timeline.
void StartTimeline::Mark(const char* step) { marks_.emplace_back(step, Now()); }

// For work that overlaps the marked steps: its duration is listed separately and not taken off any
// step.
void StartTimeline::Alongside(const char* step, double ms) { alongside_.emplace_back(step, ms); }

// Marks hold times since the start, but the line shows the differences. Marks a 120, b 300 and c
// 450 give "c 450 ms after the process started (a 120, b 180, first frame 150)". The last mark is
// taken as the first frame whatever its name, so Mark has to be called for that one last.
std::string StartTimeline::Line() const {
    if (marks_.empty()) return {};
    char part[96];
    std::snprintf(part, sizeof part, "%s %.0f ms after the process started (", marks_.back().first, marks_.back().second);
    std::string line = part;
    double before = 0.0;
    for (size_t i = 0; i + 1 < marks_.size(); ++i) {
        std::snprintf(part, sizeof part, "%s%s %.0f", i ? ", " : "", marks_[i].first, marks_[i].second - before);
        line += part;
        before = marks_[i].second;
    }
    std::snprintf(part, sizeof part, "%sfirst frame %.0f", marks_.size() > 1 ? ", " : "", marks_.back().second - before);
    line += part;
    for (size_t i = 0; i < alongside_.size(); ++i) {
        std::snprintf(part, sizeof part, "%s%s %.0f", i ? ", " : "; alongside: ", alongside_[i].first, alongside_[i].second);
        line += part;
    }
    return line + ")";
}

}  // namespace cs
