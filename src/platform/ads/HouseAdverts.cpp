// The second network's advert objects: banner views, interstitials, rewarded videos and app-open
// adverts, handles over the house network's core (detail/HouseCore.h).
#include "platform/ads/detail/HouseCore.h"

#include <algorithm>

namespace cs::ads {

// Turns the second network's advert calls into entries in the house network's core, and the core's
// answers back into the handlers set by the game. Each object registers itself by id and queues
// its results with After, so handlers run from the core's delivery pass and not inside the call
// that caused them. Queued work normally carries the id and looks the object up again, since the
// advert may be gone by then. Full-screen adverts pass through BeginFullscreen and share the
// core's single showing slot, while banners are entries in the core's banner map that the overlay
// draws. The factories at the end hand ownership to the caller.
class HouseBannerView final : public BannerView {
public:
    HouseBannerView(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id) : core_(*core), alive_(core), id_(id) {
        // Registers the view alone; no entry in banners is made here. Load, Show, Hide and Destroy
        // find their state there by the same id and do nothing when it is missing.
        core_.bannerViews[id_] = this;
    }
    ~HouseBannerView() override {
        // An advert may outlive the core. core_ then refers to nothing, so there is no map left to
        // leave.
        if (alive_.expired()) return;
        // Does nothing further if the game has already called Destroy, because the banner entry is
        // gone by then.
        Destroy();
        core_.bannerViews.erase(id_);
    }

    void Load(const AdRequest& request) override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        HouseNetwork::Core::Banner& b = it->second;
        // Recorded before the start check, so a load refused for coming too early still leaves its
        // trace.
        core_.Record(HouseNetworkId::Second, b.format, "load", b.unit,
                     {{"npa", request.Extra("npa")}, {"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        if (!core_.secondReady) {
            core_.After(0, [this, id = id_] { Fail(id, {kErrorNotInitialized, "the SDK has not started"}); });
            return;
        }
        b.loading = true;
        // The outcome is fixed when the load is asked for, not when it is delivered. Settings
        // changed during the latency affect later loads only.
        const auto answer = core_.Decide(HouseNetworkId::Second, b.format);
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        // Captures the id and a copy of the answer. Both maps are searched again on delivery
        // because Destroy removes the banner entry and the destructor removes the view; either one
        // missing drops the answer.
        core_.After(answer.latency, [&core, id, answer] {
            auto view = core.bannerViews.find(id);
            auto banner = core.banners.find(id);
            if (view == core.bannerViews.end() || banner == core.banners.end()) return;
            HouseNetwork::Core::Banner& b = banner->second;
            b.loading = false;
            if (answer.outcome != HouseOutcome::Fill) {
                // Empty is reported as no fill, other failures with the code from the settings.
                // The entry's loaded flag and creative are not touched, so a failed reload leaves
                // an earlier advert in place.
                view->second->Fail(id, answer.outcome == HouseOutcome::Empty ? AdError{kErrorNoFill, "No fill"}
                                                                            : AdError{answer.code, "Load failed"});
                return;
            }
            b.loaded = true;
            // Every fill is a new impression to pay for, so a reloaded banner can pay again.
            b.paid = false;
            b.paidMicros = answer.paidMicros;
            // The counter is shared with full-screen adverts and wraps over the six creatives: a
            // counter of 7 gives index 1, and the next advert of either kind gets index 2.
            b.creative = core.nextCreative++ % kCreativeCount;
            core.overlayDirty = true;
            core.Record(HouseNetworkId::Second, b.format, "loaded", b.unit);
            if (auto cb = view->second->OnLoaded) cb();
            view->second->PayIfShown();
        });
    }

    void Show() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        it->second.hidden = false;
        core_.overlayDirty = true;
        // A banner may be loaded while hidden and shown later, so payment is tried here as well as
        // after a fill. The paid flag keeps the two from paying twice for one load.
        PayIfShown();
    }
    void Hide() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        // Only the flag changes. The entry and its loaded advert stay, and a later Show brings the
        // same advert back.
        it->second.hidden = true;
        core_.overlayDirty = true;
    }
    void Destroy() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        core_.Record(HouseNetworkId::Second, it->second.format, "destroy", it->second.unit);
        // Removing the entry is what makes the destruction final: later calls and queued answers
        // look for it by id and stop. The view itself stays registered until it is deleted.
        core_.banners.erase(it);
        core_.overlayDirty = true;
    }
    const std::string& UnitId() const override { return unit_; }

    // Must be called once after construction, as MakeHouseBannerView does; the constructor takes
    // no unit, and UnitId would return an empty text.
    void SetUnit(std::string unit) { unit_ = std::move(unit); }

    void Fail(uint64_t id, AdError error) {
        auto banner = core_.banners.find(id);
        // The banner entry may have been removed before the failure is reported, so the view's own
        // unit and the plain banner format stand in for the record.
        const std::string unit = banner != core_.banners.end() ? banner->second.unit : unit_;
        const HouseFormat format = banner != core_.banners.end() ? banner->second.format : HouseFormat::Banner;
        core_.Record(HouseNetworkId::Second, format, "failed", unit, {{"code", int64_t{error.code}}});
        if (auto cb = OnFailedToLoad) cb(error);
    }

    // A loaded banner on the screen pays for its impression once per load, between frames.
    void PayIfShown() {
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end() || !core_.BannerVisible(it->second) || it->second.paid) return;
        // Set before queueing, not on delivery, so that a second Show in the same frame does not
        // queue a second payment.
        it->second.paid = true;
        HouseNetwork::Core& core = core_;
        const uint64_t id = id_;
        // Copied now, because another fill could replace the entry's amount before the payment is
        // delivered. A value of 1500 reaches OnPaid as 1500 micro-units, or 0.0015 USD.
        const int64_t micros = it->second.paidMicros;
        core_.After(0, [&core, id, micros] {
            auto view = core.bannerViews.find(id);
            auto banner = core.banners.find(id);
            if (view == core.bannerViews.end() || banner == core.banners.end()) return;
            core.Record(HouseNetworkId::Second, banner->second.format, "revenue", banner->second.unit, {{"micros", micros}});
            if (auto cb = view->second->OnPaid) cb(AdValue{micros, "USD"});
        });
    }

private:
    HouseNetwork::Core& core_;
    // Tells whether core_ may still be used, without keeping the core alive.
    std::weak_ptr<HouseNetwork::Core> alive_;
    uint64_t id_ = 0;
    std::string unit_;
};

// Interstitials and rewarded videos of the second network share everything but the reward.
template <class Base, HouseFormat kFormat>
class HouseFullscreenAd final : public Base {
public:
    HouseFullscreenAd(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                      std::map<uint64_t, HouseFullscreenAd*>& registry)
        : core_(*core), alive_(core), id_(id), unit_(std::move(unit)), registry_(registry) {
        // The registry holds a plain pointer and owns nothing; the destructor takes it out again.
        // Queued callbacks reach the advert through this map.
        registry_[id_] = this;
    }
    ~HouseFullscreenAd() override {
        if (alive_.expired()) return;
        core_.DropFullscreenOf(id_);
        registry_.erase(id_);
    }

    void Load(const AdRequest& request) override {
        // One load at a time, and none while an advert is waiting to be shown. After a failure or
        // a show both flags are clear, so the same object can load again.
        if (alive_.expired() || destroyed_ || loading_ || loaded_) return;
        core_.Record(HouseNetworkId::Second, kFormat, "load", unit_,
                     {{"npa", request.Extra("npa")}, {"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        auto& registry = registry_;
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        if (!core_.secondReady) {
            core_.After(0, [&registry, id] {
                if (auto it = registry.find(id); it != registry.end()) it->second->Failed({kErrorNotInitialized, "the SDK has not started"});
            });
            return;
        }
        loading_ = true;
        const auto answer = core_.Decide(HouseNetworkId::Second, kFormat);
        core_.After(answer.latency, [&registry, &core, id, answer] {
            auto it = registry.find(id);
            // Destroy leaves the object registered until it is deleted, so finding it is not
            // enough: destroyed_ has to be checked too.
            if (it == registry.end() || it->second->destroyed_) return;
            HouseFullscreenAd& ad = *it->second;
            ad.loading_ = false;
            if (answer.outcome != HouseOutcome::Fill) {
                ad.Failed(answer.outcome == HouseOutcome::Empty ? AdError{kErrorNoFill, "No fill"} : AdError{answer.code, "Load failed"});
                return;
            }
            ad.loaded_ = true;
            ad.paidMicros_ = answer.paidMicros;
            core.Record(HouseNetworkId::Second, kFormat, "loaded", ad.unit_);
            // The handler is copied before the call and nothing of the advert is used after it,
            // because the handler may delete the advert.
            if (auto cb = ad.OnLoaded) cb();
        });
    }

    // A capped interstitial answers as one not loaded: the game then carries on as with no fill.
    bool IsLoaded() const override {
        if (!loaded_ || destroyed_ || alive_.expired()) return false;
        // Uses the same test as Show, so an advert reported as loaded is not held back by the cap
        // if it is shown straight away.
        return !core_.HeldBack(HouseNetworkId::Second, kFormat, unit_);
    }

    void Show() override {
        if (alive_.expired()) return;
        // The showing slot belongs to the core and not to one format, so an advert of any kind
        // already on the screen refuses this one.
        if (!loaded_ || destroyed_ || core_.showing || !HouseNetwork::Core::AdvertsOn()) {
            // This SDK has no display-failed callback: the refusal is only recorded.
            core_.Record(HouseNetworkId::Second, kFormat,
                         core_.showing ? "show refused: another advert shows"
                         : !loaded_ || destroyed_ ? "show refused: not loaded"
                                                  : "show refused: adverts are off",
                         unit_);
            return;
        }
        // Returns before loaded_ is cleared, which is what keeps the advert. No handler is called.
        if (core_.HeldBack(HouseNetworkId::Second, kFormat, unit_)) return;  // kept for a later show
        loaded_ = false;  // an advert is shown once
        auto& registry = registry_;
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        // Gives the advert if it is still registered and not destroyed, otherwise null. The
        // callbacks below hold this lookup instead of a pointer to the advert.
        auto find = [&registry, id]() -> HouseFullscreenAd* {
            auto it = registry.find(id);
            return it == registry.end() || it->second->destroyed_ ? nullptr : it->second;
        };
        HouseNetwork::Core::Fullscreen f;
        f.state = {HouseNetworkId::Second, kFormat, unit_};
        // The same id is passed to DropFullscreenOf by Destroy and the destructor, which ties the
        // slot to this advert.
        f.owner = id_;
        f.onClosed = [find] {
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnClosed) cb();
        };
        f.onClicked = [] {};  // this SDK tells no clicks on full-screen adverts
        f.onRewardEnd = [find] {
            // Decided at compile time: for interstitials the body is empty. The reward is fixed at
            // one "hearts".
            if constexpr (kFormat == HouseFormat::Rewarded) {
                if (HouseFullscreenAd* ad = find())
                    if (auto cb = ad->OnEarnedReward) cb(AdReward{"hearts", 1});
            }
        };
        const int64_t micros = paidMicros_;
        const std::string unit = unit_;
        // BeginFullscreen queues this callback, which runs after the game has lost focus. The
        // advert is looked up again before OnPaid because OnOpening may have deleted it. The
        // revenue is recorded either way, hence the copies of the amount and unit.
        core_.BeginFullscreen(std::move(f), [find, &core, micros, unit] {
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnOpening) cb();
            core.Record(HouseNetworkId::Second, kFormat, "revenue", unit, {{"micros", micros}});
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnPaid) cb(AdValue{micros, "USD"});
        });
    }

    void Destroy() override {
        // A second call is ignored, so the record shows one destroy for each advert.
        if (alive_.expired() || destroyed_) return;
        destroyed_ = true;
        loaded_ = false;
        core_.Record(HouseNetworkId::Second, kFormat, "destroy", unit_);
        core_.DropFullscreenOf(id_);
    }
    const std::string& UnitId() const override { return unit_; }

private:
    void Failed(AdError error) {
        core_.Record(HouseNetworkId::Second, kFormat, "failed", unit_, {{"code", int64_t{error.code}}});
        // The record is written first, since the handler may delete this object; nothing may be
        // added after the call that uses a member.
        if (auto cb = this->OnFailedToLoad) cb(error);
    }

    HouseNetwork::Core& core_;
    std::weak_ptr<HouseNetwork::Core> alive_;
    uint64_t id_ = 0;
    std::string unit_;
    std::map<uint64_t, HouseFullscreenAd*>& registry_;
    bool loading_ = false;
    bool loaded_ = false;
    bool destroyed_ = false;
    int64_t paidMicros_ = 0;
};

class HouseAppOpen final : public AppOpenAd {
public:
    HouseAppOpen(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit, int64_t micros)
        : core_(*core), alive_(core), id_(id), unit_(std::move(unit)), micros_(micros) {
        // There is no Load here: the object is made with its unit and amount already known and can
        // be shown at once.
        core_.appOpens[id_] = this;
    }
    ~HouseAppOpen() override {
        if (alive_.expired()) return;
        core_.DropFullscreenOf(id_);
        core_.appOpens.erase(id_);
    }

    void Show() override {
        if (alive_.expired()) return;
        HouseNetwork::Core& core = core_;
        const uint64_t id = id_;
        auto find = [&core, id]() -> HouseAppOpen* {
            auto it = core.appOpens.find(id);
            return it == core.appOpens.end() || it->second->destroyed_ ? nullptr : it->second;
        };
        // shown_ is never cleared, so an app-open advert has one successful show in its life and a
        // new object is needed for the next.
        if (destroyed_ || shown_ || core_.showing || !HouseNetwork::Core::AdvertsOn()) {
            const std::string message = core_.showing           ? "another advert is on the screen"
                                        : destroyed_ || shown_ ? "the advert was already shown"
                                                               : "adverts are off";
            core_.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "show failed", unit_);
            // Unlike the other full-screen adverts, this kind reports a refusal to the game, later
            // and with the message. A destroyed advert gets only the record, because the lookup
            // then gives null.
            core_.After(0, [find, message] {
                if (HouseAppOpen* ad = find())
                    if (auto cb = ad->OnFailedToPresent) cb(message);
            });
            return;
        }
        // Capped: nothing shows and nothing is said, as when no advert had filled; the advert is
        // kept for a later return to the game.
        if (core_.HeldBack(HouseNetworkId::Second, HouseFormat::AppOpen, unit_)) return;
        shown_ = true;
        HouseNetwork::Core::Fullscreen f;
        f.state = {HouseNetworkId::Second, HouseFormat::AppOpen, unit_};
        f.owner = id_;
        f.onClosed = [find] {
            if (HouseAppOpen* ad = find())
                if (auto cb = ad->OnDismissed) cb();
        };
        f.onClicked = [] {};
        const int64_t micros = micros_;
        const std::string unit = unit_;
        // Each handler may delete the advert, so the lookup is repeated before every one. The
        // order is presented, impression, then paid.
        core_.BeginFullscreen(std::move(f), [find, &core, micros, unit] {
            if (HouseAppOpen* ad = find())
                if (auto cb = ad->OnPresented) cb();
            if (HouseAppOpen* ad = find())
                if (auto cb = ad->OnImpression) cb();
            core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "revenue", unit, {{"micros", micros}});
            if (HouseAppOpen* ad = find())
                if (auto cb = ad->OnPaid) cb(AdValue{micros, "USD"});
        });
    }
    void Destroy() override {
        if (alive_.expired()) return;
        // Must be set even if the advert is not on the screen: it turns the lookups in queued
        // callbacks to null.
        destroyed_ = true;
        core_.DropFullscreenOf(id_);
    }
    const std::string& UnitId() const override { return unit_; }

private:
    HouseNetwork::Core& core_;
    std::weak_ptr<HouseNetwork::Core> alive_;
    uint64_t id_ = 0;
    std::string unit_;
    int64_t micros_ = 0;
    bool shown_ = false;
    bool destroyed_ = false;
};

void HouseNetwork::Core::ClickBanner(uint64_t id) {
    auto banner = banners.find(id);
    if (banner == banners.end()) return;
    // Works on a copy, so the values stay usable whatever happens to the map entry. Banners of
    // both networks share this map, and the network field picks the listener below.
    const Banner b = banner->second;
    Record(b.network, b.format, "click", b.unit);
    if (b.network == HouseNetworkId::Mediation) {
        const int64_t micros = b.paidMicros;
        After(0, [this, unit = b.unit, micros] {
            if (auto cb = bannerListener.onClicked) cb(unit, RecordOf(HouseFormat::Banner, unit, micros));
        });
        return;
    }
    // The second network's banner "opens" and is closed again: nothing leaves the game.
    After(0, [this, id] {
        // The view is looked up separately for each handler, because OnOpening may delete it;
        // OnClosed is then skipped.
        if (auto view = bannerViews.find(id); view != bannerViews.end())
            if (auto cb = view->second->OnOpening) cb();
        if (auto view = bannerViews.find(id); view != bannerViews.end())
            if (auto cb = view->second->OnClosed) cb();
    });
}

// The concrete classes are defined in this source file, so the factories return the interfaces.
// The caller owns the object, while the core keeps a plain pointer that the destructor removes.
std::unique_ptr<BannerView> MakeHouseBannerView(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit) {
    auto view = std::make_unique<HouseBannerView>(core, id);
    view->SetUnit(std::move(unit));
    return view;
}

std::unique_ptr<InterstitialAd> MakeHouseInterstitial(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id,
                                                      std::string unit, std::map<uint64_t, HouseInterstitialAd*>& registry) {
    // The registry is kept by reference and must live as long as the core does, since queued
    // callbacks search it.
    return std::make_unique<HouseInterstitialAd>(core, id, std::move(unit), registry);
}

std::unique_ptr<RewardedAd> MakeHouseRewarded(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                                              std::map<uint64_t, HouseRewardedAd*>& registry) {
    return std::make_unique<HouseRewardedAd>(core, id, std::move(unit), registry);
}

std::unique_ptr<AppOpenAd> MakeHouseAppOpen(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                                            int64_t micros) {
    // The amount is settled before the object exists and is paid out on its one show.
    return std::make_unique<HouseAppOpen>(core, id, std::move(unit), micros);
}

}  // namespace cs::ads
