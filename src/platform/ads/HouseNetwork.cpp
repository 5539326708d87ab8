// The house advert network: both SDK faces over one core. The core keeps a queue of deliveries
// (each due at a moment of the network's own clock, which advances by the frames' real time),
// the state of every unit and advert object, the full-screen advert on the screen and the
// overlay that draws it all. Advert objects of the second network are handles: the core reaches
// them by id, so a handle destroyed in the middle of anything simply stops hearing about it.
#include "platform/ads/HouseNetwork.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ads/AdSdks.h"
#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/Language.h"

namespace cs::ads {

// ---- names ----

const char* HouseNetworkName(HouseNetworkId network) {
    // These names serve both as the keys of the settings file and as the words in the records, so
    // renaming one changes both.
    return network == HouseNetworkId::Mediation ? "mediation" : "second";
}

// ParseHouseFormat compares against these strings, so the two directions cannot drift apart. A
// value outside the enum gives "?".
const char* HouseFormatName(HouseFormat format) {
    switch (format) {
        case HouseFormat::Banner: return "banner";
        case HouseFormat::BigBanner: return "bigbanner";
        case HouseFormat::Interstitial: return "interstitial";
        case HouseFormat::Rewarded: return "rewarded";
        case HouseFormat::AppOpen: return "appopen";
    }
    return "?";
}

// The reverse of HouseNetworkName, exact and case-sensitive. Nothing is returned for an unknown
// name, and the caller makes the error text.
std::optional<HouseNetworkId> ParseHouseNetwork(const std::string& name) {
    if (name == "mediation") return HouseNetworkId::Mediation;
    if (name == "second") return HouseNetworkId::Second;
    return std::nullopt;
}

// A new format must be added to this list as well as to HouseFormatName, or the settings file
// cannot name it.
std::optional<HouseFormat> ParseHouseFormat(const std::string& name) {
    for (HouseFormat f : {HouseFormat::Banner, HouseFormat::BigBanner, HouseFormat::Interstitial, HouseFormat::Rewarded,
                          HouseFormat::AppOpen})
        if (name == HouseFormatName(f)) return f;
    return std::nullopt;
}

// The records carry these names, not the numbers. A value the switch does not know reads as
// "Unspecified".
const char* MediationErrorCodeName(MediationErrorCode code) {
    switch (code) {
        case MediationErrorCode::Unspecified: return "Unspecified";
        case MediationErrorCode::NoFill: return "NoFill";
        case MediationErrorCode::NetworkError: return "NetworkError";
        case MediationErrorCode::NetworkTimeout: return "NetworkTimeout";
        case MediationErrorCode::NoNetwork: return "NoNetwork";
        case MediationErrorCode::AdNotReady: return "AdNotReady";
        case MediationErrorCode::AlreadyShowing: return "AlreadyShowing";
        case MediationErrorCode::InternalError: return "InternalError";
    }
    return "Unspecified";
}

namespace {

// Both the settings parser and Preview ask this, so a format the network lacks is refused the same
// way in each.
bool FormatOf(HouseNetworkId network, HouseFormat format) {
    // The mediation SDK has no big banner and no app-open advert.
    return network == HouseNetworkId::Second ||
           (format != HouseFormat::BigBanner && format != HouseFormat::AppOpen);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, which the parser then rejects as no JSON object.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Reads into a second object, parsed, and returns it only when everything has passed; on any error
// the defaults in out come back with the reason in error. The caller tells the two apart by
// whether error is empty. Unknown keys at the top level and inside a format entry are passed over,
// but unknown networks, formats and cap fields are errors.
HouseSettings ParseHouseSettings(const std::string& json, std::string& error) {
    HouseSettings out;
    error.clear();
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next test.
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (!root.is_object()) {
        error = "not a JSON object";
        return out;
    }
    // Reads one optional number within lo and hi, both included. A missing key is success and
    // leaves the default in place. On failure it writes the reason to error and leaves the target
    // untouched: closeAfterSeconds of 700 gives "'closeAfterSeconds' must be a number from 0 to
    // 600".
    auto number = [&](const nlohmann::json& obj, const char* key, double lo, double hi, double& into) {
        if (!obj.contains(key)) return true;
        const nlohmann::json& v = obj[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
            auto text = [](double x) {
                std::ostringstream out;
                out << x;
                return out.str();
            };
            error = std::string("'") + key + "' must be a number from " + text(lo) + " to " + text(hi);
            return false;
        }
        into = v.get<double>();
        return true;
    };
    HouseSettings parsed;
    // The chain stops at the first bad field, so error names that one. A rewarded video may not be
    // shorter than 0.1 s, while the other two may be 0.
    if (!number(root, "startLatency", 0, 3600, parsed.startLatency) ||
        !number(root, "closeAfterSeconds", 0, 600, parsed.closeAfterSeconds) ||
        !number(root, "rewardedSeconds", 0.1, 600, parsed.rewardedSeconds))
        return out;
    if (root.contains("mediationLabel")) {
        if (!root["mediationLabel"].is_string()) {
            error = "'mediationLabel' must be text";
            return out;
        }
        parsed.mediationLabel = root["mediationLabel"].get<std::string>();
    }
    if (root.contains("networks")) {
        const nlohmann::json& networks = root["networks"];
        if (!networks.is_object()) {
            error = "'networks' must be an object";
            return out;
        }
        for (const auto& [networkName, formats] : networks.items()) {
            const std::optional<HouseNetworkId> network = ParseHouseNetwork(networkName);
            if (!network || !formats.is_object()) {
                error = "network '" + networkName + "': unknown, or not an object of formats";
                return out;
            }
            for (const auto& [formatName, entry] : formats.items()) {
                const std::optional<HouseFormat> format = ParseHouseFormat(formatName);
                if (!format || !FormatOf(*network, *format) || !entry.is_object()) {
                    error = networkName + "." + formatName + ": not a format of that network";
                    return out;
                }
                // Each entry starts from the defaults of HouseFormatSetting, so a format that
                // gives only its outcome keeps the default code, latency, amount and chance.
                HouseFormatSetting s;
                const std::string where = networkName + "." + formatName + ": ";
                if (entry.contains("outcome")) {
                    // A value that is not text ends in the same error as an unknown word.
                    const std::string o = entry["outcome"].is_string() ? entry["outcome"].get<std::string>() : "";
                    if (o == "fill") s.outcome = HouseOutcome::Fill;
                    else if (o == "empty") s.outcome = HouseOutcome::Empty;
                    else if (o == "fail") s.outcome = HouseOutcome::Fail;
                    else {
                        error = where + "'outcome' must be fill, empty or fail";
                        return out;
                    }
                }
                // The number reader writes doubles, so the two integer fields pass through
                // temporaries that start at their defaults.
                double code = s.code, micros = static_cast<double>(s.paidMicros);
                if (!number(entry, "code", 0, 1000, code) || !number(entry, "latency", 0, 3600, s.latency) ||
                    !number(entry, "paidMicros", 0, 1e9, micros) || !number(entry, "fillChance", 0, 1, s.fillChance)) {
                    // Puts the place in front of the reason, as in "second.banner: 'latency' must
                    // be a number from 0 to 3600".
                    error = where + error;
                    return out;
                }
                // The fraction is cut off, not rounded: a code of 3.7 becomes 3. The ranges
                // checked above keep both casts within their types.
                s.code = static_cast<int>(code);
                s.paidMicros = static_cast<int64_t>(micros);
                parsed.Of(*network, *format) = s;
            }
        }
    }
    if (root.contains("cap")) {
        const nlohmann::json& cap = root["cap"];
        if (!cap.is_object()) {
            error = "'cap' must be an object";
            return out;
        }
        // A mistyped cap field would otherwise leave its limit at the default with nobody told.
        // "_comment" is let through so the file can carry a note.
        for (const auto& [key, value] : cap.items())
            if (key != "_comment" && key != "firstAfterSeconds" && key != "everySeconds" && key != "gapSeconds") {
                error = "cap: unknown field '" + key + "' (firstAfterSeconds, everySeconds, gapSeconds)";
                return out;
            }
        if (!number(cap, "firstAfterSeconds", 0, 86400, parsed.cap.firstAfterSeconds) ||
            !number(cap, "everySeconds", 0, 86400, parsed.cap.everySeconds) ||
            !number(cap, "gapSeconds", 0, 86400, parsed.cap.gapSeconds)) {
            error = "cap: " + error;
            return out;
        }
    }
    return parsed;
}

// ---- the core ----

namespace {

// What the overlay shows for an advert: one of our own pictures and a line about it.
struct Creative {
    // The sprite is looked up by name and the headline translated each time the overlay is built,
    // so the table holds plain literals.
    const char* sprite;
    const char* headline;
};
constexpr Creative kCreatives[] = {
    {"cake_menu_3", TrNoop("Bake the cherry cake!")},
    {"oven_2", TrNoop("A shiny new oven!")},
    {"customer_4_happy", TrNoop("A new friend is hungry!")},
    {"cake_menu_12", TrNoop("Try the chocolate tower!")},
    {"oven_3", TrNoop("The oven of the stars!")},
    {"customer_6_happy", TrNoop("Who wants cake?")},
};
// Loads and shows take their picture as a running counter modulo this count: with six pictures,
// counter 7 gives index 1. The index is therefore in range for kCreatives.
constexpr int kCreativeCount = static_cast<int>(sizeof kCreatives / sizeof kCreatives[0]);

// The overlay sorts after every canvas of the game's scenes.
constexpr int kOverlaySortingOrder = 30000;

// A touch on the overlay: the close button, or the advert itself.
class HouseAdTouch : public Component {
public:
    // Set by whoever builds the node; a touch with no function set does nothing.
    std::function<void()> onClick;
    static void Describe(FieldSet<HouseAdTouch>& f) { f.TakesPointer(); }
    void OnPointerClick(const PointerEvent&) override {
        if (onClick) {
            auto fn = onClick;  // the overlay may be rebuilt by the call
            fn();
        }
    }
};
CS_REGISTER_COMPONENT(HouseAdTouch)

}  // namespace

class HouseBannerView;
class HouseAppOpen;

// The state both SDK faces share. Faces and handles change it and queue callbacks;
// HouseNetwork::BetweenFrames moves the clock, delivers what is due and redraws the overlay. Owned
// by a shared_ptr so that handles held by the game can watch it through a weak_ptr.
struct HouseNetwork::Core {
    Core(Engine& e, HouseSettings& s) : engine(e), settings(s), rng(e.Config().seed ^ 0x9e3779b97f4a7c15ull) {}

    Engine& engine;
    // A reference to the network's own settings, read afresh at each use, so the network must keep
    // them alive as long as the core.
    HouseSettings& settings;
    Random rng;  // its own: advert fill never moves the game's random numbers

    // --- deliveries ---
    struct Delivery {
        // On the network's clock (now), not the engine's time.
        double due = 0.0;
        // Breaks ties between equal due times, so callbacks queued for the same moment run in the
        // order they were queued.
        uint64_t seq = 0;
        std::function<void()> fn;
    };
    double now = 0.0;
    uint64_t nextSeq = 1;
    std::vector<Delivery> queue;

    // The one way callbacks leave the network. A negative delay counts as 0, and even 0 waits for
    // a Deliver pass, so the caller finishes its own work before the callback runs.
    void After(double delay, std::function<void()> fn) {
        queue.push_back({now + std::max(0.0, delay), nextSeq++, std::move(fn)});
    }

    // Writes one advert event twice over: as a readable line such as "second banner loaded menu"
    // and as named fields. The four common fields come first and the extras follow in the given
    // order, which keeps the records comparable between runs.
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
    // Takes the configured outcome and may lower a fill to empty, first by chance and then by the
    // adverts switch. A configured empty or fail is not changed. The answer is fixed when the load
    // starts; the caller waits out the latency before telling it.
    Answer Decide(HouseNetworkId network, HouseFormat format) {
        const HouseFormatSetting s = settings.Of(network, format);
        Answer a{s.outcome, s.code, s.latency, s.paidMicros};
        // The draw is made for every load whatever the outcome, so changing one format's outcome
        // does not move the fill of the others.
        const float draw = rng.Value();
        // With a fillChance of 0.25 a draw of 0.30 turns the fill into empty and one of 0.10 keeps
        // it. At 1.0 the draw is not compared at all.
        if (a.outcome == HouseOutcome::Fill && s.fillChance < 1.0 && draw >= s.fillChance) a.outcome = HouseOutcome::Empty;
        if (a.outcome == HouseOutcome::Fill && !AdvertsOn()) a.outcome = HouseOutcome::Empty;
        return a;
    }

    // Adverts switched off by a grown-up or the packager: nothing fills, nothing already loaded
    // is shown, and the banners on the screen go at the next frame.
    static bool AdvertsOn() { return IsSwitchedOn(GrownUpSwitch::Adverts); }
    // The switch as last seen by BetweenFrames, which compares to find a change. It starts as
    // true, so a game that begins with adverts off records "adverts off" in its first pass.
    bool advertsWereOn = true;

    // --- banners (both networks) ---
    struct Banner {
        // One record for both networks, which lets the overlay, the clicks and the visible count
        // treat them alike. It is drawn once loaded is set, hidden is clear and adverts are on.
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
    // One counter for banners, full-screen handles and app-open adverts, so an id names a single
    // object across all the maps. It starts at 1 because 0 stands for a mediation advert in
    // Fullscreen::owner.
    uint64_t nextId = 1;
    std::map<uint64_t, Banner> banners;                // by id, in creation order
    std::map<std::string, uint64_t> mediationBanners;  // unit -> id
    int nextCreative = 0;

    // Drawing, payment, clicks and the visible count all use this one test, so a banner cannot be
    // paid for while it is not counted as visible.
    bool BannerVisible(const Banner& b) const { return b.loaded && !b.hidden && AdvertsOn(); }

    // --- mediation ---
    bool mediationStarted = false;
    // Set startLatency after mediationStarted. Between the two the SDK counts as started but not
    // ready, and loads fail.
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
    // Entries are made by the first load of a unit and are not removed; a used-up advert only goes
    // back to Idle.
    std::map<std::string, MediationUnit> mediationInterstitials, mediationRewarded;

    // Amounts are counted in whole millionths and turned into units only here: 2500 micros become
    // 0.0025. Formats other than the two named fall to "BANNER", which fits because mediation has
    // no big banner or app-open advert.
    ImpressionRecord RecordOf(HouseFormat format, const std::string& unit, int64_t micros) const {
        const char* name = format == HouseFormat::Interstitial ? "INTER" : format == HouseFormat::Rewarded ? "REWARDED" : "BANNER";
        return {settings.mediationLabel, unit, name, static_cast<double>(micros) / 1e6};
    }

    // --- second network ---
    bool secondStarted = false;
    bool secondReady = false;
    RequestConfiguration requestConfiguration;
    // Live handle objects by id, entered by their constructors and removed by their destructors.
    // Queued callbacks look here first, so an answer for a handle that is gone finds nothing.
    std::map<uint64_t, HouseBannerView*> bannerViews;
    std::map<uint64_t, HouseAppOpen*> appOpens;

    // --- the cap ---
    double playTime = 0.0;                 // seconds of play (HouseNetwork::PlayTime)
    // Empty until the first such show, and then the "every" rule cannot apply. BeginFullscreen
    // sets it for preview units too.
    std::optional<double> lastCappedShow;  // when the last interstitial or app-open advert showed
    // Rewarded videos set this as well, so an interstitial is also kept apart from the video
    // before it.
    std::optional<double> lastClose;       // when the last full-screen advert of any kind closed
    std::vector<std::string> previewUnits;  // the driver's `ad show` adverts, never capped

    // Rewarded videos are not capped, and banners are not full-screen adverts.
    static bool Capped(HouseFormat format) { return format == HouseFormat::Interstitial || format == HouseFormat::AppOpen; }

    // Tests the three limits in turn and names the first that holds; an empty text means a capped
    // advert may show. A limit of 0 is switched off.
    std::string CapReason() const {
        const HouseCap& cap = settings.cap;
        if (cap.firstAfterSeconds > 0 && playTime < cap.firstAfterSeconds) return "first";
        // With everySeconds at 120 and the last show at 300 s of play, 380 is still held back (80
        // < 120) while 420 is allowed.
        if (cap.everySeconds > 0 && lastCappedShow && playTime - *lastCappedShow < cap.everySeconds) return "every";
        if (cap.gapSeconds > 0 && lastClose && playTime - *lastClose < cap.gapSeconds) return "gap";
        return "";
    }

    // Whether the cap holds this advert back now; a held-back advert is recorded with the reason.
    bool HeldBack(HouseNetworkId network, HouseFormat format, const std::string& unit) {
        // Only capped formats outside the preview list go on to the limits. A yes is recorded each
        // time it is asked, so callers first check that there is an advert to hold back.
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
        // The part that Showing hands out: network, format, unit, elapsed time and the closable
        // and rewardEarned flags.
        FullscreenState state;
        uint64_t owner = 0;  // the handle's id (second network), 0 for mediation
        int creative = 0;
        // The three callbacks differ by SDK. Those of the second network look their handle up by
        // id when they run, as it may be gone by then.
        std::function<void()> onClosed;
        std::function<void()> onClicked;
        std::function<void()> onRewardEnd;
    };
    // The only full-screen slot. While it is set, both faces refuse to show another advert.
    std::optional<Fullscreen> showing;

    // Puts the advert on the screen. Callers must have checked that the slot is free, that adverts
    // are on and that the cap allows it, since nothing here tests that. onShown runs at a later
    // delivery, after the game has lost focus.
    void BeginFullscreen(Fullscreen f, std::function<void()> onShown) {
        f.creative = nextCreative++ % kCreativeCount;
        // A rewarded video can be closed from the start, which then forfeits the reward; other
        // formats wait for closeAfterSeconds unless it is 0.
        f.state.closable = f.state.format == HouseFormat::Rewarded || settings.closeAfterSeconds <= 0.0;
        showing = std::move(f);
        overlayDirty = true;
        // The cap counts from the moment of showing, not of closing; the time of closing serves
        // the gap rule.
        if (Capped(showing->state.format)) lastCappedShow = playTime;
        Record(showing->state.network, showing->state.format, "show", showing->state.unit, {{"play", PlayStamp()}});
        // The game loses focus as the advert takes the screen, then hears that it is displayed.
        After(0, [this, onShown = std::move(onShown)] {
            engine.SetFocus(false);
            onShown();
        });
    }

    // Takes the advert off the screen and gives the focus back. With notify false the SDK's
    // listener hears nothing, but the focus still returns.
    void EndFullscreen(bool notify) {
        if (!showing) return;
        // Moved out and the slot cleared before anything is queued, so the closed callback finds
        // the screen free and may show another advert.
        Fullscreen f = std::move(*showing);
        showing.reset();
        overlayDirty = true;
        lastClose = playTime;
        Record(f.state.network, f.state.format, "close", f.state.unit, {{"play", PlayStamp()}});
        // If the advert closes before its shown callback has run, this delivery still comes after
        // it: its due time is no earlier and its sequence number is higher. Focus is thus lost
        // first and regained second.
        After(0, [this, notify, onClosed = std::move(f.onClosed)] {
            engine.SetFocus(true);
            if (notify && onClosed) onClosed();
        });
    }

    // Advances the advert by real time, opens the close button when its wait is over and grants
    // the reward once the video has run its length.
    void Tick(float realDt) {
        if (!showing) return;
        FullscreenState& s = showing->state;
        s.elapsed += realDt;
        if (!s.closable && s.elapsed >= settings.closeAfterSeconds) s.closable = true;
        // rewardEarned keeps this to one grant per show, whether time or Watch brought it about.
        if (s.format == HouseFormat::Rewarded && !s.rewardEarned && s.elapsed >= settings.rewardedSeconds) EarnReward();
    }

    // Needs an advert in the slot. Called by Tick when the time is up and by Watch to skip ahead.
    void EarnReward() {
        FullscreenState& s = showing->state;
        s.rewardEarned = true;
        // When Watch cuts a 5 s video at 1 s, elapsed jumps to 5, so the state reads as a video
        // watched to its end. A longer elapsed time is kept.
        s.elapsed = std::max(s.elapsed, settings.rewardedSeconds);
        Record(s.network, s.format, "reward", s.unit);
        // The callback is copied into the queue, so it is still delivered if the advert closes in
        // the meantime.
        After(0, showing->onRewardEnd);
    }

    // Runs the due callbacks one at a time, earliest first, and searches the queue anew after each
    // because a callback may add to it.
    void Deliver() {
        // Only what was due and queued before this pass: a callback that loads again at once is
        // answered at the next frame, never in a loop within this one.
        const uint64_t limit = nextSeq;
        for (;;) {
            // With limit 5 at the start of the pass, a callback that queues a new delivery gives
            // it number 5 or more, so it waits for the next pass even with no delay.
            auto best = queue.end();
            for (auto it = queue.begin(); it != queue.end(); ++it)
                if (it->due <= now && it->seq < limit && (best == queue.end() || it->due < best->due ||
                                                          (it->due == best->due && it->seq < best->seq)))
                    best = it;
            if (best == queue.end()) return;
            // Moved out and erased before the call: the callback may push to the queue, which can
            // move its elements and would leave the iterator dangling.
            std::function<void()> fn = std::move(best->fn);
            queue.erase(best);
            if (fn) fn();
        }
    }

    // --- the overlay ---
    Node* root = nullptr;
    // Holds the top node of each banner and of the full-screen advert; their children hang below
    // these.
    std::vector<Node*> built;  // the nodes of the current picture, replaced when it changes
    Text* countdown = nullptr;
    Node* closeButton = nullptr;
    Node* picture = nullptr;
    bool overlayDirty = false;

    // The root is made for the first visible advert and then kept through scene loads; later
    // rebuilds replace only the nodes under it.
    void EnsureRoot() {
        if (root) return;
        root = engine.CreateNode("HouseAds");
        root->MakeUi();
        Canvas* canvas = root->Add<Canvas>();
        canvas->sortingOrder = kOverlaySortingOrder;
        canvas->wholeScreen = true;  // a banner sits in the band the game keeps free
        canvas->expand = false;      // adverts are sized as a phone's points, not laid out
        engine.KeepAcrossLoads(root);
    }

    // Makes one node with its layout. Where the anchors differ the size is added to the stretched
    // span, so a zero size fills the parent and a negative one leaves a margin.
    Node* Ui(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
        Node* n = engine.CreateNode(name, parent);
        UiRect r;
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        n->MakeUi(r);
        return n;
    }

    Image* Picture(Node* n, const char* sprite, Color color = {1, 1, 1, 1}, bool touchable = false) {
        Image* image = n->Add<Image>();
        // If the sprite is not found the image simply stays without one; the advert and its touch
        // area are built all the same.
        if (const SpriteAsset* asset = engine.GetAssets().FindSprite(sprite)) image->sprite = SpriteRef{asset};
        image->color = color;
        image->preserveAspect = true;
        image->raycastTarget = touchable;
        return image;
    }

    // Labels take no touches, so a press on the text reaches the card behind it.
    Text* Label(Node* n, const std::string& text, float size, Color color) {
        Text* t = n->Add<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = color;
        t->raycastTarget = false;
        return t;
    }

    // The "Ad" mark every advert carries in its top-left corner.
    // The tag widens for a longer word than "Ad" ("Anzeige"): about 0.66 of the font size a letter.
    void AdMark(Node* parent, float scale) {
        const std::string text = Tr("Ad");
        // Counts letters, not bytes: in UTF-8 the following bytes of a character have the form
        // 10xxxxxx and are skipped, so an accented letter counts once.
        const auto letters = static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        // "Ad" gives 26 + 34 × 0.66 × 2, about 71, and takes the minimum of 90; "Anzeige" with
        // seven letters gives about 183. The scale is applied afterwards.
        const float width = std::max(90.0f, 26.0f + 34.0f * 0.66f * letters);
        Node* mark = Ui("AdMark", parent, {0, 1}, {0, 1}, {0, 1}, {8 * scale, -8 * scale}, {width * scale, 50 * scale});
        Picture(mark, "ad_mark")->preserveAspect = false;
        Node* word = Ui("Word", mark, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        Label(word, text, 34 * scale, {1, 1, 1, 1});
    }

    // The point serves as both anchors and as the pivot of the banner, so a banner at BottomRight
    // has its own bottom right corner in that of the screen.
    static void Anchor(AdPosition p, Vec2& anchor) {
        switch (p) {
            case AdPosition::Top: anchor = {0.5f, 1}; break;
            case AdPosition::Bottom: anchor = {0.5f, 0}; break;
            case AdPosition::TopLeft: anchor = {0, 1}; break;
            case AdPosition::TopRight: anchor = {1, 1}; break;
            case AdPosition::BottomLeft: anchor = {0, 0}; break;
            case AdPosition::BottomRight: anchor = {1, 0}; break;
            case AdPosition::Center: anchor = {0.5f, 0.5f}; break;
        }
    }

    // Draws one visible banner as a card, a picture, a headline and the advert mark. The medium
    // rectangle stacks picture over text; other sizes set them side by side.
    void BuildBanner(uint64_t id, const Banner& b) {
        Vec2 anchor;
        Anchor(b.position, anchor);
        const Vec2 size = BannerReferenceSize(b.size);
        Node* n = Ui("Banner " + std::to_string(id), root, anchor, anchor, anchor, {}, size);
        built.push_back(n);
        Picture(n, "ad_banner_back", b.background, true)->preserveAspect = false;  // the card fills its size
        // The touch keeps the id and not the banner, so ClickBanner can find out whether it still
        // exists.
        n->Add<HouseAdTouch>()->onClick = [this, id] { ClickBanner(id); };
        const Creative& c = kCreatives[b.creative];
        const bool big = b.size == BannerSize::MediumRectangle;
        if (big) {
            Node* pic = Ui("Picture", n, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -60}, {520, 520});
            Picture(pic, c.sprite);
            Node* line = Ui("Headline", n, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-40, 110});
            Label(line, Tr(c.headline), 56, {0.35f, 0.16f, 0.08f, 1});
        } else {
            Node* pic = Ui("Picture", n, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {110, 0}, {size.y - 20, size.y - 20});
            Picture(pic, c.sprite);
            // The numbers leave the text a left margin of size.y + 120 and a right one of 20. On a
            // card 150 high the picture spans 110 to 240 and the headline starts at 270.
            Node* line = Ui("Headline", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {size.y / 2 + 50, 0}, {-size.y - 140, 0});
            Label(line, Tr(c.headline), 50, {0.35f, 0.16f, 0.08f, 1});
        }
        AdMark(n, big ? 1.3f : 1.0f);
    }

    // Draws the advert in the slot, which must be set, and keeps pointers to the parts that
    // RefreshLabels changes as time passes.
    void BuildFullscreen() {
        const Fullscreen& f = *showing;
        const Creative& c = kCreatives[f.creative];
        Node* n = Ui("Fullscreen", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        built.push_back(n);
        // The backdrop takes every touch: nothing of the game below can be pressed.
        Picture(n, "ad_fullscreen_back", {1, 1, 1, 1}, true)->preserveAspect = false;
        n->Add<HouseAdTouch>()->onClick = [this] { std::string why; ClickFullscreen(why); };
        // And every drag, hold and the back key, which closes it once its close button shows.
        n->Add<ScreenCover>()->onBack = [this] { std::string why; Close(why); };
        Node* pic = Ui("Picture", n, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 150}, {820, 820});
        Picture(pic, c.sprite);
        picture = pic;
        Node* line = Ui("Headline", n, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -420}, {-80, 150});
        Label(line, Tr(c.headline), 84, {0.35f, 0.16f, 0.08f, 1});
        AdMark(n, 1.6f);
        // Starts empty; RefreshLabels fills it in the same pass, right after the rebuild.
        Node* count = Ui("Countdown", n, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 140}, {800, 110});
        countdown = Label(count, "", 64, {0.35f, 0.16f, 0.08f, 1});
        closeButton = Ui("Close", n, {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {150, 150});
        Picture(closeButton, "close_button", {1, 1, 1, 1}, true);
        closeButton->Add<HouseAdTouch>()->onClick = [this] { std::string why; Close(why); };
    }

    // Draws the whole overlay again from the current state. Changes elsewhere only set
    // overlayDirty, so several of them in one frame cost one rebuild.
    void Rebuild() {
        overlayDirty = false;
        for (Node* n : built) {
            n->SetActive(false);  // gone from this frame's picture; freed at its end
            engine.Destroy(n);
        }
        built.clear();
        // These point into the nodes just destroyed. Cleared here, they keep RefreshLabels away
        // from them when no full-screen advert is built again.
        countdown = nullptr;
        closeButton = nullptr;
        picture = nullptr;
        // With nothing to show the work ends here, so a game that has no visible advert does not
        // create the overlay root.
        bool any = showing.has_value();
        for (const auto& [id, b] : banners) any = any || BannerVisible(b);
        if (!any) return;
        EnsureRoot();
        for (const auto& [id, b] : banners)
            if (BannerVisible(b)) BuildBanner(id, b);
        if (showing) BuildFullscreen();  // last: drawn over the banners
    }

    // Updates what changes with time without a rebuild: the countdown, the close button and the
    // moving picture.
    void RefreshLabels() {
        if (!showing) return;
        const FullscreenState& s = showing->state;
        if (countdown) {
            if (s.format == HouseFormat::Rewarded) {
                // Rounded up, so a 5 s video at 1.2 s reads "Reward in 4 s" and the count does not
                // reach 0 before the time is up.
                const int left = static_cast<int>(std::ceil(std::max(0.0, settings.rewardedSeconds - s.elapsed)));
                countdown->text = s.rewardEarned ? Tr("Reward earned!") : TrArg("Reward in {} s", std::to_string(left));
            } else {
                countdown->text = "";
            }
        }
        if (closeButton) closeButton->SetActive(s.closable);
        // The video's motion: the picture breathes while it plays.
        if (picture && s.format == HouseFormat::Rewarded && !s.rewardEarned) {
            // The scale swings between 0.95 and 1.05, one swing taking about 2.1 seconds (2π / 3),
            // and stops once the reward is earned.
            const float k = 1.0f + 0.05f * std::sin(static_cast<float>(s.elapsed) * 3.0f);
            picture->SetLocalScale({k, k, 1.0f});
        }
    }

    // --- what the player does ---
    bool Close(std::string& why) {
        if (!showing) {
            why = "no full-screen advert is showing";
            return false;
        }
        if (!showing->state.closable) {
            why = "the close button shows after " + std::to_string(static_cast<int>(settings.closeAfterSeconds)) + " s";
            return false;
        }
        // A close by the player or the driver is told to the SDK's listener, unlike the one that
        // follows from destroying the handle.
        EndFullscreen(true);
        return true;
    }

    bool ClickFullscreen(std::string& why) {
        if (!showing) {
            why = "no full-screen advert is showing";
            return false;
        }
        // A child's touch opens nothing: the click is only told to the SDK's listener.
        Record(showing->state.network, showing->state.format, "click", showing->state.unit);
        // The advert stays on the screen after a click; only closing it or destroying its handle
        // takes it away.
        After(0, showing->onClicked);
        return true;
    }

    void ClickBanner(uint64_t id);

    // Destroying the object on the screen takes it away without a word to anyone.
    void DropFullscreenOf(uint64_t owner) {
        // Handle ids start at 1 and mediation adverts have owner 0, so a handle cannot take down a
        // mediation advert or another handle's.
        if (showing && showing->owner == owner) EndFullscreen(false);
    }
};

// ---- the second network's advert objects ----

class HouseBannerView final : public BannerView {
public:
    // The core must not be null. The matching entry in banners is made by CreateBannerView before
    // this, as the view itself only refers to it by id.
    HouseBannerView(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id) : core_(*core), alive_(core), id_(id) {
        core_.bannerViews[id_] = this;
    }
    // alive_ is tested before core_ is touched, here and in the public calls that reach the core:
    // the plain reference dangles once the network is gone. The view leaves the registry last,
    // after its banner.
    ~HouseBannerView() override {
        if (alive_.expired()) return;
        Destroy();
        core_.bannerViews.erase(id_);
    }

    // Asks for a new picture. Loading again is allowed, and if the new load fails the picture from
    // the earlier one stays. After Destroy the banner entry is gone and the call does nothing.
    void Load(const AdRequest& request) override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        HouseNetwork::Core::Banner& b = it->second;
        core_.Record(HouseNetworkId::Second, b.format, "load", b.unit,
                     {{"npa", request.Extra("npa")}, {"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        if (!core_.secondReady) {
            core_.After(0, [this, id = id_] { Fail(id, {kErrorNotInitialized, "the SDK has not started"}); });
            return;
        }
        b.loading = true;
        // Outcome, amount and latency are settled here; the lambda below only carries them out
        // when the latency is over.
        const auto answer = core_.Decide(HouseNetworkId::Second, b.format);
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        core_.After(answer.latency, [&core, id, answer] {
            // Both are looked up again because the game may have destroyed the banner, or dropped
            // the view, while the load was waiting.
            auto view = core.bannerViews.find(id);
            auto banner = core.banners.find(id);
            if (view == core.bannerViews.end() || banner == core.banners.end()) return;
            HouseNetwork::Core::Banner& b = banner->second;
            b.loading = false;
            if (answer.outcome != HouseOutcome::Fill) {
                view->second->Fail(id, answer.outcome == HouseOutcome::Empty ? AdError{kErrorNoFill, "No fill"}
                                                                            : AdError{answer.code, "Load failed"});
                return;
            }
            b.loaded = true;
            // A new load is a new impression, so the banner may be paid for again.
            b.paid = false;
            b.paidMicros = answer.paidMicros;
            b.creative = core.nextCreative++ % kCreativeCount;
            core.overlayDirty = true;
            core.Record(HouseNetworkId::Second, b.format, "loaded", b.unit);
            if (auto cb = view->second->OnLoaded) cb();
            // A banner that is hidden when it loads is not paid for now; Show calls PayIfShown
            // again.
            view->second->PayIfShown();
        });
    }

    void Show() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        it->second.hidden = false;
        core_.overlayDirty = true;
        PayIfShown();
    }
    // Only the flag changes: the picture stays loaded and Show brings it back without a load.
    void Hide() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        it->second.hidden = true;
        core_.overlayDirty = true;
    }
    // Ends the banner but not the view, which stays registered until its destructor; with the
    // banner entry gone its other calls do nothing. A second call finds no entry and records
    // nothing.
    void Destroy() override {
        if (alive_.expired()) return;
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end()) return;
        core_.Record(HouseNetworkId::Second, it->second.format, "destroy", it->second.unit);
        core_.banners.erase(it);
        core_.overlayDirty = true;
    }
    const std::string& UnitId() const override { return unit_; }

    // The view keeps its own copy of the unit, so UnitId still answers after the banner or even
    // the core has gone.
    void SetUnit(std::string unit) { unit_ = std::move(unit); }

    // Records a failed load and tells the game. If the banner entry has gone, the view's own unit
    // and the plain banner format stand in for it.
    void Fail(uint64_t id, AdError error) {
        auto banner = core_.banners.find(id);
        const std::string unit = banner != core_.banners.end() ? banner->second.unit : unit_;
        const HouseFormat format = banner != core_.banners.end() ? banner->second.format : HouseFormat::Banner;
        core_.Record(HouseNetworkId::Second, format, "failed", unit, {{"code", int64_t{error.code}}});
        // The callback is copied before the call, so the game may replace it from inside.
        if (auto cb = OnFailedToLoad) cb(error);
    }

    // A loaded banner on the screen pays for its impression once per load, between frames.
    void PayIfShown() {
        // Called after a load and after Show, since either can be the moment the banner becomes
        // visible. The paid flag makes the second of them do nothing.
        auto it = core_.banners.find(id_);
        if (it == core_.banners.end() || !core_.BannerVisible(it->second) || it->second.paid) return;
        it->second.paid = true;
        HouseNetwork::Core& core = core_;
        const uint64_t id = id_;
        const int64_t micros = it->second.paidMicros;
        // Unlike mediation banners, this revenue is recorded only if view and banner still exist
        // when the delivery comes.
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
    std::weak_ptr<HouseNetwork::Core> alive_;
    uint64_t id_ = 0;
    std::string unit_;
};

// Interstitials and rewarded videos of the second network share everything but the reward.
template <class Base, HouseFormat kFormat>
class HouseFullscreenAd final : public Base {
public:
    // The registry belongs to HouseSecond, which has one for each of the two formats. Queued
    // callbacks keep the registry and an id in place of a pointer to this object.
    HouseFullscreenAd(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit,
                      std::map<uint64_t, HouseFullscreenAd*>& registry)
        : core_(*core), alive_(core), id_(id), unit_(std::move(unit)), registry_(registry) {
        registry_[id_] = this;
    }
    // Destroying the handle also takes its advert off the screen, with no closed callback, and
    // leaves the registry so that pending answers find nothing.
    ~HouseFullscreenAd() override {
        if (alive_.expired()) return;
        core_.DropFullscreenOf(id_);
        registry_.erase(id_);
    }

    void Load(const AdRequest& request) override {
        // A handle holds one advert at a time, so a load is ignored while one is pending or
        // waiting to be shown, and after Destroy.
        if (alive_.expired() || destroyed_ || loading_ || loaded_) return;
        core_.Record(HouseNetworkId::Second, kFormat, "load", unit_,
                     {{"npa", request.Extra("npa")}, {"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        auto& registry = registry_;
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        if (!core_.secondReady) {
            // loading_ is still false here, so the game can load again once the SDK is ready.
            core_.After(0, [&registry, id] {
                if (auto it = registry.find(id); it != registry.end()) it->second->Failed({kErrorNotInitialized, "the SDK has not started"});
            });
            return;
        }
        loading_ = true;
        const auto answer = core_.Decide(HouseNetworkId::Second, kFormat);
        core_.After(answer.latency, [&registry, &core, id, answer] {
            auto it = registry.find(id);
            // A destroyed handle may still be in the registry until its destructor runs, so both
            // cases are tested.
            if (it == registry.end() || it->second->destroyed_) return;
            HouseFullscreenAd& ad = *it->second;
            // Cleared before Failed is called, so the game may start the next load from inside its
            // failure callback.
            ad.loading_ = false;
            if (answer.outcome != HouseOutcome::Fill) {
                ad.Failed(answer.outcome == HouseOutcome::Empty ? AdError{kErrorNoFill, "No fill"} : AdError{answer.code, "Load failed"});
                return;
            }
            ad.loaded_ = true;
            ad.paidMicros_ = answer.paidMicros;
            core.Record(HouseNetworkId::Second, kFormat, "loaded", ad.unit_);
            if (auto cb = ad.OnLoaded) cb();
        });
    }

    // A capped interstitial answers as one not loaded: the game then carries on as with no fill.
    bool IsLoaded() const override {
        // Tested before the cap, so that only an advert that could otherwise show leaves a
        // "capped" record.
        if (!loaded_ || destroyed_ || alive_.expired()) return false;
        return !core_.HeldBack(HouseNetworkId::Second, kFormat, unit_);
    }

    void Show() override {
        if (alive_.expired()) return;
        if (!loaded_ || destroyed_ || core_.showing || !HouseNetwork::Core::AdvertsOn()) {
            // This SDK has no display-failed callback: the refusal is only recorded.
            core_.Record(HouseNetworkId::Second, kFormat,
                         core_.showing ? "show refused: another advert shows"
                         : !loaded_ || destroyed_ ? "show refused: not loaded"
                                                  : "show refused: adverts are off",
                         unit_);
            return;
        }
        if (core_.HeldBack(HouseNetworkId::Second, kFormat, unit_)) return;  // kept for a later show
        // Cleared before the advert goes up, so the game may load the next one while this one is
        // on the screen.
        loaded_ = false;  // an advert is shown once
        auto& registry = registry_;
        const uint64_t id = id_;
        HouseNetwork::Core& core = core_;
        // Finds the handle when a callback runs, and gives null if it has been deleted or
        // destroyed since.
        auto find = [&registry, id]() -> HouseFullscreenAd* {
            auto it = registry.find(id);
            return it == registry.end() || it->second->destroyed_ ? nullptr : it->second;
        };
        HouseNetwork::Core::Fullscreen f;
        f.state = {HouseNetworkId::Second, kFormat, unit_};
        f.owner = id_;
        f.onClosed = [find] {
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnClosed) cb();
        };
        f.onClicked = [] {};  // this SDK tells no clicks on full-screen adverts
        f.onRewardEnd = [find] {
            // Decided at compile time: the interstitial's base need not have OnEarnedReward,
            // because this branch is left out for it.
            if constexpr (kFormat == HouseFormat::Rewarded) {
                if (HouseFullscreenAd* ad = find())
                    if (auto cb = ad->OnEarnedReward) cb(AdReward{"hearts", 1});
            }
        };
        // Amount and unit are copied, so the revenue is recorded even if the handle is gone when
        // the advert is reported as shown.
        const int64_t micros = paidMicros_;
        const std::string unit = unit_;
        core_.BeginFullscreen(std::move(f), [find, &core, micros, unit] {
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnOpening) cb();
            core.Record(HouseNetworkId::Second, kFormat, "revenue", unit, {{"micros", micros}});
            // Looked up a second time, because OnOpening may have destroyed the handle.
            if (HouseFullscreenAd* ad = find())
                if (auto cb = ad->OnPaid) cb(AdValue{micros, "USD"});
        });
    }

    // Marks the handle first, so callbacks still queued for its advert are dropped, then takes the
    // advert off the screen. The object itself stays until its owner lets go of it.
    void Destroy() override {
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
        // The this-> is needed: the member comes from a template parameter's class, and the
        // compiler would not look for the plain name there.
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

using HouseInterstitialAd = HouseFullscreenAd<InterstitialAd, HouseFormat::Interstitial>;
using HouseRewardedAd = HouseFullscreenAd<RewardedAd, HouseFormat::Rewarded>;

// An app-open advert is handed to the game already loaded, so it has no Load: it can be shown once
// and then a new one has to be asked for with LoadAppOpen.
class HouseAppOpen final : public AppOpenAd {
public:
    HouseAppOpen(const std::shared_ptr<HouseNetwork::Core>& core, uint64_t id, std::string unit, int64_t micros)
        : core_(*core), alive_(core), id_(id), unit_(std::move(unit)), micros_(micros) {
        core_.appOpens[id_] = this;
    }
    // The same end as the other handles: its advert leaves the screen without a callback and its
    // id leaves the registry.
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
        if (destroyed_ || shown_ || core_.showing || !HouseNetwork::Core::AdvertsOn()) {
            // When several reasons hold, the busy screen is named first, then a used or destroyed
            // advert, then the switch.
            const std::string message = core_.showing           ? "another advert is on the screen"
                                        : destroyed_ || shown_ ? "the advert was already shown"
                                                               : "adverts are off";
            core_.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "show failed", unit_);
            // The refusal is told at a later delivery. A destroyed handle is not told, as find
            // gives null for it.
            core_.After(0, [find, message] {
                if (HouseAppOpen* ad = find())
                    if (auto cb = ad->OnFailedToPresent) cb(message);
            });
            return;
        }
        // Capped: nothing shows and nothing is said, as when no advert had filled; the advert is
        // kept for a later return to the game.
        if (core_.HeldBack(HouseNetworkId::Second, HouseFormat::AppOpen, unit_)) return;
        // Set only after the cap has let the advert through, so one that was held back can still
        // be shown.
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
        // The game hears presented, then impression, then paid. The handle is looked up before
        // each, since any of these callbacks may destroy it.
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

// Defined down here because it calls into HouseBannerView, which is only declared before the core.
// An id without a banner is ignored.
void HouseNetwork::Core::ClickBanner(uint64_t id) {
    auto banner = banners.find(id);
    if (banner == banners.end()) return;
    // A copy, so what follows does not depend on the entry staying in the map.
    const Banner b = banner->second;
    Record(b.network, b.format, "click", b.unit);
    if (b.network == HouseNetworkId::Mediation) {
        // Mediation has one listener for all its banners, so unit and amount are enough and the
        // click is told even if the banner has gone by then.
        const int64_t micros = b.paidMicros;
        After(0, [this, unit = b.unit, micros] {
            if (auto cb = bannerListener.onClicked) cb(unit, RecordOf(HouseFormat::Banner, unit, micros));
        });
        return;
    }
    // The second network's banner "opens" and is closed again: nothing leaves the game.
    After(0, [this, id] {
        // The view is looked up again for the second callback, as OnOpening may have dropped it.
        if (auto view = bannerViews.find(id); view != bannerViews.end())
            if (auto cb = view->second->OnOpening) cb();
        if (auto view = bannerViews.find(id); view != bannerViews.end())
            if (auto cb = view->second->OnClosed) cb();
    });
}

// ---- the mediation face ----


class HouseMediation final : public MediationSdk {
public:
    // The reference must stay valid as long as the face: listeners, units and banners are all read
    // through it, and queued callbacks use it too.
    explicit HouseMediation(HouseNetwork::Core& core) : core_(core) {}

    void SetHasUserConsent(bool consent) override {
        core_.consent = consent;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "consent", "", {{"consent", consent}});
    }
    void SetSdkKey(const std::string& key) override { core_.sdkKey = key; }
    void Initialize(std::function<void()> onInitialized) override {
        // A repeated start is ignored along with its callback, so the start is recorded once and
        // the readiness flag is set by one delivery.
        if (core_.mediationStarted) return;
        core_.mediationStarted = true;
        core_.engine.GetServices().Record(Channel::Ads, "mediation start", {{"network", std::string("mediation")},
                                                                            {"event", std::string("start")},
                                                                            {"key", core_.sdkKey},
                                                                            {"consent", core_.consent}});
        HouseNetwork::Core& core = core_;
        core_.After(core_.settings.startLatency, [&core, onInitialized = std::move(onInitialized)] {
            // Set before the callback, so the game can load adverts from inside it.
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
        // The order matters: the cap check records a "capped" event, which should come only from a
        // unit that has an advert loaded.
        return Ready(core_.mediationInterstitials, unit) && !core_.HeldBack(HouseNetworkId::Mediation, HouseFormat::Interstitial, unit);
    }
    void ShowInterstitial(const std::string& unit) override { Show(HouseFormat::Interstitial, unit); }

    void SetRewardedListener(MediationFullscreenListener listener) override { core_.rewardedListener = std::move(listener); }
    void LoadRewarded(const std::string& unit) override { Load(HouseFormat::Rewarded, unit); }
    bool IsRewardedReady(const std::string& unit) override { return Ready(core_.mediationRewarded, unit); }
    void ShowRewarded(const std::string& unit) override { Show(HouseFormat::Rewarded, unit); }

    void SetBannerListener(MediationBannerListener listener) override { core_.bannerListener = std::move(listener); }
    void CreateBanner(const std::string& unit, AdPosition position) override {
        // Creating a unit's banner again replaces the old one, its "destroy" record coming before
        // the new "load".
        DestroyBanner(unit);
        const uint64_t id = core_.nextId++;
        HouseNetwork::Core::Banner b;
        b.network = HouseNetworkId::Mediation;
        b.unit = unit;
        b.position = position;
        core_.banners[id] = b;
        core_.mediationBanners[unit] = id;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "load", unit);
        HouseNetwork::Core& core = core_;
        // Before the SDK is ready the banner is entered but gets no picture; nothing loads it
        // later on its own.
        if (!core_.mediationReady) {
            core_.After(0, [&core, unit] {
                core.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "failed", unit, {{"code", std::string("InternalError")}});
                if (auto cb = core.bannerListener.onLoadFailed) cb(unit, {MediationErrorCode::InternalError, "the SDK has not started"});
            });
            return;
        }
        const auto answer = core_.Decide(HouseNetworkId::Mediation, HouseFormat::Banner);
        core_.banners[id].loading = true;
        core_.After(answer.latency, [this, &core, id, unit, answer] {
            // Destroying the banner, or creating it again under a new id, makes this answer stale;
            // it is then dropped without a callback.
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
            // Comes after the loaded callback, so a listener that hides the banner there puts the
            // payment off until it is shown.
            PayBannerIfShown(id);
        });
    }
    void SetBannerBackgroundColor(const std::string& unit, Color color) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->background = color;
            core_.overlayDirty = true;
        }
    }
    // The id is read after BannerOf has found the banner, so operator[] meets an existing entry
    // and creates none.
    void ShowBanner(const std::string& unit) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->hidden = false;
            core_.overlayDirty = true;
            PayBannerIfShown(core_.mediationBanners[unit]);
        }
    }
    void HideBanner(const std::string& unit) override {
        if (HouseNetwork::Core::Banner* b = BannerOf(unit)) {
            b->hidden = true;
            core_.overlayDirty = true;
        }
    }
    // Drops both the banner and the name that led to it. A unit that has no banner is ignored
    // without a record.
    void DestroyBanner(const std::string& unit) override {
        auto it = core_.mediationBanners.find(unit);
        if (it == core_.mediationBanners.end()) return;
        core_.Record(HouseNetworkId::Mediation, HouseFormat::Banner, "destroy", unit);
        core_.banners.erase(it->second);
        core_.mediationBanners.erase(it);
        core_.overlayDirty = true;
    }

private:
    // NoFill comes from the outcome, not the code. For a failure the number is forced into the
    // range from 0 to InternalError before the cast, as the settings allow codes up to 1000.
    static MediationError ErrorOf(const HouseNetwork::Core::Answer& answer) {
        if (answer.outcome == HouseOutcome::Empty) return {MediationErrorCode::NoFill, "No fill"};
        const int code = std::clamp(answer.code, 0, static_cast<int>(MediationErrorCode::InternalError));
        return {static_cast<MediationErrorCode>(code), "Load failed"};
    }

    // Gives null when the unit has no banner, and callers then do nothing. The pointer must not be
    // kept past a DestroyBanner of that unit.
    HouseNetwork::Core::Banner* BannerOf(const std::string& unit) {
        auto it = core_.mediationBanners.find(unit);
        if (it == core_.mediationBanners.end()) return nullptr;
        auto b = core_.banners.find(it->second);
        return b == core_.banners.end() ? nullptr : &b->second;
    }

    // Called when a load fills and when a banner is shown. Marking it as paid before queueing
    // means that the two together still give one payment.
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

    // Only the two full-screen formats come through here; the test for Interstitial sends the
    // other one to the rewarded map.
    std::map<std::string, HouseNetwork::Core::MediationUnit>& Units(HouseFormat format) {
        return format == HouseFormat::Interstitial ? core_.mediationInterstitials : core_.mediationRewarded;
    }
    MediationFullscreenListener& Listener(HouseFormat format) {
        return format == HouseFormat::Interstitial ? core_.interstitialListener : core_.rewardedListener;
    }

    static bool Ready(std::map<std::string, HouseNetwork::Core::MediationUnit>& units, const std::string& unit) {
        auto it = units.find(unit);
        return it != units.end() && it->second.state == HouseNetwork::Core::UnitState::Ready;
    }

    // The first load of a unit creates its entry as Idle. While the unit is Loading or Ready
    // further loads are ignored, so a waiting advert is not thrown away.
    void Load(HouseFormat format, const std::string& unit) {
        using State = HouseNetwork::Core::UnitState;
        HouseNetwork::Core::MediationUnit& u = Units(format)[unit];
        if (u.state != State::Idle) return;
        core_.Record(HouseNetworkId::Mediation, format, "load", unit);
        HouseNetwork::Core& core = core_;
        if (!core_.mediationReady) {
            // No state was changed, so a later load of the same unit starts afresh.
            core_.After(0, [this, &core, format, unit] {
                core.Record(HouseNetworkId::Mediation, format, "failed", unit, {{"code", std::string("InternalError")}});
                if (auto cb = Listener(format).onLoadFailed) cb(unit, {MediationErrorCode::InternalError, "the SDK has not started"});
            });
            return;
        }
        u.state = State::Loading;
        const auto answer = core_.Decide(HouseNetworkId::Mediation, format);
        core_.After(answer.latency, [this, &core, format, unit, answer] {
            HouseNetwork::Core::MediationUnit& u = Units(format)[unit];
            if (answer.outcome != HouseOutcome::Fill) {
                // The state goes back before the listener is told; otherwise a retry from inside
                // the callback would be ignored as still loading.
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

    void Show(HouseFormat format, const std::string& unit) {
        using State = HouseNetwork::Core::UnitState;
        HouseNetwork::Core& core = core_;
        // HeldBack comes last, so the cap is asked, and recorded, only for a loaded interstitial
        // with adverts on. A rewarded video skips it.
        const bool ready = Ready(Units(format), unit) && HouseNetwork::Core::AdvertsOn() &&
                           !(format == HouseFormat::Interstitial && core_.HeldBack(HouseNetworkId::Mediation, format, unit));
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
        // Freed at the moment of showing, so the next load may run while this advert is still up.
        u.state = State::Idle;  // used up
        // The same record goes with each callback of this show, from displayed to hidden, whatever
        // a new load does to the unit meanwhile.
        const ImpressionRecord record = core_.RecordOf(format, unit, u.paidMicros);
        const int64_t micros = u.paidMicros;
        HouseNetwork::Core::Fullscreen f;
        f.state = {HouseNetworkId::Mediation, format, unit};
        f.onClosed = [this, format, unit, record] {
            if (auto cb = Listener(format).onHidden) cb(unit, record);
        };
        f.onClicked = [this, format, unit, record] {
            if (auto cb = Listener(format).onClicked) cb(unit, record);
        };
        f.onRewardEnd = [this, format, unit, record] {
            if (auto cb = Listener(format).onReceivedReward) cb(unit, MediationReward{"hearts", 1}, record);
        };
        core_.BeginFullscreen(std::move(f), [this, &core, format, unit, record, micros] {
            if (auto cb = Listener(format).onDisplayed) cb(unit, record);
            core.Record(HouseNetworkId::Mediation, format, "revenue", unit, {{"micros", micros}});
            if (auto cb = Listener(format).onRevenuePaid) cb(unit, record);
        });
    }

    HouseNetwork::Core& core_;
};

// ---- the second network's face ----

class HouseSecond final : public AdNetworkSdk {
public:
    // Keeps a weak pointer beside the reference: the handles it makes need one to notice when the
    // network has gone.
    explicit HouseSecond(const std::shared_ptr<HouseNetwork::Core>& core) : core_(*core), weak_(core) {}

    // Works like the mediation start, with a flag of its own: the two SDKs become ready
    // independently.
    void Initialize(std::function<void()> onInitialized) override {
        if (core_.secondStarted) return;
        core_.secondStarted = true;
        core_.engine.GetServices().Record(Channel::Ads, "second start", {{"network", std::string("second")},
                                                                         {"event", std::string("start")}});
        HouseNetwork::Core& core = core_;
        core_.After(core_.settings.startLatency, [&core, onInitialized = std::move(onInitialized)] {
            core.secondReady = true;
            core.engine.GetServices().Record(Channel::Ads, "second initialised");
            if (onInitialized) onInitialized();
        });
    }
    bool IsInitialized() const override { return core_.secondReady; }
    // Kept on the core. Loads copy the under-age tag into their record as it stands at that
    // moment, so a change affects only later loads.
    void SetRequestConfiguration(const RequestConfiguration& configuration) override {
        core_.requestConfiguration = configuration;
    }
    RequestConfiguration GetRequestConfiguration() const override { return core_.requestConfiguration; }

    std::unique_ptr<BannerView> CreateBannerView(const std::string& unit, BannerSize size, AdPosition position) override {
        const uint64_t id = core_.nextId++;
        HouseNetwork::Core::Banner b;
        b.network = HouseNetworkId::Second;
        // The size decides the format, and with it which entry of the settings answers the load.
        b.format = size == BannerSize::MediumRectangle ? HouseFormat::BigBanner : HouseFormat::Banner;
        b.unit = unit;
        b.size = size;
        b.position = position;
        core_.banners[id] = b;
        // The banner is already in the map under this id, which the view relies on. Nothing is
        // drawn until the game calls Load and it fills.
        auto view = std::make_unique<HouseBannerView>(weak_.lock(), id);
        view->SetUnit(unit);
        return view;
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        // The handle signs itself into the map passed here, under an id taken from the shared
        // counter.
        return std::make_unique<HouseInterstitialAd>(weak_.lock(), core_.nextId++, unit, interstitials_);
    }
    std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unit) override {
        return std::make_unique<HouseRewardedAd>(weak_.lock(), core_.nextId++, unit, rewardeds_);
    }
    // The advert object is made only when the load fills; a failure hands over null and a message.
    // The orientation and the request are not used.
    void LoadAppOpen(const std::string& unit, ScreenOrientation, const AdRequest&, AppOpenLoaded onLoaded) override {
        core_.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "load", unit,
                     {{"underAge", core_.requestConfiguration.tagForUnderAgeOfConsent}});
        HouseNetwork::Core& core = core_;
        if (!core_.secondReady) {
            core_.After(0, [&core, unit, onLoaded] {
                core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "failed", unit, {{"code", int64_t{kErrorNotInitialized}}});
                if (onLoaded) onLoaded(nullptr, "the SDK has not started");
            });
            return;
        }
        const auto answer = core_.Decide(HouseNetworkId::Second, HouseFormat::AppOpen);
        // The lambda holds the core weakly. It sits in the core's own queue, so a shared pointer
        // there would keep the core alive through itself.
        core_.After(answer.latency, [&core, weak = weak_, unit, onLoaded, answer] {
            if (answer.outcome != HouseOutcome::Fill) {
                // An empty answer uses the SDK's no-fill code; the code from the settings counts
                // only for a failure.
                const int code = answer.outcome == HouseOutcome::Empty ? kErrorNoFill : answer.code;
                core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "failed", unit, {{"code", int64_t{code}}});
                if (onLoaded) onLoaded(nullptr, answer.outcome == HouseOutcome::Empty ? "No fill" : "Load failed (code " + std::to_string(code) + ")");
                return;
            }
            core.Record(HouseNetworkId::Second, HouseFormat::AppOpen, "loaded", unit);
            auto ad = std::make_unique<HouseAppOpen>(weak.lock(), core.nextId++, unit, answer.paidMicros);
            // Ownership goes to the callback. If the game does not keep the advert, its destructor
            // removes it from the registry again.
            if (onLoaded) onLoaded(std::move(ad), "");
        });
    }

private:
    HouseNetwork::Core& core_;
    std::weak_ptr<HouseNetwork::Core> weak_;
    // Plain pointers that own nothing: the game owns the handles, which add and remove themselves.
    // The handles also keep a reference to these maps.
    std::map<uint64_t, HouseInterstitialAd*> interstitials_;
    std::map<uint64_t, HouseRewardedAd*> rewardeds_;
};


// Both faces together on the heap, so the references handed out by Mediation() and Second() and
// those to the maps inside HouseSecond keep their address.
struct HouseNetwork::Faces {
    HouseMediation mediation;
    HouseSecond second;
};

// ---- the network ----

HouseNetwork::HouseNetwork(Engine& engine) : engine_(engine) {
    const std::filesystem::path file = engine.Config().contentDir / "ads" / "house.json";
    std::error_code ec;
    // The overload with an error code does not throw. Without a content folder or a file the
    // default settings stand and nothing is logged.
    if (!engine.Config().contentDir.empty() && std::filesystem::exists(file, ec)) {
        std::string error;
        HouseSettings parsed = ParseHouseSettings(ReadFile(file), error);
        // The settings are taken as a whole or not at all: one wrong field leaves the defaults in
        // place and logs the reason.
        if (error.empty()) settings_ = std::move(parsed);
        else Log("content/ads/house.json: " + error + "; every advert fills, with no cap");
    }
    // The core refers to settings_ and does not copy it, so the member has to outlive the core.
    core_ = std::make_shared<Core>(engine, settings_);
    // The network is made at the game's first advert call: the play before it counts too.
    core_->playTime = engine.Time().unscaledTime;
    faces_ = std::make_unique<Faces>(Faces{HouseMediation(*core_), HouseSecond(core_)});
    // The hook keeps a pointer to this object, so the network must stay where it is while the
    // engine runs frames.
    engine.AddBetweenFramesHook([this](float realDt) { BetweenFrames(realDt); });
}

// The scenes are gone by now, the overlay with them; a handle the game still holds (in a static)
// sees its core expire and does nothing more.
HouseNetwork::~HouseNetwork() = default;

MediationSdk& HouseNetwork::Mediation() { return faces_->mediation; }
AdNetworkSdk& HouseNetwork::Second() { return faces_->second; }

// One step of the network between two frames. The order counts: the clock moves first, then the
// advert on the screen, then the callbacks, and the drawing comes last so that it shows what they
// changed.
void HouseNetwork::BetweenFrames(float realDt) {
    core_->now += realDt;
    // Play: the game in front, or one of our adverts over it (which takes the focus as it shows).
    if (engine_.HasFocus() || core_->showing) core_->playTime += realDt;
    // Before Deliver, so that a reward earned in this step is told to the game in the same pass.
    core_->Tick(realDt);
    core_->Deliver();
    // Looked at once per pass. A change only marks the overlay, and Rebuild then leaves out or
    // brings back the banners, which stay loaded meanwhile.
    if (const bool on = Core::AdvertsOn(); on != core_->advertsWereOn) {
        core_->advertsWereOn = on;
        core_->overlayDirty = true;
        core_->engine.GetServices().Record(Channel::Ads, on ? "adverts on" : "adverts off");
    }
    if (core_->overlayDirty) core_->Rebuild();
    // After the rebuild, which may have replaced the labels and the close button it writes to.
    core_->RefreshLabels();
}

// Gives a copy, so the caller may keep it after the advert has closed.
std::optional<HouseNetwork::FullscreenState> HouseNetwork::Showing() const {
    if (!core_->showing) return std::nullopt;
    return core_->showing->state;
}

bool HouseNetwork::Close(std::string& why) { return core_->Close(why); }

// Clicks what the player would see on top: the full-screen advert if there is one, otherwise the
// visible banner with the lowest id, which is the oldest.
bool HouseNetwork::Click(std::string& why) {
    if (core_->showing) return core_->ClickFullscreen(why);
    for (const auto& [id, b] : core_->banners)
        if (core_->BannerVisible(b)) {
            core_->ClickBanner(id);
            return true;
        }
    why = "no advert is on the screen";
    return false;
}

// Skips to the end of the rewarded video. The reward callback follows at the next delivery, and
// the advert stays up until it is closed.
bool HouseNetwork::Watch(std::string& why) {
    if (!core_->showing || core_->showing->state.format != HouseFormat::Rewarded) {
        why = "no rewarded video is showing";
        return false;
    }
    // Watching a second time succeeds without granting the reward again.
    if (!core_->showing->state.rewardEarned) core_->EarnReward();
    // Refreshed at once, so the label reads as earned without waiting for the next pass.
    core_->RefreshLabels();
    return true;
}

double HouseNetwork::PlayTime() const { return core_->playTime; }

std::string HouseNetwork::CapReason() const { return core_->CapReason(); }

int HouseNetwork::VisibleBanners() const {
    int n = 0;
    for (const auto& [id, b] : core_->banners) n += core_->BannerVisible(b) ? 1 : 0;
    return n;
}

// Loads and shows one advert of the asked kind, starting the SDK first if need be. True means that
// the network has this format and the request is on its way; the advert appears later, and only if
// its load fills.
bool HouseNetwork::Preview(HouseNetworkId network, HouseFormat format, std::string& why) {
    if (!FormatOf(network, format)) {
        why = std::string("the ") + HouseNetworkName(network) + " network has no " + HouseFormatName(format);
        return false;
    }
    // A name of its own per format, as in "preview-rewarded", so the exemption from the cap does
    // not touch the game's units.
    const std::string unit = std::string("preview-") + HouseFormatName(format);
    core_->previewUnits.push_back(unit);  // for looking at: the cap lets it show
    if (network == HouseNetworkId::Mediation) {
        MediationSdk& sdk = Mediation();
        auto go = [&sdk, format, unit] {
            if (format == HouseFormat::Banner) {
                sdk.CreateBanner(unit, AdPosition::Top);
                return;
            }
            // Show as soon as the load answers: a listener of its own for the preview.
            MediationFullscreenListener l;
            l.onLoaded = [&sdk, format](const std::string& u, const ImpressionRecord&) {
                if (format == HouseFormat::Interstitial) sdk.ShowInterstitial(u);
                else sdk.ShowRewarded(u);
            };
            if (format == HouseFormat::Interstitial) {
                // Mediation holds one listener per full-screen format, so this takes the place of
                // whichever was set before.
                sdk.SetInterstitialListener(l);
                sdk.LoadInterstitial(unit);
            } else {
                sdk.SetRewardedListener(l);
                sdk.LoadRewarded(unit);
            }
        };
        if (sdk.IsInitialized()) go();
        else sdk.Initialize(go);
        return true;
    }
    AdNetworkSdk& sdk = Second();
    // Runs now or once the SDK has started, so it copies format and unit and does not refer to
    // locals of this call.
    auto go = [this, &sdk, format, unit] {
        switch (format) {
            case HouseFormat::Banner:
            case HouseFormat::BigBanner: {
                // Turned into a shared pointer so that previews_ can hold handles of different
                // types. Without an owner the banner would vanish at the end of this block.
                std::shared_ptr<BannerView> view = sdk.CreateBannerView(
                    unit, format == HouseFormat::BigBanner ? BannerSize::MediumRectangle : BannerSize::Standard,
                    format == HouseFormat::BigBanner ? AdPosition::Center : AdPosition::Bottom);
                view->Load({});
                previews_.push_back(view);
                break;
            }
            case HouseFormat::Interstitial: {
                std::shared_ptr<InterstitialAd> ad = sdk.CreateInterstitial(unit);
                InterstitialAd* raw = ad.get();
                // A plain pointer, because a shared one inside the advert's own callback would
                // keep the advert alive for good. The answer comes by the queue, when previews_
                // already holds it.
                ad->OnLoaded = [raw] { raw->Show(); };
                ad->Load({});
                previews_.push_back(ad);
                break;
            }
            case HouseFormat::Rewarded: {
                std::shared_ptr<RewardedAd> ad = sdk.CreateRewarded(unit);
                RewardedAd* raw = ad.get();
                ad->OnLoaded = [raw] { raw->Show(); };
                ad->Load({});
                previews_.push_back(ad);
                break;
            }
            case HouseFormat::AppOpen:
                sdk.LoadAppOpen(unit, ScreenOrientation::Portrait, {}, [this](std::unique_ptr<AppOpenAd> ad, const std::string&) {
                    // No fill or a failure: there is nothing to show, and the core has already
                    // recorded it.
                    if (!ad) return;
                    std::shared_ptr<AppOpenAd> held = std::move(ad);
                    held->Show();
                    previews_.push_back(held);
                });
                break;
        }
    };
    if (sdk.IsInitialized()) go();
    else sdk.Initialize(go);
    return true;
}

// Asked of the current engine on each call and not kept in a static, so the two functions below
// reach the network of the engine that is running now.
HouseNetwork& House() { return Engine::Current().Facility<HouseNetwork>(); }

MediationSdk& Mediation() { return House().Mediation(); }
AdNetworkSdk& SecondNetwork() { return House().Second(); }

}  // namespace cs::ads
