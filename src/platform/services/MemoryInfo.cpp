// The memory facts of /proc/meminfo. Only two lines matter; the kernel writes them as
// "MemTotal:  16314780 kB".
#include "platform/services/MemoryInfo.h"

#include <sstream>

#include "platform/services/Files.h"

namespace cs {

// Turns the text of a meminfo file into two figures: Read loads its file afresh at each call and
// passes the text to ParseMeminfo, which answers only when both were found.
std::optional<MemoryFacts> ParseMeminfo(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::optional<int64_t> available, total;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, unit;
        long long value = -1;
        if (!(fields >> key >> value) || value < 0) continue;
        fields >> unit;
        // A line without a unit leaves this empty and is skipped, so a bare count never passes for
        // kilobytes.
        if (unit != "kB") continue;
        if (key == "MemAvailable:") available = value;
        else if (key == "MemTotal:") total = value;
    }
    if (!available || !total) return std::nullopt;
    return MemoryFacts{*available, *total};
}

std::optional<MemoryFacts> ProcMemoryInfo::Read() {
    std::string text;
    if (!ReadWholeFile(file_, text)) return std::nullopt;
    return ParseMeminfo(text);
}

}  // namespace cs
