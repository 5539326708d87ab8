// The advert-mediation SDK as the game's mediation facade sees it: consent, SDK key and start;
// interstitials and rewarded videos addressed by unit id (load, is-ready, show, and a listener per
// format); a banner per unit id (create at a position, background colour, show, hide, destroy).
// Every callback names its unit id, and all but the failures carry an impression record.
//
// Contract of every implementation (the house network is the one we ship):
//   - callbacks run on the main thread between frames, never inside the call that caused them:
//     a Load or Show returns before its loaded, failed, displayed or hidden callback runs;
//   - nothing throws; a call the SDK cannot honour (show before ready, unknown unit) answers
//     with a display-failed callback or does nothing, as said per call;
//   - nothing loads before Initialize has called its callback.
// Depends on nothing but the standard library and the colour type of the engine.
#pragma once

#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/engine/Math.h"

namespace cs::ads {

// What a served or paid impression was.
struct ImpressionRecord {
    std::string networkName;  // the network that filled it
    std::string adUnitId;
    std::string adFormat;     // "INTER", "REWARDED", "BANNER"
    double revenue = 0.0;     // in US dollars, as the network reports it
};

enum class MediationErrorCode {
    Unspecified = 0,
    NoFill,           // the networks had nothing to show
    NetworkError,
    NetworkTimeout,
    NoNetwork,        // the device is offline
    AdNotReady,       // show without a loaded advert
    AlreadyShowing,   // another full-screen advert is on the screen
    InternalError,
};
// The code's name, as the facade logs it ("NoFill").
const char* MediationErrorCodeName(MediationErrorCode code);

struct MediationError {
    MediationErrorCode code = MediationErrorCode::Unspecified;
    std::string message;
};

struct MediationReward {
    std::string label;
    int amount = 0;
};

// Handlers of one full-screen format; an empty handler is skipped. onReceivedReward is used by
// rewarded videos only.
struct MediationFullscreenListener {
    std::function<void(const std::string& unit, const ImpressionRecord&)> onLoaded;
    std::function<void(const std::string& unit, const MediationError&)> onLoadFailed;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onDisplayed;
    std::function<void(const std::string& unit, const MediationError&, const ImpressionRecord&)> onDisplayFailed;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onClicked;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onHidden;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onRevenuePaid;
    std::function<void(const std::string& unit, const MediationReward&, const ImpressionRecord&)> onReceivedReward;
};

struct MediationBannerListener {
    std::function<void(const std::string& unit, const ImpressionRecord&)> onLoaded;
    std::function<void(const std::string& unit, const MediationError&)> onLoadFailed;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onClicked;
    std::function<void(const std::string& unit, const ImpressionRecord&)> onRevenuePaid;
};

class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    // --- start ---
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts the SDK; onInitialized runs once, later, on the main thread. A second call while
    // starting or started does nothing.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual bool IsInitialized() const = 0;

    // --- interstitials ---
    // One listener for every interstitial unit; a new one replaces the old.
    virtual void SetInterstitialListener(MediationFullscreenListener listener) = 0;
    // Starts a load (loaded or load-failed follows). Loading a unit that is loading or loaded
    // does nothing. Before Initialize has finished: load-failed with InternalError.
    virtual void LoadInterstitial(const std::string& unit) = 0;
    virtual bool IsInterstitialReady(const std::string& unit) = 0;
    // Shows a loaded advert (displayed, then hidden when the player closes it) or answers with
    // display-failed (AdNotReady, AlreadyShowing). Showing uses the loaded advert up.
    virtual void ShowInterstitial(const std::string& unit) = 0;

    // --- rewarded videos: the same, plus received reward when the video has played to its end ---
    virtual void SetRewardedListener(MediationFullscreenListener listener) = 0;
    virtual void LoadRewarded(const std::string& unit) = 0;
    virtual bool IsRewardedReady(const std::string& unit) = 0;
    virtual void ShowRewarded(const std::string& unit) = 0;

    // --- banner ---
    virtual void SetBannerListener(MediationBannerListener listener) = 0;
    // Creates the banner of that unit (replacing one of the same unit) and starts loading it; it
    // is visible once loaded unless hidden.
    virtual void CreateBanner(const std::string& unit, AdPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unit, Color color) = 0;
    virtual void ShowBanner(const std::string& unit) = 0;
    virtual void HideBanner(const std::string& unit) = 0;
    virtual void DestroyBanner(const std::string& unit) = 0;
};

}  // namespace cs::ads
