// What the window prints of the game's log on standard error. The log itself (Services, the
// "logs" channel, what the headless driver answers) keeps every line; only the printing is thinned
// so a game left running for hours keeps a terminal or journal a grown-up can read:
//   - a line marked debug (LogDebug: the behaviours' fixed trace texts such as "Hold Me" or an
//     advert network's chatter) is printed only when the developer asked for it (--verbose);
//   - a line that comes again straight after itself is counted, not printed; the count is
//     printed once another line comes (or the window closes) as "(the line above came N more
//     times)", so no one line can flood the log however often it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cs {

class LogEcho {
public:
    using Sink = std::function<void(const std::string&)>;
    // The sink gets each printed line without a newline; by default they go to stderr.
    explicit LogEcho(bool verbose, Sink sink = {});
    ~LogEcho();  // prints a pending count

    void Line(std::string_view text, bool debug);
    // Prints the count of a line still repeating (the window calls it as it closes).
    void Flush();

    // The line printed for `times` further copies of the line above it.
    static std::string RepeatedText(uint64_t times);

private:
    void Print(const std::string& line);
    bool verbose_;
    Sink sink_;
    std::string last_;
    bool any_ = false;
    uint64_t repeats_ = 0;
};

}  // namespace cs
