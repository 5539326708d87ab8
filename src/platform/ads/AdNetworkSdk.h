// The second advert network's SDK as its facade sees it: start with a completion callback, a
// request configuration with the under-age-of-consent tag, advert requests with extras ("npa"),
// and one object per advert: banner views (unit id, size, position), interstitials and rewarded
// videos (unit id), app-open adverts (loaded from unit id, orientation and request, handed over
// in a completion callback). Paid callbacks carry the value in micro-units of the currency.
//
// Contract of every implementation (the house network is the one we ship):
//   - callbacks run on the main thread between frames, never inside the call that caused them;
//   - an advert object may be destroyed at any moment, inside its own callback too: nothing of
//     it is called afterwards and its pending callbacks are dropped;
//   - nothing throws; nothing loads before Initialize has called its callback (a load before
//     that fails with kErrorNotInitialized).
// Callbacks are plain public handlers, set before Load; an empty handler is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/AdTypes.h"
#include "platform/engine/Math.h"

namespace cs::ads {

struct RequestConfiguration {
    bool tagForUnderAgeOfConsent = false;  // every request is served as to a child
};

// One advert request; extras are key/value texts ("npa" = "1": non-personalised adverts).
struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;
    AdRequest& AddExtra(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // The value of an extra, "" when absent.
    std::string Extra(const std::string& key) const {
        for (const auto& [k, v] : extras)
            if (k == key) return v;
        return {};
    }
};

// Error codes of failed loads and presentations.
constexpr int kErrorInternal = 0;
constexpr int kErrorInvalidRequest = 1;
constexpr int kErrorNetwork = 2;
constexpr int kErrorNoFill = 3;
constexpr int kErrorNotInitialized = 4;
constexpr int kErrorAlreadyShowing = 5;
constexpr int kErrorNotReady = 6;

struct AdError {
    int code = kErrorInternal;
    std::string message;
};

struct AdValue {
    int64_t valueMicros = 0;  // 1 500 micro-units = 0.0015 of the currency
    std::string currencyCode = "USD";
};

struct AdReward {
    std::string type;
    double amount = 0.0;
};

enum class BannerSize {
    Standard,           // 320 x 50
    MediumRectangle,    // 300 x 250, the big banner
    Smart,              // full width, height by screen
    AdaptiveFullWidth,  // anchored adaptive, full width of the current orientation
};

// The size a banner takes on the screen, in reference pixels of the 1080 x 1920 portrait canvas
// (a phone draws 320 x 50 points at three pixels a point; full-width banners are a little taller).
constexpr Vec2 BannerReferenceSize(BannerSize size) {
    switch (size) {
        case BannerSize::Standard: return {960, 150};
        case BannerSize::MediumRectangle: return {900, 750};
        case BannerSize::Smart:
        case BannerSize::AdaptiveFullWidth: return {1080, 165};
    }
    return {960, 150};
}

enum class ScreenOrientation { Portrait, Landscape };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Removes it from the screen for good; the object may still be deleted afterwards.
    virtual void Destroy() = 0;
    virtual const std::string& UnitId() const = 0;

    std::function<void()> OnLoaded;
    std::function<void(const AdError&)> OnFailedToLoad;
    std::function<void()> OnOpening;  // the player opened it (clicked)
    std::function<void()> OnClosed;   // the player came back from it
    std::function<void(const AdValue&)> OnPaid;
};

// A full-screen advert: an interstitial or a rewarded video, one interface for both. Only a
// rewarded video plays to an end that earns its reward (OnEarnedReward); an interstitial never
// calls it.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual const std::string& UnitId() const = 0;

    std::function<void()> OnLoaded;
    std::function<void(const AdError&)> OnFailedToLoad;
    std::function<void()> OnOpening;                      // shown full screen
    std::function<void(const AdReward&)> OnEarnedReward;  // a rewarded video played to its end
    std::function<void()> OnClosed;                       // the player closed it
    std::function<void(const AdValue&)> OnPaid;
};
using InterstitialAd = FullScreenAd;
using RewardedAd = FullScreenAd;

class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual const std::string& UnitId() const = 0;

    std::function<void()> OnDismissed;
    std::function<void(const std::string& message)> OnFailedToPresent;
    std::function<void()> OnPresented;
    std::function<void()> OnImpression;
    std::function<void(const AdValue&)> OnPaid;
};

class AdNetworkSdk {
public:
    virtual ~AdNetworkSdk() = default;

    // Starts the SDK; onInitialized runs once, later, on the main thread.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual RequestConfiguration GetRequestConfiguration() const = 0;

    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& unit, BannerSize size,
                                                         AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unit) = 0;
    // Loads an app-open advert; onLoaded later gets the advert, or null and the error message.
    using AppOpenLoaded = std::function<void(std::unique_ptr<AppOpenAd> ad, const std::string& error)>;
    virtual void LoadAppOpen(const std::string& unit, ScreenOrientation orientation, const AdRequest& request,
                             AppOpenLoaded onLoaded) = 0;
};

}  // namespace cs::ads
