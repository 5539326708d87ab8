// Recorder of outside-world reports; see Services.h.
#include "platform/services/Services.h"

#include <algorithm>
#include <cstdio>

#include "platform/services/LogEcho.h"

namespace cs {

// Keeps a bounded record of entries for each channel, read back by sequence number, as a batch of
// new ones, or by searching their texts. The Record methods all go through Add, which echoes log
// lines, indexes the text if the index lacks it, appends the entry and then drops the oldest of
// either store when a bound is passed. Dropping entries moves `first` forward, so the sequence
// numbers At and TakeNew work with keep their meaning. Log and LogDebug write to whatever
// GameServices returns.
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

void Services::Add(Channel channel, ServiceEntry entry) {
    if (channel == Channel::Logs && echo) echo->Line(entry.text, entry.debug);
    Kept& k = kept_[static_cast<int>(channel)];
    if (!k.texts.contains(entry.text)) {
        // The set holds the string and textOrder points at it. That works because an unordered_set
        // does not move its elements when it rehashes; a container that moves them would leave
        // textOrder dangling.
        const std::string* text = &*k.texts.insert(entry.text).first;
        k.textOrder.push_back(text);
        k.distinctBytes += text->size();
        // The newest text stays even if it alone is over the byte bound, so one huge text empties
        // the rest of the index but is still found.
        while (k.textOrder.size() > 1 && (k.textOrder.size() > kKeptTexts || k.distinctBytes > kKeptDistinctBytes)) {
            // The size is taken off before the erase, since the pointer is dead after it.
            k.distinctBytes -= k.textOrder.front()->size();
            k.texts.erase(*k.textOrder.front());
            k.textOrder.pop_front();
        }
    }
    // Must come before the move below, which leaves entry.text with no dependable size.
    k.textBytes += entry.text.size();
    k.entries.push_back(std::move(entry));
    while (k.entries.size() > 1 && (k.entries.size() > kKeptEntries || k.textBytes > kKeptTextBytes)) {
        k.textBytes -= k.entries.front().text.size();
        k.entries.pop_front();
        ++k.first;
    }
}

void Services::Record(Channel channel, std::string text,
                      std::initializer_list<std::pair<std::string, ServiceValue>> fields) {
    Add(channel, {std::move(text), {fields.begin(), fields.end()}});
}

void Services::RecordFields(Channel channel, std::string text, std::vector<std::pair<std::string, ServiceValue>> fields) {
    Add(channel, {std::move(text), std::move(fields)});
}

void Services::RecordLog(std::string text, bool debug) {
    ServiceEntry entry{std::move(text), {}};
    entry.debug = debug;
    Add(Channel::Logs, std::move(entry));
}

const std::deque<ServiceEntry>& Services::All(Channel channel) const { return kept_[static_cast<int>(channel)].entries; }

uint64_t Services::Recorded(Channel channel) const {
    const Kept& k = kept_[static_cast<int>(channel)];
    return k.first + k.entries.size();
}

const ServiceEntry* Services::At(Channel channel, uint64_t sequence) const {
    const Kept& k = kept_[static_cast<int>(channel)];
    // With first = 100 and 50 entries kept, 100 to 149 are found; 99 and 150 give null.
    if (sequence < k.first || sequence >= k.first + k.entries.size()) return nullptr;
    return &k.entries[static_cast<size_t>(sequence - k.first)];
}

std::vector<ServiceEntry> Services::TakeNew(Channel channel, uint64_t* missed) {
    Kept& k = kept_[static_cast<int>(channel)];
    // Reading resumes at `read`, or at `first` if older entries were dropped unread. With read =
    // 10 and first = 15, `missed` is 5 and the batch starts at entry 15.
    const uint64_t from = std::max(k.read, k.first);
    if (missed) *missed = from - k.read;
    std::vector<ServiceEntry> out(k.entries.begin() + static_cast<std::ptrdiff_t>(from - k.first), k.entries.end());
    k.read = k.first + k.entries.size();
    return out;
}

bool Services::AnyContains(Channel channel, std::string_view text) const {
    const Kept& k = kept_[static_cast<int>(channel)];
    for (const std::string& t : k.texts)
        if (t.find(text) != std::string::npos) return true;
    for (const ServiceEntry& e : k.entries)  // a text forgotten by the index may still be kept here
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

size_t Services::DistinctTexts(Channel channel) const { return kept_[static_cast<int>(channel)].texts.size(); }

void Services::Clear() {
    // Sequence numbers and the TakeNew position restart at 0 too, so a number held from before no
    // longer fits. `echo` stays set.
    for (Kept& k : kept_) k = Kept{};
}

namespace {
Services& FallbackServices() {
    static Services services;
    return services;
}
}  // namespace

Services* g_services = nullptr;

Services& GameServices() { return g_services ? *g_services : FallbackServices(); }

void Log(std::string text) { GameServices().Record(Channel::Logs, std::move(text)); }

void LogDebug(std::string text) { GameServices().RecordLog(std::move(text), true); }

std::string LoggableText(std::string_view text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Tested before each input byte, so an escape may run up to three bytes past maxBytes
        // before the dots are added.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, pass through; as negative chars
        // they would count as below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace cs
