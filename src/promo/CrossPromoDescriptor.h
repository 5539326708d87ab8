// The cross-promotion descriptor: the publisher's list of other games, as JSON served over HTTP
// and cached byte for byte in the player's data folder. Shared by the promotion window
// (SelfCrossPromotionHandler) and the rotating panel. Also the few safe forms every promotion
// path goes through: package names checked before they enter a store address, cache files
// written to a temporary name and renamed, and the one place the promotion's addresses are read.
//
// The download addresses come from content/config.json ("crossPromoUrl", "gifAdsUrl",
// "moreGamesUrl"); PromoSetting is the one function that reads them. This app's own id and the
// store page come from the advert configuration holder (`packageName`, `StorePageFor`), the same
// builder the rate-us notice uses, so the game never promotes itself and every store page has one
// form. Nothing is promoted while the grown-up's or the packager's promotion switch is off.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/HttpClient.h"

namespace cs {

// One download in flight: the HTTP callback fills it, the sequence waits on it. Held by both, so
// an answer that arrives after the window is gone lands here and nowhere else. A wait's predicate
// holds a plain pointer to it: GCC 12 destroys an owning capture of a co_await temporary twice,
// which freed the download while the sequence still waited on it.
struct Download {
    bool done = false;
    HttpResponse response;
};

// Starts a GET of `url` with a byte limit through the engine's HTTP client.
std::shared_ptr<Download> StartDownload(const std::string& url, size_t maxBytes);

struct AppItem {
    std::string AppTitle;
    std::string IconUrl;
    std::string Id;
};

struct CrossPromoDescriptor {
    int AppsCount = 0;  // entries of the list, this app's own included
    int Version = 0;
    std::vector<AppItem> Items = {};  // the entries without this app's own
};

// The list's key on this platform: "AppsList" joined with the platform suffix.
inline constexpr std::string_view kAppsListKey = "AppsList-Android";
// Sizes the promotion may download.
inline constexpr size_t kDescriptorMaxBytes = 256 * 1024;
inline constexpr size_t kPictureMaxBytes = 2 * 1024 * 1024;
inline constexpr int kPictureMaxSide = 1024;

// Parses a descriptor. On any problem: no descriptor, and `error` says what (the caller logs it).
std::optional<CrossPromoDescriptor> ParseDescriptor(std::string_view text, std::string_view ownId, std::string& error);

// A package name fit for a store address: letters, digits and underscores in at least two
// dot-separated parts, each starting with a letter, at most 255 characters.
bool IsPackageName(std::string_view id);

// A promotion setting by key (see the top of this file); "" when unset.
std::string PromoSetting(std::string_view key);
// This app's own package name (the advert configuration's `packageName`), kept out of every list.
std::string OwnPackageId();
// Whether the promotion may fetch and show anything: neither the grown-up nor the packager
// switched it off.
bool PromotionIsOn();
// Opens the store page of a package through the address opener (which shows the grown-up gate).
// A name that is not a package name, or no store address configured, logs and opens nothing.
bool OpenStorePageFor(const std::string& id);

}  // namespace cs
