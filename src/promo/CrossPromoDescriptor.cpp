// The cross-promotion descriptor and the promotion's safe forms; see CrossPromoDescriptor.h.
#include "promo/CrossPromoDescriptor.h"

#include <nlohmann/json.hpp>

#include "ads/AssignAdIds_ZK.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"

namespace cs {

// The checks run from the outside in, and the first failure fills `error` and ends the parse, so a
// caller gets a whole descriptor or none. On success `error` is left as it was.
std::optional<CrossPromoDescriptor> ParseDescriptor(std::string_view text, std::string_view ownId, std::string& error) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test catches together with valid JSON that is not an object.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    const auto version = doc.find("Version");
    if (version == doc.end() || !version->is_number_integer()) {
        error = "\"Version\" is not a whole number";
        return std::nullopt;
    }
    const auto list = doc.find(kAppsListKey);
    if (list == doc.end() || !list->is_array()) {
        error = "\"" + std::string(kAppsListKey) + "\" is not a list";
        return std::nullopt;
    }
    CrossPromoDescriptor d;
    // Read at 64 bits so that the range test comes before the narrowing: 3000000000 is refused
    // here, not cut down to some other int.
    const int64_t v = version->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) {
        error = "\"Version\" is out of range";
        return std::nullopt;
    }
    d.Version = static_cast<int>(v);
    d.AppsCount = static_cast<int>(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& app = (*list)[i];
        AppItem item;
        // Each key is paired with the member it fills, so the three share one check. One bad entry
        // rejects the whole list, even if it is this app's own, because the own-id filter comes
        // after.
        for (auto [key, field] : {std::pair{"AppTitle", &item.AppTitle}, std::pair{"IconUrl", &item.IconUrl}, std::pair{"Id", &item.Id}}) {
            const auto it = app.is_object() ? app.find(key) : app.end();
            if (!app.is_object() || it == app.end() || !it->is_string()) {
                error = "entry " + std::to_string(i) + ": \"" + key + "\" is not a text";
                return std::nullopt;
            }
            *field = it->get<std::string>();
        }
        // With an empty `ownId` this app's entry is not recognised and stays in. A list of 5 that
        // includes it normally gives AppsCount 5 and 4 Items.
        if (item.Id != ownId) d.Items.push_back(std::move(item));
    }
    return d;
}

bool IsPackageName(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int parts = 0;
    size_t start = 0;
    // `<=` gives a trailing dot its own turn: for "a.b." start reaches 4, the size, and the empty
    // part is refused. For "a.b" start becomes 4, past the size of 3, and the loop ends with two
    // parts.
    while (start <= id.size()) {
        size_t end = id.find('.', start);
        if (end == std::string_view::npos) end = id.size();
        const std::string_view part = id.substr(start, end - start);
        if (part.empty()) return false;
        if (!((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'))) return false;
        for (char c : part)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

std::string PromoSetting(std::string_view key) { return Game().PackagerConfig().Text(key); }

// Empty when there is no advert configuration, and ParseDescriptor then has no id to filter by.
std::string OwnPackageId() { return AdIds() ? AdIds()->packageName : std::string(); }

bool PromotionIsOn() { return IsSwitchedOn(GrownUpSwitch::Promotion); }

// The name is checked before it goes into an address, and the configuration before it is
// dereferenced.
bool OpenStorePageFor(const std::string& id) {
    if (!IsPackageName(id)) {
        Log("promo: '" + LoggableText(id) + "' is not a package name; no store page opened");
        return false;
    }
    if (!AdIds() || AdIds()->storePagePrefix.empty()) {
        Log("promo: no store page address configured (storePagePrefix); nothing opened");
        return false;
    }
    return UrlOpener::Open(AdIds()->StorePageFor(id));
}

std::shared_ptr<Download> StartDownload(const std::string& url, size_t maxBytes) {
    auto d = std::make_shared<Download>();
    HttpRequest request;
    request.url = url;
    request.maxBytes = maxBytes;
    // The callback's copy of the pointer keeps the Download alive if the caller lets go first.
    // `done` goes up after the response is stored and means only that an answer came; whether it
    // succeeded must be read from `response`.
    Game().Http().Get(std::move(request), [d](HttpResponse r) {
        d->response = std::move(r);
        d->done = true;
    });
    return d;
}

}  // namespace cs
