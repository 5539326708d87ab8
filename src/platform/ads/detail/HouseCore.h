// The house network's core, shared by the files of the network (HouseNetwork.cpp: settings and
// the network; HouseCore.cpp: deliveries, the cap, the full-screen advert and the overlay;
// HouseAdverts.cpp: the second network's advert objects; HouseMediation.cpp and HouseSecond.cpp:
// the two SDK faces). The core keeps a queue of deliveries (each due at a moment of the network's
// own clock, which advances by the frames' real time), the state of every unit and advert object,
// the full-screen advert on the screen and the overlay that draws it all.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdSdks.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/Language.h"
#include "platform/engine/UiBuild.h"

namespace cs::ads {

// How many pictures the adverts take turns with (their table is in HouseCore.cpp).
inline constexpr int kCreativeCount = 6;

class HouseBannerView;
class HouseAppOpen;
template <class Base, HouseFormat kFormat>
class HouseFullscreenAd;
using HouseInterstitialAd = HouseFullscreenAd<InterstitialAd, HouseFormat::Interstitial>;
using HouseRewardedAd = HouseFullscreenAd<RewardedAd, HouseFormat::Rewarded>;

struct HouseNetwork::Core {
    Core(Engine& e, HouseSettings& s) : engine(e), settings(s), rng(e.Config().seed ^ 0x9e3779b97f4a7c15ull) {}

    Engine& engine;
    HouseSettings& settings;
    Random rng;  // its own: advert fill never moves the game's random numbers

    // --- deliveries ---
    struct Delivery {
        double due = 0.0;
        uint64_t seq = 0;
        std::function<void()> fn;
    };
    double now = 0.0;
    uint64_t nextSeq = 1;
    std::vector<Delivery> queue;

    void After(double delay, std::function<void()> fn) {
        queue.push_back({now + std::max(0.0, delay), nextSeq++, std::move(fn)});
    }

    void Record(HouseNetworkId network, HouseFormat format, const std::string& event, const std::string& unit,
                std::initializer_list<std::pair<std::string, ServiceValue>> extra = {}) {
        std::string text = std::string(HouseNetworkName(network)) + " " + HouseFormatName(format) + " " + event;
        if (!unit.empty()) text += " " + unit;
        std::vector<std::pair<std::string, ServiceValue>> fields = {
            {"network", std::string(HouseNetworkName(network))},
            {"format", std::string(HouseFormatName(format))},
            {"event", event},
            {"unit", unit}};
        for (const auto& f : extra) fields.push_back(f);
        engine.GetServices().RecordFields(Channel::Ads, std::move(text), std::move(fields));
    }

    // What a load of this network and format answers now.
    struct Answer {
        HouseOutcome outcome = HouseOutcome::Fill;
        int code = 0;
        double latency = 0.0;
        int64_t paidMicros = 0;
    };
    Answer Decide(HouseNetworkId network, HouseFormat format);

    // Adverts switched off by a grown-up or the packager: nothing fills, nothing already loaded
    // is shown, and the banners on the screen go at the next frame.
    static bool AdvertsOn() { return IsSwitchedOn(GrownUpSwitch::Adverts); }
    bool advertsWereOn = true;

    // --- banners (both networks) ---
    struct Banner {
        HouseNetworkId network = HouseNetworkId::Mediation;
        HouseFormat format = HouseFormat::Banner;
        std::string unit;
        BannerSize size = BannerSize::Standard;
        AdPosition position = AdPosition::Top;
        Color background{1, 1, 1, 1};
        bool loading = false;
        bool loaded = false;
        bool hidden = false;
        bool paid = false;  // this load's impression was paid
        int creative = 0;
        int64_t paidMicros = 0;
    };
    uint64_t nextId = 1;
    std::map<uint64_t, Banner> banners;                // by id, in creation order
    std::map<std::string, uint64_t> mediationBanners;  // unit -> id
    int nextCreative = 0;

    bool BannerVisible(const Banner& b) const { return b.loaded && !b.hidden && AdvertsOn(); }

    // --- mediation ---
    bool mediationStarted = false;
    bool mediationReady = false;
    bool consent = false;
    std::string sdkKey;
    MediationFullscreenListener interstitialListener, rewardedListener;
    MediationBannerListener bannerListener;
    enum class UnitState { Idle, Loading, Ready };
    struct MediationUnit {
        UnitState state = UnitState::Idle;
        int64_t paidMicros = 0;
    };
    std::map<std::string, MediationUnit> mediationInterstitials, mediationRewarded;

    ImpressionRecord RecordOf(HouseFormat format, const std::string& unit, int64_t micros) const {
        const char* name = format == HouseFormat::Interstitial ? "INTER" : format == HouseFormat::Rewarded ? "REWARDED" : "BANNER";
        return {settings.mediationLabel, unit, name, static_cast<double>(micros) / 1e6};
    }

    // --- second network ---
    bool secondStarted = false;
    bool secondReady = false;
    RequestConfiguration requestConfiguration;
    std::map<uint64_t, HouseBannerView*> bannerViews;
    std::map<uint64_t, HouseAppOpen*> appOpens;

    // --- the cap ---
    double playTime = 0.0;                 // seconds of play (HouseNetwork::PlayTime)
    std::optional<double> lastCappedShow;  // when the last interstitial or app-open advert showed
    std::optional<double> lastClose;       // when the last full-screen advert of any kind closed
    std::vector<std::string> previewUnits;  // the driver's `ad show` adverts, never capped

    static bool Capped(HouseFormat format) { return format == HouseFormat::Interstitial || format == HouseFormat::AppOpen; }

    std::string CapReason() const {
        const HouseCap& cap = settings.cap;
        if (cap.firstAfterSeconds > 0 && playTime < cap.firstAfterSeconds) return "first";
        if (cap.everySeconds > 0 && lastCappedShow && playTime - *lastCappedShow < cap.everySeconds) return "every";
        if (cap.gapSeconds > 0 && lastClose && playTime - *lastClose < cap.gapSeconds) return "gap";
        return "";
    }

    // Whether the cap holds this advert back now; a held-back advert is recorded with the reason.
    bool HeldBack(HouseNetworkId network, HouseFormat format, const std::string& unit) {
        if (!Capped(format) || std::find(previewUnits.begin(), previewUnits.end(), unit) != previewUnits.end()) return false;
        const std::string reason = CapReason();
        if (reason.empty()) return false;
        Record(network, format, "capped", unit, {{"reason", reason}, {"play", PlayStamp()}});
        return true;
    }

    // Play time as the records carry it: to the millisecond, so runs repeat byte for byte.
    double PlayStamp() const { return std::round(playTime * 1000.0) / 1000.0; }

    // --- the full-screen advert ---
    struct Fullscreen {
        FullscreenState state;
        uint64_t owner = 0;  // the handle's id (second network), 0 for mediation
        int creative = 0;
        std::function<void()> onClosed;
        std::function<void()> onClicked;
        std::function<void()> onRewardEnd;
    };
    std::optional<Fullscreen> showing;

    void BeginFullscreen(Fullscreen f, std::function<void()> onShown);

    void EndFullscreen(bool notify);

    void Tick(float realDt) {
        if (!showing) return;
        FullscreenState& s = showing->state;
        s.elapsed += realDt;
        if (!s.closable && s.elapsed >= settings.closeAfterSeconds) s.closable = true;
        if (s.format == HouseFormat::Rewarded && !s.rewardEarned && s.elapsed >= settings.rewardedSeconds) EarnReward();
    }

    void EarnReward() {
        FullscreenState& s = showing->state;
        s.rewardEarned = true;
        s.elapsed = std::max(s.elapsed, settings.rewardedSeconds);
        Record(s.network, s.format, "reward", s.unit);
        After(0, showing->onRewardEnd);
    }

    void Deliver();

    // --- the overlay ---
    Node* root = nullptr;
    std::vector<Node*> built;  // the nodes of the current picture, replaced when it changes
    Text* countdown = nullptr;
    Node* closeButton = nullptr;
    Node* picture = nullptr;
    bool overlayDirty = false;

    void EnsureRoot();

    Node* Ui(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
        return MakeUiNode(engine, name, parent, UiAt(anchorMin, anchorMax, pivot, position, size));
    }

    Image* Picture(Node* n, const char* sprite, Color color = {1, 1, 1, 1}, bool touchable = false) {
        Image* image = AddUiImage(engine, n, sprite, color);
        image->preserveAspect = true;
        image->raycastTarget = touchable;
        return image;
    }

    Text* Label(Node* n, const std::string& text, float size, Color color) { return AddUiText(n, text, size, color); }

    // The "Ad" mark every advert carries in its top-left corner.
    // The tag widens for a longer word than "Ad" ("Anzeige"): about 0.66 of the font size a letter.
    void AdMark(Node* parent, float scale) {
        const std::string text = Tr("Ad");
        const auto letters = static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        const float width = std::max(90.0f, 26.0f + 34.0f * 0.66f * letters);
        Node* mark = Ui("AdMark", parent, {0, 1}, {0, 1}, {0, 1}, {8 * scale, -8 * scale}, {width * scale, 50 * scale});
        Picture(mark, "ad_mark")->preserveAspect = false;
        Node* word = Ui("Word", mark, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        Label(word, text, 34 * scale, {1, 1, 1, 1});
    }

    static void Anchor(AdPosition p, Vec2& anchor);

    void BuildBanner(uint64_t id, const Banner& b);

    void BuildFullscreen();

    void Rebuild();

    void RefreshLabels();

    // --- what the player does ---
    bool Close(std::string& why);

    bool ClickFullscreen(std::string& why);

    void ClickBanner(uint64_t id);

    // Destroying the object on the screen takes it away without a word to anyone.
    void DropFullscreenOf(uint64_t owner) {
        if (showing && showing->owner == owner) EndFullscreen(false);
    }
};

// The second network's advert objects (HouseAdverts.cpp): handles the core reaches by id, so a
// handle destroyed in the middle of anything simply stops hearing about it.
std::unique_ptr<BannerView> MakeHouseBannerView(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit);
std::unique_ptr<InterstitialAd> MakeHouseInterstitial(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id,
                                                      std::string unit, std::map<uint64_t, HouseInterstitialAd*>& registry);
std::unique_ptr<RewardedAd> MakeHouseRewarded(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                                              std::map<uint64_t, HouseRewardedAd*>& registry);
std::unique_ptr<AppOpenAd> MakeHouseAppOpen(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                                            int64_t micros);

// The two faces (HouseMediation.cpp, HouseSecond.cpp).
std::unique_ptr<MediationSdk> MakeHouseMediation(HouseNetwork::Core& core);
std::unique_ptr<AdNetworkSdk> MakeHouseSecond(const std::shared_ptr<HouseNetwork::Core>& core);

}  // namespace cs::ads
