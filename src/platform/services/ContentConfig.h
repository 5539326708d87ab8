// The packager's switches of the build: content/config.json, one JSON object of key -> text
// (addresses the game may reach, texts it shows). Every address is empty as shipped, so a fresh
// build sends nothing anywhere until a packager or player names a server. Sections (objects, such
// as "ping") belong to the facilities that read them and are passed over here. A missing file is
// an empty configuration; a file that is not an object, or a key whose value is neither a text nor
// a section, is reported and the file ignored whole.
// Keys read today: "remoteSettingsUrl"; the promotion's "crossPromoUrl", "gifAdsUrl",
// "moreGamesUrl" (docs/promotion.md); the switches "adverts", "promotion", "reminders" ("off" turns
// that off for every player, GrownUpSwitches.h). Single-threaded; nlohmann-json.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace cs {

class ContentConfig {
public:
    // Reads the file; the returned text describes a problem (empty when all went well).
    std::string Load(const std::filesystem::path& file);
    void Set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    // The key's text, or "" when absent.
    std::string Text(std::string_view key) const;
    // The file's text as read (also when it was ignored), for the facilities that read their own
    // section of it (the ping, Ping.h); "" when there was none.
    const std::string& FileText() const { return text_; }

private:
    std::map<std::string, std::string, std::less<>> values_ = {};
    std::string text_ = {};
};

}  // namespace cs
