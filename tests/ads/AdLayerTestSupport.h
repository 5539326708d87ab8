// Shared set-up for the advert layer's tests: the game's advert configuration built by hand on a
// headless engine, scripted SDKs, recorders of the revenue and product events, and a probe that hears
// the rewarded results (registered as a component in RewardedVideoTest.cpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

// Hears the rewarded results, in order.
class ResultProbe : public Behaviour, public RewardedVideoListener {
public:
    // Static, so a test can read the results without a pointer to the probe component. The list
    // therefore outlives each engine and would carry over into the next test if SetUp did not
    // clear it.
    static inline std::vector<std::string> heard;
    void VideoWatches() override { heard.push_back("VideoWatches"); }
    void RewardedVideoFailed() override { heard.push_back("RewardedVideoFailed"); }
    static void Describe(FieldSet<ResultProbe>& f) {
        f.Method("VideoWatches", &ResultProbe::VideoWatches);
        f.Method("RewardedVideoFailed", &ResultProbe::RewardedVideoFailed);
    }
};

// Keeps the event-analytics events with their parameters.
class EventRecorder final : public EventAnalytics {
public:
    std::vector<std::pair<std::string, std::vector<EventParam>>> events;
    void LogEvent(const std::string& name, const std::vector<EventParam>& params) override { events.emplace_back(name, params); }
};

// Flattens each product event into one line of text, so a test can compare a nested dictionary
// with a plain string.
class ProductRecorder final : public ProductAnalytics {
public:
    std::vector<std::string> labels;  // "Ads MaxAdsThroughRemote Interstitial MaxShow", ...
    void ReportEvent(const std::string& name, const ProductDict& values) override {
        std::string text = name;
        // Words are joined by single spaces in the dictionary's iteration order. An event "Ads"
        // whose key "MaxAdsThroughRemote" holds the pair Interstitial and MaxShow becomes "Ads
        // MaxAdsThroughRemote Interstitial MaxShow".
        for (const auto& [k, v] : values) {
            text += " " + k;
            // A value that is not a string must be a TextDict, as std::get throws on any other
            // alternative.
            if (const auto* s = std::get_if<std::string>(&v)) text += " " + *s;
            else
                for (const auto& [ik, iv] : std::get<TextDict>(v)) text += " " + ik + " " + iv;
        }
        labels.push_back(text);
    }
    // Matches the whole label exactly; a prefix or a part of one does not count, unlike the text
    // search in Logged.
    bool Has(const std::string& text) const { return std::find(labels.begin(), labels.end(), text) != labels.end(); }
};

// Fixture for the advert tests. A test calls Start first, since the engine and the component
// pointers are null until then, and StartBoth after it when it needs both SDKs ready.
class AdLayerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualMemoryInfo> memory = std::make_shared<ManualMemoryInfo>();
    std::shared_ptr<ManualPing> ping = std::make_shared<ManualPing>();
    std::shared_ptr<ManualReachability> net = std::make_shared<ManualReachability>();
    std::shared_ptr<RemoteSettings> remote = std::make_shared<RemoteSettings>();
    // A fixed starting instant, 5 January 2026 at 09:00:00, keeps results independent of the
    // host's date.
    std::shared_ptr<ManualWallClock> clock =
        std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 3600});
    FakeMediation mediation;
    FakeNetwork network;
    EventRecorder revenue;
    ProductRecorder product;
    std::unique_ptr<Engine> engine;
    // This pointer and the component pointers below are non-owning and refer to objects built on
    // the engine, so they must not be used after TearDown resets it.
    Node* config = nullptr;
    AssignAdIds_ZK* ids = nullptr;
    IntiizeLovin_ZK* lovin = nullptr;
    IntitializeQuarnAds_ZK* quarn = nullptr;
    AdsInitilizer* starter = nullptr;
    AdsCaller_ZK* caller = nullptr;

    void SetUp() override {
        // The access points are static and hold plain addresses of this fixture's members, so they
        // are set anew for each test, before Start wakes any component.
        AdSdkAccess::mediation = &mediation;
        AdSdkAccess::network = &network;
        ResultProbe::heard.clear();
    }
    void TearDown() override {
        // The engine goes first, so anything its components do while being destroyed still finds
        // the fake SDKs; only then are the static pointers cleared, before the fakes themselves
        // die.
        engine.reset();
        AdSdkAccess::mediation = nullptr;
        AdSdkAccess::network = nullptr;
    }

    // The advert configuration object of the game, built by hand; `configure` runs before it wakes.
    void Start(const std::function<void(AssignAdIds_ZK&)>& configure = {}) {
        EngineConfig c;
        c.headless = true;
        c.clock = clock;
        c.memory = memory;
        c.ping = ping;
        c.network = net;
        c.remote = remote;
        engine = std::make_unique<Engine>(c);
        engine->Analytics().event = &revenue;
        engine->Analytics().product = &product;
        config = engine->CreateNode("AdConfig");
        // Kept inactive while components are added and filled in; otherwise they could wake before
        // the ids and the caller link are set.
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
        caller->isSplash = true;
        ids->adCaller = caller;
        config->Add<CheckInternetConnectivity_ZK>();
        starter = config->Add<AdsInitilizer>();
        lovin = config->Add<IntiizeLovin_ZK>();
        quarn = config->Add<IntitializeQuarnAds_ZK>();
        config->Add<BigBannerHandler>();
        // Runs after the defaults, so a test can override any of them. The check matters because
        // the default argument is an empty function, and calling that would throw.
        if (configure) configure(*ids);
        config->SetActive(true);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame({}, 1.0f / 60.0f);
    }
    // Rounds to the nearest whole frame at 60 per second: 1.1 gives 66 frames, 0.01 gives one and
    // 0.005 gives none.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }
    bool Logged(const std::string& text) const { return engine->GetServices().AnyContains(Channel::Logs, text); }
    // Both SDKs started and initialised, as after CallAdsNow on a device with plenty of memory.
    void StartBoth() {
        starter->CallAdsNow();
        Seconds(1.1);
        // Stops before an empty callback is called. A failed ASSERT leaves only this helper, so
        // the calling test carries on unless it checks for the failure.
        ASSERT_TRUE(mediation.onInitialized && network.onInitialized);
        mediation.onInitialized();
        network.onInitialized();
    }
};

}  // namespace cs::testing
