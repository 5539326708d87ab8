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

// Runs interstitials and rewarded videos through one set of Fullscreen methods, driven by two
// constant rows whose member pointers pick the retry counter, the unit and the SDK calls. CallAds
// starts the SDK; its completion callback registers the listeners and makes the first loads, and
// from then on the callbacks ask for the next advert themselves. Showing and closing work on the
// app-open gate held by IntitializeQuarnAds_ZK, so both networks share one gate state. The banner
// stands apart and is addressed by its own unit. Units are looked up at each call, with an empty
// string while there is no identifier object.
const std::string& Unit(std::string AssignAdIds_ZK::*field) {
    static const std::string none;
    return AdIds() ? AdIds()->*field : none;
}

// The network and placement are the literal text "null", which reaches the game-analytics sink as
// it stands.
void Report(AdAction action, AdType type) { EventReporting::ReportAdEvent(action, type, "null", "null"); }

void CloseAppOpenGate() { IntitializeQuarnAds_ZK::CloseAppOpenGate(); }

// After a full-screen advert of this network ends: the gate opens at once when the remote setting
// says so, else half a second of real time later (a resume straight after the close is the advert
// closing, not the player coming back).
void ReopenAppOpenGate(bool immediateAllowed) {
    if (immediateAllowed && IntitializeQuarnAds_ZK::ShowAfterAd()) {
        IntitializeQuarnAds_ZK::IsFromAd = true;
    } else if (IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance) {
        // The delayed reopening runs as a sequence on the other facade, so it needs a live
        // instance; without one the gate stays as it is. The branch above needs none, because the
        // flag is static.
        quarn->ResetAppOpenAd(0.5f);
    }
}

}  // namespace

void IntiizeLovin_ZK::CallAds() {
    Guarded("IntiizeLovin_ZK.CallAds", [&] {
        ads::MediationSdk& sdk = MediationSdkInUse();
        // Consent and key are handed over before Initialize, so the SDK has both when it starts.
        sdk.SetHasUserConsent(AdsInitilizer::PersonalisedAllowed());
        sdk.SetSdkKey(AssignAdIds_ZK::_lovinid);
        sdk.Initialize([this] { OnSdkInitialized(); });
    });
}

// The banner is not started here: IntitializeQuarnAds_ZK calls InitializeBannerAds when its own
// banner units are used up.
void IntiizeLovin_ZK::OnSdkInitialized() {
    LogDebug("Mediation SDK initialised");
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

// ---- interstitials and rewarded videos: one flow, the differences of the two as rows ----

struct MediationFormat {
    AdType type;
    const char* initializeLabel;  // the guarded calls' labels
    const char* loadLabel;
    const char* showLabel;
    const char* spoken;  // in the log lines: "Interstitial", "Rewarded ad"
    // Pointers to members, so one method can work on either format's counter. The fields they name
    // have to stay public, because the rows are built outside the class.
    int IntiizeLovin_ZK::*retryAttempt;
    Node* IntiizeLovin_ZK::*callBackObj;
    std::string AssignAdIds_ZK::*unit;
    // The SDK has separate calls for the two formats with matching signatures. The four pointers
    // of a row must belong to the same format, or one kind of advert would be loaded and another
    // tested or shown.
    void (ads::MediationSdk::*setListener)(ads::MediationFullscreenListener);
    void (ads::MediationSdk::*load)(const std::string&);
    bool (ads::MediationSdk::*isReady)(const std::string&);
    void (ads::MediationSdk::*show)(const std::string&);
    bool logUnitOnLoadFailure;     // a debug line naming the unit before the failure
    bool displayFailureMessage;    // the SDK's message after the code
    bool loadNextWhileShowing;     // the next one is asked for as this one shows
    bool logDisplayed;
    bool clickDetails;             // the impression's network, unit, format and revenue
    bool gameAnalyticsOnClose;     // the game-analytics "Show" event as it closes
    bool reopenAtOnceAllowed;      // the app-open gate may open at once after it (ReopenAppOpenGate)
    bool paysReward;
};

namespace {

// The rows are filled by position, so their order must follow the struct's fields. The eight flags
// at the end are all bool: two swapped values would still compile, and the names in the comments
// are the only hint.
const MediationFormat kInterstitial = {AdType::Interstitial, "IntiizeLovin_ZK.InitializeInterstitialAds",
                                       "IntiizeLovin_ZK.LoadInterstitialAd", "IntiizeLovin_ZK.ShowInterstitialAd", "Interstitial",
                                       &IntiizeLovin_ZK::interstitialRetryAttempt, &IntiizeLovin_ZK::InterstitialCallBackObj,
                                       &AssignAdIds_ZK::LovinInter, &ads::MediationSdk::SetInterstitialListener,
                                       &ads::MediationSdk::LoadInterstitial, &ads::MediationSdk::IsInterstitialReady,
                                       &ads::MediationSdk::ShowInterstitial,
                                       /*logUnitOnLoadFailure=*/true, /*displayFailureMessage=*/true,
                                       /*loadNextWhileShowing=*/false, /*logDisplayed=*/false, /*clickDetails=*/false,
                                       /*gameAnalyticsOnClose=*/true, /*reopenAtOnceAllowed=*/true, /*paysReward=*/false};
// Half a second after a video has gone, never while it is still on the screen: a video the child
// chose is not followed by an advert it did not (the close gives the focus back).
const MediationFormat kRewarded = {AdType::RewardedVideo, "IntiizeLovin_ZK.InitializeRewardedAds",
                                   "IntiizeLovin_ZK.LoadRewardedAd", "IntiizeLovin_ZK.ShowRewardedAd", "Rewarded ad",
                                   &IntiizeLovin_ZK::rewardedRetryAttempt, &IntiizeLovin_ZK::RewardedCallBackObj,
                                   &AssignAdIds_ZK::LovinRewarded, &ads::MediationSdk::SetRewardedListener,
                                   &ads::MediationSdk::LoadRewarded, &ads::MediationSdk::IsRewardedReady,
                                   &ads::MediationSdk::ShowRewarded,
                                   /*logUnitOnLoadFailure=*/false, /*displayFailureMessage=*/false,
                                   /*loadNextWhileShowing=*/true, /*logDisplayed=*/true, /*clickDetails=*/true,
                                   /*gameAnalyticsOnClose=*/false, /*reopenAtOnceAllowed=*/false, /*paysReward=*/true};

}  // namespace

void IntiizeLovin_ZK::InitializeInterstitialAds() { InitializeFullscreen(kInterstitial); }
void IntiizeLovin_ZK::InitializeRewardedAds() { InitializeFullscreen(kRewarded); }
void IntiizeLovin_ZK::LoadInterstitialAd() { LoadFullscreen(kInterstitial); }
void IntiizeLovin_ZK::LoadRewardedAd() { LoadFullscreen(kRewarded); }
bool IntiizeLovin_ZK::HasInterstitalAd() { return HasFullscreen(kInterstitial); }
bool IntiizeLovin_ZK::HasRewardedAd() { return HasFullscreen(kRewarded); }
void IntiizeLovin_ZK::ShowInterstitialAd(Node* obj) { ShowFullscreen(kInterstitial, obj); }
void IntiizeLovin_ZK::ShowRewardedAd(Node* currentObject) { ShowFullscreen(kRewarded, currentObject); }

// The callbacks outlive this call. They hold a reference to the row, so it must have static
// lifetime as kInterstitial and kRewarded do, while the local text is captured by copy.
void IntiizeLovin_ZK::InitializeFullscreen(const MediationFormat& f) {
    const std::string spoken = f.spoken;
    ads::MediationFullscreenListener l;
    l.onLoaded = [this, &f, spoken](const std::string&, const ads::ImpressionRecord&) {
        LogDebug(spoken + " loaded");
        // A success ends the run of failures, so a later failure starts again from the shortest
        // delay.
        this->*f.retryAttempt = 0;
        Report(AdAction::Loaded, f.type);
    };
    l.onLoadFailed = [this, &f, spoken](const std::string& unit, const ads::MediationError& error) {
        if (f.logUnitOnLoadFailure) LogDebug(unit + "InterstitialAdUnitId");
        Log(spoken + " failed to load with error code: " + ads::MediationErrorCodeName(error.code));
        // The new count is stored before the delay is worked out, so the delay already includes
        // this failure. The two formats count separately: failing interstitials do not slow down
        // the rewarded video's retries.
        this->*f.retryAttempt = CountFailure(this->*f.retryAttempt);
        StartSequence(LoadLater(RetryDelaySeconds(this->*f.retryAttempt), f));
    };
    l.onDisplayFailed = [this, &f, spoken](const std::string&, const ads::MediationError& error, const ads::ImpressionRecord&) {
        Log(spoken + " failed to display with error code: " + ads::MediationErrorCodeName(error.code) +
            (f.displayFailureMessage && !error.message.empty() ? " " + error.message : ""));
        // A failed display asks for a replacement at once and leaves the retry counter alone; the
        // growing delay is for failed loads.
        LoadFullscreen(f);
        Report(AdAction::FailedShow, f.type);
    };
    l.onDisplayed = [this, &f, spoken](const std::string&, const ads::ImpressionRecord&) {
        if (f.loadNextWhileShowing) LoadFullscreen(f);
        // ShowFullscreen has closed the gate already. Closing it again here also calls off a
        // reopening that was scheduled between the request to show and the advert's appearance.
        CloseAppOpenGate();
        if (f.logDisplayed) LogDebug(spoken + " displayed");
        Report(AdAction::Show, f.type);
    };
    l.onClicked = [&f, spoken](const std::string&, const ads::ImpressionRecord& record) {
        if (f.clickDetails)
            LogDebug(spoken + " clicked " + record.networkName + " " + record.adUnitId + " " + record.adFormat + " " +
                     std::to_string(record.revenue));
        else LogDebug("Ad clicked");
        Report(AdAction::Clicked, f.type);
    };
    l.onHidden = [this, &f, spoken](const std::string&, const ads::ImpressionRecord&) {
        if (f.gameAnalyticsOnClose)
            if (GameAnalytics* game = Game().Analytics().game) game->AdEvent(AdAction::Show, f.type, kPlatformLabel, "AL");
        LogDebug(spoken + " dismissed");
        // The next advert is asked for before the gate is dealt with. For a rewarded video this is
        // a second request, after the one made in onDisplayed.
        LoadFullscreen(f);
        // The interstitial's row passes true, which leaves the choice to the remote setting; the
        // rewarded row passes false, so the half-second wait applies whatever that setting says.
        ReopenAppOpenGate(f.reopenAtOnceAllowed);
    };
    // For a row without a reward the callback is left unset.
    if (f.paysReward)
        l.onReceivedReward = [&f, spoken](const std::string&, const ads::MediationReward&, const ads::ImpressionRecord&) {
            LogDebug(spoken + " received reward");
            WatchRewardedVideoAd_ZK::SendResult(VideoResult::Watched);
            Report(AdAction::RewardReceived, f.type);
        };
    l.onRevenuePaid = [](const std::string&, const ads::ImpressionRecord& record) { ReportRevenue(record); };
    // The listener is registered before the first load, so that load's outcome has somewhere to
    // go. It is moved into the SDK, and l must not be used after this line.
    Guarded(f.initializeLabel, [&] { (MediationSdkInUse().*f.setListener)(std::move(l)); });
    LoadFullscreen(f);
}

void IntiizeLovin_ZK::LoadFullscreen(const MediationFormat& f) {
    Guarded(f.loadLabel, [&] { (MediationSdkInUse().*f.load)(Unit(f.unit)); });
}

// Readiness is asked of the SDK each time and not remembered here, so the answer can change
// between two calls. ShowFullscreen therefore asks again itself and does not rely on its caller
// having done so.
bool IntiizeLovin_ZK::HasFullscreen(const MediationFormat& f) { return (MediationSdkInUse().*f.isReady)(Unit(f.unit)); }

void IntiizeLovin_ZK::ShowFullscreen(const MediationFormat& f, Node* callBackObj) {
    Guarded(f.showLabel, [&] {
        if (!HasFullscreen(f)) {
            LogDebug("Ad not ready");
            return;
        }
        // Stored only once an advert is ready: a call that finds none leaves the previous object
        // in place.
        this->*f.callBackObj = callBackObj;
        // The gate closes before the show call, so a focus change caused by the advert coming up
        // already finds it closed.
        CloseAppOpenGate();
        (MediationSdkInUse().*f.show)(Unit(f.unit));
    });
}

// The row is taken by reference and used after the wait, so the sequence relies on its static
// lifetime just as the callbacks do. The unit is looked up after the wait too, inside
// LoadFullscreen.
Sequence IntiizeLovin_ZK::LoadLater(float seconds, const MediationFormat& f) {
    co_await Wait(seconds);
    LoadFullscreen(f);
}

// ---- banner: only the second network's fallback ----

void IntiizeLovin_ZK::InitializeBannerAds() {
    Guarded("IntiizeLovin_ZK.InitializeBannerAds", [&] {
        ads::MediationSdk& sdk = MediationSdkInUse();
        // The reference points at the identifier object's own field or at Unit's static empty
        // string, so it stays valid through the calls below.
        const std::string& unit = Unit(&AssignAdIds_ZK::BannerAdUnitId);
        ads::MediationBannerListener l;
        l.onRevenuePaid = [](const std::string&, const ads::ImpressionRecord& record) { ReportRevenue(record); };
        // The listener goes in before the banner is created, so a paid impression of the very
        // first banner is reported as well.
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
    // Position and size repeat those given when the band was taken, with only the last argument
    // turned to false.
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
    // The revenue is passed on unscaled, unlike the second network's, which arrives in
    // micro-units.
    EventReporting::ReportAdRevenue(kPlatformLabel, record.networkName, record.adUnitId, record.adFormat, record.revenue);
}

}  // namespace cs

using cs::IntiizeLovin_ZK;
CS_REGISTER_COMPONENT(IntiizeLovin_ZK)
