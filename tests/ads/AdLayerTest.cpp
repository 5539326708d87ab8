// The advert layer's game half against scripted SDKs: start-up and the memory rule, the retry
// back-off (40 failures in a row), the remote identifier update, the retention report, the banner
// table, the identifier lists of the second network, the app-open gate, the family flag and the
// revenue events; the rewarded-video request path (both cascades, the flags, one reward per
// request, late and dropped results) and the foil offer. The engine runs real frames; the SDKs answer only when a test plays their side.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeAdSdks.h"
#include "ads/AdGuard.h"
#include "ads/AdSdkAccess.h"
#include "ads/AdsCaller_ZK.h"
#include "ads/AdsInitilizer.h"
#include "ads/AppOpenAdManager.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/BigBannerHandler.h"
#include "ads/CheckInternetConnectivity_ZK.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "ads/RewardVideoAdCaller_ZK.h"
#include "ads/WatchRewardedVideoAd_ZK.h"
#include "decorate/FoilObj.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Engine.h"

namespace cs::testing {
namespace {

// Hears the rewarded results, in order.
class ResultProbe : public Behaviour, public RewardedVideoListener {
public:
    // One list is shared by all probes, so it shows the order of results but not which button
    // heard them. It outlives the nodes and the engine, which is why SetUp and some loops clear
    // it.
    static inline std::vector<std::string> heard;
    void VideoWatches() override { heard.push_back("VideoWatches"); }
    void RewardedVideoFailed() override { heard.push_back("RewardedVideoFailed"); }
    // Registers the two results under their names, so that a message sent to the node by name
    // finds the method.
    static void Describe(FieldSet<ResultProbe>& f) {
        f.Method("VideoWatches", &ResultProbe::VideoWatches);
        f.Method("RewardedVideoFailed", &ResultProbe::RewardedVideoFailed);
    }
};

// Keeps the event-analytics events with their parameters.
class EventRecorder final : public EventAnalytics {
public:
    // Parameters are kept in the order they were reported, because the impression test compares
    // whole lists and a changed order has to fail.
    std::vector<std::pair<std::string, std::vector<EventParam>>> events;
    void LogEvent(const std::string& name, const std::vector<EventParam>& params) override { events.emplace_back(name, params); }
};

class ProductRecorder final : public ProductAnalytics {
public:
    std::vector<std::string> labels;  // "Ads MaxAdsThroughRemote Interstitial MaxShow", ...
    // Flattens an event into one line that tests can compare. A value is either a text or a nested
    // dictionary, whose pairs are appended after the key: event "Ads" with key
    // "MaxAdsThroughRemote" holding Interstitial = MaxShow becomes "Ads MaxAdsThroughRemote
    // Interstitial MaxShow".
    void ReportEvent(const std::string& name, const ProductDict& values) override {
        std::string text = name;
        for (const auto& [k, v] : values) {
            text += " " + k;
            if (const auto* s = std::get_if<std::string>(&v)) text += " " + *s;
            else
                for (const auto& [ik, iv] : std::get<TextDict>(v)) text += " " + ik + " " + iv;
        }
        labels.push_back(text);
    }
    // Matches a whole label, not a part of one, so a caller must spell out the event name, the key
    // and the nested pairs.
    bool Has(const std::string& text) const { return std::find(labels.begin(), labels.end(), text) != labels.end(); }
};

class AdLayerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualMemoryInfo> memory = std::make_shared<ManualMemoryInfo>();
    std::shared_ptr<ManualPing> ping = std::make_shared<ManualPing>();
    std::shared_ptr<ManualReachability> net = std::make_shared<ManualReachability>();
    std::shared_ptr<RemoteSettings> remote = std::make_shared<RemoteSettings>();
    std::shared_ptr<ManualWallClock> clock =
        std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 3600});
    // The engine and the advert code hold plain pointers to the fakes and recorders, so these must
    // outlive the engine. They are declared before it, which makes the engine go first when the
    // fixture is destroyed.
    FakeMediation mediation;
    FakeNetwork network;
    EventRecorder revenue;
    ProductRecorder product;
    std::unique_ptr<Engine> engine;
    Node* config = nullptr;
    AssignAdIds_ZK* ids = nullptr;
    IntiizeLovin_ZK* lovin = nullptr;
    IntitializeQuarnAds_ZK* quarn = nullptr;
    AdsInitilizer* starter = nullptr;
    AdsCaller_ZK* caller = nullptr;

    void SetUp() override {
        // The advert code reaches the SDKs through these two static pointers, so they must be set
        // before Start builds the components that use them.
        AdSdkAccess::mediation = &mediation;
        AdSdkAccess::network = &network;
        ResultProbe::heard.clear();
    }
    void TearDown() override {
        // The engine goes while the SDK pointers are still set, so components that call an SDK as
        // they are destroyed still find one.
        engine.reset();
        AdSdkAccess::mediation = nullptr;
        AdSdkAccess::network = nullptr;
    }

    // The advert configuration object of the game, built by hand; `configure` runs before it wakes.
    void Start(const std::function<void(AssignAdIds_ZK&)>& configure = {}) {
        // The manual sources are shared with the engine, so a test can change the memory, ping,
        // network, remote values or time after the start and the running engine sees it.
        EngineConfig c;
        c.headless = true;
        c.clock = clock;
        c.memory = memory;
        c.ping = ping;
        c.network = net;
        c.remote = remote;
        // The new engine is built before this assignment drops the old one. A test that starts
        // more than once must therefore call engine.reset() first, or two engines exist for a
        // moment.
        engine = std::make_unique<Engine>(c);
        engine->Analytics().event = &revenue;
        engine->Analytics().product = &product;
        config = engine->CreateNode("AdConfig");
        // The node stays inactive while components are added and fields filled. They wake together
        // at SetActive(true) below, with the identifiers and the changes made by `configure` in
        // place; the frame after that lets their start run.
        config->SetActive(false);
        ids = config->Add<AssignAdIds_ZK>();
        ids->quarnBanner = "q-banner";
        ids->quarnInterstial = "q-inter";
        ids->quarnRewarded = "q-rewarded";
        ids->quarnAppOpen = "q-appopen";
        ids->quarnBigBanner = "q-big";
        ids->BannerIds = {"banner-a", "banner-b"};
        ids->InterIDs = {"inter-a", "inter-b"};
        ids->RewardedIDs = {"rewarded-a", "rewarded-b"};
        ids->AppOpenIDs = {"appopen-a"};
        ids->LovinID = "key-field";
        ids->LovinInter = "m-inter";
        ids->LovinRewarded = "m-rewarded";
        ids->BannerAdUnitId = "m-banner";
        caller = config->Add<AdsCaller_ZK>();
        // A splash caller does not ask for an advert by itself when it is enabled. Without this
        // flag Start would send a request of its own and disturb the counts in the tests.
        caller->isSplash = true;
        ids->adCaller = caller;
        config->Add<CheckInternetConnectivity_ZK>();
        starter = config->Add<AdsInitilizer>();
        lovin = config->Add<IntiizeLovin_ZK>();
        quarn = config->Add<IntitializeQuarnAds_ZK>();
        config->Add<BigBannerHandler>();
        if (configure) configure(*ids);
        config->SetActive(true);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame({}, 1.0f / 60.0f);
    }
    // Time passes as whole frames of a sixtieth of a second, rounded to the nearest: 2.05 s is 123
    // frames and 0.32 s is 19. Margins in the tests have to be wider than one frame.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }
    bool Logged(const std::string& text) const { return engine->GetServices().AnyContains(Channel::Logs, text); }
    // Both SDKs started and initialised, as after CallAdsNow on a device with plenty of memory.
    void StartBoth() {
        // The networks start one second after the call, so 1.1 s is enough for both to have handed
        // over their callbacks. The fakes never answer alone; calling the callbacks here plays the
        // SDKs reporting that they are ready, and the first loads follow from that.
        starter->CallAdsNow();
        Seconds(1.1);
        ASSERT_TRUE(mediation.onInitialized && network.onInitialized);
        mediation.onInitialized();
        network.onInitialized();
    }
};

TEST(AdRetryBackOff, DoublesFromTwoSecondsAndNeverOverflows) {
    struct Case {
        int failures;
        float delay;
    };
    // The rows cover the start of the doubling, the last free step (29) and the ceiling from 30
    // upwards. The largest int checks that the count itself is never used as an unbounded
    // exponent.
    const Case cases[] = {{1, 2.0f},   {2, 4.0f},   {3, 8.0f},   {6, 64.0f},  {29, 536870912.0f},
                          {30, 1073741824.0f}, {31, 1073741824.0f}, {40, 1073741824.0f}, {0x7fffffff, 1073741824.0f}};
    for (const Case& c : cases) EXPECT_EQ(RetryDelaySeconds(c.failures), c.delay) << c.failures;
    // The counter stays at the largest int, since one more would overflow a signed value and could
    // turn the next delay negative or tiny.
    EXPECT_EQ(CountFailure(0x7fffffff), 0x7fffffff) << "the count saturates instead of wrapping";
}

// The mediation facade's interstitial and rewarded video share one flow; what differs is theirs:
// the log lines, the failure message an interstitial adds, the video asked for again as one shows,
// and the reward only a video pays.
TEST_F(AdLayerTest, TheMediationFormatsShareOneFlowAndKeepTheirOwnLines) {
    struct Case {
        const char* what;
        ads::MediationFullscreenListener FakeMediation::*listener;
        const char* unit;
        const char* load;
        const char* loadFailedLine;
        const char* displayFailedLine;
        // This column captures the one difference in load timing: a video is asked for again as it
        // shows and once more when it is hidden, while an interstitial is asked for just when
        // hidden.
        int loadsWhenShown;  // loads asked for as it shows
        bool paysReward;
    };
    const Case cases[] = {
        {"interstitial", &FakeMediation::inter, "m-inter", "load inter m-inter",
         "Interstitial failed to load with error code: NoFill",
         "Interstitial failed to display with error code: NetworkError the SDK's words", 0, false},
        {"rewarded", &FakeMediation::rewarded, "m-rewarded", "load rewarded m-rewarded",
         "Rewarded ad failed to load with error code: NoFill", "Rewarded ad failed to display with error code: NetworkError", 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh run because counts are absolute. The journal is emptied after the
        // old engine has gone, so nothing the old run does while ending can land in the new count.
        engine.reset();
        mediation.journal = {};
        Start();
        StartBoth();
        ads::MediationFullscreenListener& l = mediation.*c.listener;
        ASSERT_EQ(mediation.journal.Count(c.load), 1);
        l.onLoadFailed(c.unit, {ads::MediationErrorCode::NoFill, ""});
        EXPECT_TRUE(Logged(c.loadFailedLine));
        Seconds(2.05);
        EXPECT_EQ(mediation.journal.Count(c.load), 2) << "the retry after two seconds";
        // No time passes between this call and the count of 3 below, so the load after a failed
        // show is immediate and does not go through the retry back-off used for failed loads.
        l.onDisplayFailed(c.unit, {ads::MediationErrorCode::NetworkError, "the SDK's words"}, {});
        EXPECT_TRUE(Logged(c.displayFailedLine));
        if (!std::string(c.displayFailedLine).ends_with("words"))
            EXPECT_FALSE(Logged("the SDK's words")) << "only an interstitial adds the message";
        EXPECT_EQ(mediation.journal.Count(c.load), 3) << "a failed show asks for another";
        l.onDisplayed(c.unit, {});
        EXPECT_EQ(mediation.journal.Count(c.load), 3 + c.loadsWhenShown);
        l.onHidden(c.unit, {});
        EXPECT_EQ(mediation.journal.Count(c.load), 4 + c.loadsWhenShown) << "closed: the next one is asked for";
        // An interstitial must leave the reward callback unset; testing the function object as a
        // bool shows whether one was installed.
        EXPECT_EQ(static_cast<bool>(l.onReceivedReward), c.paysReward);
    }
}

TEST_F(AdLayerTest, FailedInterstitialLoadsRetryAfterTwoFourEightSecondsAndASuccessResets) {
    Start();
    StartBoth();
    const std::string load = "load inter m-inter";
    ASSERT_EQ(mediation.journal.Count(load), 1);
    int expected = 1;
    for (double delay : {2.0, 4.0, 8.0}) {
        mediation.inter.onLoadFailed("m-inter", {ads::MediationErrorCode::NoFill, ""});
        // Stopping 0.05 s short and then running 0.1 s pins the retry to a window: for the 4 s
        // step it must fall between 3.95 s and 4.05 s after the failure. The next failure is
        // raised only after that, so the waits do not overlap.
        Seconds(delay - 0.05);
        EXPECT_EQ(mediation.journal.Count(load), expected) << "too early for the " << delay << " s retry";
        Seconds(0.1);
        EXPECT_EQ(mediation.journal.Count(load), ++expected) << "the " << delay << " s retry";
    }
    EXPECT_TRUE(Logged("Interstitial failed to load with error code: NoFill"));
    // A successful load puts the counter back to 0, so the next failure is number 1 again and
    // waits 2 s instead of the 16 s a fourth failure in a row would bring.
    mediation.inter.onLoaded("m-inter", {});
    EXPECT_EQ(lovin->interstitialRetryAttempt, 0);
    mediation.inter.onLoadFailed("m-inter", {});
    Seconds(2.05);
    EXPECT_EQ(mediation.journal.Count(load), expected + 1) << "after a success the next delay is 2 s again";
}

TEST_F(AdLayerTest, FortyFailedLoadsInARowKeepCountingAndEveryRetryWaitIsFinite) {
    Start();
    StartBoth();
    for (int i = 0; i < 40; ++i) {
        mediation.inter.onLoadFailed("m-inter", {});
        mediation.rewarded.onLoadFailed("m-rewarded", {});
    }
    EXPECT_EQ(lovin->interstitialRetryAttempt, 40);
    EXPECT_EQ(lovin->rewardedRetryAttempt, 40);
    // The 40 failures arrive in the same frame, so their retries are timed from one moment. The
    // first is due at 2 s and the second at 4 s; at 3 s one retry has run, which makes 2 loads
    // with the first.
    Seconds(3.0);
    // Only the first retries (2 s) have come due; the later ones wait their clamped delays.
    EXPECT_EQ(mediation.journal.Count("load inter m-inter"), 2);
    EXPECT_EQ(mediation.journal.Count("load rewarded m-rewarded"), 2);
}

TEST_F(AdLayerTest, MemoryAndTheRemoteSwitchDecideWhichNetworksStart) {
    struct Case {
        const char* ramAvailability;
        std::optional<int> availableMb;  // nullopt: the memory facility cannot tell
        int totalMb;
        bool mediation, second;
    };
    // The pairs 349/350 and 799/800 pin both limits to the megabyte. In the last two rows the text
    // is not "true": 4096 MB in total starts both networks in spite of 200 MB available, and 2000
    // MB in total starts just the second.
    const Case cases[] = {
        {"true", 349, 4096, false, false}, {"true", 350, 4096, false, true}, {"true", 799, 4096, false, true},
        {"true", 800, 4096, true, true},   {"true", std::nullopt, 4096, true, true},
        // Any other text: the memory probe is ignored, the low-end flag decides.
        {"false", 200, 4096, true, true},  {"maybe", 2000, 2000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ramAvailability) + " " + (c.availableMb ? std::to_string(*c.availableMb) : "unknown"));
        engine.reset();
        // The fakes are overwritten in place, so the pointers in AdSdkAccess stay valid while
        // journals, listeners and made adverts start empty.
        mediation = FakeMediation{};
        network = FakeNetwork{};
        if (c.availableMb) memory->Set(MemoryFacts{int64_t{*c.availableMb} * 1024, int64_t{c.totalMb} * 1024});
        else memory->Set(std::nullopt);
        remote->Deliver("RamAvailability", c.ramAvailability);
        Start();
        starter->CallAdsNow();
        if (!c.availableMb) EXPECT_TRUE(Logged("Could not get Memory Info"));
        Seconds(0.9);
        EXPECT_EQ(mediation.journal.Count("initialize") + network.journal.Count("initialize"), 0) << "1 s after the call";
        Seconds(0.2);
        EXPECT_EQ(mediation.journal.Count("initialize"), c.mediation ? 1 : 0);
        EXPECT_EQ(network.journal.Count("initialize"), c.second ? 1 : 0);
        // The memory of one run must not leak into the next case's.
        raminfo::ADs_Init = true;
        raminfo::onlyQuarn = false;
    }
}

TEST_F(AdLayerTest, OfflineStartUpWaitsThirtySecondsAtATimeAndStartsNonPersonalised) {
    net->SetOnline(false);
    Start();
    AdsInitilizer::PersonlizedAds = true;  // the privacy notice showed
    // The key is stored after Start, when the holder has already read its value. The SDK must
    // therefore get "key-field"; a start that read the store late would hand over "key-stored".
    Store().SetText("LovinID", "key-stored");
    starter->CallAdsNow();
    starter->CallAdsNow();  // a second accept action of the run changes nothing
    Seconds(20.0);
    net->SetOnline(true);
    // 20 s and 10.5 s make 30.5 s: the offline wait is over but the one-second start delay is
    // still running. The next second carries it past 31 s, and the count of exactly 1 also shows
    // that the doubled CallAdsNow did not start a second chain.
    Seconds(10.5);
    EXPECT_EQ(mediation.journal.Count("initialize"), 0) << "the 30 s wait runs to its end";
    Seconds(1.0);
    EXPECT_EQ(mediation.journal.Count("initialize"), 1);
    EXPECT_FALSE(mediation.consent);
    EXPECT_EQ(mediation.key, "key-field") << "the stored key is read at the holder's start, before it was stored";
}

TEST_F(AdLayerTest, ShowBeforeTheSdkIsReadyLogsAndCallsNothing) {
    Start();
    lovin->ShowInterstitialAd(nullptr);
    EXPECT_TRUE(Logged("Ad not ready"));
    EXPECT_EQ(mediation.journal.Count("show inter m-inter"), 0);
}

TEST_F(AdLayerTest, RemoteUpdateStoresTheSixKeysOnlyWhenTheCounterGrows) {
    remote->Deliver("updateCounter", "3");
    remote->Deliver("show_banner", "0");
    remote->Deliver("LovinID", "key-remote");
    // The store belongs to the engine, so it can be filled only once Start has built it.
    // `configure` is the point where that is true and the components have not yet woken.
    Start([](AssignAdIds_ZK&) { Store().SetInt("updateCounter", 3); });
    Seconds(3.2);
    EXPECT_FALSE(Store().HasKey("show_banner")) << "an equal counter stores nothing";
    remote->Deliver("updateCounter", "4");
    // Called directly instead of waiting for another start. The delivered 4 is now greater than
    // the stored 3, so the values are written along with the new counter, and the same 4 would
    // store nothing the next time.
    ids->UpdateAdIds();
    EXPECT_EQ(Store().GetInt("updateCounter"), 4);
    EXPECT_EQ(Store().GetInt("show_banner", -1), 0);
    EXPECT_EQ(Store().GetInt("banner_type", -1), 1) << "the field's value when not delivered";
    EXPECT_EQ(Store().GetInt("Show_ZK", -1), 0);
    EXPECT_EQ(Store().GetText("quarnBanner"), "q-banner");
    EXPECT_EQ(Store().GetText("LovinID"), "key-remote");
    EXPECT_EQ(AssignAdIds_ZK::_lovinid, "key-field") << "read back only at the next start";
}

TEST_F(AdLayerTest, LowEndDevicesSendNoRetentionReportAndDoNoRemoteUpdate) {
    // The 2000 MB total makes this a low-end device. A counter of 9 against an empty store would
    // otherwise trigger the update, so the missing key shows that the update was skipped, not that
    // it had nothing to do.
    memory->Set(MemoryFacts{1500 * 1024, 2000 * 1024});
    remote->Deliver("updateCounter", "9");
    Start();
    Seconds(3.5);
    EXPECT_FALSE(Store().HasKey("StartDate"));
    EXPECT_FALSE(Store().HasKey("updateCounter"));
    EXPECT_FALSE(engine->GetServices().AnyContains(Channel::Events, "Self Retention"));
}

TEST_F(AdLayerTest, RetentionCountsDaysFromTheFirstStartAndNeverRewritesIt) {
    Start();
    const std::string first = Store().GetText("StartDate");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], '-') << "the local-time stamp form";
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Events, "Self Retention AssignAdIds 0"));
    // Moves the wall clock without running frames, so nothing but the direct call below can send
    // the second report. The stored first start must stay as it was, or the count would begin
    // again at 0.
    clock->Advance(2.5 * 86400.0);
    ids->SendRetentionAnalytics();
    EXPECT_EQ(Store().GetText("StartDate"), first);
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Events, "Self Retention AssignAdIds 2.5"));
}

TEST_F(AdLayerTest, BannerCallsFollowTheTableOfViewAndSwitch) {
    Start();
    StartBoth();
    ASSERT_EQ(network.BannerCount(), 1) << "the banner loop asks at once";
    // The record is kept apart from the banner view, so the test can still read `destroyed` and
    // `deleted` after the view itself has gone.
    FakeAdState& first = *network.LastBanner()->state;
    ids->ShowBanner();
    EXPECT_EQ(first.shows, 1);
    EXPECT_EQ(Store().GetInt("BannerStatus"), 0);
    ids->HideBanner();
    EXPECT_EQ(first.hides, 1);
    EXPECT_EQ(Store().GetInt("BannerStatus"), 1);
    // With banners off, ShowBanner depends on whether a view exists: the first call destroys the
    // one there is, and the later call, finding none, asks for a new one. HideBanner in between
    // has no view to act on and makes none.
    ids->showBanner = ShowBannerEnum::hideBanner;
    ids->ShowBanner();
    EXPECT_TRUE(first.destroyed) << "banners off: an existing view goes";
    EXPECT_EQ(IntitializeQuarnAds_ZK::bannerView, nullptr);
    ids->HideBanner();  // no view: nothing
    EXPECT_EQ(network.BannerCount(), 1);
    ids->ShowBanner();
    EXPECT_EQ(network.BannerCount(), 2) << "no view: a new one is asked for even with banners off";
    Frames(1);
    EXPECT_TRUE(first.deleted) << "a retired view is freed on the next frame";
}

// The game keeps the configured banner's band free from the first ShowBanner, before any SDK has
// started or any banner has loaded (screens do not jump when it arrives), and gives it back when
// it hides the banner or banners are switched off. The mediation fallback banner sits at the top.
TEST_F(AdLayerTest, TheBannersBandIsKeptFreeWhileTheGameAsksForTheBanner) {
    using Edge = Engine::ScreenEdge;
    struct Case {
        ads::AdPosition position;
        BannerType type;
        Edge edge;
        float height;
    };
    // The edge follows the top or bottom part of the position and ignores left and right. The
    // height follows the type: 150 for the simple banner, 165 for the smart and the adaptive one.
    const Case cases[] = {
        {ads::AdPosition::Bottom, BannerType::Simple_Banner, Edge::Bottom, 150.0f},
        {ads::AdPosition::BottomRight, BannerType::Smart_Banner, Edge::Bottom, 165.0f},
        {ads::AdPosition::Top, BannerType::Adaptive_Banner, Edge::Top, 165.0f},
        {ads::AdPosition::TopLeft, BannerType::Simple_Banner, Edge::Top, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        engine.reset();  // one engine at a time
        Start([&](AssignAdIds_ZK& a) {
            a.adsPosition = c.position;
            a.bannerType = c.type;
        });
        const Edge other = c.edge == Edge::Bottom ? Edge::Top : Edge::Bottom;
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f) << "nothing asked for yet";
        // The SDKs have not started at this point, so no banner can exist. The band must come from
        // the configuration alone, and the second ShowBanner after StartBoth must leave it at the
        // same height and not add to it.
        ids->ShowBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height) << "kept free before the SDK starts";
        EXPECT_EQ(engine->ReservedBand(other), 0.0f);
        StartBoth();
        ids->ShowBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height);
        ids->HideBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f);
        // Asking for a banner takes the band again after HideBanner gave it back, so the space is
        // tied to the request and not just to ShowBanner.
        ids->RequestBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height);
        ids->showBanner = ShowBannerEnum::hideBanner;
        ids->ShowBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f) << "banners off: no band";
    }
    engine.reset();
    Start([](AssignAdIds_ZK& a) { a.adsPosition = ads::AdPosition::Center; });
    ids->ShowBanner();
    EXPECT_EQ(engine->ReservedBand(Edge::Bottom) + engine->ReservedBand(Edge::Top), 0.0f) << "a centred banner takes no band";
    engine.reset();
    Start();
    StartBoth();
    // Two failures use up the two banner units, and the mediation banner takes over. Its band has
    // to be released through its own HideBanner, which the last two lines check.
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    ASSERT_EQ(mediation.journal.Count("create banner m-banner"), 1);
    EXPECT_EQ(engine->ReservedBand(Edge::Top), 150.0f) << "the mediation fallback banner shows at the top";
    lovin->HideBanner();
    EXPECT_EQ(engine->ReservedBand(Edge::Top), 0.0f);
}

TEST_F(AdLayerTest, BannerUnitsMoveOnThenFallBackToTheMediationBanner) {
    Start();
    StartBoth();
    // The list has two units. The first failure moves from index 0 to 1, stores that index and
    // asks for "banner-b"; the second finds no further unit and creates the mediation banner. Each
    // failure is reported, hence two labels.
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    EXPECT_EQ(network.LastBanner()->state->unit, "banner-b");
    EXPECT_EQ(Store().GetInt("BannerID"), 1);
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    EXPECT_EQ(mediation.journal.Count("create banner m-banner"), 1);
    EXPECT_EQ(std::count(product.labels.begin(), product.labels.end(), "Ads Banner FailedShow"), 2);
}

TEST_F(AdLayerTest, IdentifierListsMoveOnAtFailuresAndGoBackToTheFirstAfterAShow) {
    Start();
    StartBoth();
    ASSERT_EQ(network.interstitials.back()->state->unit, "inter-a");
    network.interstitials.back()->OnFailedToLoad({});
    EXPECT_EQ(network.interstitials.back()->state->unit, "inter-b");
    // The number of adverts made is kept so that the second failure can be shown to create none.
    // The stored index stays at 1, the last unit, instead of running past the list.
    const size_t made = network.interstitials.size();
    network.interstitials.back()->OnFailedToLoad({});
    EXPECT_EQ(network.interstitials.size(), made) << "the last unit failed: no further retry";
    EXPECT_EQ(Store().GetInt("InterstitialID"), 1);
    // Sets the fake's loaded flag by hand so the advert counts as available. Closing it then puts
    // the index back to 0 and asks for "inter-a", so the next round starts from the first unit
    // again.
    network.interstitials.back()->state->loaded = true;
    EXPECT_TRUE(quarn->HasQuarnInterstialAvaible());
    network.interstitials.back()->OnClosed();
    EXPECT_EQ(Store().GetInt("InterstitialID"), 0);
    EXPECT_EQ(network.interstitials.back()->state->unit, "inter-a");
    // Units beyond the list are the single field; the test switch names the test units.
    Store().SetInt("RewardedAdID", 5);
    // Index 5 lies beyond the two rewarded units, so the request falls back to the single field
    // "q-rewarded" instead of reading past the list. With the test switch on, the test unit wins
    // over both.
    quarn->CallRewardBasedVideo();
    EXPECT_EQ(network.rewardeds.back()->state->unit, "q-rewarded");
    ids->QuarnTestIds = true;
    quarn->CallRewardBasedVideo();
    EXPECT_EQ(network.rewardeds.back()->state->unit, "house-test-rewarded");
}

TEST_F(AdLayerTest, FamilyFlagTagsEveryRequestAndConsentSetsTheNpaExtra) {
    Start();
    StartBoth();
    EXPECT_TRUE(network.configuration.tagForUnderAgeOfConsent);
    // Goes through every load of every advert made so far, so a format whose requests miss the
    // extra is named by its kind in the failure message.
    for (const auto& made : network.made)
        for (const ads::AdRequest& r : made->loads) EXPECT_EQ(r.Extra("npa"), "1") << made->kind;
    ASSERT_FALSE(network.appOpenLoads.empty());
    EXPECT_TRUE(network.appOpenLoads.back().request.extras.empty()) << "app-open requests carry no extra";
    // The notice shows again (the back key to the title): a family build still asks for
    // non-personalised adverts only, on both networks.
    AdsInitilizer::PersonlizedAds = true;
    quarn->RequestQuarnInterstitial();
    EXPECT_EQ(network.interstitials.back()->state->loads.back().Extra("npa"), "1");
    lovin->CallAds();
    EXPECT_FALSE(mediation.consent);
    // Personalised adverts need both conditions: the notice has been shown and the build is not
    // for families. With the notice flag already true, clearing the family flag is what turns
    // consent on and changes the extra from "1" to "0".
    ids->IsForFamily = false;
    lovin->CallAds();
    EXPECT_TRUE(mediation.consent);
    quarn->RequestQuarnInterstitial();
    EXPECT_FALSE(network.configuration.tagForUnderAgeOfConsent);
    EXPECT_EQ(network.interstitials.back()->state->loads.back().Extra("npa"), "0");
    // The flag is static and outlives the engine, so it is put back for whatever runs next in the
    // same process.
    AdsInitilizer::PersonlizedAds = false;
}

TEST_F(AdLayerTest, AppOpenWaitsHalfASecondAfterAMediationInterstitialCloses) {
    Start();
    StartBoth();
    network.FillAppOpen();
    ASSERT_TRUE(AppOpenAdManager::Instance().IsAdAvailable());
    mediation.inter.onDisplayed("m-inter", {});
    // Read this flag by its use: true means an app-open advert may show when focus returns, and
    // false means the gate is shut. Showing the interstitial shuts it, and it opens again half a
    // second after the interstitial is hidden.
    EXPECT_FALSE(IntitializeQuarnAds_ZK::IsFromAd);
    mediation.inter.onHidden("m-inter", {});
    Seconds(0.3);
    // Losing and regaining focus is what makes the app-open advert try to show. The first try
    // comes 0.3 s after the close and is refused; the second comes at 0.6 s and shows it once.
    engine->SetFocus(false);
    engine->SetFocus(true);
    EXPECT_TRUE(Logged("Is From Ad ? :  False"));
    EXPECT_EQ(network.made.back()->shows, 0);
    Seconds(0.3);
    engine->SetFocus(false);
    engine->SetFocus(true);
    EXPECT_EQ(network.made.back()->shows, 1);
}

// A video the child chose is never followed by an advert it did not: the gate stays shut while
// the video plays (however long after its reward the child closes it) and opens half a second
// after it has gone. The close gives the focus back before the SDK tells of it, as the house
// network does; an interstitial's reopening still waiting when a video opens is called off.
TEST_F(AdLayerTest, TheAppOpenGateStaysShutFromAChosenVideoUntilHalfASecondAfterItsClose) {
    struct Case {
        const char* name;
        bool mediation;
        bool rewarded;              // the video pays before it is closed
        // The interstitial's reopening is due 0.5 s after its close, which is 0.2 s into the
        // video. If opening the video did not cancel it, the gate would be open when it is checked
        // about 2 s later.
        bool interstitialJustClosed;  // a mediation interstitial closed 0.3 s before the video opened
    };
    const Case cases[] = {
        {"mediation, paid, closed 2 s later", true, true, false},
        {"mediation, closed before its reward", true, false, false},
        {"second network, paid, closed 2 s later", false, true, false},
        {"second network, closed before its reward", false, false, false},
        {"mediation, straight after an interstitial", true, true, true},
        {"second network, straight after an interstitial", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        Start();
        StartBoth();
        // The record of the app-open advert is held for the whole row, because videos loaded later
        // would make `network.made.back()` point to something else.
        const std::shared_ptr<FakeAdState> appOpen = network.FillAppOpen();
        ASSERT_TRUE(IntitializeQuarnAds_ZK::IsFromAd);
        if (c.interstitialJustClosed) {
            mediation.inter.onDisplayed("m-inter", {});
            mediation.inter.onHidden("m-inter", {});
            Seconds(0.3);
        }
        // Taken before the video opens: closing it may load another, and SecondVideo-style access
        // to the last one would then return the new advert instead of the one being played.
        FakeRewarded* video = network.rewardeds.back();
        if (c.mediation) {
            mediation.ready["m-rewarded"] = true;
            lovin->ShowRewardedAd(nullptr);
            mediation.rewarded.onDisplayed("m-rewarded", {});
        } else {
            video->OnOpening();
        }
        engine->SetFocus(false);  // the video takes the screen
        Seconds(0.2);
        if (c.rewarded) {
            if (c.mediation) mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
            else video->OnEarnedReward({});
        }
        Seconds(2.0);  // the child looks at "Reward earned!" a while
        EXPECT_FALSE(IntitializeQuarnAds_ZK::IsFromAd) << "shut while the video is on the screen";
        // Focus returns first and the close is reported after it. The gate must still be shut at
        // that moment, so its half second has to be counted from the close and not from the
        // reward, which in the paid rows came 2 s earlier.
        engine->SetFocus(true);  // the close
        if (c.mediation) mediation.rewarded.onHidden("m-rewarded", {});
        else video->OnClosed();
        EXPECT_EQ(appOpen->shows, 0) << "no advert straight after the video";
        Seconds(0.3);
        engine->SetFocus(false);
        engine->SetFocus(true);
        EXPECT_EQ(appOpen->shows, 0) << "nor within half a second of its close";
        Seconds(0.3);
        engine->SetFocus(false);
        engine->SetFocus(true);
        EXPECT_EQ(appOpen->shows, 1) << "the player coming back later may see one";
    }
}

TEST_F(AdLayerTest, AppOpenOverAHiddenBannerLeavesItHidden) {
    Start();
    StartBoth();
    ids->HideBanner();
    FakeAppOpen* ad = nullptr;
    network.FillAppOpen(&ad);
    // Presents the app-open advert and dismisses it by hand. Bringing the banner back afterwards
    // must respect the stored status of 1 (hidden), so the banner's show count stays 0. The second
    // load is the replacement requested on dismissal.
    AppOpenAdManager::Instance().ShowAdIfAvailable();
    ad->OnPresented();
    ad->OnDismissed();
    EXPECT_EQ(Store().GetInt("BannerStatus"), 1);
    EXPECT_EQ(network.LastBanner()->state->shows, 0);
    EXPECT_EQ(network.appOpenLoads.size(), 2u) << "a new app-open advert is asked for";
}

TEST_F(AdLayerTest, RewardedVideoThatPaysThenClosesSendsBothResults) {
    Start();
    StartBoth();
    Node* button = engine->CreateNode("VideoButton");
    button->Add<ResultProbe>();
    WatchRewardedVideoAd_ZK::SetCallBackObject(button);
    FakeRewarded* video = network.rewardeds.back();
    // The shared record is copied because the video object is freed one frame after its close, and
    // the last check reads the record after that.
    const std::shared_ptr<FakeAdState> state = video->state;
    video->OnEarnedReward({});
    EXPECT_FALSE(state->destroyed) << "the paid video stays until the player closes it";
    video->OnClosed();
    // Closing sends RewardedVideoFailed even after a paid video. A listener must therefore not
    // take that message as proof that no reward was given.
    EXPECT_EQ(ResultProbe::heard, (std::vector<std::string>{"VideoWatches", "RewardedVideoFailed"}));
    EXPECT_TRUE(state->destroyed);
    Frames(1);
    EXPECT_TRUE(state->deleted);
}

TEST_F(AdLayerTest, PaidImpressionsReportSixParametersInOrder) {
    Start();
    StartBoth();
    // The paid value arrives in millionths of the currency unit: 1500 becomes 0.0015. The reported
    // unit name is the single field "q-inter", although the advert was loaded from "inter-a" in
    // the list.
    network.interstitials.back()->OnPaid({1500, "USD"});
    mediation.rewarded.onRevenuePaid("m-rewarded", {"House Mediation", "m-rewarded", "REWARDED", 0.012});
    ASSERT_EQ(revenue.events.size(), 2u);
    const std::vector<EventParam> second = {{"ad_platform", std::string("quarn")}, {"ad_source", std::string("quarn")},
                                            {"ad_unit_name", std::string("q-inter")}, {"ad_format", std::string("interstitial")},
                                            {"value", 0.0015},                        {"currency", std::string("USD")}};
    EXPECT_EQ(revenue.events[0].first, "ad_impression");
    EXPECT_EQ(revenue.events[0].second, second);
    const std::vector<EventParam> first = {{"ad_platform", std::string(IntiizeLovin_ZK::kPlatformLabel)},
                                           {"ad_source", std::string("House Mediation")},
                                           {"ad_unit_name", std::string("m-rewarded")},
                                           {"ad_format", std::string("REWARDED")},
                                           {"value", 0.012},
                                           {"currency", std::string("USD")}};
    EXPECT_EQ(revenue.events[1].second, first);
}

TEST_F(AdLayerTest, PlacementsPickTheNetworkByFamilyFlagAndPing) {
    struct Case {
        bool showAds;
        std::optional<int> pingMs;
        bool mediationShown, secondShown;
    };
    // Without showAds the second network is used even with a fast ping, as this is a family build.
    // With it, 119 ms still counts as fast, while 150 ms or no reply sends the request to the
    // second network.
    const Case cases[] = {{false, 20, false, true}, {true, 20, true, false}, {true, 119, true, false},
                          {true, 150, false, true}, {true, std::nullopt, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.showAds) + " " + std::to_string(c.pingMs.value_or(-1)));
        engine.reset();
        mediation = FakeMediation{};
        network = FakeNetwork{};
        product.labels.clear();
        remote->Deliver("showAds", c.showAds ? "true" : "false");
        ping->Set(c.pingMs);
        Start();
        StartBoth();
        mediation.ready["m-inter"] = true;
        network.interstitials.back()->state->loaded = true;
        ids->CallInterstitialAd(Adspref::GamePause, true);
        // The second request is dropped, yet its placement replaces the first one's, so the caller
        // ends up with Menu. One advert shows for the two requests.
        ids->CallingAdsThroughAssignIds(Adspref::Menu, false);  // meets the running check: dropped
        // Covers the slowest row, in which no ping reply comes and the check has to run out before
        // the second network is chosen.
        Seconds(1.2);
        EXPECT_EQ(mediation.journal.Count("show inter m-inter"), c.mediationShown ? 1 : 0);
        EXPECT_EQ(network.interstitials.back()->state->shows, c.secondShown ? 1 : 0);
        EXPECT_EQ(caller->AdsType, Adspref::Menu);
        EXPECT_EQ(std::count(product.labels.begin(), product.labels.end(), "Ads Interstitial Request"),
                  c.pingMs && *c.pingMs <= kFastPingMs ? 1 : 0)
            << "a slow or missing ping reads as offline: no request report";
        if (c.mediationShown) EXPECT_TRUE(product.Has("Ads MaxAdsThroughRemote Interstitial MaxShow"));
        EXPECT_TRUE(Logged("Network check busy: request dropped"));
    }
}

TEST_F(AdLayerTest, AnEnabledCallerAsksByItselfAndOneDestroyedMeanwhileHearsNothing) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    Start();
    StartBoth();
    mediation.ready["m-inter"] = true;
    Node* screen = engine->CreateNode("Screen");
    // The node is inactive while the caller is added, so the placement is set before enabling the
    // node makes the caller ask.
    screen->SetActive(false);
    screen->Add<AdsCaller_ZK>()->AdsType = Adspref::JustStatic;
    screen->SetActive(true);
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show inter m-inter"), 1) << "enabled and not a splash: it asks by itself";
    mediation.ready["m-inter"] = true;
    screen->SetActive(false);
    screen->SetActive(true);
    // Enabling the node again starts a second check, and the caller goes before the 20 ms reply.
    // An advert is ready, so a count that stays at 1 shows that the late answer was dropped and
    // not that there was nothing to show.
    engine->Destroy(screen);
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show inter m-inter"), 1);
    EXPECT_TRUE(Logged("AdsCaller_ZK: the network check answered a caller that is gone"));
}

// An SDK that raises errors: the facade drops them, the log keeps them.
class ThrowingMediation final : public ads::MediationSdk {
public:
    void SetHasUserConsent(bool) override {}
    void SetSdkKey(const std::string&) override { throw std::runtime_error("key refused"); }
    void Initialize(std::function<void()>) override {}
    // This and IsInterstitialReady answer true so that ShowInterstitialAd gets past its own checks
    // and reaches the call that throws.
    bool IsInitialized() const override { return true; }
    void SetInterstitialListener(ads::MediationFullscreenListener) override {}
    void LoadInterstitial(const std::string&) override { throw std::runtime_error("load refused"); }
    bool IsInterstitialReady(const std::string&) override { return true; }
    void ShowInterstitial(const std::string&) override { throw std::runtime_error("show refused"); }
    void SetRewardedListener(ads::MediationFullscreenListener) override {}
    void LoadRewarded(const std::string&) override {}
    bool IsRewardedReady(const std::string&) override { return false; }
    void ShowRewarded(const std::string&) override {}
    void SetBannerListener(ads::MediationBannerListener) override {}
    void CreateBanner(const std::string&, ads::AdPosition) override { throw std::runtime_error("banner refused"); }
    void SetBannerBackgroundColor(const std::string&, Color) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}
    void DestroyBanner(const std::string&) override {}
};

TEST_F(AdLayerTest, ErrorsTheFacadesDropStillLeaveALogLine) {
    ThrowingMediation throwing;
    AdSdkAccess::mediation = &throwing;
    Start();
    // Four entry points meet an error, and none may let it out, or the test would end here. Each
    // leaves a log line made of class, method and the error's own text, so the source of a failure
    // can still be found.
    lovin->CallAds();
    lovin->LoadInterstitialAd();
    lovin->ShowInterstitialAd(nullptr);
    lovin->InitializeBannerAds();
    for (const char* line : {"IntiizeLovin_ZK.CallAds: error dropped: key refused",
                             "IntiizeLovin_ZK.LoadInterstitialAd: error dropped: load refused",
                             "IntiizeLovin_ZK.ShowInterstitialAd: error dropped: show refused",
                             "IntiizeLovin_ZK.InitializeBannerAds: error dropped: banner refused"})
        EXPECT_TRUE(Logged(line)) << line;
}

}  // namespace
}  // namespace cs::testing

using cs::testing::ResultProbe;
// The registration stands outside the namespaces, with the using-declaration above giving the
// macro a plain name. That is why the namespaces are closed here and opened again below.
CS_REGISTER_COMPONENT(ResultProbe)

namespace cs::testing {
namespace {

// The rewarded-video path on the advert configuration above: the service, and buttons carrying
// the caller with a probe that hears the result messages.
class RewardedVideoTest : public AdLayerTest {
protected:
    // Created by StartVideos and owned by its node, so the pointer is stale as soon as the engine
    // is reset; each new StartVideos sets it again.
    WatchRewardedVideoAd_ZK* service = nullptr;

    void StartVideos(const std::function<void(AssignAdIds_ZK&)>& configure = {}) {
        Start(configure);
        StartBoth();
        service = engine->CreateNode("RewardedVideo")->Add<WatchRewardedVideoAd_ZK>();
        Frames(1);
    }
    // Builds a button whose probe sits on the same node as the caller, since the results are sent
    // to the requesting node. The reward is looked up by its name, and `hearts` is the amount an
    // "OrderHearts" reward pays.
    RewardVideoAdCaller_ZK* VideoButton(const std::string& name, const std::string& reward, int hearts = 0) {
        Node* n = engine->CreateNode(name);
        n->Add<ResultProbe>();
        n->Add<cs::Button>();
        auto* caller = n->Add<RewardVideoAdCaller_ZK>();
        caller->reward = FindVideoReward(reward);
        caller->HeartNumbers = hearts;
        return caller;
    }
    // Returns the newest video each time it is called. A test that plays one video to its end
    // should keep the pointer, because a later load makes this return another object.
    FakeRewarded* SecondVideo() { return network.rewardeds.back(); }
    void SecondReady() { SecondVideo()->state->loaded = true; }
    int Hearts() { return engine->Store().GetInt("HeartsCollect"); }
    bool Toasted(const std::string& text) const { return engine->GetServices().AnyContains(Channel::Toasts, text); }
};

TEST_F(RewardedVideoTest, TheCascadeFollowsTheTestingFlagTheFamilyFlagAndThePing) {
    struct Case {
        const char* name;
        bool testing, family, showAds;
        std::optional<int> pingMs;
        // A reply of up to 120 ms fits in 0.2 s. Without a reply the check has to time out first,
        // so that row waits 1.2 s; the testing build skips the check and needs no wait.
        double wait;  // seconds before the video shows
        bool mediationShown, secondShown;
    };
    const Case cases[] = {
        {"testing build: no ping, the mediation SDK at once", true, true, false, std::nullopt, 0.0, true, false},
        {"family build without showAds: the second network only", false, true, false, 20, 0.2, false, true},
        {"family build with showAds, fast ping: the mediation SDK", false, true, true, 20, 0.2, true, false},
        {"not a family build, fast ping: the mediation SDK", false, false, false, 119, 0.2, true, false},
        {"slow ping: the second network", false, false, true, 120, 0.2, false, true},
        {"no ping reply: the second network", false, false, true, std::nullopt, 1.2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        mediation = FakeMediation{};
        network = FakeNetwork{};
        remote->Deliver("showAds", c.showAds ? "true" : "false");
        ping->Set(c.pingMs);
        StartVideos([&](AssignAdIds_ZK& a) {
            a.TestingInEditor = c.testing;
            a.IsForFamily = c.family;
        });
        // Both networks have a video ready, so the one that shows was picked by the rules and not
        // because the other had nothing to offer.
        mediation.ready["m-rewarded"] = true;
        SecondReady();
        VideoButton("VideoBtn", "OrderHearts", 2)->CallRewardedVideo();
        if (c.testing) EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 1) << "no network check first";
        Seconds(c.wait);
        EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), c.mediationShown ? 1 : 0);
        EXPECT_EQ(SecondVideo()->state->shows, c.secondShown ? 1 : 0);
    }
}

TEST_F(RewardedVideoTest, NoVideoOrNoNetworkFailsWithItsToastAndPaysNothing) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    StartVideos();
    RewardVideoAdCaller_ZK* button = VideoButton("VideoBtn", "OrderHearts", 3);
    // The ping is fast and no network has a video. The request passes through the mediation SDK to
    // the second network and fails there, which is why the report names QuarnRewardedFailed.
    button->CallRewardedVideo();
    Seconds(0.2);
    EXPECT_EQ(ResultProbe::heard, std::vector<std::string>{"RewardedVideoFailed"});
    EXPECT_TRUE(Toasted("Sorry,No Video Available"));
    EXPECT_TRUE(product.Has("Ads MaxAdsThroughRemote RewardedVideo QuarnRewardedFailed"));

    ResultProbe::heard.clear();
    net->SetOnline(false);
    button->CallRewardedVideo();
    EXPECT_TRUE(Toasted("No, Network Available")) << "offline at the button: no request at all";
    EXPECT_TRUE(ResultProbe::heard.empty());
    // Goes past the button to reach the service's own offline check. The button's check shows a
    // toast and sends no result; the service's has a different toast and does send the failure to
    // the node set here.
    WatchRewardedVideoAd_ZK::SetCallBackObject(button->node);
    service->CallRewardedAd();
    EXPECT_EQ(ResultProbe::heard, std::vector<std::string>{"RewardedVideoFailed"});
    EXPECT_TRUE(Toasted("Sorry,No Internet Connection"));
    EXPECT_EQ(Hearts(), 0);
}

TEST_F(RewardedVideoTest, ARequestPaysOnceAndALateResultReachesNobody) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    StartVideos();
    mediation.ready["m-rewarded"] = true;
    RewardVideoAdCaller_ZK* bonus = VideoButton("VideoBtn", "OrderHearts", 4);  // no BtnToFalse: hearts, no flight
    bonus->CallRewardedVideo();
    Seconds(0.2);
    ASSERT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 1);
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    // The reward is used up by the first report. The hearts stay at 4 instead of 8, and the probe
    // hears one VideoWatches.
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});  // reported twice: paid once
    EXPECT_EQ(Hearts(), 4);
    EXPECT_EQ(ResultProbe::heard, std::vector<std::string>{"VideoWatches"});
    EXPECT_TRUE(bonus->node->Get<cs::Button>()->interactable) << "without BtnToFalse the button stays on";

    // The requester goes (the scene reloads) before its video pays.
    mediation.ready["m-rewarded"] = true;
    bonus->CallRewardedVideo();
    Seconds(0.2);
    // The node goes while its video is still playing. When the reward comes there is no one to
    // receive it, so it is logged and dropped, and the hearts stay at 4.
    engine->Destroy(bonus->node);
    Frames(1);
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    EXPECT_EQ(Hearts(), 4);
    EXPECT_TRUE(Logged("VideoWatches reached nobody"));
}

TEST_F(RewardedVideoTest, ASecondRequestWithinOneCheckIsAnsweredOnlyThroughTheFirstAndNoButtonLocks) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    StartVideos();
    mediation.ready["m-rewarded"] = true;
    RewardVideoAdCaller_ZK* first = VideoButton("First", "OrderHearts", 1);
    RewardVideoAdCaller_ZK* second = VideoButton("Second", "OrderHearts", 5);
    first->CallRewardedVideo();
    // This tap starts no check of its own but still becomes the current requester. The video
    // started by the first tap therefore pays the second button: 5 hearts, not 1 and not 6.
    second->CallRewardedVideo();  // meets the running check: dropped
    EXPECT_TRUE(Logged("Network check busy: request dropped"));
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 1) << "one video for the two taps";
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    EXPECT_EQ(Hearts(), 5) << "the last requester is paid";
    EXPECT_TRUE(first->node->Get<cs::Button>()->interactable);
    EXPECT_TRUE(second->node->Get<cs::Button>()->interactable);
    // Both still answer a tap of their own.
    mediation.ready["m-rewarded"] = true;
    // A single tap now pays the first button its own 1 heart, taking the total from 5 to 6.
    // Neither the dropped request nor the finished one left a busy state behind.
    first->CallRewardedVideo();
    Seconds(0.2);
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    EXPECT_EQ(Hearts(), 6);
}

TEST_F(RewardedVideoTest, TheSecondNetworkPaysThenClosesAndALaterLoadFailureReachesTheLastRequester) {
    ping->Set(std::nullopt);
    StartVideos();
    SecondReady();
    RewardVideoAdCaller_ZK* button = VideoButton("VideoBtn", "OrderHearts", 2);
    // The ping never answers, so after the check has timed out the request goes to the second
    // network.
    button->CallRewardedVideo();
    Seconds(1.2);
    FakeRewarded* video = SecondVideo();
    ASSERT_EQ(video->state->shows, 1);
    video->OnEarnedReward({});
    video->OnClosed();
    EXPECT_EQ(ResultProbe::heard, (std::vector<std::string>{"VideoWatches", "RewardedVideoFailed"}));
    EXPECT_EQ(Hearts(), 2);
    Seconds(30);
    // The requester is kept after its video has ended, so a failure of the next load, half a
    // minute later, is still sent to it. It carries no reward: the hearts stay at 2.
    SecondVideo()->OnFailedToLoad({});
    EXPECT_EQ(ResultProbe::heard.back(), "RewardedVideoFailed") << "long after: still the last requester";
    EXPECT_EQ(Hearts(), 2);
}

// An offer with three foils a tier; each foil's first child is its wrapping.
struct FoilFixture {
    // tier2 stays empty for the single-tier offer, so code that walks both tiers has to allow for
    // that.
    std::vector<Node*> tier1, tier2;
    Node* offer = nullptr;
};

FoilFixture MakeFoilOffer(Engine& engine, bool twoTier, int fnmbr) {
    FoilFixture f;
    // Each foil starts inactive and its wrapping's animator disabled, so a later change in either
    // can come only from the offer being paid. The wrapping must stay the first child, since the
    // test finds it through Children().front().
    auto foils = [&](const char* prefix) {
        std::vector<Node*> out;
        for (int i = 0; i < 3; ++i) {
            Node* foil = engine.CreateNode(prefix + std::to_string(i));
            Node* wrap = engine.CreateNode("Wrap", foil);
            wrap->Add<Animator>()->SetEnabled(false);
            foil->SetActive(false);
            out.push_back(foil);
        }
        return out;
    };
    f.tier1 = foils("Foil1_");
    f.offer = engine.CreateNode(twoTier ? "FoilD" : "Foil");
    f.offer->Add<BoxCollider2D>();
    f.offer->Add<ResultProbe>();
    f.offer->Add<RewardVideoAdCaller_ZK>()->reward = FindVideoReward("Foil");
    if (twoTier) {
        f.tier2 = foils("Foil2_");
        auto* foil = f.offer->Add<FoilObj2>();
        foil->AllFoils = f.tier1;
        foil->AllFoils2 = f.tier2;
        // Counts from zero, so 2 picks the third foil; in the two-tier offer the same index
        // applies to both lists.
        foil->Fnmbr = fnmbr;
    } else {
        auto* foil = f.offer->Add<FoilObj>();
        foil->AllFoils = f.tier1;
        foil->Fnmbr = fnmbr;
    }
    return f;
}

// With adverts switched off by a grown-up, no rewarded button asks for a video: the kinds a tap
// could repeat for free (five hearts on the unlock screen, the skip of an order) hide their button, the others pay
// at the tap, once as before.
TEST_F(RewardedVideoTest, AdvertsOffEveryKindPaysAtTheTapOrHidesWithoutAVideo) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    StartVideos();
    mediation.ready["m-rewarded"] = true;
    // A stored 1 means adverts are off. The mediation video is ready all the same, so the zero
    // shows below prove that the switch prevented the request.
    engine->Store().SetInt("AdvertsPref", 1);
    struct Case {
        std::string reward;
        bool hides;
    };
    const Case cases[] = {{"OrderHearts", false}, {"GiftPop", false},  {"UnlockHearts", true}, {"SkipOrder", true},
                          {"GiftPopOnBtn", false}, {"Foil", false}, {"HourlyGift", false}};
    // The engine is not restarted between the kinds, so its log keeps growing. The number of free
    // rewards is counted along with it and compared with the total in the log, not with 1.
    int paid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("reward " + c.reward);
        const int hearts = Hearts();
        const int cakeNum = engine->Store().GetInt("CakeNum");
        RewardVideoAdCaller_ZK* button = VideoButton("Btn" + c.reward, c.reward, 3);
        Frames(1);
        EXPECT_EQ(button->node->ActiveSelf(), !c.hides) << "a hidden kind goes as soon as it is on the screen";
        // Also called on the hidden kinds. Their button must pay nothing even when the call
        // reaches it, so no log line is added and neither hearts nor CakeNum change.
        button->CallRewardedVideo();
        Seconds(1.5);
        EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 0);
        EXPECT_TRUE(ResultProbe::heard.empty()) << "the video service was never asked";
        if (!c.hides) ++paid;
        int logged = 0;
        for (const auto& line : engine->GetServices().All(Channel::Logs))
            logged += line.text.find("the reward comes without a video") != std::string::npos;
        EXPECT_EQ(logged, paid);
        // OrderHearts alone adds its 3 hearts here. UnlockHearts hides its button, so its call
        // must leave the total as it was.
        EXPECT_EQ(Hearts(), hearts + (c.reward == "OrderHearts" ? 3 : 0));
        EXPECT_EQ(engine->Store().GetInt("CakeNum"), cakeNum) << "the skip never runs for free";
    }
    // Adverts on again: the same button asks for a video as before.
    engine->Store().SetInt("AdvertsPref", 0);
    RewardVideoAdCaller_ZK* bonus = VideoButton("Again", "OrderHearts", 4);
    bonus->CallRewardedVideo();
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 1);
}

// The interstitial caller and the video service ask for the network check through one flow: with
// no check in the scene the request is dropped, and an answer that comes after the asker went
// with its scene reaches nobody; each says so in its own words.
TEST_F(RewardedVideoTest, BothAskersOfTheNetworkCheckDropWhatFindsNoCheckOrNoAsker) {
    struct Case {
        const char* name;
        bool video;
        const char* noCheck;
        const char* gone;
    };
    const Case cases[] = {
        {"interstitial", false, "AdsCaller_ZK: no network check in the scene; request dropped",
         "AdsCaller_ZK: the network check answered a caller that is gone"},
        {"video", true, "WatchRewardedVideoAd_ZK: no network check in the scene; request dropped",
         "WatchRewardedVideoAd_ZK: the network check answered a service that is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        ping->Set(20);
        remote->Deliver("showAds", "true");
        StartVideos();
        // Both formats are ready, so a count of zero at the end means the requests were dropped
        // and not that there was nothing to show.
        mediation.ready["m-inter"] = mediation.ready["m-rewarded"] = true;
        Node* asker = engine->CreateNode("Asker");
        WatchRewardedVideoAd_ZK* askingService = nullptr;
        AdsCaller_ZK* askingCaller = nullptr;
        if (c.video) askingService = asker->Add<WatchRewardedVideoAd_ZK>();
        else (askingCaller = asker->Add<AdsCaller_ZK>())->isSplash = true;
        Node* requester = VideoButton("VideoBtn", "OrderHearts", 1)->node;
        // Captures by reference, so the second call uses the asker created later, after the
        // pointers have been set anew.
        auto ask = [&] {
            WatchRewardedVideoAd_ZK::SetCallBackObject(requester);
            if (c.video) askingService->CallRewardedAd();
            else askingCaller->CallingAdsThroughAssignIds(Adspref::JustStatic, false);
        };
        // Gone before the answer: nothing shows, nothing is paid.
        ask();
        // The request is waiting for its 20 ms reply when the asker goes. The answer then finds no
        // one, which is logged in other words than a missing check; the test makes sure that the
        // two are not confused.
        engine->Destroy(asker);
        Seconds(0.2);
        EXPECT_TRUE(Logged(c.gone));
        EXPECT_FALSE(Logged(c.noCheck));
        // No check in the scene at all.
        asker = engine->CreateNode("Asker2");
        if (c.video) askingService = asker->Add<WatchRewardedVideoAd_ZK>();
        else (askingCaller = asker->Add<AdsCaller_ZK>())->isSplash = true;
        // Removes just the check and leaves the rest of the configuration running. The frame after
        // it lets the removal take effect before the next request looks for a check.
        engine->Destroy(config->Get<CheckInternetConnectivity_ZK>());
        Frames(1);
        ask();
        Seconds(0.2);
        EXPECT_TRUE(Logged(c.noCheck));
        EXPECT_EQ(mediation.journal.Count("show inter m-inter") + mediation.journal.Count("show rewarded m-rewarded"), 0);
        EXPECT_EQ(Hearts(), 0);
    }
}

TEST_F(RewardedVideoTest, TheFoilWrapsOnlyAfterAWatchedVideoAndShowsOnlyItsOwnFoil) {
    for (bool twoTier : {false, true}) {
        SCOPED_TRACE(twoTier ? "FoilObj2" : "FoilObj");
        engine.reset();
        // Gives each kind of offer an empty second network, so the video marked ready for the
        // first kind cannot serve the request that has to fail for the second.
        network = FakeNetwork{};
        ResultProbe::heard.clear();
        ping->Set(std::nullopt);
        StartVideos();
        FoilFixture f = MakeFoilOffer(*engine, twoTier, 2);
        auto* caller = f.offer->Get<RewardVideoAdCaller_ZK>();
        // No ping reply and no loaded video make this request fail after the time-out. The offer
        // must keep its collider, or the player could not tap it again.
        caller->CallRewardedVideo();  // no video ready: nothing changes
        Seconds(1.2);
        EXPECT_FALSE(f.tier1[2]->ActiveSelf());
        ASSERT_NE(f.offer->Get<BoxCollider2D>(), nullptr) << "a failed video leaves the offer tappable";

        SecondReady();
        caller->CallRewardedVideo();
        caller->CallRewardedVideo();  // the second tap meets the running check
        Seconds(1.2);
        EXPECT_FALSE(f.tier1[2]->ActiveSelf()) << "asked, not yet watched";
        // The reward, not the tap or the showing, starts the wrapping. The collider goes with it,
        // so the offer cannot be tapped a second time while the foil is being laid on.
        SecondVideo()->OnEarnedReward({});
        Frames(1);
        EXPECT_EQ(f.offer->Get<BoxCollider2D>(), nullptr);
        for (const auto* tier : {&f.tier1, &f.tier2}) {
            if (tier->empty()) continue;
            EXPECT_FALSE((*tier)[0]->ActiveSelf());
            EXPECT_FALSE((*tier)[1]->ActiveSelf());
            EXPECT_TRUE((*tier)[2]->ActiveSelf()) << "Fnmbr 2: the third foil";
        }
        // Together with the single frame above this is 20 frames, just past the 18 frames that
        // make up 0.3 s. A little over a second later the wrapping and the offer are both hidden
        // and the chosen foil remains.
        Seconds(0.32);
        EXPECT_TRUE(f.tier1[2]->Children().front()->Get<Animator>()->Enabled()) << "wrapping 0.3 s after the foil shows";
        Seconds(1.05);
        EXPECT_FALSE(f.tier1[2]->Children().front()->ActiveSelf());
        EXPECT_TRUE(f.tier1[2]->ActiveSelf()) << "the foil stays on the cake";
        EXPECT_FALSE(f.offer->ActiveSelf());
    }
}

}  // namespace
}  // namespace cs::testing
