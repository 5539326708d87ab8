// The app-open advert of the second network: one advert held or loading from the SDK's start on,
// shown when the player comes back to the game while the app-open gate is open. While it shows,
// the banner and the big banner are hidden without their stored visibility changing, so closing
// it brings back exactly what was on the screen before. A plain object, made on first use and kept
// for the app run.
#pragma once

#include <memory>

#include "platform/ads/AdNetworkSdk.h"

namespace cs {

class AppOpenAdManager {
public:
    static AppOpenAdManager& Instance();

    std::unique_ptr<ads::AppOpenAd> ad;
    bool isShowingAd = false;
    bool IsAdAvailable() const { return ad != nullptr; }

    void LoadAd();
    void ShowAdIfAvailable();
    // Drops the advert and the showing flag (the facade is gone: a new run starts clean).
    void Reset();

private:
    void OnDismissed();
    void OnFailedToPresent(const std::string& message);
    void OnPresented();
    // A presented advert that ended; freed on the next load, never inside its own callback.
    std::unique_ptr<ads::AppOpenAd> finished_;
    // Tells the load callbacks of an earlier run from this one's.
    unsigned generation_ = 0;
};

}  // namespace cs
