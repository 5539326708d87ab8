// App-open advert; see AppOpenAdManager.h.
#include "ads/AppOpenAdManager.h"

#include "ads/AdGuard.h"
#include "ads/AdSdkAccess.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/BigBannerHandler.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// Loads, shows and replaces a single full-screen advert of the second network, with the game's two
// banners taken off the screen while it shows. LoadAd fills `ad`, ShowAdIfAvailable wires the
// advert's callbacks and presents it, and a dismissal or failed presentation moves it to
// `finished_` before another load may be asked for. The generation counter ties each load reply to
// the run that asked for it.
AppOpenAdManager& AppOpenAdManager::Instance() {
    static AppOpenAdManager manager;
    return manager;
}

void AppOpenAdManager::Reset() {
    ad.reset();
    finished_.reset();
    isShowingAd = false;
    ++generation_;
}

void AppOpenAdManager::LoadAd() {
    if (!IntitializeQuarnAds_ZK::instance) return;
    Guarded("AppOpenAdManager.LoadAd", [&] {
        IntitializeQuarnAds_ZK::RequestForFamily();
        const ads::AdRequest request;  // app-open requests carry no extra
        // Copied into the callback: if Reset raises the counter from 0 to 1 while a load is out,
        // the reply still carries 0 and is dropped.
        const unsigned generation = generation_;
        NetworkSdkInUse().LoadAppOpen(QuarnUnitFor(kQuarnAppOpen), ads::ScreenOrientation::Portrait, request,
                                      [this, generation](std::unique_ptr<ads::AppOpenAd> loaded, const std::string& error) {
                                          if (generation != generation_) return;
                                          if (!loaded) {
                                              Log("Failed to load the ad. (reason: " + error + ")");
                                              return;
                                          }
                                          ad = std::move(loaded);
                                      });
    });
}

void AppOpenAdManager::ShowAdIfAvailable() {
    if (!ad || isShowingAd) return;
    ad->OnDismissed = [this] { OnDismissed(); };
    ad->OnFailedToPresent = [this](const std::string& message) { OnFailedToPresent(message); };
    ad->OnPresented = [this] { OnPresented(); };
    ad->OnPaid = [](const ads::AdValue& value) { ReportQuarnRevenue(kQuarnAppOpen, value); };
    Guarded("AppOpenAdManager.ShowAdIfAvailable", [&] { ad->Show(); });
}

void AppOpenAdManager::OnPresented() {
    LogDebug("Displayed app open ad");
    isShowingAd = true;
    ProgressStore& store = Store();
    const int bannerStatus = store.GetInt(keys::BannerStatus, 0);
    if (AdIds()) AdIds()->HideBanner();
    // Puts back the value read before the hide, since OnDismissed takes 0 to mean the banner
    // should return.
    store.SetInt(keys::BannerStatus, bannerStatus);
    if (BigBannerHandler::instance) {
        const int bigStatus = store.GetInt(keys::BigBannerStatus, 0);
        BigBannerHandler::instance->HideBigBanner();
        // HideBigBanner has just stored 1; a big banner that was on had 0, and without this line
        // OnDismissed would leave it hidden.
        store.SetInt(keys::BigBannerStatus, bigStatus);
    }
}

void AppOpenAdManager::OnDismissed() {
    LogDebug("Closed app open ad");
    // This runs inside the advert's own callback, so the object is parked, not destroyed; `ad` is
    // null from here until a load succeeds.
    finished_ = std::move(ad);
    isShowingAd = false;
    ProgressStore& store = Store();
    const int bannerStatus = store.GetInt(keys::BannerStatus, 0);
    LogDebug(" temp value is :  " + std::to_string(bannerStatus));
    if (bannerStatus == 0 && AdIds()) AdIds()->ShowBanner();
    if (store.GetInt(keys::BigBannerStatus, 0) == 0 && BigBannerHandler::instance) BigBannerHandler::instance->ShowBigBanner();
    store.SetInt(keys::AppopenID, 0);
    LoadAd();
}

void AppOpenAdManager::OnFailedToPresent(const std::string& message) {
    Log("Failed to present the ad (reason: " + message + ")");
    finished_ = std::move(ad);
    if (AdvanceQuarnUnit(kQuarnAppOpen)) LoadAd();
}

}  // namespace cs
