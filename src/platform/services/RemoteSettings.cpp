// Remote settings; see RemoteSettings.h.
#include "platform/services/RemoteSettings.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/services/Check.h"
#include "platform/services/Files.h"
#include "platform/services/HttpClient.h"
#include "platform/services/Services.h"

namespace cs {

// Keeps settings as text by key and answers typed questions about them. Values come in through
// Deliver, from stored JSON files or a download, and a later delivery of a key replaces the
// earlier one. The getters look at the delivered values first, then use the caller's fallback or
// the shipped default from this table. A download is parsed into a scratch object, copied into the
// shared settings and saved as remote.json, which LoadStoredRemoteSettings reads back.
const std::vector<RemoteKey>& KnownRemoteKeys() {
    static const std::vector<RemoteKey> keys = {
        // The no-internet gate: "true" pauses the game behind its popup while the device is offline.
        {"Internet", "true"},
        // Advert start-up: "true" lets the measured free memory decide which advert networks start.
        {"RamAvailability", "true"},
        // Family builds show mediation adverts only while this is on; the cross-promotion too.
        {"showAds", "false"},
        // Advert identifiers are refreshed only when this counter grows past the stored one.
        {"updateCounter", "0"},
        // Returning to the game straight after an interstitial may show an app-open advert.
        {"OpenAppads", "false"},
    };
    return keys;
}

void RemoteSettings::Deliver(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }

// An empty answer means that no value was refused. A non-empty one can still come with delivered
// keys, so a caller that must know looks at Delivered() too.
std::string RemoteSettings::LoadJson(std::string_view text, const std::string& source) {
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next,
    // instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "remote settings: " + source + " is not a JSON object; nothing delivered";
    std::string problems;
    for (const auto& [key, value] : doc.items()) {
        // Everything is stored as text: true becomes "true" and 5 becomes "5". A null, array or
        // nested object is skipped by name while its neighbours are still delivered.
        if (value.is_string()) Deliver(key, value.get<std::string>());
        else if (value.is_boolean()) Deliver(key, value.get<bool>() ? "true" : "false");
        else if (value.is_number_integer()) Deliver(key, value.dump());
        else if (value.is_number()) Deliver(key, value.dump());
        else problems += (problems.empty() ? "" : ", ") + key;
    }
    if (problems.empty()) return {};
    return "remote settings: " + source + ": skipped " + problems + " (a value is a text, a number or true/false)";
}

std::string RemoteSettings::LoadFile(const std::filesystem::path& file) {
    std::string text;
    // An unreadable file is not reported, since having no stored settings is an ordinary state.
    if (!ReadWholeFile(file, text)) return {};
    return LoadJson(text, file.string());
}

std::optional<std::string> RemoteSettings::Find(std::string_view key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

bool RemoteSettings::IsDelivered(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string RemoteSettings::GetString(std::string_view key) const {
    // A delivered empty text counts as an answer and hides the default.
    if (std::optional<std::string> v = Find(key)) return *v;
    for (const RemoteKey& known : KnownRemoteKeys())
        if (known.key == key) return std::string(known.shippedDefault);
    // Unknown: the empty text, as for a key whose default is empty.
    CS_CHECK(false, "a remote key without a shipped default: add it to KnownRemoteKeys");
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
    // The whole text must be one integer that fits an int: "12" gives 12, while "12x", "3.0", " 7"
    // and an overflowing number give the fallback.
    return ec == std::errc() && end == v->data() + v->size() ? out : fallback;
}

bool RemoteSettings::GetBool(std::string_view key, bool fallback) const {
    const std::optional<std::string> v = Find(key);
    if (!v) return fallback;
    std::string lower;
    // Only ASCII letters are folded, whatever the locale, so "TRUE" is true; "1" or "yes" gives
    // the fallback.
    for (char c : *v) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true") return true;
    if (lower == "false") return false;
    return fallback;
}

namespace {

std::string ShippedDefault(std::string_view key) {
    for (const RemoteKey& known : KnownRemoteKeys())
        if (known.key == key) return std::string(known.shippedDefault);
    // Unknown: the empty text, so a switch reads false.
    CS_CHECK(false, "a remote key without a shipped default: add it to KnownRemoteKeys");
    return {};
}

}  // namespace

bool RemoteSettings::GetBool(std::string_view key) const {
    RemoteSettings shipped;
    // The default goes through a temporary object so that one parser reads both texts. For
    // showAds, a delivered "maybe" falls back to the shipped "false".
    shipped.Deliver(std::string(key), ShippedDefault(key));
    return GetBool(key, shipped.GetBool(key, false));
}

int RemoteSettings::GetInt(std::string_view key) const {
    RemoteSettings shipped;
    shipped.Deliver(std::string(key), ShippedDefault(key));
    // A default that is not an integer, such as "true", ends as 0.
    return GetInt(key, shipped.GetInt(key, 0));
}

std::string LoadStoredRemoteSettings(RemoteSettings& settings, const std::filesystem::path& dataDir) {
    // With an empty folder the names below would be looked up in the working directory.
    if (dataDir.empty()) return {};
    std::string problems;
    // The order matters: remote.json comes second, so its values win where both files hold a key.
    for (const char* name : {"remote_settings.json", "remote.json"}) {
        const std::string problem = settings.LoadFile(dataDir / name);
        if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
    }
    return problems;
}

void FetchRemoteSettings(HttpClient& http, std::shared_ptr<RemoteSettings> settings, const std::string& url,
                         const std::filesystem::path& dataDir) {
    if (url.empty()) return;
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kRemoteSettingsTimeoutSeconds;
    request.maxBytes = kRemoteSettingsMaxBytes;
    // The callback holds its own share of the settings and copies of the texts, so it may run
    // after this function has returned.
    http.Get(std::move(request), [settings = std::move(settings), url, dataDir](HttpResponse response) {
        if (!response.ok) {
            Log("remote settings: download failed; the last good settings stay (" + response.error + ")");
            return;
        }
        const std::string& type = response.contentType;
        // A missing type is accepted, as is "application/json; charset=utf-8"; "text/html", such
        // as a login page, is turned away before parsing.
        if (!type.empty() && type.find("json") == std::string::npos && type.rfind("text/plain", 0) != 0) {
            Log("remote settings: " + url + " answered " + type + ", not JSON; the last good settings stay");
            return;
        }
        // Checked on a scratch copy first: a bad answer must change nothing at all.
        RemoteSettings check;
        const std::string problem = check.LoadJson(response.body, url);
        // An answer with some usable values passes here, and its skipped keys are only logged.
        if (check.Delivered().empty() && !problem.empty()) {
            Log(problem + "; the last good settings stay");
            return;
        }
        if (!problem.empty()) Log(problem);
        // Keys absent from the answer keep their present values. Delivery comes before saving, so
        // a failed write costs this run nothing.
        for (const auto& [key, value] : check.Delivered()) settings->Deliver(key, value);
        if (dataDir.empty()) return;
        const std::filesystem::path final = dataDir / "remote.json";
        const FileWrite saved = ReplaceFile(final, response.body);
        if (!saved.written) {
            Log("remote settings: cannot write " + saved.part.string() + "; delivered for this run only");
            return;
        }
        if (!saved.ok) {
            Log("remote settings: cannot save " + final.string() + ": " + saved.reason + "; delivered for this run only");
            return;
        }
        Log("remote settings: " + std::to_string(check.Delivered().size()) + " values from " + url + ", saved");
    });
}

}  // namespace cs
