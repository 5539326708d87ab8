// Second advert network facade; see IntitializeQuarnAds_ZK.h.
#include "ads/IntitializeQuarnAds_ZK.h"

#include "ads/AdGuard.h"
#include "ads/AdSdkAccess.h"
#include "ads/AdsInitilizer.h"
#include "ads/AppOpenAdManager.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/BigBannerHandler.h"
#include "ads/EventReporting.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/WatchRewardedVideoAd_ZK.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// The formats side by side: where each keeps its index, its list, its single unit, its test unit
// and the format text of its revenue event.
const QuarnFormat kQuarnBanner = {keys::BannerID, &AssignAdIds_ZK::BannerIds, &AssignAdIds_ZK::quarnBanner, "house-test-banner", "banner"};
// Each row ties a store key to members of AssignAdIds_ZK, so the unit functions below serve all
// the formats without a switch. The revenue callbacks name these constants directly and need not
// capture them.
const QuarnFormat kQuarnInterstitial = {keys::InterstitialID, &AssignAdIds_ZK::InterIDs, &AssignAdIds_ZK::quarnInterstial,
                                        "house-test-interstitial", "interstitial"};
const QuarnFormat kQuarnRewarded = {keys::RewardedAdID, &AssignAdIds_ZK::RewardedIDs, &AssignAdIds_ZK::quarnRewarded,
                                    "house-test-rewarded", "rewarded"};
const QuarnFormat kQuarnAppOpen = {keys::AppopenID, &AssignAdIds_ZK::AppOpenIDs, &AssignAdIds_ZK::quarnAppOpen, "house-test-appopen",
                                   "appopen"};
// The big banner shares the banner's test unit.
const QuarnFormat kQuarnBigBanner = {keys::BigbannerAdID, &AssignAdIds_ZK::BigBannerIDs, &AssignAdIds_ZK::quarnBigBanner,
                                     "house-test-banner", "bigbanner"};

// Test units win over everything else, then the list entry at the stored index, then the single
// field. With three entries, index 1 gives the second one, while index 3 gives the single field,
// as does an empty list at index 0. Without an identifier object the result is an empty string.
std::string QuarnUnitFor(const QuarnFormat& format) {
    AssignAdIds_ZK* ids = AdIds();
    if (!ids) return {};
    if (ids->QuarnTestIds) return format.testUnit;
    const std::vector<std::string>& list = ids->*format.list;
    const int index = Store().GetInt(format.indexKey, 0);
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)];
    return ids->*format.single;
}

// With three entries the stored index goes 0 to 1 to 2; at 2 the next would be 3, so the result is
// false and 2 stays stored. An empty list gives false at once. The false result is what ends the
// callers' chain of retries after failed loads.
bool AdvanceQuarnUnit(const QuarnFormat& format) {
    AssignAdIds_ZK* ids = AdIds();
    if (!ids) return false;
    const int next = Store().GetInt(format.indexKey, 0) + 1;
    // The sign is tested first because the stored number could be negative: -5 would give -4,
    // which must not become an index.
    if (next < 0 || static_cast<size_t>(next) >= (ids->*format.list).size()) return false;
    Store().SetInt(format.indexKey, next);
    return true;
}

ads::AdRequest QuarnRequest() {
    ads::AdRequest request;
    // Consent is read for each request, so a changed choice takes effect with the next advert
    // asked for. "1" is sent when personalised adverts are not allowed.
    request.AddExtra("npa", AdsInitilizer::PersonalisedAllowed() ? "0" : "1");
    return request;
}

void ReportQuarnRevenue(const QuarnFormat& format, const ads::AdValue& value) {
    const std::string unit = AdIds() ? AdIds()->*format.single : std::string();
    // The cast comes before the division, which keeps the fraction: 2500 micro-units become
    // 0.0025.
    EventReporting::ReportAdRevenue("quarn", "quarn", unit, format.revenueFormat, static_cast<double>(value.valueMicros) / 1000000.0);
}

namespace {

// Goes to the game-analytics sink alone, whereas ReportBanner goes through EventReporting and so
// reaches product analytics and the log too.
void GaAdEvent(AdAction action, AdType type) {
    if (GameAnalytics* game = Game().Analytics().game) game->AdEvent(action, type, "quarn", "GA");
}

void ReportBanner(AdAction action) { EventReporting::ReportAdEvent(action, AdType::Banner, "null", "null"); }

bool BannersWanted() { return AdIds() && AdIds()->showBanner == ShowBannerEnum::showBanner; }

}  // namespace

void IntitializeQuarnAds_ZK::Awake() {
    // The gate flag is static, so a copy that went on would close the gate of the facade already
    // at work.
    if (instance != this) return;  // the copy in a later scene
    IsFromAd = false;
}

void IntitializeQuarnAds_ZK::Start() { IsInitialized = false; }

// The list holds shared_ptr<void>, which remembers how to delete the original type, so banners,
// interstitials and videos can be freed through one list.
void IntitializeQuarnAds_ZK::Update() { retired_.clear(); }

void IntitializeQuarnAds_ZK::OnDestroy() {
    // The banner, interstitial and current video are static. Without this test, destroying a later
    // scene's copy would free the adverts of the first one.
    if (instance != this) return;
    // The advert objects belong to this run's SDK: none may outlive the facade.
    bannerView.reset();
    interstitial.reset();
    rewardBasedVideo.reset();
    spentVideo_.reset();
    retired_.clear();
    AppOpenAdManager::Instance().Reset();
}

void IntitializeQuarnAds_ZK::CallAds() {
    Guarded("IntitializeQuarnAds_ZK.CallAds", [&] { NetworkSdkInUse().Initialize([this] { OnInitialized(); }); });
}

void IntitializeQuarnAds_ZK::OnInitialized() {
    ProgressStore& store = Store();
    // The indexes go back to 0 before anything is requested, because QuarnUnitFor reads them: a
    // previous run that ended on the third unit still starts this one from the first.
    for (std::string_view key : {keys::InterstitialID, keys::BannerID, keys::AppopenID, keys::BigbannerAdID, keys::RewardedAdID}) store.SetInt(key, 0);
    // Must be set before the banner loop starts, since RequestBanner returns at once while it is
    // false.
    IsInitialized = true;
    IsFromAd = true;
    StartSequence(BannerLoop());
    AppOpenAdManager::Instance().LoadAd();
    if (BigBannerHandler::instance) BigBannerHandler::instance->InitilizeBigBanner();
    RequestQuarnInterstitial();
    CallRewardBasedVideo();
    if (!BannersWanted()) {
        BannerStatus = false;
        // The stored value is the reverse of the field: 1 stands for a hidden banner, 0 for a
        // shown one, as in HideBanner and ShowBanner.
        store.SetInt(keys::BannerStatus, 1);
    }
}

void IntitializeQuarnAds_ZK::RequestForFamily() {
    ads::RequestConfiguration configuration;
    // Without an identifier object the stricter setting is used and the tag is set.
    configuration.tagForUnderAgeOfConsent = AdIds() ? AdIds()->IsForFamily : true;
    NetworkSdkInUse().SetRequestConfiguration(configuration);
}

// ---- banner ----

Sequence IntitializeQuarnAds_ZK::BannerLoop() {
    // Whether banners are wanted is tested on every pass, so a setting turned on later is noticed
    // within about a second.
    while (true) {
        if (BannersWanted() && !bannerView) RequestBanner();
        // The loop ends as soon as a view exists, loaded or not. From then on a failed load is
        // handled by the view's own OnFailedToLoad.
        if (bannerView) co_return;
        co_await WaitRealtime(1.0f);
    }
}

void IntitializeQuarnAds_ZK::RequestBanner() {
    if (!IsInitialized) return;
    try {
        RequestForFamily();
        const std::string unit = QuarnUnitFor(kQuarnBanner);
        // After a failed load this is the very view whose callback is running. Retiring it keeps
        // it alive until a later Update, so that callback can still finish after RequestBanner
        // returns.
        Retire(bannerView);
        // The mediation banner is only the fallback, so it makes way whenever this network tries
        // again.
        if (IntiizeLovin_ZK::instance) IntiizeLovin_ZK::instance->HideBanner();
        const ads::BannerSize size = BannerSizeOf(AdIds() ? AdIds()->bannerType : BannerType::Simple_Banner);
        bannerView = NetworkSdkInUse().CreateBannerView(unit, size, AdIds() ? AdIds()->adsPosition : ads::AdPosition::Top);
        // The field is null here, so BannerLoop, if it is still running, tries again a second
        // later.
        if (!bannerView) {
            Log("Exception in requestion banner with msseage the network made no banner view");
            return;
        }
        bannerView->OnLoaded = [] { ReportBanner(AdAction::Loaded); };
        bannerView->OnFailedToLoad = [this](const ads::AdError&) {
            // With three units, failures at index 0 and 1 each request the next one, and a failure
            // at index 2 hands over to the mediation banner. The failed view stays in the field in
            // that last case.
            if (AdvanceQuarnUnit(kQuarnBanner)) RequestBanner();
            else if (IntiizeLovin_ZK::instance) IntiizeLovin_ZK::instance->InitializeBannerAds();
            ReportBanner(AdAction::FailedShow);
        };
        bannerView->OnOpening = [] { ReportBanner(AdAction::Show); };
        bannerView->OnPaid = [](const ads::AdValue& value) { ReportQuarnRevenue(kQuarnBanner, value); };
        bannerView->Load(QuarnRequest());
    } catch (const std::exception& e) {
        Log(std::string("Exception in requestion banner with msseage ") + e.what());
    }
}

void IntitializeQuarnAds_ZK::ShowBanner() {
    // Without a view neither the field nor the stored status changes.
    if (!bannerView) return;
    Guarded("IntitializeQuarnAds_ZK.ShowBanner", [&] { bannerView->Show(); });
    BannerStatus = true;
    Store().SetInt(keys::BannerStatus, 0);
}

void IntitializeQuarnAds_ZK::HideBanner() {
    if (!bannerView) return;
    Guarded("IntitializeQuarnAds_ZK.HideBanner", [&] { bannerView->Hide(); });
    BannerStatus = false;
    Store().SetInt(keys::BannerStatus, 1);
}

// Leaves both the status field and its stored copy alone. Once BannerLoop has ended it does not
// bring a banner back; that takes another RequestBanner.
void IntitializeQuarnAds_ZK::DestoryBanner() { Retire(bannerView); }

// ---- interstitial ----

bool IntitializeQuarnAds_ZK::HasQuarnInterstialAvaible() {
    if (!IsInitialized) return false;
    if (interstitial && interstitial->IsLoaded()) return true;
    // The question has a side effect: when nothing is ready it also starts a request, so that a
    // later call may succeed.
    RequestQuarnInterstitial();
    return false;
}

void IntitializeQuarnAds_ZK::ShowQuarnInterstialAd() {
    // Tests only that an object exists; whether it has loaded is what HasQuarnInterstialAvaible
    // answers.
    if (interstitial) Guarded("IntitializeQuarnAds_ZK.ShowQuarnInterstialAd", [&] { interstitial->Show(); });
}

void IntitializeQuarnAds_ZK::RequestQuarnInterstitial() {
    Guarded("IntitializeQuarnAds_ZK.RequestQuarnInterstitial", [&] {
        RequestForFamily();
        const std::string unit = QuarnUnitFor(kQuarnInterstitial);
        Retire(interstitial);
        interstitial = NetworkSdkInUse().CreateInterstitial(unit);
        if (!interstitial) return;
        interstitial->OnFailedToLoad = [this](const ads::AdError&) {
            // The next unit is requested straight away, without a delay. After the last unit the
            // chain stops, and HasQuarnInterstialAvaible starts the next attempt.
            if (AdvanceQuarnUnit(kQuarnInterstitial)) RequestQuarnInterstitial();
            GaAdEvent(AdAction::FailedShow, AdType::Interstitial);
        };
        interstitial->OnOpening = [] { CloseAppOpenGate(); };
        interstitial->OnClosed = [this] {
            // The interstitial-unlock buttons that would hear "AdWatched" are not in this game.
            Retire(interstitial);
            // Reset before the request below, which reads the index, so the next interstitial
            // starts from the first unit again.
            Store().SetInt(keys::InterstitialID, 0);
            RequestQuarnInterstitial();
            GaAdEvent(AdAction::Show, AdType::Interstitial);
            if (ShowAfterAd()) IsFromAd = true;
            else ResetAppOpenAd(0.5f);
        };
        interstitial->OnPaid = [](const ads::AdValue& value) { ReportQuarnRevenue(kQuarnInterstitial, value); };
        interstitial->Load(QuarnRequest());
    });
}

// ---- rewarded video ----

bool IntitializeQuarnAds_ZK::HasRewardedAvaiable() {
    if (!IsInitialized) return false;
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) return true;
    CallRewardBasedVideo();
    return false;
}

void IntitializeQuarnAds_ZK::ShowRewardedAd() {
    if (rewardBasedVideo) Guarded("IntitializeQuarnAds_ZK.ShowRewardedAd", [&] { rewardBasedVideo->Show(); });
}

// The guarded way into CallRewardBasedVideo, used by the video's own callbacks.
void IntitializeQuarnAds_ZK::LoadRewardBasedVideo() { Guarded("IntitializeQuarnAds_ZK.LoadRewardBasedVideo", [&] { CallRewardBasedVideo(); }); }

void IntitializeQuarnAds_ZK::CallRewardBasedVideo() {
    RequestForFamily();
    const std::string unit = QuarnUnitFor(kQuarnRewarded);
    Retire(rewardBasedVideo);
    rewardBasedVideo = NetworkSdkInUse().CreateRewarded(unit);
    if (!rewardBasedVideo) return;
    // Kept only to compare with the owning pointers later and not to be dereferenced: by the time
    // a callback runs, rewardBasedVideo may already hold another video.
    ads::RewardedAd* self = rewardBasedVideo.get();
    rewardBasedVideo->OnFailedToLoad = [this](const ads::AdError&) {
        WatchRewardedVideoAd_ZK::SendResult(VideoResult::Failed);
        if (AdvanceQuarnUnit(kQuarnRewarded)) LoadRewardBasedVideo();
    };
    // The gate stays closed from the video's opening to half a second after its close: a video
    // the child chose is never followed by an advert it did not (the close gives the focus back).
    rewardBasedVideo->OnOpening = [] { CloseAppOpenGate(); };
    rewardBasedVideo->OnEarnedReward = [this, self](const ads::AdReward&) {
        GaAdEvent(AdAction::RewardReceived, AdType::RewardedVideo);
        WatchRewardedVideoAd_ZK::SendResult(VideoResult::Watched);
        // The paid video is still on the screen: it goes when the player closes it.
        if (rewardBasedVideo.get() == self) {
            Retire(spentVideo_);
            // Moving the video out empties rewardBasedVideo. Otherwise the load below would retire
            // it, and Retire destroys its advert at once, while the player is still looking at it.
            spentVideo_ = std::move(rewardBasedVideo);
        }
        Store().SetInt(keys::RewardedAdID, 0);
        LoadRewardBasedVideo();
        CloseAppOpenGate();  // the paid video is still on the screen: the close reopens the gate
    };
    rewardBasedVideo->OnClosed = [this, self] {
        WatchRewardedVideoAd_ZK::SendResult(VideoResult::Failed);
        // Closing first raises the count, so older pending reopenings lapse, and the one started
        // next records the new count. If the count goes from 4 to 5 here, the gate opens half a
        // second later provided it is still 5.
        CloseAppOpenGate();
        ResetAppOpenAd(0.5f);
        // True when this video has paid its reward. One closed without a reward is still in
        // rewardBasedVideo and stays there until the next request retires it.
        if (spentVideo_.get() == self) Retire(spentVideo_);
    };
    rewardBasedVideo->OnPaid = [](const ads::AdValue& value) { ReportQuarnRevenue(kQuarnRewarded, value); };
    rewardBasedVideo->Load(QuarnRequest());
}

// ---- the app-open gate ----

bool IntitializeQuarnAds_ZK::ShowAfterAd() { return Game().Remote().GetBool("OpenAppads", false); }

void IntitializeQuarnAds_ZK::CloseAppOpenGate() {
    IsFromAd = false;
    // The count is only compared for equality, so an unsigned wrap-around does no harm.
    ++gateClosings_;
}

Sequence IntitializeQuarnAds_ZK::ResetAppOpen(float delay) {
    // Taken before the wait. If it is 7 and another advert opens after 0.3 of the 0.5 seconds, it
    // becomes 8, the comparison fails and the gate stays closed; that advert's own close is then
    // responsible for reopening it.
    const unsigned closings = gateClosings_;
    co_await WaitRealtime(delay);
    // An advert that came to the screen meanwhile keeps the gate closed until it has gone.
    if (closings == gateClosings_) IsFromAd = true;
}

void IntitializeQuarnAds_ZK::ResetAppOpenAd(float delay) { StartSequence(ResetAppOpen(delay)); }

void IntitializeQuarnAds_ZK::OnApplicationFocus(bool focused) {
    // Copies in later scenes ignore the event, so one return to the game asks for at most one
    // app-open advert.
    if (!focused || instance != this) return;
    LogDebug(std::string("Is From Ad ? :  ") + (IsFromAd ? "True" : "False"));
    // Showing does not change the flag here, so the gate stays open for the next return unless
    // something else closes it.
    if (IsFromAd) AppOpenAdManager::Instance().ShowAdIfAvailable();
}

}  // namespace cs

using cs::IntitializeQuarnAds_ZK;
CS_REGISTER_COMPONENT(IntitializeQuarnAds_ZK)
