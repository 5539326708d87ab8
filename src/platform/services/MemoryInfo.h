// How much memory the device has: available and total, in kilobytes. Two sources, one interface:
//   - ProcMemoryInfo reads /proc/meminfo ("MemAvailable", "MemTotal") at every question;
//   - ManualMemoryInfo answers what it was told (the headless default, tests and the driver's
//     `memory AVAILABLE_MB TOTAL_MB`), so a scripted run is the same on every machine.
// A source that cannot tell answers nothing (std::nullopt); the caller logs and keeps its defaults.
// Single-threaded; depends on the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cs {

struct MemoryFacts {
    int64_t availableKb = 0;
    int64_t totalKb = 0;
};

class MemoryInfo {
public:
    virtual ~MemoryInfo() = default;
    virtual std::optional<MemoryFacts> Read() = 0;
};

class ProcMemoryInfo final : public MemoryInfo {
public:
    explicit ProcMemoryInfo(std::string file = "/proc/meminfo") : file_(std::move(file)) {}
    std::optional<MemoryFacts> Read() override;

private:
    std::string file_ = {};
};

class ManualMemoryInfo final : public MemoryInfo {
public:
    std::optional<MemoryFacts> Read() override { return facts_; }
    // Megabytes, as the driver says them; nullopt makes the source unable to tell.
    void Set(std::optional<MemoryFacts> facts) { facts_ = facts; }

private:
    // A mid-range phone: 3 GB free of 4 GB.
    std::optional<MemoryFacts> facts_ = MemoryFacts{3072 * 1024, 4096 * 1024};
};

// The facts of a /proc/meminfo text; nullopt when either line is missing or malformed.
std::optional<MemoryFacts> ParseMeminfo(const std::string& text);

}  // namespace cs
