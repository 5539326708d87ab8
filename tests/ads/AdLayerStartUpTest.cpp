// The advert layer starting and loading against scripted SDKs: the retry back-off (40 failures in a
// row), the memory rule and the remote switch, an offline start-up, the remote identifier update and
// the retention report.
#include <gtest/gtest.h>

#include "tests/ads/AdLayerTestSupport.h"

namespace cs::testing {
namespace {

// The wait is two to the power of the failure count, with the exponent held at 30: 6 failures give
// 64 s, 29 give 536870912 s, and 30, 31 and the largest int each give 1073741824 s. Without the
// hold, a long run of failures would overflow the power.
TEST(AdRetryBackOff, DoublesFromTwoSecondsAndNeverOverflows) {
    struct Case {
        int failures;
        float delay;
    };
    const Case cases[] = {{1, 2.0f},   {2, 4.0f},   {3, 8.0f},   {6, 64.0f},  {29, 536870912.0f},
                          {30, 1073741824.0f}, {31, 1073741824.0f}, {40, 1073741824.0f}, {0x7fffffff, 1073741824.0f}};
    // Exact comparison of floats works here because each expected delay is a power of two, which a
    // float holds without rounding.
    for (const Case& c : cases) EXPECT_EQ(RetryDelaySeconds(c.failures), c.delay) << c.failures;
    EXPECT_EQ(CountFailure(0x7fffffff), 0x7fffffff) << "the count saturates instead of wrapping";
}

// The mediation facade's interstitial and rewarded video share one flow; what differs is theirs:
// the log lines, the failure message an interstitial adds, the video asked for again as one shows,
// and the reward only a video pays.
TEST_F(AdLayerTest, TheMediationFormatsShareOneFlowAndKeepTheirOwnLines) {
    struct Case {
        const char* what;
        // A pointer to a member picks which of the fake's two listeners a row drives, so the same
        // steps run for both formats and a difference has to be written down as a column.
        ads::MediationFullscreenListener FakeMediation::*listener;
        const char* unit;
        const char* load;
        const char* loadFailedLine;
        const char* displayFailedLine;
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
        // The old engine goes before its journal is emptied and a new one starts. The load counts
        // below begin at 1, so entries left by the interstitial row would spoil the rewarded row.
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
        l.onDisplayFailed(c.unit, {ads::MediationErrorCode::NetworkError, "the SDK's words"}, {});
        EXPECT_TRUE(Logged(c.displayFailedLine));
        if (!std::string(c.displayFailedLine).ends_with("words"))
            EXPECT_FALSE(Logged("the SDK's words")) << "only an interstitial adds the message";
        EXPECT_EQ(mediation.journal.Count(c.load), 3) << "a failed show asks for another";
        l.onDisplayed(c.unit, {});
        // The count so far is 3: the first load, the retry and the one after the failed show. An
        // interstitial stays at 3 here and reaches 4 when hidden; a video goes to 4 as it shows
        // and to 5 when hidden.
        EXPECT_EQ(mediation.journal.Count(c.load), 3 + c.loadsWhenShown);
        l.onHidden(c.unit, {});
        EXPECT_EQ(mediation.journal.Count(c.load), 4 + c.loadsWhenShown) << "closed: the next one is asked for";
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
        // Each wait is bracketed by 0.05 s on either side. For the 2 s retry the count must be
        // unchanged at 1.95 s and one higher at 2.05 s, so a retry that comes early fails as
        // surely as one that comes late.
        Seconds(delay - 0.05);
        EXPECT_EQ(mediation.journal.Count(load), expected) << "too early for the " << delay << " s retry";
        Seconds(0.1);
        EXPECT_EQ(mediation.journal.Count(load), ++expected) << "the " << delay << " s retry";
    }
    EXPECT_TRUE(Logged("Interstitial failed to load with error code: NoFill"));
    mediation.inter.onLoaded("m-inter", {});
    EXPECT_EQ(lovin->interstitialRetryAttempt, 0);
    mediation.inter.onLoadFailed("m-inter", {});
    Seconds(2.05);
    EXPECT_EQ(mediation.journal.Count(load), expected + 1) << "after a success the next delay is 2 s again";
}

TEST_F(AdLayerTest, FortyFailedLoadsInARowKeepCountingAndEveryRetryWaitIsFinite) {
    Start();
    StartBoth();
    // Both formats fail in turn to show that each keeps its own counter. Every failure books a
    // later retry (2 s, 4 s, 8 s and so on), so after 3 s just one has come due and the load count
    // is the first load plus one.
    for (int i = 0; i < 40; ++i) {
        mediation.inter.onLoadFailed("m-inter", {});
        mediation.rewarded.onLoadFailed("m-rewarded", {});
    }
    EXPECT_EQ(lovin->interstitialRetryAttempt, 40);
    EXPECT_EQ(lovin->rewardedRetryAttempt, 40);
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
    // The rows sit on both sides of the two limits: below 350 MB available nothing starts, from
    // 350 to 799 MB the second network starts alone, and from 800 MB both do. An unknown amount
    // counts as enough. The "false" row has 200 MB yet starts both, which shows that the available
    // amount is not consulted there.
    const Case cases[] = {
        {"true", 349, 4096, false, false}, {"true", 350, 4096, false, true}, {"true", 799, 4096, false, true},
        {"true", 800, 4096, true, true},   {"true", std::nullopt, 4096, true, true},
        // Any other text: the memory probe is ignored, the low-end flag decides.
        {"false", 200, 4096, true, true},  {"maybe", 2000, 2000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ramAvailability) + " " + (c.availableMb ? std::to_string(*c.availableMb) : "unknown"));
        engine.reset();
        mediation = FakeMediation{};
        network = FakeNetwork{};
        // The facts are given in kilobytes, hence the factor 1024, and are widened to 64 bits
        // before the multiplication.
        if (c.availableMb) memory->Set(MemoryFacts{int64_t{*c.availableMb} * 1024, int64_t{c.totalMb} * 1024});
        else memory->Set(std::nullopt);
        remote->Deliver("RamAvailability", c.ramAvailability);
        Start();
        starter->CallAdsNow();
        if (!c.availableMb) EXPECT_TRUE(Logged("Could not get Memory Info"));
        // The networks start one second after the call: nothing may have happened at 0.9 s, and
        // the choice must be visible at 1.1 s.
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
    Store().SetText("LovinID", "key-stored");
    starter->CallAdsNow();
    starter->CallAdsNow();  // a second accept action of the run changes nothing
    Seconds(20.0);
    net->SetOnline(true);
    // At 30.5 s the offline wait has ended, but the one-second start delay has not, so the count
    // is still 0. Both are over by 31.5 s. Coming online at 20 s does not shorten the wait.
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
    // The lambda runs once the engine exists and before the configuration object wakes, so the
    // stored counter is already 3 when the start-up update compares it with the delivered 3.
    Start([](AssignAdIds_ZK&) { Store().SetInt("updateCounter", 3); });
    Seconds(3.2);
    EXPECT_FALSE(Store().HasKey("show_banner")) << "an equal counter stores nothing";
    remote->Deliver("updateCounter", "4");
    ids->UpdateAdIds();
    EXPECT_EQ(Store().GetInt("updateCounter"), 4);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Store().GetInt("show_banner", -1), 0);
    EXPECT_EQ(Store().GetInt("banner_type", -1), 1) << "the field's value when not delivered";
    EXPECT_EQ(Store().GetInt("Show_ZK", -1), 0);
    EXPECT_EQ(Store().GetText("quarnBanner"), "q-banner");
    EXPECT_EQ(Store().GetText("LovinID"), "key-remote");
    EXPECT_EQ(AssignAdIds_ZK::_lovinid, "key-field") << "read back only at the next start";
}

TEST_F(AdLayerTest, LowEndDevicesSendNoRetentionReportAndDoNoRemoteUpdate) {
    // The device has 2000 MB in total, of which 1500 MB is available, so it is the total that
    // marks it as low-end. The 3.5 s wait lets the delayed start-up update pass its time.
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
    // The clock moves by two and a half days of 86400 s. The report must read 2.5, so days are
    // counted as a fraction and not cut to whole ones.
    clock->Advance(2.5 * 86400.0);
    ids->SendRetentionAnalytics();
    EXPECT_EQ(Store().GetText("StartDate"), first);
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Events, "Self Retention AssignAdIds 2.5"));
}

}  // namespace
}  // namespace cs::testing
