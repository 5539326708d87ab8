// What the window prints of the game's log on standard error. The log itself (Services, the
// "logs" channel, what the headless driver answers) keeps every line; only the printing is thinned
// so a game left running for hours keeps a terminal or journal a grown-up can read:
//   - a line marked debug (LogDebug: the behaviours' fixed trace texts such as "Hold Me" or an
//     advert network's chatter) is printed only when the developer asked for it (--verbose);
//   - a line that is one of the last few different lines printed is counted, not printed (a line
//     that repeats, or two that take turns, such as a network going off and on again). The counts
//     are printed as "(repeated N more times: TEXT)" before the next line that is printed, when a
//     count reaches kRepeatsPerCount, and when the window closes; so no line, however often it
//     comes, prints more than once in kRepeatsPerCount while nothing new happens.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace cs {

class LogEcho {
public:
    // How many of the last different lines printed a line is compared with.
    static constexpr size_t kRecentLines = 8;
    // A count is printed at the latest after this many repeats.
    static constexpr uint64_t kRepeatsPerCount = 1000;

    using Sink = std::function<void(const std::string&)>;
    // The sink gets each printed line without a newline; by default they go to stderr.
    explicit LogEcho(bool verbose, Sink sink = {});
    ~LogEcho();  // prints the pending counts

    void Line(std::string_view text, bool debug);
    // Prints the pending counts (the window closing).
    void Flush();

    // The line printed for `times` further copies of `text`.
    static std::string RepeatedText(std::string_view text, uint64_t times);

private:
    struct Recent {
        std::string text;
        uint64_t repeats = 0;  // not printed yet
    };
    void Print(const std::string& line);
    void PrintCount(Recent& r);
    bool verbose_;
    Sink sink_;
    std::deque<Recent> recent_;  // oldest first
};

}  // namespace cs
