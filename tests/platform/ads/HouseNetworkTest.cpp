// The house advert network behind both advert SDK interfaces: loads answered after their latency
// and only between frames, fill / no fill / failure with the configured codes, full-screen adverts
// that take the focus and the touches, the close button's delay, the rewarded countdown, paid
// values, advert objects destroyed in their own callbacks, and the settings file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdSdks.h"
#include "platform/ads/HouseNetwork.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

using namespace cs::ads;

// Notes every focus change of the app, as a game behaviour hears it.
class FocusProbe : public Behaviour {
public:
    // Must be set before the first focus change, since the handler uses it without a check. SetUp
    // does so right after adding the behaviour.
    std::vector<std::string>* log = nullptr;
    void OnApplicationFocus(bool focused) override { log->push_back(focused ? "focus gained" : "focus lost"); }
};

class HouseNetworkTest : public EngineTest {
protected:
    // The focus probe and the listeners write to this one list, so a test can check the order
    // between a focus change and an advert callback.
    std::vector<std::string> heard;

    void SetUp() override {
        // The base class goes first because the lines below already use its engine.
        EngineTest::SetUp();
        Node* probe = engine->CreateNode("Probe");
        probe->Add<FocusProbe>()->log = &heard;
        HouseSettings& s = House().Settings();
        s.startLatency = 0.1;
        // Gives every format the same predictable answer: a fill after 0.5 s that pays 1500
        // millionths. The tests wait 0.6 s for a load because of this latency and change only the
        // entries they are about.
        for (auto network : {HouseNetworkId::Mediation, HouseNetworkId::Second})
            for (auto format : {HouseFormat::Banner, HouseFormat::BigBanner, HouseFormat::Interstitial,
                                HouseFormat::Rewarded, HouseFormat::AppOpen})
                s.Of(network, format) = HouseFormatSetting{HouseOutcome::Fill, 0, 0.5, 1500, 1.0};
    }

    void StartMediation() {
        bool started = false;
        Mediation().Initialize([&] { started = true; });
        // Twice the start latency of 0.1 s. The callback refers to a local variable, so it has to
        // run before this function returns, and the check below confirms it.
        Seconds(0.2f);
        ASSERT_TRUE(started);
    }
    // The two networks start independently, so a test that uses both has to call both helpers.
    void StartSecond() {
        bool started = false;
        SecondNetwork().Initialize([&] { started = true; });
        Seconds(0.2f);
        ASSERT_TRUE(started);
    }

    // Turns each callback into a short line with the unit name. The same listener serves
    // interstitials and rewarded videos, so tests that register it twice tell them apart by the
    // unit.
    MediationFullscreenListener Listener() {
        MediationFullscreenListener l;
        l.onLoaded = [this](const std::string& u, const ImpressionRecord&) { heard.push_back("loaded " + u); };
        l.onLoadFailed = [this](const std::string& u, const MediationError& e) {
            heard.push_back("failed " + u + " " + MediationErrorCodeName(e.code));
        };
        l.onDisplayed = [this](const std::string& u, const ImpressionRecord&) { heard.push_back("displayed " + u); };
        l.onDisplayFailed = [this](const std::string& u, const MediationError& e, const ImpressionRecord&) {
            heard.push_back("display failed " + u + " " + MediationErrorCodeName(e.code));
        };
        l.onClicked = [this](const std::string& u, const ImpressionRecord&) { heard.push_back("clicked " + u); };
        l.onHidden = [this](const std::string& u, const ImpressionRecord&) { heard.push_back("hidden " + u); };
        l.onRevenuePaid = [this](const std::string& u, const ImpressionRecord& r) {
            // std::to_string prints six decimals, so 1500 millionths, which is 0.0015, appears as
            // "0.001500".
            heard.push_back("paid " + u + " " + r.adFormat + " " + std::to_string(r.revenue));
        };
        l.onReceivedReward = [this](const std::string& u, const MediationReward&, const ImpressionRecord&) {
            heard.push_back("reward " + u);
        };
        return l;
    }

    // The node the topmost touch at the middle of the screen reaches.
    Node* TouchedAtMiddle() { return engine->HitTest({engine->ScreenWidth() / 2.0f, engine->ScreenHeight() / 2.0f}); }
};

TEST_F(HouseNetworkTest, AnInterstitialLoadsAfterItsLatencyShowsClosesAfterFiveSecondsAndHandsTheFocusBack) {
    StartMediation();
    Mediation().SetInterstitialListener(Listener());
    Mediation().LoadInterstitial("inter-1");
    EXPECT_TRUE(heard.empty()) << "nothing is answered inside the call";
    // The latency is 0.5 s: at 0.45 s the advert must not be ready, and 0.1 s later, at 0.55 s, it
    // must be.
    Seconds(0.45f);
    EXPECT_FALSE(Mediation().IsInterstitialReady("inter-1"));
    Seconds(0.1f);
    ASSERT_EQ(heard, std::vector<std::string>{"loaded inter-1"});
    ASSERT_TRUE(Mediation().IsInterstitialReady("inter-1"));

    heard.clear();
    Mediation().ShowInterstitial("inter-1");
    EXPECT_TRUE(heard.empty());
    // Readiness ends inside the call, while the callbacks wait for the next frame. A second show
    // in the same frame therefore finds nothing to show.
    EXPECT_FALSE(Mediation().IsInterstitialReady("inter-1")) << "a shown advert is used up";
    Frames(1);
    // The game hears the loss of focus before the advert reports itself, and the payment follows
    // the display.
    EXPECT_EQ(heard, (std::vector<std::string>{"focus lost", "displayed inter-1", "paid inter-1 INTER 0.001500"}));
    ASSERT_TRUE(House().Showing());

    heard.clear();
    std::string why;
    // 4.9 s is just short of the 5 s delay, and the 0.2 s added below brings it to 5.1 s.
    Seconds(4.9f);
    EXPECT_FALSE(House().Close(why)) << "the close button is not there before 5 s";
    EXPECT_NE(TouchedAtMiddle(), nullptr) << "the advert takes the touches meant for the game";
    Seconds(0.2f);
    ASSERT_TRUE(House().Close(why)) << why;
    // Close succeeded, but its effects wait for the next frame, just like the answers to loads and
    // shows.
    EXPECT_TRUE(heard.empty());
    Frames(1);
    // Focus first: a hidden handler that reopens the app-open gate must not see the resume.
    EXPECT_EQ(heard, (std::vector<std::string>{"focus gained", "hidden inter-1"}));
    EXPECT_FALSE(House().Showing());
}

TEST_F(HouseNetworkTest, LoadsAnswerAsTheSettingsSay) {
    struct Case {
        HouseNetworkId network;
        HouseFormat format;
        HouseOutcome outcome;
        int code;
        std::string expected;
    };
    // Mediation reports errors by name and the second network by number. An empty answer ignores
    // the configured code: it is NoFill on one side and 3 on the other. A failure passes its code
    // on, so 3 reads as NetworkTimeout in mediation and 2 stays 2 on the second network. The
    // app-open load returns a text in place of an error object.
    const std::vector<Case> cases = {
        {HouseNetworkId::Mediation, HouseFormat::Interstitial, HouseOutcome::Fill, 0, "loaded"},
        {HouseNetworkId::Mediation, HouseFormat::Interstitial, HouseOutcome::Empty, 0, "failed NoFill"},
        {HouseNetworkId::Mediation, HouseFormat::Rewarded, HouseOutcome::Fail, 3, "failed NetworkTimeout"},
        {HouseNetworkId::Mediation, HouseFormat::Banner, HouseOutcome::Fail, 2, "failed NetworkError"},
        {HouseNetworkId::Second, HouseFormat::Interstitial, HouseOutcome::Empty, 0, "failed 3"},
        {HouseNetworkId::Second, HouseFormat::Rewarded, HouseOutcome::Fail, 2, "failed 2"},
        {HouseNetworkId::Second, HouseFormat::BigBanner, HouseOutcome::Fill, 0, "loaded"},
        {HouseNetworkId::Second, HouseFormat::AppOpen, HouseOutcome::Fail, 7, "failed Load failed (code 7)"},
    };
    StartMediation();
    StartSecond();
    // Held outside the loop so that each advert is still alive when its answer comes. An advert
    // destroyed while loading is never answered.
    std::unique_ptr<InterstitialAd> inter;
    std::unique_ptr<RewardedAd> rewarded;
    std::unique_ptr<BannerView> banner;
    std::unique_ptr<AppOpenAd> appOpen;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(HouseNetworkName(c.network)) + " " + HouseFormatName(c.format));
        // A unit of its own per case: loading a unit that is already loaded does nothing.
        const std::string unit = "u" + std::to_string(index++);
        // The latency here is 0.3 s, so the waits below look at 0.25 s, before the answer, and at
        // 0.35 s, after it.
        House().Settings().Of(c.network, c.format) = HouseFormatSetting{c.outcome, c.code, 0.3, 1500, 1.0};
        std::string answer;
        if (c.network == HouseNetworkId::Mediation) {
            MediationFullscreenListener l;
            l.onLoaded = [&](const std::string&, const ImpressionRecord&) { answer = "loaded"; };
            l.onLoadFailed = [&](const std::string&, const MediationError& e) { answer = std::string("failed ") + MediationErrorCodeName(e.code); };
            MediationBannerListener b;
            // Banners have a listener type of their own, but the two load callbacks have the same
            // form and can be shared.
            b.onLoaded = l.onLoaded;
            b.onLoadFailed = l.onLoadFailed;
            Mediation().SetInterstitialListener(l);
            Mediation().SetRewardedListener(l);
            Mediation().SetBannerListener(b);
            if (c.format == HouseFormat::Interstitial) Mediation().LoadInterstitial(unit);
            else if (c.format == HouseFormat::Rewarded) Mediation().LoadRewarded(unit);
            else Mediation().CreateBanner(unit, AdPosition::Top);
        } else {
            auto onLoaded = [&] { answer = "loaded"; };
            auto onFailed = [&](const AdError& e) { answer = "failed " + std::to_string(e.code); };
            if (c.format == HouseFormat::Interstitial) {
                inter = SecondNetwork().CreateInterstitial(unit);
                inter->OnLoaded = onLoaded;
                inter->OnFailedToLoad = onFailed;
                inter->Load({});
            } else if (c.format == HouseFormat::Rewarded) {
                rewarded = SecondNetwork().CreateRewarded(unit);
                rewarded->OnLoaded = onLoaded;
                rewarded->OnFailedToLoad = onFailed;
                rewarded->Load({});
            } else if (c.format == HouseFormat::BigBanner) {
                banner = SecondNetwork().CreateBannerView(unit, BannerSize::MediumRectangle, AdPosition::Center);
                banner->OnLoaded = onLoaded;
                banner->OnFailedToLoad = onFailed;
                banner->Load({});
            } else {
                SecondNetwork().LoadAppOpen(unit, ScreenOrientation::Portrait, {},
                                            [&](std::unique_ptr<AppOpenAd> ad, const std::string& error) {
                                                // On failure the pointer is null and only the text
                                                // tells why. On success the caller becomes the owner
                                                // and has to keep the advert.
                                                answer = ad ? "loaded" : "failed " + error;
                                                appOpen = std::move(ad);
                                            });
            }
        }
        Seconds(0.25f);
        EXPECT_EQ(answer, "") << "answered before its latency";
        Seconds(0.1f);
        EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(HouseNetworkTest, LoadsBeforeTheSdkHasStartedFail) {
    Mediation().SetInterstitialListener(Listener());
    Mediation().LoadInterstitial("early");
    auto inter = SecondNetwork().CreateInterstitial("early");
    // Starts at -1 so that a callback which never runs cannot pass for an error code.
    int code = -1;
    inter->OnFailedToLoad = [&](const AdError& e) { code = e.code; };
    inter->Load({});
    // One frame is enough: a load before the start fails at once and does not wait for the 0.5 s
    // latency.
    Frames(1);
    // The same mistake has two faces: mediation reports a general InternalError, the second
    // network a code of its own for not being initialized.
    EXPECT_EQ(heard, std::vector<std::string>{"failed early InternalError"});
    EXPECT_EQ(code, kErrorNotInitialized);
}

TEST_F(HouseNetworkTest, TheRewardComesOnlyWhenTheCountdownEnds) {
    House().Settings().rewardedSeconds = 15.0;
    StartMediation();
    Mediation().SetRewardedListener(Listener());
    for (bool watchToTheEnd : {false, true}) {
        SCOPED_TRACE(watchToTheEnd ? "watched" : "closed early");
        Mediation().LoadRewarded("video");
        Seconds(0.6f);
        // Drops the "loaded" line, so the list covers only this showing and a reward from the
        // first round cannot count for the second.
        heard.clear();
        Mediation().ShowRewarded("video");
        Seconds(1.0f);
        Node* countdown = engine->FindByName("Countdown");
        ASSERT_NE(countdown, nullptr);
        // One of the 15 seconds has passed, so the label shows 14.
        EXPECT_EQ(countdown->Get<Text>()->text, "Reward in 14 s");
        ASSERT_NE(engine->FindByName("Close"), nullptr) << "a rewarded video can always be closed (its button is shown)";
        // With the second already spent, this makes 15.1 s for the watched run, just past the
        // countdown, and 14.8 s for the early one, just before it.
        if (watchToTheEnd) Seconds(14.1f);
        else Seconds(13.8f);
        std::string why;
        // Closing succeeds in both runs. What an early close costs is the reward, not the way out.
        ASSERT_TRUE(House().Close(why)) << why;
        Frames(1);
        const bool rewarded = std::find(heard.begin(), heard.end(), "reward video") != heard.end();
        EXPECT_EQ(rewarded, watchToTheEnd);
        // The hidden callback comes last, after any reward, so a game may finish its handling of
        // the video there.
        EXPECT_EQ(heard.back(), "hidden video");
    }
}

TEST_F(HouseNetworkTest, TheCloseButtonAppearsAfterFiveSecondsAndATapOnItClosesTheAdvert) {
    StartSecond();
    auto appOpen = std::unique_ptr<AppOpenAd>();
    SecondNetwork().LoadAppOpen("open", ScreenOrientation::Portrait, {},
                                [&](std::unique_ptr<AppOpenAd> ad, const std::string&) { appOpen = std::move(ad); });
    Seconds(0.6f);
    ASSERT_TRUE(appOpen);
    bool dismissed = false;
    // The app-open advert exists only once its load has succeeded, so its handlers can be set only
    // now, before Show.
    appOpen->OnDismissed = [&] { dismissed = true; };
    appOpen->Show();
    Seconds(1.0f);
    Node* fullscreen = engine->FindByName("Fullscreen");
    ASSERT_NE(fullscreen, nullptr);
    Node* close = fullscreen->Find("Close");
    ASSERT_NE(close, nullptr);
    // The button node is there from the beginning but inactive. At 1.0 s it must be hidden, and
    // 4.1 s later, at 5.1 s, it must be active.
    EXPECT_FALSE(close->ActiveSelf());
    Seconds(4.1f);
    ASSERT_TRUE(close->ActiveSelf());
    // A finger on the close button: pressed and released over it.
    const Vec2 at = engine->ScreenPointOf(close);
    // Makes sure that nothing lies over the button, so the press below really lands on it.
    EXPECT_EQ(engine->HitTest(at), close);
    FrameInput down;
    down.pointerHeld = true;
    down.pointer = at;
    Frames(1, down);
    FrameInput up;
    // The pointer stays at the same place with the finger lifted, so the release also happens over
    // the button.
    up.pointer = at;
    // Two frames, because a close takes effect in a later frame than the request: the first
    // handles the release and the second leaves room for the callback.
    Frames(2, up);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(House().Showing());
}

TEST_F(HouseNetworkTest, AnAdvertDestroyedInItsOwnCallbackOrWhileLoadingHearsNothingMore) {
    StartSecond();
    std::unique_ptr<InterstitialAd> inter = SecondNetwork().CreateInterstitial("i");
    int closed = 0;
    inter->OnClosed = [&] {
        // Counted before the reset, because the reset destroys the advert together with the
        // handler stored in it.
        ++closed;
        inter.reset();  // the facade destroys the advert in its closed handler
    };
    inter->Load({});
    Seconds(0.6f);
    inter->Show();
    Seconds(5.1f);
    std::string why;
    ASSERT_TRUE(House().Close(why));
    // The second frame gives a repeated callback the chance to show itself; the count must stay at
    // 1.
    Frames(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(inter);

    std::unique_ptr<RewardedAd> video = SecondNetwork().CreateRewarded("r");
    bool loaded = false;
    video->OnLoaded = [&] { loaded = true; };
    video->Load({});
    // The load has been asked for but not answered. The wait below runs well past the 0.5 s
    // latency, so a late answer to the destroyed video would set the flag.
    video.reset();
    Seconds(1.0f);
    EXPECT_FALSE(loaded);
}

TEST_F(HouseNetworkTest, BannersSitAboveEveryCanvasAndPayOncePerLoadWhenShown) {
    StartSecond();
    // A game canvas with a picture over the whole screen, sorted high.
    Node* game = engine->CreateNode("GameCanvas");
    game->MakeUi();
    game->Add<Canvas>()->sortingOrder = 500;
    Node* cover = engine->CreateNode("Cover", game);
    UiRect stretch;
    // Anchors at opposite corners with no extra size make the picture fill its whole parent, so it
    // also covers the place where the banner will appear.
    stretch.anchorMin = {0, 0};
    stretch.anchorMax = {1, 1};
    stretch.sizeDelta = {0, 0};
    cover->MakeUi(stretch);
    cover->Add<Image>();
    std::unique_ptr<BannerView> banner = SecondNetwork().CreateBannerView("b", BannerSize::Standard, AdPosition::Bottom);
    std::vector<int64_t> paid;
    banner->OnPaid = [&](const AdValue& v) { paid.push_back(v.valueMicros); };
    // Hidden before it is loaded, so the load must respect a choice made earlier and not show the
    // banner on arrival.
    banner->Hide();
    banner->Load({});
    Seconds(0.6f);
    EXPECT_EQ(House().VisibleBanners(), 0) << "a hidden banner stays hidden when it loads";
    EXPECT_TRUE(paid.empty()) << "a banner nobody sees pays nothing";
    banner->Show();
    Frames(1);
    EXPECT_EQ(House().VisibleBanners(), 1);
    // The payment comes with the first showing, not with the load, and carries the configured
    // 1500.
    EXPECT_EQ(paid, std::vector<int64_t>{1500});
    Node* overlay = engine->FindByName("HouseAds");
    ASSERT_NE(overlay, nullptr);
    // The advert canvas must sort above the game's 500, otherwise the picture would cover the
    // banner and take its touches.
    EXPECT_GT(overlay->Get<Canvas>()->sortingOrder, game->Get<Canvas>()->sortingOrder);
    Node* shown = engine->FindByName("Banner 1");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(engine->HitTest(engine->ScreenPointOf(shown)), shown) << "the banner is on top of the game's picture";
    ASSERT_NE(engine->FindByName("AdMark"), nullptr);
    banner->Hide();
    banner->Show();
    Frames(1);
    EXPECT_EQ(paid.size(), 1u) << "hiding and showing again is the same impression";
    // Destroying the banner must also remove its node, which the search below confirms after one
    // frame.
    banner->Destroy();
    Frames(1);
    EXPECT_EQ(House().VisibleBanners(), 0);
    EXPECT_EQ(engine->FindByName("Banner 1"), nullptr);
}

TEST_F(HouseNetworkTest, OneFullScreenAdvertAtATime) {
    StartMediation();
    StartSecond();
    Mediation().SetInterstitialListener(Listener());
    Mediation().LoadInterstitial("m");
    auto other = SecondNetwork().CreateInterstitial("s");
    bool opened = false;
    other->OnOpening = [&] { opened = true; };
    other->Load({});
    Seconds(0.6f);
    // Both shows are asked for in the same frame. The first one claims the screen at once, so the
    // second is refused even though nothing has been displayed yet.
    Mediation().ShowInterstitial("m");
    other->Show();
    Frames(1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(other->IsLoaded()) << "a refused show keeps the advert";
    heard.clear();
    Mediation().ShowInterstitial("m");
    Frames(1);
    // The advert "m" is on the screen and already used up, so asking for it again fails with the
    // same code as an advert that was never loaded.
    EXPECT_EQ(heard, std::vector<std::string>{"display failed m AdNotReady"});
}

// The cap paces interstitials and app-open adverts by seconds of play (the game in front or an
// advert over it): none in the first seconds, at most one per period, counted from show to show.
// A held-back interstitial answers as not ready, a held-back app-open advert shows nothing and is
// kept; a rewarded video is never held back.
TEST_F(HouseNetworkTest, TheCapHoldsBackInterstitialsAndAppOpenAdvertsByPlayTimeButNeverAVideo) {
    // With a gap of 0, only the opening 10 s and the 30 s period can hold an advert back, so each
    // reason below is due to one rule.
    House().Settings().cap = HouseCap{.firstAfterSeconds = 10.0, .everySeconds = 30.0, .gapSeconds = 0.0};
    StartMediation();
    StartSecond();
    Mediation().SetInterstitialListener(Listener());
    Mediation().SetRewardedListener(Listener());
    Mediation().LoadInterstitial("inter");
    Mediation().LoadRewarded("video");
    auto second = SecondNetwork().CreateInterstitial("s-inter");
    second->Load({});
    std::unique_ptr<AppOpenAd> appOpen;
    SecondNetwork().LoadAppOpen("open", ScreenOrientation::Portrait, {},
                                [&](std::unique_ptr<AppOpenAd> ad, const std::string&) { appOpen = std::move(ad); });
    int presented = 0;
    Seconds(0.6f);
    ASSERT_TRUE(appOpen);
    appOpen->OnPresented = [&] { ++presented; };
    std::string why;

    // The first seconds of play: nothing nobody asked for, but the child's video plays.
    EXPECT_EQ(House().CapReason(), "first");
    // The interstitial has finished loading, but while the cap holds it answers as if it had not.
    EXPECT_FALSE(Mediation().IsInterstitialReady("inter"));
    EXPECT_FALSE(second->IsLoaded());
    appOpen->Show();
    Frames(2);
    // The refused show does not use up the app-open advert. The same object is shown successfully
    // at the end of the test.
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(House().Showing());
    ASSERT_TRUE(Mediation().IsRewardedReady("video"));
    Mediation().ShowRewarded("video");
    Seconds(1.0f);
    ASSERT_TRUE(House().Showing());
    ASSERT_TRUE(House().Close(why)) << why;
    Frames(1);

    // The player away from the game: play time stands still.
    const double before = House().PlayTime();
    engine->SetFocus(false);
    // Twenty seconds would have carried the clock past the 10 s limit if time away from the game
    // counted.
    Seconds(20.0f);
    EXPECT_NEAR(House().PlayTime(), before, 1e-9);
    engine->SetFocus(true);

    // Moves the play clock to 10.1 s, whatever the steps above have used of it.
    Seconds(static_cast<float>(10.1 - House().PlayTime()));
    EXPECT_EQ(House().CapReason(), "");
    ASSERT_TRUE(Mediation().IsInterstitialReady("inter"));
    const double shownAt = House().PlayTime();
    Mediation().ShowInterstitial("inter");
    Seconds(5.1f);  // the advert's time on the screen is play
    // The small tolerance allows for time passing in whole frames.
    EXPECT_NEAR(House().PlayTime() - shownAt, 5.1, 0.02);
    ASSERT_TRUE(House().Close(why)) << why;
    Frames(1);

    // One per 30 s of play, from show to show: the second network's and the app-open wait too.
    EXPECT_EQ(House().CapReason(), "every");
    EXPECT_FALSE(second->IsLoaded());
    appOpen->Show();
    Frames(2);
    EXPECT_EQ(presented, 0) << "held back: nothing shows";
    // The period runs from the start of the last show. If that was at 10.1 s, the cap lifts at
    // 40.1 s and this looks at 40.2 s. Counted from the close at about 15.2 s, the adverts would
    // still be held back.
    Seconds(static_cast<float>(shownAt + 30.1 - House().PlayTime()));
    EXPECT_EQ(House().CapReason(), "");
    EXPECT_TRUE(second->IsLoaded());
    appOpen->Show();
    Frames(1);
    EXPECT_EQ(presented, 1) << "the held-back advert was kept for this show";
}

// With adverts switched off, a loaded second-network interstitial that the cap would also hold
// back is refused for being off, and the refusal is not taken for a capped advert.
TEST_F(HouseNetworkTest, AShowRefusedWithAdvertsOffSaysSoEvenWhileTheCapHolds) {
    // Ten minutes before the first advert, so the cap is certain to hold during the whole test.
    House().Settings().cap = HouseCap{.firstAfterSeconds = 600.0};
    StartSecond();
    auto second = SecondNetwork().CreateInterstitial("s-inter");
    bool opened = false;
    second->OnOpening = [&] { opened = true; };
    second->Load({});
    Seconds(0.6f);
    // The value 1 in this setting turns adverts off. It is written after the load, so an advert is
    // there and only its showing is refused.
    engine->Store().SetInt("AdvertsPref", 1);
    Frames(1);
    second->Show();
    Frames(2);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(House().Showing());
    // Under the cap a loaded advert also answers as not loaded. The check for adverts being off
    // therefore has to come first, or the log would name the wrong reason.
    EXPECT_TRUE(GameServices().AnyContains(Channel::Ads, "show refused: adverts are off"));
    EXPECT_FALSE(GameServices().AnyContains(Channel::Ads, "show refused: not loaded"));
    EXPECT_FALSE(GameServices().AnyContains(Channel::Ads, "capped")) << "the refusal is not a capped advert";
}

// No full-screen advert nobody asked for within the gap after any full-screen advert has closed,
// a rewarded video included: a video the child chose is not followed by another advert.
TEST_F(HouseNetworkTest, TheCapKeepsAGapAfterEveryFullScreenAdvertARewardedVideoIncluded) {
    House().Settings().cap = HouseCap{.gapSeconds = 8.0};
    StartMediation();
    Mediation().SetInterstitialListener(Listener());
    Mediation().SetRewardedListener(Listener());
    Mediation().LoadInterstitial("inter");
    Mediation().LoadRewarded("video");
    Seconds(0.6f);
    ASSERT_TRUE(Mediation().IsInterstitialReady("inter")) << "no gap before any advert";
    Mediation().ShowRewarded("video");
    // Long enough to watch the video, so the gap is measured after a showing that the player chose
    // and finished.
    Seconds(16.0f);
    std::string why;
    ASSERT_TRUE(House().Close(why)) << why;
    Frames(1);
    const double closedAt = House().PlayTime();
    EXPECT_EQ(House().CapReason(), "gap");
    EXPECT_FALSE(Mediation().IsInterstitialReady("inter"));
    heard.clear();
    // The interstitial is loaded and only held back. The refusal must leave it in place, since it
    // is ready again once the gap is over.
    Mediation().ShowInterstitial("inter");
    Frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"display failed inter AdNotReady"}) << "held back as if none were loaded";
    // Moves to 7.9 s after the close, just inside the 8 s gap, and the next step goes to 8.1 s,
    // just outside it.
    Seconds(static_cast<float>(closedAt + 7.9 - House().PlayTime()));
    EXPECT_FALSE(Mediation().IsInterstitialReady("inter"));
    Seconds(0.2f);
    EXPECT_TRUE(Mediation().IsInterstitialReady("inter"));
}

TEST(HouseSettingsTest, TheFileIsCheckedEntryByEntry) {
    struct Case {
        const char* json;
        const char* errorPart;  // "" when valid
    };
    // Each faulty text must lead to a message that names the place, so the second column holds the
    // part to look for. An app-open entry is valid for the second network but not for mediation,
    // and unknown networks and cap fields are rejected, not ignored.
    const Case cases[] = {
        {R"({"networks": {"second": {"appopen": {"outcome": "fail", "code": 3, "latency": 2}}}})", ""},
        {R"({"networks": {"mediation": {"appopen": {}}}})", "mediation.appopen"},
        {R"({"networks": {"third": {}}})", "third"},
        {R"({"networks": {"second": {"banner": {"outcome": "maybe"}}}})", "outcome"},
        {R"({"networks": {"second": {"banner": {"latency": -1}}}})", "latency"},
        {R"({"rewardedSeconds": "long"})", "rewardedSeconds"},
        {R"({"cap": 180})", "'cap' must be an object"},
        {R"({"cap": {"every": 180}})", "cap: unknown field 'every'"},
        {R"({"cap": {"gapSeconds": -1}})", "cap: 'gapSeconds'"},
        {R"({"cap": {"firstAfterSeconds": "soon"}})", "cap: 'firstAfterSeconds'"},
        {"[1, 2]", "object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const HouseSettings s = ParseHouseSettings(c.json, error);
        if (std::string(c.errorPart).empty()) {
            EXPECT_EQ(error, "");
            // A valid text must also have been stored: the entry is looked up by its network and
            // format, and its three values are compared with the JSON.
            const auto it = s.formats.find({HouseNetworkId::Second, HouseFormat::AppOpen});
            ASSERT_NE(it, s.formats.end());
            EXPECT_EQ(it->second.outcome, HouseOutcome::Fail);
            EXPECT_EQ(it->second.code, 3);
            EXPECT_DOUBLE_EQ(it->second.latency, 2.0);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(HouseSettingsTest, TheShippedFileIsValid) {
    std::ifstream in(std::filesystem::path(CAKESHOP_SOURCE_CONTENT) / "ads" / "house.json");
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function and not a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const HouseSettings s = ParseHouseSettings(text, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(s.formats.size(), 8u) << "three mediation formats and five of the second network";
    // These bounds guard the shipped numbers themselves: a value of 0, or a pause below one
    // minute, fails here although the parser would accept it.
    EXPECT_GT(s.cap.firstAfterSeconds, 0.0) << "the game's adverts are capped";
    EXPECT_GE(s.cap.everySeconds, 60.0);
    EXPECT_GE(s.cap.gapSeconds, 60.0);
}

}  // namespace
}  // namespace cs::testing
