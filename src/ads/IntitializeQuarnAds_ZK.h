// The second advert network's facade: the banner (with its once-a-second request loop), the
// fallback interstitial and rewarded video, the app-open gate that every full-screen advert of both
// networks shares, and the request parts common to every format (the under-age tag from
// IsForFamily, the "npa" extra from the consent). Every format walks a list of unit identifiers
// with a stored index: a failed load moves to the next one, a shown advert and every SDK start go
// back to the first. The app-open advert is AppOpenAdManager's, the big banner BigBannerHandler's.
// Lives on the advert configuration object, kept across loads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdNetworkSdk.h"
#include "platform/engine/Components.h"

namespace cs {

class AssignAdIds_ZK;

// One format's unit identifiers: the stored index into its list, the single field beyond it,
// the network's test unit.
struct QuarnFormat {
    std::string_view indexKey;                         // "BannerID", ...
    std::vector<std::string> AssignAdIds_ZK::*list;    // BannerIds, ...
    std::string AssignAdIds_ZK::*single;               // quarnBanner, ...
    const char* testUnit;                              // the house network's test unit
    const char* revenueFormat;                         // "banner", ...
};
extern const QuarnFormat kQuarnBanner, kQuarnInterstitial, kQuarnRewarded, kQuarnAppOpen, kQuarnBigBanner;
// The unit to request now for the format (see QuarnFormat).
std::string QuarnUnitFor(const QuarnFormat& format);
// Whether the format's list has an entry after the stored index; if so the index moves on.
bool AdvanceQuarnUnit(const QuarnFormat& format);
// The advert request of banners, interstitials and rewarded videos ("npa" from the consent).
ads::AdRequest QuarnRequest();
// "ad_impression" of this network for a paid value in micro-units.
void ReportQuarnRevenue(const QuarnFormat& format, const ads::AdValue& value);

class IntitializeQuarnAds_ZK : public InstancedBehaviour<IntitializeQuarnAds_ZK, InstanceWins::First> {
public:
    static inline std::unique_ptr<ads::BannerView> bannerView;
    static inline std::unique_ptr<ads::InterstitialAd> interstitial;
    static inline std::unique_ptr<ads::RewardedAd> rewardBasedVideo;
    // The app-open gate: while true, coming back to the game may show an app-open advert.
    static inline bool IsFromAd = false;
    // Closes the gate as a full-screen advert comes to the screen, and calls off every reopening
    // still waiting: the gate opens again only after the advert on the screen has gone.
    static void CloseAppOpenGate();

    bool IsInitialized = false;
    bool BannerStatus = true;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    void CallAds();
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void DestoryBanner();
    bool HasQuarnInterstialAvaible();
    void ShowQuarnInterstialAd();
    void RequestQuarnInterstitial();
    bool HasRewardedAvaiable();
    void ShowRewardedAd();
    void CallRewardBasedVideo();
    void LoadRewardBasedVideo();
    static void RequestForFamily();
    static bool ShowAfterAd();
    Sequence ResetAppOpen(float delay);
    void ResetAppOpenAd(float delay);
    // An advert object that is done with: off the screen now, freed next frame (never inside its
    // own callback, which may be the one running).
    template <class T> void Retire(std::unique_ptr<T>& ad) {
        if (!ad) return;
        ad->Destroy();
        retired_.push_back(std::shared_ptr<void>(std::move(ad)));
    }

    static void Describe(FieldSet<IntitializeQuarnAds_ZK>& f) {
        f.State("IsInitialized", &IntitializeQuarnAds_ZK::IsInitialized);
        f.State("BannerStatus", &IntitializeQuarnAds_ZK::BannerStatus);
        f.Method("RequestBanner", &IntitializeQuarnAds_ZK::RequestBanner);
        f.Method("ShowBanner", &IntitializeQuarnAds_ZK::ShowBanner);
        f.Method("HideBanner", &IntitializeQuarnAds_ZK::HideBanner);
        f.Method("DestoryBanner", &IntitializeQuarnAds_ZK::DestoryBanner);
    }

private:
    void OnInitialized();
    Sequence BannerLoop();
    // A rewarded video that paid its reward stays on the screen until the player closes it.
    std::unique_ptr<ads::RewardedAd> spentVideo_;
    std::vector<std::shared_ptr<void>> retired_;
    // How often the gate was closed: a reopening started before the last closing does nothing.
    static inline unsigned gateClosings_ = 0;
};

}  // namespace cs
