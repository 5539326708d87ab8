// Ad-mediation facade; see IntiizeLovin_ZK.h.
#include "ads/IntiizeLovin_ZK.h"

#include "ads/AdGuard.h"
#include "ads/AdsInitilizer.h"
#include "ads/AdSdkAccess.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/EventReporting.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "ads/WatchRewardedVideoAd_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {

const std::string& Unit(std::string AssignAdIds_ZK::*field) {
    static const std::string none;
    return AdIds() ? AdIds()->*field : none;
}

void Report(AdAction action, AdType type) { EventReporting::ReportAdEvent(action, type, "null", "null"); }

void CloseAppOpenGate() { IntitializeQuarnAds_ZK::CloseAppOpenGate(); }

// After a full-screen advert of this network ends: the gate opens at once when the remote setting
// says so, else half a second of real time later (a resume straight after the close is the advert
// closing, not the player coming back).
void ReopenAppOpenGate(bool immediateAllowed) {
    if (immediateAllowed && IntitializeQuarnAds_ZK::ShowAfterAd()) {
        IntitializeQuarnAds_ZK::IsFromAd = true;
    } else if (IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance) {
        quarn->ResetAppOpenAd(0.5f);
    }
}

}  // namespace

void IntiizeLovin_ZK::CallAds() {
    Guarded("IntiizeLovin_ZK.CallAds", [&] {
        ads::MediationSdk& sdk = MediationSdkInUse();
        sdk.SetHasUserConsent(AdsInitilizer::PersonalisedAllowed());
        sdk.SetSdkKey(AssignAdIds_ZK::_lovinid);
        sdk.Initialize([this] { OnSdkInitialized(); });
    });
}

void IntiizeLovin_ZK::OnSdkInitialized() {
    LogDebug("Mediation SDK initialised");
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

// ---- interstitials ----

void IntiizeLovin_ZK::InitializeInterstitialAds() {
    ads::MediationFullscreenListener l;
    l.onLoaded = [this](const std::string&, const ads::ImpressionRecord&) {
        LogDebug("Interstitial loaded");
        interstitialRetryAttempt = 0;
        Report(AdAction::Loaded, AdType::Interstitial);
    };
    l.onLoadFailed = [this](const std::string& unit, const ads::MediationError& error) {
        LogDebug(unit + "InterstitialAdUnitId");
        Log(std::string("Interstitial failed to load with error code: ") + ads::MediationErrorCodeName(error.code));
        interstitialRetryAttempt = CountFailure(interstitialRetryAttempt);
        StartSequence(LoadLater(RetryDelaySeconds(interstitialRetryAttempt), false));
    };
    l.onDisplayFailed = [this](const std::string&, const ads::MediationError& error, const ads::ImpressionRecord&) {
        Log("Interstitial failed to display with error code: " + std::string(ads::MediationErrorCodeName(error.code)) +
            (error.message.empty() ? "" : " " + error.message));
        LoadInterstitialAd();
        Report(AdAction::FailedShow, AdType::Interstitial);
    };
    l.onDisplayed = [](const std::string&, const ads::ImpressionRecord&) {
        CloseAppOpenGate();
        Report(AdAction::Show, AdType::Interstitial);
    };
    l.onClicked = [](const std::string&, const ads::ImpressionRecord&) {
        LogDebug("Ad clicked");
        Report(AdAction::Clicked, AdType::Interstitial);
    };
    l.onHidden = [this](const std::string&, const ads::ImpressionRecord&) {
        if (GameAnalytics* game = Game().Analytics().game) game->AdEvent(AdAction::Show, AdType::Interstitial, kPlatformLabel, "AL");
        LogDebug("Interstitial dismissed");
        LoadInterstitialAd();
        ReopenAppOpenGate(true);
    };
    l.onRevenuePaid = [](const std::string&, const ads::ImpressionRecord& record) { ReportRevenue(record); };
    Guarded("IntiizeLovin_ZK.InitializeInterstitialAds", [&] { MediationSdkInUse().SetInterstitialListener(std::move(l)); });
    LoadInterstitialAd();
}

void IntiizeLovin_ZK::LoadInterstitialAd() {
    Guarded("IntiizeLovin_ZK.LoadInterstitialAd", [&] { MediationSdkInUse().LoadInterstitial(Unit(&AssignAdIds_ZK::LovinInter)); });
}

bool IntiizeLovin_ZK::HasInterstitalAd() { return MediationSdkInUse().IsInterstitialReady(Unit(&AssignAdIds_ZK::LovinInter)); }

void IntiizeLovin_ZK::ShowInterstitialAd(Node* obj) {
    Guarded("IntiizeLovin_ZK.ShowInterstitialAd", [&] {
        if (!HasInterstitalAd()) {
            LogDebug("Ad not ready");
            return;
        }
        InterstitialCallBackObj = obj;
        CloseAppOpenGate();
        MediationSdkInUse().ShowInterstitial(Unit(&AssignAdIds_ZK::LovinInter));
    });
}

// ---- rewarded videos ----

void IntiizeLovin_ZK::InitializeRewardedAds() {
    ads::MediationFullscreenListener l;
    l.onLoaded = [this](const std::string&, const ads::ImpressionRecord&) {
        LogDebug("Rewarded ad loaded");
        rewardedRetryAttempt = 0;
        Report(AdAction::Loaded, AdType::RewardedVideo);
    };
    l.onLoadFailed = [this](const std::string&, const ads::MediationError& error) {
        Log("Rewarded ad failed to load with error code: " + std::string(ads::MediationErrorCodeName(error.code)));
        rewardedRetryAttempt = CountFailure(rewardedRetryAttempt);
        StartSequence(LoadLater(RetryDelaySeconds(rewardedRetryAttempt), true));
    };
    l.onDisplayFailed = [this](const std::string&, const ads::MediationError& error, const ads::ImpressionRecord&) {
        Log("Rewarded ad failed to display with error code: " + std::string(ads::MediationErrorCodeName(error.code)));
        LoadRewardedAd();
        Report(AdAction::FailedShow, AdType::RewardedVideo);
    };
    l.onDisplayed = [this](const std::string&, const ads::ImpressionRecord&) {
        LoadRewardedAd();  // the next video is asked for while this one plays
        CloseAppOpenGate();
        LogDebug("Rewarded ad displayed");
        Report(AdAction::Show, AdType::RewardedVideo);
    };
    l.onClicked = [](const std::string&, const ads::ImpressionRecord& record) {
        LogDebug("Rewarded ad clicked " + record.networkName + " " + record.adUnitId + " " + record.adFormat + " " +
            std::to_string(record.revenue));
        Report(AdAction::Clicked, AdType::RewardedVideo);
    };
    l.onHidden = [this](const std::string&, const ads::ImpressionRecord&) {
        LogDebug("Rewarded ad dismissed");
        LoadRewardedAd();
        // Half a second after the video has gone, never while it is still on the screen: a video
        // the child chose is not followed by an advert it did not (the close gives the focus back).
        ReopenAppOpenGate(false);
    };
    l.onReceivedReward = [](const std::string&, const ads::MediationReward&, const ads::ImpressionRecord&) {
        LogDebug("Rewarded ad received reward");
        WatchRewardedVideoAd_ZK::SendResult(VideoResult::Watched);
        Report(AdAction::RewardReceived, AdType::RewardedVideo);
    };
    l.onRevenuePaid = [](const std::string&, const ads::ImpressionRecord& record) { ReportRevenue(record); };
    Guarded("IntiizeLovin_ZK.InitializeRewardedAds", [&] { MediationSdkInUse().SetRewardedListener(std::move(l)); });
    LoadRewardedAd();
}

void IntiizeLovin_ZK::LoadRewardedAd() {
    Guarded("IntiizeLovin_ZK.LoadRewardedAd", [&] { MediationSdkInUse().LoadRewarded(Unit(&AssignAdIds_ZK::LovinRewarded)); });
}

bool IntiizeLovin_ZK::HasRewardedAd() { return MediationSdkInUse().IsRewardedReady(Unit(&AssignAdIds_ZK::LovinRewarded)); }

void IntiizeLovin_ZK::ShowRewardedAd(Node* currentObject) {
    Guarded("IntiizeLovin_ZK.ShowRewardedAd", [&] {
        if (!HasRewardedAd()) {
            LogDebug("Ad not ready");
            return;
        }
        RewardedCallBackObj = currentObject;
        CloseAppOpenGate();
        MediationSdkInUse().ShowRewarded(Unit(&AssignAdIds_ZK::LovinRewarded));
    });
}

Sequence IntiizeLovin_ZK::LoadLater(float seconds, bool rewarded) {
    co_await Wait(seconds);
    if (rewarded) LoadRewardedAd();
    else LoadInterstitialAd();
}

// ---- banner: only the second network's fallback ----

void IntiizeLovin_ZK::InitializeBannerAds() {
    Guarded("IntiizeLovin_ZK.InitializeBannerAds", [&] {
        ads::MediationSdk& sdk = MediationSdkInUse();
        const std::string& unit = Unit(&AssignAdIds_ZK::BannerAdUnitId);
        ads::MediationBannerListener l;
        l.onRevenuePaid = [](const std::string&, const ads::ImpressionRecord& record) { ReportRevenue(record); };
        sdk.SetBannerListener(std::move(l));
        sdk.CreateBanner(unit, ads::AdPosition::Top);
        sdk.SetBannerBackgroundColor(unit, Color{0.0f, 0.0f, 0.0f, 1.0f});
        KeepBannerBand(ads::AdPosition::Top, ads::BannerSize::Standard, true);  // the SDK shows it as it loads
    });
}

void IntiizeLovin_ZK::ShowBanner() {
    KeepBannerBand(ads::AdPosition::Top, ads::BannerSize::Standard, true);
    Guarded("IntiizeLovin_ZK.ShowBanner", [&] { MediationSdkInUse().ShowBanner(Unit(&AssignAdIds_ZK::BannerAdUnitId)); });
}

void IntiizeLovin_ZK::HideBanner() {
    KeepBannerBand(ads::AdPosition::Top, ads::BannerSize::Standard, false);
    Guarded("IntiizeLovin_ZK.HideBanner", [&] { MediationSdkInUse().HideBanner(Unit(&AssignAdIds_ZK::BannerAdUnitId)); });
}

void IntiizeLovin_ZK::DestroyBanner() {
    KeepBannerBand(ads::AdPosition::Top, ads::BannerSize::Standard, false);
    Guarded("IntiizeLovin_ZK.DestroyBanner", [&] { MediationSdkInUse().DestroyBanner(Unit(&AssignAdIds_ZK::BannerAdUnitId)); });
}

void IntiizeLovin_ZK::ToggleBannerVisibility() {
    if (isBannerShowing) HideBanner();
    else ShowBanner();
    isBannerShowing = !isBannerShowing;
}

void IntiizeLovin_ZK::ReportRevenue(const ads::ImpressionRecord& record) {
    EventReporting::ReportAdRevenue(kPlatformLabel, record.networkName, record.adUnitId, record.adFormat, record.revenue);
}

}  // namespace cs

using cs::IntiizeLovin_ZK;
CS_REGISTER_COMPONENT(IntiizeLovin_ZK)
