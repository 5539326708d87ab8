// Remote settings: switches and values the publisher can change without a new build of the game
// (the no-internet gate's "Internet" today; the advert layer's keys later). A value is a text by
// key, as a remote configuration service delivers it; every read names its default, and the keys
// the game knows have their shipped default in one table (KnownRemoteKeys, in RemoteSettings.cpp:
// a new key is a new row), so a game that was never delivered anything behaves as shipped.
//
// Where values come from:
//   - tests and the headless driver: nothing is delivered until `remote KEY VALUE` delivers it;
//   - the window: the last good file in the player's data folder, read as the game starts: one
//     JSON object of key -> text, number or true/false. It is remote.json; remote_settings.json,
//     the name older builds read, is read first so that a file a player kept is not lost.
//   - the window, when content/config.json names an address ("remoteSettingsUrl", empty as
//     shipped): one download per run over https (10 s, at most 64 KiB, a JSON object only). A good
//     answer is delivered and becomes remote.json (written to a temporary name, then renamed); a
//     bad one is logged and the last good file stays in force.
// Limits: values are texts; numbers and switches are parsed when read. Single-threaded.
// Depends on nlohmann-json and the HTTP client interface.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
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

class HttpClient;

class RemoteSettings {
public:
    void Deliver(std::string key, std::string value);
    // Delivers every value of a JSON object text; `source` names it in the problems returned
    // (empty when all went well). A text that is not a JSON object delivers nothing.
    std::string LoadJson(std::string_view text, const std::string& source);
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
    // Typed reads of the known keys: the delivered value when it reads as that type, else the
    // key's shipped default (KnownRemoteKeys; an assert for a key missing there).
    bool GetBool(std::string_view key) const;
    int GetInt(std::string_view key) const;
    std::string GetText(std::string_view key) const { return GetString(key); }
    // What was delivered, sorted by key.
    const std::map<std::string, std::string, std::less<>>& Delivered() const { return values_; }

private:
    std::optional<std::string> Find(std::string_view key) const;
    std::map<std::string, std::string, std::less<>> values_ = {};
};

// The stored files of the data folder: remote_settings.json (older builds' name), then
// remote.json (the last good download), later values over earlier. Problems are returned as text.
std::string LoadStoredRemoteSettings(RemoteSettings& settings, const std::filesystem::path& dataDir);

constexpr double kRemoteSettingsTimeoutSeconds = 10.0;
constexpr size_t kRemoteSettingsMaxBytes = 64 * 1024;

// Starts the run's one download of the remote settings from `url` (nothing when it is empty).
// The answer arrives between frames: a JSON object is delivered to `settings` and saved as
// dataDir/remote.json; anything else is logged and changes nothing.
void FetchRemoteSettings(HttpClient& http, std::shared_ptr<RemoteSettings> settings, const std::string& url,
                         const std::filesystem::path& dataDir);

}  // namespace cs
