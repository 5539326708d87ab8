// What the game reports to the outside world, recorded in order: log lines, sounds started and
// stopped, vibrations, toasts, analytics events, advert calls and addresses opened. The window build
// also forwards them to the real device services; the headless driver reads them back as JSON.
// Each entry has a text form (what `expect ... contains` matches) and a few named fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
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
};

class Services {
public:
    void Record(Channel channel, std::string text,
                std::initializer_list<std::pair<std::string, ServiceValue>> fields = {});
    // The same, with fields built at run time.
    void RecordFields(Channel channel, std::string text, std::vector<std::pair<std::string, ServiceValue>> fields);
    // Everything recorded on the channel since the run began.
    const std::vector<ServiceEntry>& All(Channel channel) const;
    // Entries recorded since the previous call for the same channel.
    std::vector<ServiceEntry> TakeNew(Channel channel);
    bool AnyContains(Channel channel, std::string_view text) const;
    void Clear();
    // Optional echo of log lines (the window build prints them to stderr).
    bool echoLogs = false;

private:
    std::vector<ServiceEntry> entries_[static_cast<int>(Channel::Count)];
    size_t read_[static_cast<int>(Channel::Count)] = {};
};

// The services of the running game (set up by the engine).
Services& GameServices();

// A platform log line: debug text, never shown to the player.
void Log(std::string text);

}  // namespace cs
