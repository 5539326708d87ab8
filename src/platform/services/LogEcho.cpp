// The window's printing of the log; see LogEcho.h.
#include "platform/services/LogEcho.h"

#include <cstdio>

namespace cs {

LogEcho::LogEcho(bool verbose, Sink sink) : verbose_(verbose), sink_(std::move(sink)) {}

LogEcho::~LogEcho() { Flush(); }

std::string LogEcho::RepeatedText(uint64_t times) {
    return "(the line above came " + std::to_string(times) + (times == 1 ? " more time)" : " more times)");
}

void LogEcho::Print(const std::string& line) {
    if (sink_) sink_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void LogEcho::Flush() {
    if (repeats_ == 0) return;
    Print(RepeatedText(repeats_));
    repeats_ = 0;
}

void LogEcho::Line(std::string_view text, bool debug) {
    if (debug && !verbose_) return;
    if (any_ && text == last_) {
        ++repeats_;
        return;
    }
    Flush();
    last_.assign(text);
    any_ = true;
    Print(last_);
}

}  // namespace cs
