// Remote settings: switches and values the publisher can change without a new build of the game
// (the no-internet gate's "Internet" today; the advert layer's keys later). A value is a text by
// key, as a remote configuration service delivers it; every read names its default, and the keys
// the game knows have their shipped default in one table (KnownRemoteKeys, in RemoteSettings.cpp:
// a new key is a new row), so a game that was never delivered anything behaves as shipped.
//
// Where values come from:
//   - tests and the headless driver: nothing is delivered until `remote KEY VALUE` delivers it;
//   - the window: remote_settings.json in the player's data folder, read as the game starts: one
//     JSON object of key -> text, number or true/false. Nothing is fetched from any network.
// Limits: values are texts; numbers and switches are parsed when read. Single-threaded.
// Depends on nlohmann-json only.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cs {

struct RemoteKey {
    std::string_view key;
    std::string_view shippedDefault;
};

// Every remote key the game reads, with the value it has when nothing was delivered.
const std::vector<RemoteKey>& KnownRemoteKeys();

class RemoteSettings {
public:
    void Deliver(std::string key, std::string value);
    // Reads delivered values from a JSON file. A missing file delivers nothing and is no problem;
    // a file that is not a JSON object, or a value that is an array, object or null, is skipped
    // and described in the returned text (empty when all went well).
    std::string LoadFile(const std::filesystem::path& file);

    bool IsDelivered(std::string_view key) const;
    // The delivered text, else the key's shipped default (KnownRemoteKeys); a key missing from that
    // table is a mistake of ours: an assert, and the empty text.
    std::string GetString(std::string_view key) const;
    // The delivered text, else `fallback` (for defaults that are not fixed, such as a field's value).
    std::string GetString(std::string_view key, std::string_view fallback) const;
    // A delivered whole number (decimal, 32-bit), else `fallback`.
    int GetInt(std::string_view key, int fallback) const;
    // A delivered "true" or "false" (any case), else `fallback`.
    bool GetBool(std::string_view key, bool fallback) const;
    // What was delivered, sorted by key.
    const std::map<std::string, std::string, std::less<>>& Delivered() const { return values_; }

private:
    std::optional<std::string> Find(std::string_view key) const;
    std::map<std::string, std::string, std::less<>> values_ = {};
};

}  // namespace cs
