// Recorder of outside-world reports; see Services.h.
#include "platform/services/Services.h"

#include <cstdio>

namespace cs {

// Appends reports to one list per channel and keeps a read position beside each list, so a caller
// can take only what is new while the full history stays available. Log records through
// GameServices, which picks g_services when it is set and a local fallback otherwise. Entries
// recorded in the fallback are not carried over when g_services is set later.
const char* ChannelName(Channel channel) {
    switch (channel) {
        case Channel::Logs: return "logs";
        case Channel::Sounds: return "sounds";
        case Channel::Vibrations: return "vibrations";
        case Channel::Toasts: return "toasts";
        case Channel::Events: return "events";
        case Channel::Ads: return "ads";
        case Channel::Opened: return "opened";
        case Channel::Notifications: return "notifications";
        case Channel::Count: break;
    }
    return "?";
}

void Services::Record(Channel channel, std::string text,
                      std::initializer_list<std::pair<std::string, ServiceValue>> fields) {
    // The echo must come before the next line, which moves the text away.
    if (channel == Channel::Logs && echoLogs) std::fprintf(stderr, "%s\n", text.c_str());
    entries_[static_cast<int>(channel)].push_back({std::move(text), {fields.begin(), fields.end()}});
}

void Services::RecordFields(Channel channel, std::string text, std::vector<std::pair<std::string, ServiceValue>> fields) {
    if (channel == Channel::Logs && echoLogs) std::fprintf(stderr, "%s\n", text.c_str());
    entries_[static_cast<int>(channel)].push_back({std::move(text), std::move(fields)});
}

const std::vector<ServiceEntry>& Services::All(Channel channel) const { return entries_[static_cast<int>(channel)]; }

std::vector<ServiceEntry> Services::TakeNew(Channel channel) {
    const int c = static_cast<int>(channel);
    // With five entries and a read position of 3, this copies entries 3 and 4; the position then
    // moves to 5.
    std::vector<ServiceEntry> out(entries_[c].begin() + static_cast<std::ptrdiff_t>(read_[c]), entries_[c].end());
    read_[c] = entries_[c].size();
    return out;
}

bool Services::AnyContains(Channel channel, std::string_view text) const {
    for (const ServiceEntry& e : All(channel))
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

void Services::Clear() {
    for (auto& list : entries_) list.clear();
    // A position left past the end of an emptied list would give TakeNew an invalid range.
    for (auto& r : read_) r = 0;
}

namespace {
Services& FallbackServices() {
    // Built on first use, so Log works before g_services is set.
    static Services services;
    return services;
}
}  // namespace

Services* g_services = nullptr;

Services& GameServices() { return g_services ? *g_services : FallbackServices(); }

void Log(std::string text) { GameServices().Record(Channel::Logs, std::move(text)); }

}  // namespace cs
