// The house network's second face: the second advert network's SDK the game talks to, over the
// core (detail/HouseCore.h) and its advert objects (HouseAdverts.cpp).
#include "platform/ads/detail/HouseCore.h"

namespace cs::ads {

namespace {

// Answers the second network's SDK calls by writing into the shared core and queueing the replies
// there, so a callback runs from the core's delivery queue and not inside the call that asked for
// it. Initialize has to have been answered before an app-open load can fill. Banners,
// interstitials and rewarded videos are handed out at once as handles under ids from the core's
// one counter, while an app-open advert comes into being only when its load fills.
class HouseSecond final : public AdNetworkSdk {
public:
    explicit HouseSecond(const std::shared_ptr<HouseNetwork::Core>& core) : core_(*core), weak_(core) {}

    void Initialize(std::function<void()> onInitialized) override {
        // A repeated call returns here and its callback is dropped, even while the first start is
        // still waiting out its latency.
        if (core_.secondStarted) return;
        core_.secondStarted = true;
        core_.engine.GetServices().Record(Channel::Ads, "second start", {{"network", std::string("second")},
                                                                         {"event", std::string("start")}});
        HouseNetwork::Core& core = core_;
        core_.After(core_.settings.startLatency, [&core, onInitialized = std::move(onInitialized)] {
            // Set before the callback runs, so a load made from inside onInitialized already finds
            // the SDK ready.
            core.secondReady = true;
            core.engine.GetServices().Record(Channel::Ads, "second initialised");
            if (onInitialized) onInitialized();
        });
    }
    bool IsInitialized() const override { return core_.secondReady; }
    void SetRequestConfiguration(const RequestConfiguration& configuration) override {
        core_.requestConfiguration = configuration;
    }
    RequestConfiguration GetRequestConfiguration() const override { return core_.requestConfiguration; }

    std::unique_ptr<BannerView> CreateBannerView(const std::string& unit, BannerSize size, AdPosition position) override {
        const uint64_t id = core_.nextId++;
        HouseNetwork::Core::Banner b;
        b.network = HouseNetworkId::Second;
        b.format = size == BannerSize::MediumRectangle ? HouseFormat::BigBanner : HouseFormat::Banner;
        b.unit = unit;
        b.size = size;
        b.position = position;
        // The entry starts with loaded false, so BannerVisible rejects it until a load has filled
        // it.
        core_.banners[id] = b;
        return MakeHouseBannerView(weak_.lock(), id, unit);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        return MakeHouseInterstitial(weak_.lock(), core_.nextId++, unit, interstitials_);
    }
    std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unit) override {
        return MakeHouseRewarded(weak_.lock(), core_.nextId++, unit, rewardeds_);
    }
    void LoadAppOpen(const std::string& unit, ScreenOrientation, const AdRequest&, AppOpenLoaded onLoaded) override {
        core_.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "load", unit,
                     {{"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        HouseNetwork::Core& core = core_;
        if (!core_.secondReady) {
            // Even with no delay the failure goes through the queue, so LoadAppOpen returns before
            // onLoaded runs.
            core_.After(0, [&core, unit, onLoaded] {
                core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "failed", unit, {{"code", int64_t{kErrorNotInitialized}}});
                if (onLoaded) onLoaded(nullptr, "the SDK has not started");
            });
            return;
        }
        // Drawn when the load starts: settings changed during the latency leave this answer and
        // its pay as they were.
        const auto answer = core_.Decide(HouseNetworkId::Second, HouseFormat::AppOpen);
        // The queue belongs to the core, so a shared pointer captured here would make the core
        // keep itself alive; hence the weak one.
        core_.After(answer.latency, [&core, weak = weak_, unit, onLoaded, answer] {
            if (answer.outcome != HouseOutcome::Fill) {
                // An empty answer reports kErrorNoFill whatever code is set; only a failure passes
                // its own code on.
                const int code = answer.outcome == HouseOutcome::Empty ? kErrorNoFill : answer.code;
                core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "failed", unit, {{"code", int64_t{code}}});
                if (onLoaded) onLoaded(nullptr, answer.outcome == HouseOutcome::Empty ? "No fill" : "Load failed (code " + std::to_string(code) + ")");
                return;
            }
            core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "loaded", unit);
            auto ad = MakeHouseAppOpen(weak.lock(), core.nextId++, unit, answer.paidMicros);
            // Ownership moves to the callback; with an empty onLoaded the new advert is destroyed
            // as this delivery ends.
            if (onLoaded) onLoaded(std::move(ad), "");
        });
    }

private:
    HouseNetwork::Core& core_;
    std::weak_ptr<HouseNetwork::Core> weak_;
    std::map<uint64_t, HouseInterstitialAd*> interstitials_;
    std::map<uint64_t, HouseRewardedAd*> rewardeds_;
};

}  // namespace

std::unique_ptr<AdNetworkSdk> MakeHouseSecond(const std::shared_ptr<HouseNetwork::Core>& core) { return std::make_unique<HouseSecond>(core); }

}  // namespace cs::ads
