// Remote settings; see RemoteSettings.h.
#include "platform/services/RemoteSettings.h"

#include <cassert>
#include <charconv>
#include <fstream>

#include <nlohmann/json.hpp>

namespace cs {

const std::vector<RemoteKey>& KnownRemoteKeys() {
    static const std::vector<RemoteKey> keys = {
        // The no-internet gate: "true" pauses the game behind its popup while the device is offline.
        {"Internet", "true"},
        // Advert start-up: "true" lets the measured free memory decide which advert networks start.
        {"RamAvailability", "true"},
        // Family builds show mediation adverts only while this is on.
        {"showAds", "false"},
        // Advert identifiers are refreshed only when this counter grows past the stored one.
        {"updateCounter", "0"},
        // Returning to the game straight after an interstitial may show an app-open advert.
        {"OpenAppads", "false"},
    };
    return keys;
}

void RemoteSettings::Deliver(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }

std::string RemoteSettings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return {};
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return "remote settings: " + file.string() + " is not a JSON object; nothing delivered";
    std::string problems;
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) Deliver(key, value.get<std::string>());
        else if (value.is_boolean()) Deliver(key, value.get<bool>() ? "true" : "false");
        else if (value.is_number_integer()) Deliver(key, std::to_string(value.get<int64_t>()));
        else if (value.is_number()) Deliver(key, value.dump());
        else problems += (problems.empty() ? "" : ", ") + key;
    }
    if (problems.empty()) return {};
    return "remote settings: " + file.string() + ": skipped " + problems + " (a value is a text, a number or true/false)";
}

std::optional<std::string> RemoteSettings::Find(std::string_view key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

bool RemoteSettings::IsDelivered(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string RemoteSettings::GetString(std::string_view key) const {
    if (std::optional<std::string> v = Find(key)) return *v;
    for (const RemoteKey& known : KnownRemoteKeys())
        if (known.key == key) return std::string(known.shippedDefault);
    assert(!"a remote key without a shipped default: add it to KnownRemoteKeys");
    return {};
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view fallback) const {
    if (std::optional<std::string> v = Find(key)) return *v;
    return std::string(fallback);
}

int RemoteSettings::GetInt(std::string_view key, int fallback) const {
    const std::optional<std::string> v = Find(key);
    if (!v || v->empty()) return fallback;
    int out = 0;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return ec == std::errc() && end == v->data() + v->size() ? out : fallback;
}

bool RemoteSettings::GetBool(std::string_view key, bool fallback) const {
    const std::optional<std::string> v = Find(key);
    if (!v) return fallback;
    std::string lower;
    for (char c : *v) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true") return true;
    if (lower == "false") return false;
    return fallback;
}

}  // namespace cs
