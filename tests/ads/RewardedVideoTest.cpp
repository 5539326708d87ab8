// The rewarded-video request path against scripted SDKs: both cascades, the flags, one reward per
// request, late and dropped results, adverts switched off, and the foil offer.
#include <gtest/gtest.h>

#include "tests/ads/AdLayerTestSupport.h"

using cs::testing::ResultProbe;
CS_REGISTER_COMPONENT(ResultProbe)

namespace cs::testing {
namespace {

// The rewarded-video path on AdLayerTest's advert configuration: the service, and buttons carrying
// the caller with a probe that hears the result messages.
class RewardedVideoTest : public AdLayerTest {
protected:
    // Lives on a node of the current engine, so it dangles after engine.reset() until StartVideos
    // sets it again.
    WatchRewardedVideoAd_ZK* service = nullptr;

    // Builds the scene in a fixed order: the advert layer with the caller's changes to its
    // configuration, then both networks, then the video service on a node of its own. The tests
    // set the ping before this call and mark videos as ready after it.
    void StartVideos(const std::function<void(AssignAdIds_ZK&)>& configure = {}) {
        Start(configure);
        StartBoth();
        service = engine->CreateNode("RewardedVideo")->Add<WatchRewardedVideoAd_ZK>();
        Frames(1);
    }
    // The probe sits on the same node as the caller, so results sent to the requester land in
    // ResultProbe::heard. `hearts` is the sum an "OrderHearts" video pays: a button made with 2
    // raises HeartsCollect by 2.
    RewardVideoAdCaller_ZK* VideoButton(const std::string& name, const std::string& reward, int hearts = 0) {
        Node* n = engine->CreateNode(name);
        n->Add<ResultProbe>();
        n->Add<cs::Button>();
        auto* caller = n->Add<RewardVideoAdCaller_ZK>();
        caller->reward = FindVideoReward(reward);
        caller->HeartNumbers = hearts;
        return caller;
    }
    // Looks up the newest rewarded object at each call, so it follows a replacement. The list must
    // not be empty, since back() would then be undefined: call it only after StartVideos.
    FakeRewarded* SecondVideo() { return network.rewardeds.back(); }
    void SecondReady() { SecondVideo()->state->loaded = true; }
    int Hearts() { return engine->Store().GetInt("HeartsCollect"); }
    bool Toasted(const std::string& text) const { return engine->GetServices().AnyContains(Channel::Toasts, text); }
};

// Each row starts a new scene and makes one request, then counts the shows on both networks. The
// rows at 119 and 120 ms pin the limit: a reply below 120 ms goes to the mediation SDK, one of
// exactly 120 ms already to the second network.
TEST_F(RewardedVideoTest, TheCascadeFollowsTheTestingFlagTheFamilyFlagAndThePing) {
    struct Case {
        const char* name;
        bool testing, family, showAds;
        std::optional<int> pingMs;
        // 0.0 means the video must show inside the call itself, 0.2 leaves room for a ping reply
        // of up to 120 ms, and 1.2 outlasts the wait for a reply that never comes.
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
        // The old engine goes before the fakes are replaced, so nothing of the last row's scene is
        // alive while they change. Fresh fakes also bring the show counts back to zero, which the
        // exact counts below rely on.
        engine.reset();
        mediation = FakeMediation{};
        network = FakeNetwork{};
        remote->Deliver("showAds", c.showAds ? "true" : "false");
        ping->Set(c.pingMs);
        StartVideos([&](AssignAdIds_ZK& a) {
            a.TestingInEditor = c.testing;
            a.IsForFamily = c.family;
        });
        // Both networks hold a video in every row, so the choice can come only from the flags and
        // the ping, not from one network having nothing to show.
        mediation.ready["m-rewarded"] = true;
        SecondReady();
        VideoButton("VideoBtn", "OrderHearts", 2)->CallRewardedVideo();
        if (c.testing) EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 1) << "no network check first";
        Seconds(c.wait);
        // Both counts are checked in each row, so a cascade that shows a video on both networks
        // fails as well as one that picks the wrong one.
        EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), c.mediationShown ? 1 : 0);
        EXPECT_EQ(SecondVideo()->state->shows, c.secondShown ? 1 : 0);
    }
}

// No video is marked ready here, so the online request fails for want of one. The offline half
// then checks two separate guards: the button stops the request without any message, while the
// service, when asked directly, answers with a failure.
TEST_F(RewardedVideoTest, NoVideoOrNoNetworkFailsWithItsToastAndPaysNothing) {
    ping->Set(20);
    remote->Deliver("showAds", "true");
    StartVideos();
    RewardVideoAdCaller_ZK* button = VideoButton("VideoBtn", "OrderHearts", 3);
    button->CallRewardedVideo();
    Seconds(0.2);
    EXPECT_EQ(ResultProbe::heard, std::vector<std::string>{"RewardedVideoFailed"});
    EXPECT_TRUE(Toasted("Sorry,No Video Available"));
    EXPECT_TRUE(product.Has("Ads MaxAdsThroughRemote RewardedVideo QuarnRewardedFailed"));

    // The probe's list is shared and keeps growing, and the checks compare it whole, so the first
    // failure must be cleared away before the next step.
    ResultProbe::heard.clear();
    net->SetOnline(false);
    button->CallRewardedVideo();
    EXPECT_TRUE(Toasted("No, Network Available")) << "offline at the button: no request at all";
    EXPECT_TRUE(ResultProbe::heard.empty());
    // This request goes past the button, so the test itself names the node that is to hear the
    // result.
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
    // The fake only records that it showed the video. The reward comes when the test calls the
    // SDK's callback, which lets it choose how often and how late the report arrives.
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});  // reported twice: paid once
    EXPECT_EQ(Hearts(), 4);
    EXPECT_EQ(ResultProbe::heard, std::vector<std::string>{"VideoWatches"});
    EXPECT_TRUE(bonus->node->Get<cs::Button>()->interactable) << "without BtnToFalse the button stays on";

    // The requester goes (the scene reloads) before its video pays.
    mediation.ready["m-rewarded"] = true;
    bonus->CallRewardedVideo();
    Seconds(0.2);
    // The video is already showing at this point and only its receiver goes. Hearts must stay at
    // 4; a second payment would make them 8.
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
    // The dropped request still takes over as the receiver of the running one's result. That is
    // why the total below is 5, the second button's sum, and not 1 (the first's) or 6 (both).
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
    first->CallRewardedVideo();
    Seconds(0.2);
    mediation.rewarded.onReceivedReward("m-rewarded", {}, {});
    // 5 from before plus the first button's 1: its new tap makes it the receiver again.
    EXPECT_EQ(Hearts(), 6);
}

TEST_F(RewardedVideoTest, TheSecondNetworkPaysThenClosesAndALaterLoadFailureReachesTheLastRequester) {
    ping->Set(std::nullopt);
    StartVideos();
    SecondReady();
    RewardVideoAdCaller_ZK* button = VideoButton("VideoBtn", "OrderHearts", 2);
    button->CallRewardedVideo();
    // With no ping reply the second network is used only once the check has given up, hence 1.2 s
    // rather than the 0.2 s of a fast ping.
    Seconds(1.2);
    FakeRewarded* video = SecondVideo();
    ASSERT_EQ(video->state->shows, 1);
    video->OnEarnedReward({});
    // Closing sends RewardedVideoFailed even after the reward was paid. A receiver hears both
    // messages in this order and must not take the second one as undoing the payment: the hearts
    // stay at 2.
    video->OnClosed();
    EXPECT_EQ(ResultProbe::heard, (std::vector<std::string>{"VideoWatches", "RewardedVideoFailed"}));
    EXPECT_EQ(Hearts(), 2);
    Seconds(30);
    SecondVideo()->OnFailedToLoad({});
    EXPECT_EQ(ResultProbe::heard.back(), "RewardedVideoFailed") << "long after: still the last requester";
    EXPECT_EQ(Hearts(), 2);
}

// An offer with three foils a tier; each foil's first child is its wrapping.
struct FoilFixture {
    // The nodes belong to the engine, so a fixture is good only until the next engine.reset().
    // tier2 stays empty for a one-tier offer.
    std::vector<Node*> tier1, tier2;
    Node* offer = nullptr;
};

// `fnmbr` is a zero-based index used for both tiers: 2 picks Foil1_2 and, with two tiers, Foil2_2
// as well. The offer's fields are all filled before any frame runs.
FoilFixture MakeFoilOffer(Engine& engine, bool twoTier, int fnmbr) {
    FoilFixture f;
    auto foils = [&](const char* prefix) {
        std::vector<Node*> out;
        for (int i = 0; i < 3; ++i) {
            Node* foil = engine.CreateNode(prefix + std::to_string(i));
            Node* wrap = engine.CreateNode("Wrap", foil);
            // The animator starts disabled and the foil inactive, so finding either of them on
            // later proves that the offer switched it on.
            wrap->Add<Animator>()->SetEnabled(false);
            foil->SetActive(false);
            out.push_back(foil);
        }
        return out;
    };
    f.tier1 = foils("Foil1_");
    f.offer = engine.CreateNode(twoTier ? "FoilD" : "Foil");
    // The collider is what makes the offer tappable. The foil test reads its presence as "still on
    // offer" and its removal as "taken".
    f.offer->Add<BoxCollider2D>();
    f.offer->Add<ResultProbe>();
    f.offer->Add<RewardVideoAdCaller_ZK>()->reward = FindVideoReward("Foil");
    if (twoTier) {
        f.tier2 = foils("Foil2_");
        auto* foil = f.offer->Add<FoilObj2>();
        foil->AllFoils = f.tier1;
        foil->AllFoils2 = f.tier2;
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
    // A video is ready and the ping is fast, so only this setting can keep the video away. 1
    // switches adverts off and 0 switches them on again. It is written after the scene has
    // started, so it must take effect without a restart.
    engine->Store().SetInt("AdvertsPref", 1);
    struct Case {
        std::string reward;
        // True for a kind whose button disappears; such a kind must also pay nothing when its
        // caller is run all the same.
        bool hides;
    };
    const Case cases[] = {{"OrderHearts", false}, {"GiftPop", false},  {"UnlockHearts", true}, {"SkipOrder", true},
                          {"GiftPopOnBtn", false}, {"Foil", false}, {"HourlyGift", false}};
    // The log is not emptied between rows, so the expected number of free rewards is a running
    // total: 1, 2, 2, 2, 3, 4, 5 over the seven kinds.
    int paid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("reward " + c.reward);
        const int hearts = Hearts();
        const int cakeNum = engine->Store().GetInt("CakeNum");
        RewardVideoAdCaller_ZK* button = VideoButton("Btn" + c.reward, c.reward, 3);
        // The button hides during a frame, not when it is created, so one must pass before the
        // check.
        Frames(1);
        EXPECT_EQ(button->node->ActiveSelf(), !c.hides) << "a hidden kind goes as soon as it is on the screen";
        // Called directly, so it runs for hidden buttons too. Their rows leave `paid` unchanged,
        // and one more log line would fail the count.
        button->CallRewardedVideo();
        Seconds(1.5);
        EXPECT_EQ(mediation.journal.Count("show rewarded m-rewarded"), 0);
        EXPECT_TRUE(ResultProbe::heard.empty()) << "the video service was never asked";
        if (!c.hides) ++paid;
        int logged = 0;
        for (const auto& line : engine->GetServices().All(Channel::Logs))
            logged += line.text.find("the reward comes without a video") != std::string::npos;
        EXPECT_EQ(logged, paid);
        // Every button is given 3 hearts, but only "OrderHearts" may add them to the store; the
        // other kinds must leave the total alone.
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
        mediation.ready["m-inter"] = mediation.ready["m-rewarded"] = true;
        Node* asker = engine->CreateNode("Asker");
        WatchRewardedVideoAd_ZK* askingService = nullptr;
        AdsCaller_ZK* askingCaller = nullptr;
        if (c.video) askingService = asker->Add<WatchRewardedVideoAd_ZK>();
        else (askingCaller = asker->Add<AdsCaller_ZK>())->isSplash = true;
        Node* requester = VideoButton("VideoBtn", "OrderHearts", 1)->node;
        // Captures by reference, so the second call goes to the component on Asker2, not to the
        // destroyed one.
        auto ask = [&] {
            WatchRewardedVideoAd_ZK::SetCallBackObject(requester);
            if (c.video) askingService->CallRewardedAd();
            else askingCaller->CallingAdsThroughAssignIds(Adspref::JustStatic, false);
        };
        // Gone before the answer: nothing shows, nothing is paid.
        ask();
        // The asker goes after its request has started but before the 20 ms ping answers, so the
        // reply finds it gone.
        engine->Destroy(asker);
        Seconds(0.2);
        EXPECT_TRUE(Logged(c.gone));
        // Shows that the first request did reach a check. It also gives the later check for the
        // same text its meaning, as the line cannot be left over from this step.
        EXPECT_FALSE(Logged(c.noCheck));
        // No check in the scene at all.
        asker = engine->CreateNode("Asker2");
        if (c.video) askingService = asker->Add<WatchRewardedVideoAd_ZK>();
        else (askingCaller = asker->Add<AdsCaller_ZK>())->isSplash = true;
        // Only the check is taken off; the rest of the advert configuration stays, so its absence
        // alone must cause the drop.
        engine->Destroy(config->Get<CheckInternetConnectivity_ZK>());
        Frames(1);
        ask();
        Seconds(0.2);
        EXPECT_TRUE(Logged(c.noCheck));
        // The mediation fake is not replaced between the rows, so this zero covers both askers and
        // both halves of each.
        EXPECT_EQ(mediation.journal.Count("show inter m-inter") + mediation.journal.Count("show rewarded m-rewarded"), 0);
        EXPECT_EQ(Hearts(), 0);
    }
}

// Follows one offer through a failed request, a request that shows a video, the reward and the
// wrapping, first with one tier and then with two. At each stage it checks what must not have
// happened yet.
TEST_F(RewardedVideoTest, TheFoilWrapsOnlyAfterAWatchedVideoAndShowsOnlyItsOwnFoil) {
    for (bool twoTier : {false, true}) {
        SCOPED_TRACE(twoTier ? "FoilObj2" : "FoilObj");
        engine.reset();
        network = FakeNetwork{};
        ResultProbe::heard.clear();
        ping->Set(std::nullopt);
        StartVideos();
        FoilFixture f = MakeFoilOffer(*engine, twoTier, 2);
        auto* caller = f.offer->Get<RewardVideoAdCaller_ZK>();
        caller->CallRewardedVideo();  // no video ready: nothing changes
        Seconds(1.2);
        EXPECT_FALSE(f.tier1[2]->ActiveSelf());
        ASSERT_NE(f.offer->Get<BoxCollider2D>(), nullptr) << "a failed video leaves the offer tappable";

        SecondReady();
        caller->CallRewardedVideo();
        caller->CallRewardedVideo();  // the second tap meets the running check
        Seconds(1.2);
        EXPECT_FALSE(f.tier1[2]->ActiveSelf()) << "asked, not yet watched";
        SecondVideo()->OnEarnedReward({});
        Frames(1);
        EXPECT_EQ(f.offer->Get<BoxCollider2D>(), nullptr);
        // With two tiers the same index must show in both. The one-tier offer leaves tier2 empty,
        // and it is skipped before its elements are read.
        for (const auto* tier : {&f.tier1, &f.tier2}) {
            if (tier->empty()) continue;
            EXPECT_FALSE((*tier)[0]->ActiveSelf());
            EXPECT_FALSE((*tier)[1]->ActiveSelf());
            EXPECT_TRUE((*tier)[2]->ActiveSelf()) << "Fnmbr 2: the third foil";
        }
        // Just past the 0.3 s delay, so the animator must be on by now. The further 1.05 s brings
        // the time to about 1.4 s after the reward, when the wrapping and the offer must both be
        // gone.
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
