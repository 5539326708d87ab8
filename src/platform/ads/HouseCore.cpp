// The house network's core: deliveries, the cap, the full-screen advert and the overlay that draws
// the adverts; see detail/HouseCore.h.
#include "platform/ads/detail/HouseCore.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Components.h"

namespace cs::ads {

namespace {

// What the overlay shows for an advert: one of our own pictures and a line about it.
struct Creative {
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
static_assert(sizeof kCreatives / sizeof kCreatives[0] == kCreativeCount);

// The overlay sorts after every canvas of the game's scenes.
constexpr int kOverlaySortingOrder = 30000;

// A touch on the overlay: the close button, or the advert itself.
class HouseAdTouch : public Component {
public:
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

HouseNetwork::Core::Answer HouseNetwork::Core::Decide(HouseNetworkId network, HouseFormat format) {
    const HouseFormatSetting s = settings.Of(network, format);
    Answer a{s.outcome, s.code, s.latency, s.paidMicros};
    // The draw is made for every load whatever the outcome, so changing one format's outcome
    // does not move the fill of the others.
    const float draw = rng.Value();
    if (a.outcome == HouseOutcome::Fill && s.fillChance < 1.0 && draw >= s.fillChance) a.outcome = HouseOutcome::Empty;
    if (a.outcome == HouseOutcome::Fill && !AdvertsOn()) a.outcome = HouseOutcome::Empty;
    return a;
}

void HouseNetwork::Core::BeginFullscreen(Fullscreen f, std::function<void()> onShown) {
    f.creative = nextCreative++ % kCreativeCount;
    f.state.closable = f.state.format == HouseFormat::Rewarded || settings.closeAfterSeconds <= 0.0;
    showing = std::move(f);
    overlayDirty = true;
    if (Capped(showing->state.format)) lastCappedShow = playTime;
    Record(showing->state.network, showing->state.format, "show", showing->state.unit, {{"play", PlayStamp()}});
    // The game loses focus as the advert takes the screen, then hears that it is displayed.
    After(0, [this, onShown = std::move(onShown)] {
        engine.SetFocus(false);
        onShown();
    });
}

void HouseNetwork::Core::EndFullscreen(bool notify) {
    if (!showing) return;
    Fullscreen f = std::move(*showing);
    showing.reset();
    overlayDirty = true;
    lastClose = playTime;
    Record(f.state.network, f.state.format, "close", f.state.unit, {{"play", PlayStamp()}});
    After(0, [this, notify, onClosed = std::move(f.onClosed)] {
        engine.SetFocus(true);
        if (notify && onClosed) onClosed();
    });
}

void HouseNetwork::Core::Deliver() {
    // Only what was due and queued before this pass: a callback that loads again at once is
    // answered at the next frame, never in a loop within this one.
    const uint64_t limit = nextSeq;
    for (;;) {
        auto best = queue.end();
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (it->due <= now && it->seq < limit && (best == queue.end() || it->due < best->due ||
                                                      (it->due == best->due && it->seq < best->seq)))
                best = it;
        if (best == queue.end()) return;
        std::function<void()> fn = std::move(best->fn);
        queue.erase(best);
        if (fn) fn();
    }
}

void HouseNetwork::Core::EnsureRoot() {
    if (root) return;
    root = engine.CreateNode("HouseAds");
    root->MakeUi();
    Canvas* canvas = root->Add<Canvas>();
    canvas->sortingOrder = kOverlaySortingOrder;
    canvas->wholeScreen = true;  // a banner sits in the band the game keeps free
    canvas->expand = false;      // adverts are sized as a phone's points, not laid out
    engine.KeepAcrossLoads(root);
}

void HouseNetwork::Core::Anchor(AdPosition p, Vec2& anchor) {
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

void HouseNetwork::Core::BuildBanner(uint64_t id, const Banner& b) {
    Vec2 anchor;
    Anchor(b.position, anchor);
    const Vec2 size = BannerReferenceSize(b.size);
    Node* n = Ui("Banner " + std::to_string(id), root, anchor, anchor, anchor, {}, size);
    built.push_back(n);
    Picture(n, "ad_banner_back", b.background, true)->preserveAspect = false;  // the card fills its size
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
        Node* line = Ui("Headline", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {size.y / 2 + 50, 0}, {-size.y - 140, 0});
        Label(line, Tr(c.headline), 50, {0.35f, 0.16f, 0.08f, 1});
    }
    AdMark(n, big ? 1.3f : 1.0f);
}

void HouseNetwork::Core::BuildFullscreen() {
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
    Node* count = Ui("Countdown", n, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 140}, {800, 110});
    countdown = Label(count, "", 64, {0.35f, 0.16f, 0.08f, 1});
    closeButton = Ui("Close", n, {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {150, 150});
    Picture(closeButton, "close_button", {1, 1, 1, 1}, true);
    closeButton->Add<HouseAdTouch>()->onClick = [this] { std::string why; Close(why); };
}

void HouseNetwork::Core::Rebuild() {
    overlayDirty = false;
    for (Node* n : built) {
        n->SetActive(false);  // gone from this frame's picture; freed at its end
        engine.Destroy(n);
    }
    built.clear();
    countdown = nullptr;
    closeButton = nullptr;
    picture = nullptr;
    bool any = showing.has_value();
    for (const auto& [id, b] : banners) any = any || BannerVisible(b);
    if (!any) return;
    EnsureRoot();
    for (const auto& [id, b] : banners)
        if (BannerVisible(b)) BuildBanner(id, b);
    if (showing) BuildFullscreen();  // last: drawn over the banners
}

void HouseNetwork::Core::RefreshLabels() {
    if (!showing) return;
    const FullscreenState& s = showing->state;
    if (countdown) {
        if (s.format == HouseFormat::Rewarded) {
            const int left = static_cast<int>(std::ceil(std::max(0.0, settings.rewardedSeconds - s.elapsed)));
            countdown->text = s.rewardEarned ? Tr("Reward earned!") : TrArg("Reward in {} s", std::to_string(left));
        } else {
            countdown->text = "";
        }
    }
    if (closeButton) closeButton->SetActive(s.closable);
    // The video's motion: the picture breathes while it plays.
    if (picture && s.format == HouseFormat::Rewarded && !s.rewardEarned) {
        const float k = 1.0f + 0.05f * std::sin(static_cast<float>(s.elapsed) * 3.0f);
        picture->SetLocalScale({k, k, 1.0f});
    }
}

bool HouseNetwork::Core::Close(std::string& why) {
    if (!showing) {
        why = "no full-screen advert is showing";
        return false;
    }
    if (!showing->state.closable) {
        why = "the close button shows after " + std::to_string(static_cast<int>(settings.closeAfterSeconds)) + " s";
        return false;
    }
    EndFullscreen(true);
    return true;
}

bool HouseNetwork::Core::ClickFullscreen(std::string& why) {
    if (!showing) {
        why = "no full-screen advert is showing";
        return false;
    }
    // A child's touch opens nothing: the click is only told to the SDK's listener.
    Record(showing->state.network, showing->state.format, "click", showing->state.unit);
    After(0, showing->onClicked);
    return true;
}

}  // namespace cs::ads
