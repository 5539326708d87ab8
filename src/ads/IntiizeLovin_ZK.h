// The ad-mediation facade: starts the mediation SDK, keeps one interstitial and one rewarded video
// loaded or loading, retries failed loads after 2, 4, 8, ... seconds of game time, handles every
// callback (analytics reports, the rewarded result message, the app-open gate of the second
// network) and turns each paid impression into the "ad_impression" event. Its banner is only the
// fallback of the second network's. Unit identifiers and the SDK key come from AssignAdIds_ZK.
// Lives on the advert configuration object, kept across loads; the first one is `instance`.
#pragma once

#include <string>

#include "platform/ads/MediationSdk.h"
#include "platform/engine/Components.h"

namespace cs {

struct MediationFormat;  // an interstitial or a rewarded video: what differs between them

class IntiizeLovin_ZK : public InstancedBehaviour<IntiizeLovin_ZK, InstanceWins::First> {
public:
    // The "ad_platform" value and the game-analytics network label of this facade's adverts.
    static constexpr const char* kPlatformLabel = "house mediation";

    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    Node* InterstitialCallBackObj = nullptr;
    Node* RewardedCallBackObj = nullptr;
    bool isBannerShowing = false;


    void CallAds();
    void LoadInterstitialAd();
    bool HasInterstitalAd();
    void ShowInterstitialAd(Node* obj);
    bool HasRewardedAd();
    void ShowRewardedAd(Node* currentObject);
    void InitializeBannerAds();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void ToggleBannerVisibility();

    static void Describe(FieldSet<IntiizeLovin_ZK>& f) {
        f.State("interstitialRetryAttempt", &IntiizeLovin_ZK::interstitialRetryAttempt);
        f.State("rewardedRetryAttempt", &IntiizeLovin_ZK::rewardedRetryAttempt);
        f.State("InterstitialCallBackObj", &IntiizeLovin_ZK::InterstitialCallBackObj);
        f.State("RewardedCallBackObj", &IntiizeLovin_ZK::RewardedCallBackObj);
        f.State("isBannerShowing", &IntiizeLovin_ZK::isBannerShowing);
        f.Method("LoadInterstitialAd", &IntiizeLovin_ZK::LoadInterstitialAd);
        f.Method("InitializeBannerAds", &IntiizeLovin_ZK::InitializeBannerAds);
        f.Method("ShowBanner", &IntiizeLovin_ZK::ShowBanner);
        f.Method("HideBanner", &IntiizeLovin_ZK::HideBanner);
        f.Method("DestroyBanner", &IntiizeLovin_ZK::DestroyBanner);
        f.Method("ToggleBannerVisibility", &IntiizeLovin_ZK::ToggleBannerVisibility);
    }

private:
    void LoadRewardedAd();
    void OnSdkInitialized();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeFullscreen(const MediationFormat& format);
    void LoadFullscreen(const MediationFormat& format);
    bool HasFullscreen(const MediationFormat& format);
    void ShowFullscreen(const MediationFormat& format, Node* callBackObj);
    Sequence LoadLater(float seconds, const MediationFormat& format);
    static void ReportRevenue(const ads::ImpressionRecord& record);
};

}  // namespace cs
