// The house network's mediation face: the mediation SDK the game talks to, over the core
// (detail/HouseCore.h).
#include "platform/ads/detail/HouseCore.h"

namespace cs::ads {

namespace {

// This face keeps no state of its own: readiness, units, banners and listeners live in the core,
// which must outlive it. Callbacks go out through core_.After and not from inside the call that
// caused them, so a listener may call straight back into this class.
class HouseMediation final : public MediationSdk {
public:
    explicit HouseMediation(HouseNetwork::Core& core) : core_(core) {}

    void SetHasUserConsent(bool consent) override {
        // Consent is a plain flag on the core. It belongs to no unit, so its record goes out under
        // the banner format with no unit name.
        core_.consent = consent;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "consent", "", {{"consent", consent}});
    }
    void SetSdkKey(const std::string& key) override { core_.sdkKey = key; }
    // Only the first call starts anything; a second one returns at once and its callback is not
    // kept. The key and consent are recorded as they stand now, so both should be set before this
    // call. Loads made before startLatency has passed fail with InternalError.
    void Initialize(std::function<void()> onInitialized) override {
        if (core_.mediationStarted) return;
        core_.mediationStarted = true;
        core_.engine.GetServices().Record(Channel::Ads, "mediation start", {{"network", std::string("mediation")},
                                                                            {"event", std::string("start")},
                                                                            {"key", core_.sdkKey},
                                                                            {"consent", core_.consent}});
        // Capturing this local reference by reference binds to the core itself, so the lambda
        // stays valid after the function has returned.
        HouseNetwork::Core& core = core_;
        core_.After(core_.settings.startLatency, [&core, onInitialized = std::move(onInitialized)] {
            core.mediationReady = true;
            core.engine.GetServices().Record(Channel::Ads, "mediation initialised");
            if (onInitialized) onInitialized();
        });
    }
    bool IsInitialized() const override { return core_.mediationReady; }

    void SetInterstitialListener(MediationFullscreenListener listener) override { core_.interstitialListener = std::move(listener); }
    void LoadInterstitial(const std::string& unit) override { Load(HouseFormat::Interstitial, unit); }
    // A capped interstitial answers as not ready: the game then carries on as with no fill.
    bool IsInterstitialReady(const std::string& unit) override {
        // Ready is asked first because HeldBack writes a "capped" record when it says yes: a unit
        // with nothing loaded must not leave one.
        return Ready(core_.mediationInterstitials, unit) && !core_.HeldBack(HouseNetworkId::Mediation, HouseFormat::Interstitial, unit);
    }
    void ShowInterstitial(const std::string& unit) override { Show(HouseFormat::Interstitial, unit); }

    void SetRewardedListener(MediationFullscreenListener listener) override { core_.rewardedListener = std::move(listener); }
    void LoadRewarded(const std::string& unit) override { Load(HouseFormat::Rewarded, unit); }
    bool IsRewardedReady(const std::string& unit) override { return Ready(core_.mediationRewarded, unit); }
    void ShowRewarded(const std::string& unit) override { Show(HouseFormat::Rewarded, unit); }

    void SetBannerListener(MediationBannerListener listener) override { core_.bannerListener = std::move(listener); }
    void CreateBanner(const std::string& unit, AdPosition position) override {
        // A unit has at most one banner. Without this the old entry would stay in banners with no
        // unit name leading to it.
        DestroyBanner(unit);
        // The fresh id tells this banner from an earlier one of the same unit: if the unit moves
        // from id 4 to id 5, the late answer for 4 finds no entry and is dropped.
        const uint64_t id = core_.nextId++;
        HouseNetwork::Core::Banner b;
        b.network = HouseNetworkId::Mediation;
        b.unit = unit;
        b.position = position;
        core_.banners[id] = b;
        core_.mediationBanners[unit] = id;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "load", unit);
        HouseNetwork::Core& core = core_;
        // The banner entry stays but remains unloaded, so it is not drawn. The game hears of the
        // failure at the next delivery and has to create the banner again.
        if (!core_.mediationReady) {
            core_.After(0, [&core, unit] {
                core.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "failed", unit, {{"code", std::string("InternalError")}});
                if (auto cb = core.bannerListener.onLoadFailed) cb(unit, {MediationErrorCode::InternalError, "the SDK has not started"});
            });
            return;
        }
        // The outcome is drawn now and only its telling waits for the latency, so later changes to
        // the settings do not alter a load under way.
        const auto answer = core_.Decide(HouseNetworkId::Mediation, HouseFormat::Banner);
        core_.banners[id].loading = true;
        core_.After(answer.latency, [this, &core, id, unit, answer] {
            auto it = core.banners.find(id);
            if (it == core.banners.end()) return;
            it->second.loading = false;
            if (answer.outcome != HouseOutcome::Fill) {
                const MediationError error = ErrorOf(answer);
                core.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "failed", unit,
                            {{"code", std::string(MediationErrorCodeName(error.code))}});
                if (auto cb = core.bannerListener.onLoadFailed) cb(unit, error);
                return;
            }
            it->second.loaded = true;
            it->second.paidMicros = answer.paidMicros;
            it->second.creative = core.nextCreative++ % kCreativeCount;
            core.overlayDirty = true;
            core.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "loaded", unit);
            if (auto cb = core.bannerListener.onLoaded) cb(unit, core.RecordOf(HouseFormat::Banner, unit, answer.paidMicros));
            // Pays at once if the banner is already visible; one hidden while it loaded pays at
            // its first ShowBanner instead.
            PayBannerIfShown(id);
        });
    }
    void SetBannerBackgroundColor(const std::string& unit, Color color) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->background = color;
            core_.overlayDirty = true;
        }
    }
    // An unknown unit is ignored. A banner still loading may be shown too: hidden is cleared, and
    // it appears and pays once its answer comes.
    void ShowBanner(const std::string& unit) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->hidden = false;
            core_.overlayDirty = true;
            PayBannerIfShown(core_.mediationBanners[unit]);
        }
    }
    // The banner stays loaded, so showing it again needs no new load, and its paid flag stops a
    // second payment.
    void HideBanner(const std::string& unit) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->hidden = true;
            core_.overlayDirty = true;
        }
    }
    void DestroyBanner(const std::string& unit) override {
        auto it = core_.mediationBanners.find(unit);
        if (it == core_.mediationBanners.end()) return;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "destroy", unit);
        core_.banners.erase(it->second);
        core_.mediationBanners.erase(it);
        core_.overlayDirty = true;
    }

private:
    // Turns an answer into the SDK's error. An empty answer is NoFill whatever its code; a
    // failure's code is clamped into the enum, so one above InternalError's number becomes
    // InternalError and the cast stays within range.
    static MediationError ErrorOf(const HouseNetwork::Core::Answer& answer) {
        if (answer.outcome == HouseOutcome::Empty) return {MediationErrorCode::NoFill, "No fill"};
        const int code = std::clamp(answer.code, 0, static_cast<int>(MediationErrorCode::InternalError));
        return {static_cast<MediationErrorCode>(code), "Load failed"};
    }

    // Goes from unit to id to banner. The pointer holds until that banner is destroyed, as adding
    // other entries to a std::map does not move it.
    HouseNetwork::Core::Banner* BannerOf(const std::string& unit) {
        auto it = core_.mediationBanners.find(unit);
        if (it == core_.mediationBanners.end()) return nullptr;
        auto b = core_.banners.find(it->second);
        return b == core_.banners.end() ? nullptr : &b->second;
    }

    // Pays once per banner. The paid flag is set before the delivery is queued, so a second call
    // in the same frame finds it set. Unit and amount are copied, so the revenue is still told if
    // the banner is destroyed before then.
    void PayBannerIfShown(uint64_t id) {
        auto it = core_.banners.find(id);
        if (it == core_.banners.end() || !core_.BannerVisible(it->second) || it->second.paid) return;
        it->second.paid = true;
        HouseNetwork::Core& core = core_;
        const std::string unit = it->second.unit;
        const int64_t micros = it->second.paidMicros;
        core_.After(0, [&core, unit, micros] {
            core.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "revenue", unit, {{"micros", micros}});
            if (auto cb = core.bannerListener.onRevenuePaid) cb(unit, core.RecordOf(HouseFormat::Banner, unit, micros));
        });
    }

    // Any format but Interstitial ends at the rewarded map, and Listener chooses the same way;
    // banners must not come through here.
    std::map<std::string, HouseNetwork::Core::MediationUnit>& Units(HouseFormat format) {
        return format == HouseFormat::Interstitial ? core_.mediationInterstitials : core_.mediationRewarded;
    }
    MediationFullscreenListener& Listener(HouseFormat format) {
        return format == HouseFormat::Interstitial ? core_.interstitialListener : core_.rewardedListener;
    }

    // Uses find, not operator[], so asking about an unknown unit does not create it.
    static bool Ready(std::map<std::string, HouseNetwork::Core::MediationUnit>& units, const std::string& unit) {
        auto it = units.find(unit);
        return it != units.end() && it->second.state == HouseNetwork::Core::UnitState::Ready;
    }

    // A unit goes Idle, Loading, Ready and back to Idle when shown or when its load fails. A load
    // in any state but Idle is ignored, so asking twice gives one answer.
    void Load(HouseFormat format, const std::string& unit) {
        using State = HouseNetwork::Core::UnitState;
        HouseNetwork::Core::MediationUnit& u = Units(format)[unit];
        if (u.state != State::Idle) return;
        core_.Record(HouseNetworkId::Mediation, format, "load", unit);
        HouseNetwork::Core& core = core_;
        if (!core_.mediationReady) {
            // The unit is still Idle here, so the same load can be tried again once the SDK has
            // started.
            core_.After(0, [this, &core, format, unit] {
                core.Record(HouseNetworkId::Mediation, format, "failed", unit, {{"code", std::string("InternalError")}});
                if (auto cb = Listener(format).onLoadFailed) cb(unit, {MediationErrorCode::InternalError, "the SDK has not started"});
            });
            return;
        }
        u.state = State::Loading;
        const auto answer = core_.Decide(HouseNetworkId::Mediation, format);
        core_.After(answer.latency, [this, &core, format, unit, answer] {
            // The unit is looked up again by name; this u hides the outer one, which the lambda
            // does not capture.
            HouseNetwork::Core::MediationUnit& u = Units(format)[unit];
            if (answer.outcome != HouseOutcome::Fill) {
                // Idle before the callback, so a listener may ask for the next load from inside
                // onLoadFailed.
                u.state = State::Idle;
                const MediationError error = ErrorOf(answer);
                core.Record(HouseNetworkId::Mediation, format, "failed", unit, {{"code", std::string(MediationErrorCodeName(error.code))}});
                if (auto cb = Listener(format).onLoadFailed) cb(unit, error);
                return;
            }
            u.state = State::Ready;
            u.paidMicros = answer.paidMicros;
            core.Record(HouseNetworkId::Mediation, format, "loaded", unit);
            if (auto cb = Listener(format).onLoaded) cb(unit, core.RecordOf(format, unit, answer.paidMicros));
        });
    }

    // Checks that the unit is loaded, adverts are on, the cap allows it and the screen is free. A
    // refusal leaves the unit Ready, so the loaded advert can be shown later; it is told through
    // onDisplayFailed with an amount of 0.
    void Show(HouseFormat format, const std::string& unit) {
        using State = HouseNetwork::Core::UnitState;
        HouseNetwork::Core& core = core_;
        const bool ready = Ready(Units(format), unit) && HouseNetwork::Core::AdvertsOn() &&
                           !(format == HouseFormat::Interstitial && core_.HeldBack(HouseNetworkId::Mediation, format, unit));
        // Not being ready wins over a busy screen: with both true the game hears AdNotReady.
        if (!ready || core_.showing) {
            const MediationError error = !ready ? MediationError{MediationErrorCode::AdNotReady, "no advert is loaded"}
                                                : MediationError{MediationErrorCode::AlreadyShowing, "another advert is on the screen"};
            core_.Record(HouseNetworkId::Mediation, format, "show failed", unit, {{"code", std::string(MediationErrorCodeName(error.code))}});
            core_.After(0, [this, &core, format, unit, error] {
                if (auto cb = Listener(format).onDisplayFailed) cb(unit, error, core.RecordOf(format, unit, 0));
            });
            return;
        }
        HouseNetwork::Core::MediationUnit& u = Units(format)[unit];
        u.state = State::Idle;  // used up
        // Record and amount are taken now, because a new load of this unit may overwrite
        // paidMicros while the advert is still on the screen.
        const ImpressionRecord record = core_.RecordOf(format, unit, u.paidMicros);
        const int64_t micros = u.paidMicros;
        HouseNetwork::Core::Fullscreen f;
        f.state = {HouseNetworkId::Mediation, format, unit};
        // The listener is looked up when the event happens, so one set while the advert shows gets
        // the remaining callbacks.
        f.onClosed = [this, format, unit, record] {
            if (auto cb = Listener(format).onHidden) cb(unit, record);
        };
        f.onClicked = [this, format, unit, record] {
            if (auto cb = Listener(format).onClicked) cb(unit, record);
        };
        f.onRewardEnd = [this, format, unit, record] {
            if (auto cb = Listener(format).onReceivedReward) cb(unit, MediationReward{"hearts", 1}, record);
        };
        // Runs when the core reports the advert as shown: displayed first, then the revenue record
        // and its callback.
        core_.BeginFullscreen(std::move(f), [this, &core, format, unit, record, micros] {
            if (auto cb = Listener(format).onDisplayed) cb(unit, record);
            core.Record(HouseNetworkId::Mediation, format, "revenue", unit, {{"micros", micros}});
            if (auto cb = Listener(format).onRevenuePaid) cb(unit, record);
        });
    }

    HouseNetwork::Core& core_;
};

}  // namespace

std::unique_ptr<MediationSdk> MakeHouseMediation(HouseNetwork::Core& core) { return std::make_unique<HouseMediation>(core); }

}  // namespace cs::ads
