// The advert layer showing adverts against scripted SDKs: the banner table and its band, the identifier
// lists of the second network, the family flag, the app-open gate, the revenue events, the placements,
// the callers and the errors the facades drop.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/ads/AdLayerTestSupport.h"

namespace cs::testing {
namespace {

// Walks one banner through show, hide, banners off and a fresh request. BannerStatus holds 0 after
// a show and 1 after a hide.
TEST_F(AdLayerTest, BannerCallsFollowTheTableOfViewAndSwitch) {
    Start();
    StartBoth();
    ASSERT_EQ(network.BannerCount(), 1) << "the banner loop asks at once";
    // Keeps the state record and not the banner itself, so its destroyed and deleted marks can be
    // read after the view has been retired.
    FakeAdState& first = *network.LastBanner()->state;
    ids->ShowBanner();
    EXPECT_EQ(first.shows, 1);
    EXPECT_EQ(Store().GetInt("BannerStatus"), 0);
    ids->HideBanner();
    EXPECT_EQ(first.hides, 1);
    EXPECT_EQ(Store().GetInt("BannerStatus"), 1);
    // From here banners are switched off while a view still exists, so ShowBanner has to remove
    // that view instead of showing it.
    ids->showBanner = ShowBannerEnum::hideBanner;
    ids->ShowBanner();
    EXPECT_TRUE(first.destroyed) << "banners off: an existing view goes";
    EXPECT_EQ(IntitializeQuarnAds_ZK::bannerView, nullptr);
    ids->HideBanner();  // no view: nothing
    // Still one banner: hiding without a view must not ask for a new one.
    EXPECT_EQ(network.BannerCount(), 1);
    ids->ShowBanner();
    EXPECT_EQ(network.BannerCount(), 2) << "no view: a new one is asked for even with banners off";
    // Retiring has two stages: the view is destroyed within the call, and its object is freed one
    // frame later.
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
    // The height follows the banner type and the edge follows the position: simple banners take
    // 150, smart and adaptive ones 165, and a corner counts as its top or bottom edge.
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
        // The opposite edge is checked too, so a band reserved on the wrong side or on both sides
        // fails the test.
        const Edge other = c.edge == Edge::Bottom ? Edge::Top : Edge::Bottom;
        // Configuring a position and type must not reserve anything; the band begins with the
        // first ShowBanner.
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f) << "nothing asked for yet";
        ids->ShowBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height) << "kept free before the SDK starts";
        EXPECT_EQ(engine->ReservedBand(other), 0.0f);
        StartBoth();
        ids->ShowBanner();
        // A second ShowBanner after the SDKs have started sets the same band and does not add to
        // it: 150 stays 150, not 300.
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height);
        ids->HideBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f);
        // After a hide, a plain request is enough to reserve the band again.
        ids->RequestBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), c.height);
        // The band is in place at this point, so the zero below shows that switching banners off
        // releases it.
        ids->showBanner = ShowBannerEnum::hideBanner;
        ids->ShowBanner();
        EXPECT_EQ(engine->ReservedBand(c.edge), 0.0f) << "banners off: no band";
    }
    engine.reset();
    Start([](AssignAdIds_ZK& a) { a.adsPosition = ads::AdPosition::Center; });
    ids->ShowBanner();
    // Both edges are summed, so one check covers top and bottom.
    EXPECT_EQ(engine->ReservedBand(Edge::Bottom) + engine->ReservedBand(Edge::Top), 0.0f) << "a centred banner takes no band";
    engine.reset();
    Start();
    StartBoth();
    // The first failure moves on to the second banner unit and the second uses up the list, which
    // brings in the mediation banner.
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    ASSERT_EQ(mediation.journal.Count("create banner m-banner"), 1);
    EXPECT_EQ(engine->ReservedBand(Edge::Top), 150.0f) << "the mediation fallback banner shows at the top";
    // The fallback belongs to the mediation side, so its own hide has to give the top band back.
    lovin->HideBanner();
    EXPECT_EQ(engine->ReservedBand(Edge::Top), 0.0f);
}

// Two failures in a row: the first moves to the next unit, the second leaves the second network
// for the mediation banner.
TEST_F(AdLayerTest, BannerUnitsMoveOnThenFallBackToTheMediationBanner) {
    Start();
    StartBoth();
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    EXPECT_EQ(network.LastBanner()->state->unit, "banner-b");
    // BannerID is the zero-based place in the unit list, so 1 stands for banner-b.
    EXPECT_EQ(Store().GetInt("BannerID"), 1);
    network.LastBanner()->OnFailedToLoad({ads::kErrorNoFill, ""});
    EXPECT_EQ(mediation.journal.Count("create banner m-banner"), 1);
    // Both failures are reported, including the last one, which has no further unit to try.
    EXPECT_EQ(std::count(product.labels.begin(), product.labels.end(), "Ads Banner FailedShow"), 2);
}

// Follows the interstitial list down to its end and back to its start, then tries a rewarded index
// that lies outside the list.
TEST_F(AdLayerTest, IdentifierListsMoveOnAtFailuresAndGoBackToTheFirstAfterAShow) {
    Start();
    StartBoth();
    ASSERT_EQ(network.interstitials.back()->state->unit, "inter-a");
    network.interstitials.back()->OnFailedToLoad({});
    EXPECT_EQ(network.interstitials.back()->state->unit, "inter-b");
    // The count is taken before the second failure, so any retry would show up as one more
    // interstitial.
    const size_t made = network.interstitials.size();
    network.interstitials.back()->OnFailedToLoad({});
    EXPECT_EQ(network.interstitials.size(), made) << "the last unit failed: no further retry";
    // The index stays on the last unit instead of running past the end of the list.
    EXPECT_EQ(Store().GetInt("InterstitialID"), 1);
    // Loads the last unit by hand, as if it had filled after all, so that a completed show can
    // follow.
    network.interstitials.back()->state->loaded = true;
    EXPECT_TRUE(quarn->HasQuarnInterstialAvaible());
    network.interstitials.back()->OnClosed();
    // Closing after a show puts the index back to 0 and asks for inter-a again, so the first unit
    // gets its turn once more.
    EXPECT_EQ(Store().GetInt("InterstitialID"), 0);
    EXPECT_EQ(network.interstitials.back()->state->unit, "inter-a");
    // Units beyond the list are the single field; the test switch names the test units.
    Store().SetInt("RewardedAdID", 5);
    // The stored index 5 has no entry in the list, so the request falls back to the single
    // configured unit.
    quarn->CallRewardBasedVideo();
    EXPECT_EQ(network.rewardeds.back()->state->unit, "q-rewarded");
    // The index is still 5 here, so the test unit must win over both the list and the single
    // field.
    ids->QuarnTestIds = true;
    quarn->CallRewardBasedVideo();
    EXPECT_EQ(network.rewardeds.back()->state->unit, "house-test-rewarded");
}

// Checks the family build first, then switches the flag off and sees the consent choice take
// effect.
TEST_F(AdLayerTest, FamilyFlagTagsEveryRequestAndConsentSetsTheNpaExtra) {
    Start();
    StartBoth();
    EXPECT_TRUE(network.configuration.tagForUnderAgeOfConsent);
    // Goes through each load recorded so far, whatever kind of advert made it; the kind is printed
    // when a check fails.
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
    // The mediation network is told of no consent for the same reason.
    EXPECT_FALSE(mediation.consent);
    // With the family flag off the same consent choice counts: mediation consent turns true, npa
    // becomes 0 and the under-age tag is dropped.
    ids->IsForFamily = false;
    lovin->CallAds();
    EXPECT_TRUE(mediation.consent);
    quarn->RequestQuarnInterstitial();
    EXPECT_FALSE(network.configuration.tagForUnderAgeOfConsent);
    EXPECT_EQ(network.interstitials.back()->state->loads.back().Extra("npa"), "0");
    // This is a static that outlives the test, so it is put back for the tests that follow.
    AdsInitilizer::PersonlizedAds = false;
}

// Tries to show the app-open advert 0.3 s and then 0.6 s after the interstitial closes, on either
// side of the half-second limit.
TEST_F(AdLayerTest, AppOpenWaitsHalfASecondAfterAMediationInterstitialCloses) {
    Start();
    StartBoth();
    network.FillAppOpen();
    ASSERT_TRUE(AppOpenAdManager::Instance().IsAdAvailable());
    mediation.inter.onDisplayed("m-inter", {});
    // IsFromAd reads the other way round from its name: false is the shut gate, true the open one.
    EXPECT_FALSE(IntitializeQuarnAds_ZK::IsFromAd);
    mediation.inter.onHidden("m-inter", {});
    Seconds(0.3);
    // Losing and regaining the focus stands for the player leaving the game and coming back, which
    // is what makes the app-open advert try to show.
    engine->SetFocus(false);
    engine->SetFocus(true);
    // The log line shows that the gate refused the advert, since a missing advert would also leave
    // the count at 0.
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
        bool interstitialJustClosed;  // a mediation interstitial closed 0.3 s before the video opened
    };
    // Both networks run with a paid and an unpaid video, and again with an interstitial closed
    // just before.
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
        const std::shared_ptr<FakeAdState> appOpen = network.FillAppOpen();
        // The gate must start open, or the refusals below would prove nothing.
        ASSERT_TRUE(IntitializeQuarnAds_ZK::IsFromAd);
        if (c.interstitialJustClosed) {
            mediation.inter.onDisplayed("m-inter", {});
            mediation.inter.onHidden("m-inter", {});
            // Leaves 0.2 s of the interstitial's half second, so its reopening would fall due
            // while the video is playing if it were not called off.
            Seconds(0.3);
        }
        // Held in a variable so that later events go to this same video, whichever one is last in
        // the list by then.
        FakeRewarded* video = network.rewardeds.back();
        if (c.mediation) {
            mediation.ready["m-rewarded"] = true;
            lovin->ShowRewardedAd(nullptr);
            mediation.rewarded.onDisplayed("m-rewarded", {});
        } else {
            video->OnOpening();
        }
        engine->SetFocus(false);  // the video takes the screen
        // The reward comes 0.2 s in and the close 2 s later, far beyond half a second, so a gate
        // timed from the reward would already be open.
        Seconds(0.2);
        if (c.rewarded) {
            if (c.mediation) mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
            else video->OnEarnedReward({});
        }
        Seconds(2.0);  // the child looks at "Reward earned!" a while
        EXPECT_FALSE(IntitializeQuarnAds_ZK::IsFromAd) << "shut while the video is on the screen";
        // The focus returns before the close is reported, so the gate must still be shut at this
        // moment.
        engine->SetFocus(true);  // the close
        if (c.mediation) mediation.rewarded.onHidden("m-rewarded", {});
        else video->OnClosed();
        EXPECT_EQ(appOpen->shows, 0) << "no advert straight after the video";
        // The first return comes 0.3 s after the close and is refused; another 0.3 s makes 0.6 s,
        // and the second return shows the advert.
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

// A banner the game has hidden must not come back because an app-open advert was shown over it and
// dismissed.
TEST_F(AdLayerTest, AppOpenOverAHiddenBannerLeavesItHidden) {
    Start();
    StartBoth();
    ids->HideBanner();
    FakeAppOpen* ad = nullptr;
    // Hands back the advert itself, so the test can raise its presented and dismissed events by
    // hand.
    network.FillAppOpen(&ad);
    AppOpenAdManager::Instance().ShowAdIfAvailable();
    ad->OnPresented();
    ad->OnDismissed();
    EXPECT_EQ(Store().GetInt("BannerStatus"), 1);
    EXPECT_EQ(network.LastBanner()->state->shows, 0);
    // One load comes from the start and one follows the show.
    EXPECT_EQ(network.appOpenLoads.size(), 2u) << "a new app-open advert is asked for";
}

// The reward and the close are separate events, and the listener hears a result for each, in that
// order.
TEST_F(AdLayerTest, RewardedVideoThatPaysThenClosesSendsBothResults) {
    Start();
    StartBoth();
    Node* button = engine->CreateNode("VideoButton");
    button->Add<ResultProbe>();
    WatchRewardedVideoAd_ZK::SetCallBackObject(button);
    FakeRewarded* video = network.rewardeds.back();
    // Shared ownership keeps the state readable after the video object has been freed, which the
    // last check needs.
    const std::shared_ptr<FakeAdState> state = video->state;
    video->OnEarnedReward({});
    EXPECT_FALSE(state->destroyed) << "the paid video stays until the player closes it";
    video->OnClosed();
    // The close sends RewardedVideoFailed even after a paid video, so a listener has to expect it
    // following VideoWatches.
    EXPECT_EQ(ResultProbe::heard, (std::vector<std::string>{"VideoWatches", "RewardedVideoFailed"}));
    EXPECT_TRUE(state->destroyed);
    Frames(1);
    EXPECT_TRUE(state->deleted);
}

// Comparing whole vectors checks the order of the six parameters as well as their names and
// values.
TEST_F(AdLayerTest, PaidImpressionsReportSixParametersInOrder) {
    Start();
    StartBoth();
    // The second network gives its value in millionths, so 1500 has to be reported as 0.0015.
    network.interstitials.back()->OnPaid({1500, "USD"});
    // The mediation value is already in whole units and goes through unchanged as 0.012; its
    // format also keeps the SDK's capitals.
    mediation.rewarded.onRevenuePaid("m-rewarded", {"House Mediation", "m-rewarded", "REWARDED", 0.012});
    ASSERT_EQ(revenue.events.size(), 2u);
    // Named for the second network, not for its place: this is the event that arrives first.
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

// The mediation network is picked when showAds is true and the ping is fast; otherwise the second
// network shows the advert.
TEST_F(AdLayerTest, PlacementsPickTheNetworkByFamilyFlagAndPing) {
    struct Case {
        bool showAds;
        std::optional<int> pingMs;
        bool mediationShown, secondShown;
    };
    // 119 ms still counts as fast and 150 ms does not; a missing ping is treated like a slow one,
    // and showAds false overrides even 20 ms.
    const Case cases[] = {{false, 20, false, true}, {true, 20, true, false}, {true, 119, true, false},
                          {true, 150, false, true}, {true, std::nullopt, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.showAds) + " " + std::to_string(c.pingMs.value_or(-1)));
        // The fakes and labels are renewed for each case, since journal entries and show counts
        // left over from the last one would upset the exact counts below.
        engine.reset();
        mediation = FakeMediation{};
        network = FakeNetwork{};
        product.labels.clear();
        remote->Deliver("showAds", c.showAds ? "true" : "false");
        ping->Set(c.pingMs);
        Start();
        StartBoth();
        // Both networks have an interstitial ready, so the choice depends on the flag and the ping
        // and not on what is loaded.
        mediation.ready["m-inter"] = true;
        network.interstitials.back()->state->loaded = true;
        ids->CallInterstitialAd(Adspref::GamePause, true);
        ids->CallingAdsThroughAssignIds(Adspref::Menu, false);  // meets the running check: dropped
        // Gives the network check time to answer before the results are counted.
        Seconds(1.2);
        EXPECT_EQ(mediation.journal.Count("show inter m-inter"), c.mediationShown ? 1 : 0);
        EXPECT_EQ(network.interstitials.back()->state->shows, c.secondShown ? 1 : 0);
        // The dropped request still leaves its placement behind, so the caller holds Menu and not
        // GamePause.
        EXPECT_EQ(caller->AdsType, Adspref::Menu);
        EXPECT_EQ(std::count(product.labels.begin(), product.labels.end(), "Ads Interstitial Request"),
                  c.pingMs && *c.pingMs <= kFastPingMs ? 1 : 0)
            << "a slow or missing ping reads as offline: no request report";
        if (c.mediationShown) EXPECT_TRUE(product.Has("Ads MaxAdsThroughRemote Interstitial MaxShow"));
        EXPECT_TRUE(Logged("Network check busy: request dropped"));
    }
}

// Enabling the component is enough to ask for an advert; a check that answers after the caller is
// destroyed must show nothing.
TEST_F(AdLayerTest, AnEnabledCallerAsksByItselfAndOneDestroyedMeanwhileHearsNothing) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    Start();
    StartBoth();
    mediation.ready["m-inter"] = true;
    Node* screen = engine->CreateNode("Screen");
    // Switched off before the component is added, so AdsType is already set when enabling triggers
    // the request.
    screen->SetActive(false);
    screen->Add<AdsCaller_ZK>()->AdsType = Adspref::JustStatic;
    screen->SetActive(true);
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show inter m-inter"), 1) << "enabled and not a splash: it asks by itself";
    // An advert is ready again, so a count that stays at 1 can be put down to the missing caller.
    mediation.ready["m-inter"] = true;
    screen->SetActive(false);
    screen->SetActive(true);
    // Destroyed straight after being enabled, while the check that enabling started has yet to
    // answer.
    engine->Destroy(screen);
    Seconds(0.2);
    EXPECT_EQ(mediation.journal.Count("show inter m-inter"), 1);
    EXPECT_TRUE(Logged("AdsCaller_ZK: the network check answered a caller that is gone"));
}

// An SDK that raises errors: the facade drops them, the log keeps them.
class ThrowingMediation final : public ads::MediationSdk {
public:
    void SetHasUserConsent(bool) override {}
    // The first error CallAds meets; setting the consent before it passes quietly.
    void SetSdkKey(const std::string&) override { throw std::runtime_error("key refused"); }
    void Initialize(std::function<void()>) override {}
    bool IsInitialized() const override { return true; }
    void SetInterstitialListener(ads::MediationFullscreenListener) override {}
    void LoadInterstitial(const std::string&) override { throw std::runtime_error("load refused"); }
    // Reports an advert as ready, so the facade goes on to ShowInterstitial and its error instead
    // of stopping for want of an advert.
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

// An error that escaped a facade would end the test at that call, so reaching the log checks
// already shows that all four were caught.
TEST_F(AdLayerTest, ErrorsTheFacadesDropStillLeaveALogLine) {
    ThrowingMediation throwing;
    // Put in place before Start, so the advert layer comes up with the throwing SDK.
    AdSdkAccess::mediation = &throwing;
    Start();
    lovin->CallAds();
    lovin->LoadInterstitialAd();
    lovin->ShowInterstitialAd(nullptr);
    lovin->InitializeBannerAds();
    // Each expected line names the facade, the method and the SDK's own message, so a dropped
    // error can be traced to its call.
    for (const char* line : {"IntiizeLovin_ZK.CallAds: error dropped: key refused",
                             "IntiizeLovin_ZK.LoadInterstitialAd: error dropped: load refused",
                             "IntiizeLovin_ZK.ShowInterstitialAd: error dropped: show refused",
                             "IntiizeLovin_ZK.InitializeBannerAds: error dropped: banner refused"})
        EXPECT_TRUE(Logged(line)) << line;
}

}  // namespace
}  // namespace cs::testing
