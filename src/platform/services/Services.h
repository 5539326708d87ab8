// What the game reports to the outside world, recorded in order: log lines, sounds started and
// stopped, vibrations, toasts, analytics events, advert calls and addresses opened. The window build
// also forwards them to the real device services; the headless driver reads them back as JSON.
// Each entry has a text form (what `expect ... contains` matches) and a few named fields.
//
// A child may leave the game running for hours, and the oven's heating alone vibrates hundreds of
// times an order, so nothing here grows with the length of the run:
//   - each channel keeps its most recent entries only (kKeptEntries, and about kKeptTextBytes of
//     text); every entry has a sequence number, so a reader that looks between frames (the
//     window's shake, the driver between commands) misses nothing;
//   - AnyContains answers for the whole run from the channel's distinct texts, kept within the
//     same kind of bound (a run that logs more distinct texts than that forgets the oldest ones).
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace cs {

enum class Channel { Logs, Sounds, Vibrations, Toasts, Events, Ads, Opened, Notifications, Count };

const char* ChannelName(Channel channel);

using ServiceValue = std::variant<bool, int64_t, double, std::string>;

struct ServiceEntry {
    std::string text;
    std::vector<std::pair<std::string, ServiceValue>> fields;
    // A log line only a developer needs (LogDebug): kept and answered like any other, but the
    // window prints it only with --verbose.
    bool debug = false;
};

class LogEcho;

class Services {
public:
    // The most recent entries a channel keeps, and about how many bytes of their texts.
    static constexpr size_t kKeptEntries = 4096;
    static constexpr size_t kKeptTextBytes = 1024 * 1024;
    // The distinct texts a channel remembers for AnyContains, and their bytes.
    static constexpr size_t kKeptTexts = 4096;
    static constexpr size_t kKeptDistinctBytes = 1024 * 1024;

    void Record(Channel channel, std::string text,
                std::initializer_list<std::pair<std::string, ServiceValue>> fields = {});
    // A log line, marked as one only a developer needs or not (LogDebug, Log).
    void RecordLog(std::string text, bool debug);
    // The same, with fields built at run time.
    void RecordFields(Channel channel, std::string text, std::vector<std::pair<std::string, ServiceValue>> fields);
    // The entries the channel still keeps, oldest first: everything since the run began until the
    // channel reaches its bound, then the most recent ones.
    const std::deque<ServiceEntry>& All(Channel channel) const;
    // How many entries were ever recorded on the channel: the sequence number of the next one.
    uint64_t Recorded(Channel channel) const;
    // The entry of that sequence number while it is kept; null once dropped (or not yet recorded).
    const ServiceEntry* At(Channel channel, uint64_t sequence) const;
    // Entries recorded since the previous call for the same channel (those dropped before it was
    // made are gone; `missed`, when given, says how many).
    std::vector<ServiceEntry> TakeNew(Channel channel, uint64_t* missed = nullptr);
    // Whether any entry recorded since the run began contains the text (see the top of the file).
    bool AnyContains(Channel channel, std::string_view text) const;
    // How many distinct texts the channel remembers (for the tests of its bound).
    size_t DistinctTexts(Channel channel) const;
    void Clear();
    // Where log lines are echoed as they are recorded (the window prints them on stderr); null:
    // nowhere. The services do not own it.
    LogEcho* echo = nullptr;

private:
    struct Kept {
        std::deque<ServiceEntry> entries;
        uint64_t first = 0;     // sequence number of entries.front()
        uint64_t read = 0;      // TakeNew has handed out everything below this
        size_t textBytes = 0;   // of the kept entries' texts
        std::unordered_set<std::string> texts;
        std::deque<const std::string*> textOrder;  // first seen first
        size_t distinctBytes = 0;
    };
    void Add(Channel channel, ServiceEntry entry);
    Kept kept_[static_cast<int>(Channel::Count)];
};

// The services of the running game (set up by the engine).
Services& GameServices();

// A platform log line: debug text, never shown to the player.
void Log(std::string text);
// The same for a line only a developer needs: a behaviour's fixed trace text ("Hold Me"), an
// advert network's chatter. Recorded and answered exactly like Log; the window prints it only
// with --verbose.
void LogDebug(std::string text);

// A text from outside (a download, a file, a package name) made fit for one log line: control
// characters as \n, \t or \xNN, and cut at `maxBytes` with "..." after it.
std::string LoggableText(std::string_view text, size_t maxBytes = 200);

}  // namespace cs
