// The advert configuration holder: every unit identifier, advert switch and store or web address
// of the build (set in content/templates/ad_config.json), refreshed in part from the remote
// settings, and the banner operations, interstitial placement requests, level events and
// retention report that game screens reach through `instance`. One instance lives across scene
// loads; a second one, in a scene loaded later, removes itself. The advert networks behind it are
// IntiizeLovin_ZK (mediation) and IntitializeQuarnAds_ZK (our second network); the placement
// caller is AdsCaller_ZK.
#pragma once

#include <string>
#include <vector>

#include "app/AdvertDoor.h"
#include "platform/ads/AdNetworkSdk.h"
#include "platform/ads/AdTypes.h"
#include "platform/engine/Components.h"
#include "platform/services/WallClock.h"

namespace cs {

class AdsCaller_ZK;

template <> struct EnumTable<ads::AdPosition> {
    static const std::vector<std::pair<std::string, ads::AdPosition>>& Entries();
};

enum class BannerType { Simple_Banner = 1, Smart_Banner = 2, Adaptive_Banner = 3 };
template <> struct EnumTable<BannerType> {
    static const std::vector<std::pair<std::string, BannerType>>& Entries();
};

enum class ShowBannerEnum { hideBanner, showBanner };
template <> struct EnumTable<ShowBannerEnum> {
    static const std::vector<std::pair<std::string, ShowBannerEnum>>& Entries();
};

class AssignAdIds_ZK : public InstancedBehaviour<AssignAdIds_ZK, InstanceWins::First>, public AdvertDoor {
public:
    // The mediation SDK key in effect (the stored "LovinID", else the field).
    static inline std::string _lovinid;

    bool TestingInEditor = false;  // skip the network check before rewarded videos
    bool IsForFamily = true;       // mediation adverts only with remote "showAds"; requests tagged under-age
    bool QuarnTestIds = false;     // the second network's test units instead of ours
    bool SetLowEndDevices = true;  // cleared at start when the device has 2101 MB or more
    AdsCaller_ZK* adCaller = nullptr;
    std::string quarnAppID;
    std::string quarnBanner, quarnInterstial, quarnRewarded, quarnAppOpen, quarnBigBanner;
    std::vector<std::string> AppOpenIDs, BannerIds, InterIDs, RewardedIDs, BigBannerIDs;
    ads::AdPosition adsPosition = ads::AdPosition::Top;
    BannerType bannerType = BannerType::Simple_Banner;
    ShowBannerEnum showBanner = ShowBannerEnum::showBanner;
    bool wantToSkipFirstAd = false;
    std::string LovinID;
    std::string BannerAdUnitId, LovinInter, LovinRewarded;
    std::string moreGames;
    std::string ratesusIOS, ratesusAndroid;
    std::string privacypolicy;  // https address of the privacy policy
    std::string rates_us;       // https address of this game's store page; set at start
    std::string storePagePrefix;  // the store's app-details page, to which the package name is added
    std::string packageName;      // this app's package name: its store page, and kept out of the promotion
    std::string gifAdsDropboxLink;
    std::string textToShare;
    WallInstant oldDate{};
    WallInstant currentDate{};

    // The door closes with the holder, also when an engine goes without destroying its objects.
    ~AssignAdIds_ZK() override { CloseAdvertDoor(this); }
    void Awake() override;
    void OnDestroy() override;

    // The store page of a package: the one builder of every store address (rate-us, promotion).
    std::string StorePageFor(const std::string& package) const { return storePagePrefix + package; }

    // Banner calls of game screens and of the app-open advert.
    void ShowBanner() override;
    void HideBanner() override;
    void ShowMyBanner();
    void RequestBanner();
    void DestoryBanner();
    void CallInterstitialAd(Adspref adspref, bool oneToOne);
    // The placement request of game screens: forwarded to `adCaller` (the placement's flow does not
    // depend on the placement; `oneToOne` is ignored there).
    void CallingAdsThroughAssignIds(Adspref placement, bool oneToOne) override;
    void ReportEventAM(const std::string& LevelNum, const std::string& status);
    void SendRetentionAnalytics();
    void SendAnalytics(const std::string& eventName, const std::string& callingFrom, const std::string& anyValue);
    void UpdateAdIds();
    // The engine analytics service's start at a game-scene load.
    void StartAnalytics() override;
    // The advert door (app/AdvertDoor.h), open while this is the holder of the run.
    bool BannerWanted() const override { return showBanner == ShowBannerEnum::showBanner; }
    bool LowEndDevice() const override { return SetLowEndDevices; }
    const std::string& PrivacyPolicyPage() const override { return privacypolicy; }
    const std::string& RatePage() const override { return rates_us; }

    static void Describe(FieldSet<AssignAdIds_ZK>& f);

private:
    Sequence RemoteUpdate();
};

// The holder of the running game; null only in a scene set up without one.
AssignAdIds_ZK* AdIds();

// The second network's banner size for a configured banner type.
ads::BannerSize BannerSizeOf(BannerType type);

// A banner at `position` of `size` sits in a band along that edge of the screen; while it is
// meant to show, the game keeps the band free of its own screens (Engine::ReserveScreenBand), so
// nothing a child must see or press is under it. `shown` false gives the band back. A banner in
// the middle of the screen takes no band (the game never places one there).
void KeepBannerBand(ads::AdPosition position, ads::BannerSize size, bool shown);

}  // namespace cs
