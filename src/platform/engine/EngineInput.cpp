// Pointer dispatch, the screen covers, the press answer and hit testing.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <limits>

#include "platform/engine/ScrollView.h"

namespace cs {

// ---------------------------------------------------------------- screen covers

void Engine::AddScreenCover(ScreenCover* cover) {
    RemoveScreenCover(cover);
    covers_.push_back(cover);
}

void Engine::RemoveScreenCover(ScreenCover* cover) { std::erase(covers_, cover); }

const ScreenCover* Engine::ShownCover() const {
    for (auto it = covers_.rbegin(); it != covers_.rend(); ++it)
        if ((*it)->IsActiveAndEnabled()) return *it;
    return nullptr;
}

// Decided once a frame, before anything of the game runs, so that every reader of the pointer
// (fixed steps, triggers, updates) hears the same press. The covers of this frame are those the
// start of the frame left shown (an advert's overlay is rebuilt between frames).
void Engine::SharePointerWithCovers() {
    const ScreenCover* cover = ShownCover();
    pressCancelled_ = false;
    if (pointerDownThisFrame_) {
        coverHasPress_ = cover != nullptr;
    } else if (input_.pointerHeld && cover && !coverHasPress_) {
        // A finger of the game's was down as the cover came up: the game hears it lift now, and
        // nothing more of it, however long it stays down.
        coverHasPress_ = true;
        pressCancelled_ = true;
    } else if (!input_.pointerHeld && !pointerUpThisFrame_) {
        coverHasPress_ = false;  // kept through the release frame, so the game hears no release either
    }
    backKeyCovered_ = input_.backKey && cover;
    if (backKeyCovered_ && cover->onBack) {
        auto onBack = cover->onBack;  // the overlay may be rebuilt by the call
        onBack();
    }
}

void Engine::DispatchPointer() {
    tapUnanswered_ = false;
    if (pressed_ && (pressed_->IsDestroyed() || pressed_->Id() != pressedId_)) pressed_ = nullptr;
    if (!pointerDownThisFrame_ && !pointerUpThisFrame_ && !(input_.pointerHeld && pressed_)) return;
    PointerEvent ev;
    ev.screenX = input_.pointer.x;
    ev.screenY = input_.pointer.y;
    const Vec2 world = PointerWorld();
    ev.worldX = world.x;
    ev.worldY = world.y;
    auto send = [](Node* n, void (Component::*fn)(const PointerEvent&), const PointerEvent& e) {
        if (!n || !n->ActiveInHierarchy()) return;
        for (size_t i = 0; i < n->Components().size(); ++i) {
            Component* c = n->Components()[i].get();
            if (c->IsActiveAndEnabled()) (c->*fn)(e);
        }
    };
    if (pressCancelled_ || pointerUpThisFrame_) {
        Node* target = pressed_;
        pressed_ = nullptr;
        if (!target) return;
        const Button* button = target->Get<Button>();
        const bool wasButton = button && button->IsActiveAndEnabled() && button->interactable;
        send(target, &Component::OnPointerUp, ev);
        // A press a cover came up over is let go as a finger leaving the screen: never a click.
        // A finger that did not move taps what it pressed, also when that slid on under it (a sheet
        // still springing in): a child pressed it, and a moving button must not swallow the tap.
        const float slop = 0.012f * static_cast<float>(std::min(ScreenWidth(), ScreenHeight()));
        const float dx = input_.pointer.x - pressedAt_.x, dy = input_.pointer.y - pressedAt_.y;
        const bool stayed = dx * dx + dy * dy <= slop * slop;
        const bool clicked = !pressCancelled_ && !target->IsDestroyed() && (stayed || HitTest(input_.pointer) == target);
        if (clicked) send(target, &Component::OnPointerClick, ev);
        EndPressAnswer(target, clicked, wasButton);
        return;
    }
    if (pointerDownThisFrame_) {
        pressed_ = HitTest(input_.pointer);
        pressedId_ = pressed_ ? pressed_->Id() : 0;
        pressedAt_ = input_.pointer;
        StartPressAnswer(pressed_);
        send(pressed_, &Component::OnPointerDown, ev);
        return;
    }
    send(pressed_, &Component::OnPointerDrag, ev);
}

// ---------------------------------------------------------------- the press answer

namespace {
constexpr float kPressDepth = 0.08f;     // how much smaller a pressed node is drawn
constexpr double kPressSpring = 0.16;    // seconds it takes to spring back
Engine::SoundStartCount g_soundStartCount = nullptr;  // the audio room's, set as the program starts
uint64_t SoundsStarted() { return g_soundStartCount ? g_soundStartCount() : 0; }
}  // namespace

void Engine::SetSoundStartCount(SoundStartCount count) { g_soundStartCount = count; }

void Engine::StartPressAnswer(Node* target) {
    pulse_ = nullptr;
    if (!target) return;
    bool answers = false, holds = false;
    for (const auto& c : target->Components()) {
        if (!c->IsActiveAndEnabled() || !c->Type() || !(c->Type()->takesPointer || c->Type()->pointerHandlers)) continue;
        if (const auto* b = dynamic_cast<const Button*>(c.get())) {
            if (b->interactable) answers = holds = true;  // a switched-off button stays still
        } else if (dynamic_cast<const PointerTrigger*>(c.get())) {
            answers = holds = true;
        } else if (c->Type()->isBehaviour) {
            answers = true;  // a list's own scrolling is its answer; game pieces dip once
        }
    }
    if (!answers) return;
    pulse_ = target;
    pulseId_ = target->Id();
    pulseHolds_ = holds;
    pulseDownAt_ = time_.unscaledTime;
    pulseUpAt_ = holds ? -1.0 : time_.unscaledTime;
    soundsAtPress_ = SoundsStarted();
}

void Engine::EndPressAnswer(Node* target, bool clicked, bool wasButton) {
    if (target == pulse_ && pulseUpAt_ < 0.0) pulseUpAt_ = time_.unscaledTime;
    if (!clicked || !wasButton || target != pulse_) return;
    tapUnanswered_ = SoundsStarted() == soundsAtPress_;
}

float Engine::PressScale(const Node& node) const {
    if (&node != pulse_ || node.Id() != pulseId_ || node.IsDestroyed()) return 1.0f;
    if (pulseUpAt_ < 0.0) return 1.0f - kPressDepth;
    const double since = time_.unscaledTime - pulseUpAt_;
    if (since >= kPressSpring) return 1.0f;
    const float left = 1.0f - static_cast<float>(since / kPressSpring);
    return 1.0f - kPressDepth * left * left;
}

Vec2 Engine::PointerWorld() const {
    const Camera* cam = Camera::Main();
    return cam ? cam->ScreenToWorld(input_.pointer) : input_.pointer;
}

// ---------------------------------------------------------------- hit testing

namespace {
bool UiContains(const Node* n, Vec2 screen) {
    const Vec2 local = n->WorldMatrix().Inverse().Apply(screen);
    const Vec2 min = n->RectMin();
    const Vec2 size = n->RectSize();
    return local.x >= min.x && local.x <= min.x + size.x && local.y >= min.y && local.y <= min.y + size.y;
}
}  // namespace

// Canvases may sit anywhere in a tree (a decoration screen brings its own under a world object).
constexpr int kNotInCanvas = std::numeric_limits<int>::min();

void Engine::CollectHits(Node* node, Vec2 screen, std::vector<std::pair<std::pair<int, uint64_t>, Node*>>& hits,
                         uint64_t& counter, int canvasOrder, bool behindWorld) const {
    if (!node->ActiveInHierarchy()) return;
    // A scrolling viewport clips: what is scrolled out of it takes no touches.
    if (const ScrollView* view = node->Get<ScrollView>(); view && view->Enabled() && node->IsUi() && !UiContains(node, screen))
        return;
    if (const Canvas* canvas = node->Get<Canvas>()) {
        if (!canvas->Enabled()) return;  // a switched-off canvas shows nothing, so it takes no touches
        if (canvas->behindWorld != behindWorld) return;
        // Outside the play area (a band kept free for a banner) the game's canvases show nothing.
        if (!canvas->wholeScreen && canvasOrder == kNotInCanvas && InReservedBand(screen)) return;
        canvasOrder = canvas->sortingOrder;
    }
    ++counter;
    if (node->IsUi() && canvasOrder != kNotInCanvas) {
        for (const auto& c : node->Components()) {
            const auto* g = dynamic_cast<const Graphic*>(c.get());
            if (!g || !g->IsActiveAndEnabled() || !g->raycastTarget) continue;
            if (dynamic_cast<const SpriteRenderer*>(g)) continue;
            if (UiContains(node, screen)) hits.push_back({{canvasOrder, counter}, node});
            break;
        }
    }
    for (const auto& child : node->Children()) CollectHits(child.get(), screen, hits, counter, canvasOrder, behindWorld);
}

Node* Engine::HitTest(Vec2 screen) const {
    Node* hit = TopmostAt(screen);
    // A screen cover takes every touch, even where something of the game would be drawn over it.
    const ScreenCover* cover = ShownCover();
    if (cover && !(hit && (hit == cover->node || hit->IsDescendantOf(cover->node)))) return cover->node;
    return hit;
}

Node* Engine::TopmostAt(Vec2 screen) const {
    // The UI above the world first, then the world's colliders, then backdrop canvases below it.
    auto uiHit = [&](bool behindWorld) -> Node* {
        std::vector<std::pair<std::pair<int, uint64_t>, Node*>> hits;
        uint64_t counter = 0;
        for (Scene* s : LoadedScenes())
            for (const auto& root : s->Roots()) CollectHits(root.get(), screen, hits, counter, kNotInCanvas, behindWorld);
        if (hits.empty()) return nullptr;
        auto top = std::max_element(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The touch goes to the nearest node up the tree that takes pointer events.
        for (Node* n = top->second; n; n = n->Parent())
            for (const auto& c : n->Components())
                if (c->Type() && c->Type()->takesPointer && c->IsActiveAndEnabled()) return n;
        return top->second;  // a plain image still blocks what is behind it
    };
    if (Node* hit = uiHit(false)) return hit;
    if (const Camera* cam = Camera::Main(); cam && !InReservedBand(screen)) {
        const Vec2 world = cam->ScreenToWorld(screen);
        Node* best = nullptr;
        int bestOrder = 0;
        for (Collider2D* c : physics_.CollidersAt(world)) {
            const int order = DrawOrderOf(c->node);
            if (!best || order >= bestOrder) {
                best = c->node;
                bestOrder = order;
            }
        }
        if (best) return best;
    }
    return uiHit(true);
}

int Engine::DrawOrderOf(const Node* node) const {
    if (!node) return 0;
    if (const auto* g = node->Get<Graphic>()) return g->order;
    return 0;
}

Vec2 Engine::ScreenPointOf(const Node* node) const {
    if (!node) return {};
    if (node->IsUi()) {
        const Vec2 min = node->RectMin();
        const Vec2 size = node->RectSize();
        return node->WorldMatrix().Apply({min.x + size.x * 0.5f, min.y + size.y * 0.5f});
    }
    Vec2 world = node->Position().XY();
    if (const auto* col = node->Get<Collider2D>()) {
        const WorldShape s = col->Shape();
        if (s.isCircle) world = s.center;
        else if (!s.points.empty()) {
            Vec2 sum{};
            for (Vec2 p : s.points) sum = sum + p;
            world = sum * (1.0f / static_cast<float>(s.points.size()));
        }
    }
    const Camera* cam = Camera::Main();
    return cam ? cam->WorldToScreen(world) : world;
}

}  // namespace cs
