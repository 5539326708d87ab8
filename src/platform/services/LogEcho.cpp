// The window's printing of the log; see LogEcho.h.
#include "platform/services/LogEcho.h"

#include <cstdio>

namespace cs {

// Compares each line with a short list of recently printed ones, counting a match and printing a
// new line after the pending counts.
LogEcho::LogEcho(bool verbose, Sink sink) : verbose_(verbose), sink_(std::move(sink)) {}

LogEcho::~LogEcho() { Flush(); }

std::string LogEcho::RepeatedText(std::string_view text, uint64_t times) {
    return "(repeated " + std::to_string(times) + (times == 1 ? " more time: " : " more times: ") + std::string(text) + ")";
}

void LogEcho::Print(const std::string& line) {
    if (sink_) sink_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void LogEcho::PrintCount(Recent& r) {
    if (r.repeats == 0) return;
    Print(RepeatedText(r.text, r.repeats));
    r.repeats = 0;
}

void LogEcho::Flush() {
    for (Recent& r : recent_) PrintCount(r);
}

void LogEcho::Line(std::string_view text, bool debug) {
    if (debug && !verbose_) return;
    for (Recent& r : recent_) {
        if (r.text != text) continue;
        if (++r.repeats >= kRepeatsPerCount) PrintCount(r);
        return;
    }
    Flush();
    recent_.push_back({std::string(text)});
    // With eight lines remembered, a ninth pushes out the oldest. Its count was printed by the
    // Flush above, so no repeats are lost, and that text prints afresh if it returns.
    if (recent_.size() > kRecentLines) recent_.pop_front();
    Print(recent_.back().text);
}

}  // namespace cs
