// The focus ring; see FocusRing.h.
#include "platform/engine/FocusRing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/engine/ScrollView.h"

namespace cs {

namespace {

constexpr float kStickDirection = 0.5f;  // a stick tilted this far is an arrow held
constexpr float kStickDeadZone = 0.15f;  // below this a carried piece stays still
constexpr float kMouseMoved = 4.0f;      // screen pixels of mouse travel that hand the pointer back
constexpr size_t kHistory = 8;
constexpr float kRingPadding = 10.0f;    // screen pixels between the thing and its ring

Vec2 DirectionVector(FocusDirection d) {
    switch (d) {
        case FocusDirection::Up: return {0.0f, 1.0f};
        case FocusDirection::Down: return {0.0f, -1.0f};
        case FocusDirection::Left: return {-1.0f, 0.0f};
        case FocusDirection::Right: return {1.0f, 0.0f};
    }
    return {};
}

// The nearest enabled component on the node or above it that reads the pointer itself.
const Component* PollerAbove(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent())
        for (const auto& c : n->Components())
            if (c->Type() && c->Type()->pollsPointer && c->IsActiveAndEnabled()) return c.get();
    return nullptr;
}

bool HasShownCollider(const Node& node) {
    if (!node.ActiveInHierarchy()) return false;
    if (const auto* col = node.Get<Collider2D>(); col && col->IsActiveAndEnabled()) return true;
    for (const auto& child : node.Children())
        if (HasShownCollider(*child)) return true;
    return false;
}

void Collect(const Engine& engine, Node& node, std::vector<FocusTarget>& out) {
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return;
    // A screen cover's own surface (a full-screen advert) is never the ring's: Enter must not
    // open an advert; its close button is the way on. (The driver's `pressables` lists it.)
    const auto* cover = node.Get<ScreenCover>();
    if (const FocusKind kind = cover && cover->IsActiveAndEnabled() ? FocusKind::None : FocusRing::KindOf(node);
        kind != FocusKind::None) {
        const Vec2 at = engine.ScreenPointOf(&node);
        if (FocusRing::Reaches(engine, node, kind, at, PressReach::Ring)) out.push_back({&node, kind, at});
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) Collect(engine, *node.Child(i), out);
}

void Grow(Rect& r, bool& any, Vec2 p) {
    if (!any) {
        r = {p.x, p.y, 0.0f, 0.0f};
        any = true;
        return;
    }
    const float x1 = std::max(r.x + r.w, p.x), y1 = std::max(r.y + r.h, p.y);
    r.x = std::min(r.x, p.x);
    r.y = std::min(r.y, p.y);
    r.w = x1 - r.x;
    r.h = y1 - r.y;
}

}  // namespace

ControlsInput CombineControls(const ControlsInput& keys, const PadState& pad) {
    ControlsInput c = keys;
    if (!pad.plugged) return c;
    c.up = c.up || pad.dpUp;
    c.down = c.down || pad.dpDown;
    c.left = c.left || pad.dpLeft;
    c.right = c.right || pad.dpRight;
    c.press = c.press || pad.a;
    c.back = c.back || pad.b;
    const float x = std::clamp(pad.leftX, -1.0f, 1.0f), y = std::clamp(-pad.leftY, -1.0f, 1.0f);
    if (std::fabs(x) > std::fabs(c.stick.x)) c.stick.x = x;
    if (std::fabs(y) > std::fabs(c.stick.y)) c.stick.y = y;
    return c;
}

const char* FocusKindName(FocusKind kind) {
    switch (kind) {
        case FocusKind::Button: return "button";
        case FocusKind::Trigger: return "trigger";
        case FocusKind::Drag: return "drag";
        case FocusKind::Touch: return "touch";
        case FocusKind::Polled: return "polled";
        case FocusKind::None: break;
    }
    return "none";
}

PressWay FocusRing::PressOf(const Node& node) {
    if (const auto* button = node.Get<Button>(); button && button->IsActiveAndEnabled() && button->interactable)
        return {FocusKind::Button, button};
    if (const auto* trigger = node.Get<PointerTrigger>(); trigger && trigger->IsActiveAndEnabled())
        return {FocusKind::Trigger, trigger};
    // A behaviour's own pointer callbacks get the touch when the touch lands on its node: on its
    // collider in the world, on its graphic in the UI.
    const auto* col = node.Get<Collider2D>();
    const bool touchable = node.IsUi() ? node.Get<Graphic>() != nullptr : (col && col->IsActiveAndEnabled());
    if (touchable)
        for (const auto& c : node.Components()) {
            if (!c->Type() || !c->IsActiveAndEnabled() || c->Type()->pointerHandlers == 0) continue;
            // A switched-off button still swallows the touch, but nothing comes of it.
            if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const PointerTrigger*>(c.get())) continue;
            return {(c->Type()->pointerHandlers & kHandlesPointerDrag) ? FocusKind::Drag : FocusKind::Touch, c.get()};
        }
    // A behaviour that reads the pointer itself is pressed through its colliders (or through its
    // own node when it has none).
    if (const Component* poller = PollerAbove(node)) {
        const bool ownNode = poller->node == &node;
        if ((col && col->IsActiveAndEnabled()) || (ownNode && !HasShownCollider(node))) return {FocusKind::Polled, poller};
    }
    return {};
}

bool FocusRing::Reaches(const Engine& engine, const Node& node, FocusKind kind, Vec2 at, PressReach reach) {
    const Vec2 scale = node.LossyScale();
    if (scale.x == 0.0f || scale.y == 0.0f) return false;
    if (reach == PressReach::Ring) {
        if (!engine.PlayArea().Contains(at)) return false;
    } else if (at.x < 0.0f || at.y < 0.0f || at.x > static_cast<float>(engine.ScreenWidth()) ||
               at.y > static_cast<float>(engine.ScreenHeight())) {
        return false;
    }
    if (kind != FocusKind::Polled) return engine.HitTest(at) == &node;
    // A brush takes a press anywhere; a cover or a popup's backdrop over it keeps it from the
    // ring; the screen reach stops only at a cover (see PressReach).
    if (engine.ShownCover()) return false;
    if (reach == PressReach::Screen) return true;
    const Node* hit = engine.HitTest(at);
    return !hit || hit == &node || !hit->IsUi();
}

std::vector<FocusTarget> FocusRing::Targets(const Engine& engine) {
    std::vector<FocusTarget> out;
    for (Scene* scene : engine.LoadedScenes())
        for (size_t i = 0; i < scene->Roots().size(); ++i) Collect(engine, *scene->Roots()[i], out);
    return out;
}

Node* FocusRing::Neighbour(const Engine& engine, const std::vector<FocusTarget>& targets, const Node* from, FocusDirection dir,
                           bool wrap) {
    const FocusTarget* origin = nullptr;
    for (const FocusTarget& t : targets)
        if (t.node == from) origin = &t;
    if (!origin) return nullptr;
    const Vec2 d = DirectionVector(dir);
    // The nearest ahead, a sideways step counting double; nothing ahead: round from the far side,
    // as if the ring came in again over the opposite edge.
    auto best = [&](Vec2 start) -> Node* {
        Node* found = nullptr;
        float bestScore = std::numeric_limits<float>::max();
        for (const FocusTarget& t : targets) {
            if (t.node == from) continue;
            const Vec2 v = t.at - start;
            const float along = v.x * d.x + v.y * d.y;
            if (along <= 1.0f) continue;
            const float across = std::fabs(v.x * d.y - v.y * d.x);
            const float score = along + 2.0f * across;
            if (score < bestScore) bestScore = score, found = t.node;
        }
        return found;
    };
    if (Node* ahead = best(origin->at)) return ahead;
    if (!wrap) return nullptr;
    const float span = std::fabs(d.x) > 0.0f ? static_cast<float>(engine.ScreenWidth()) : static_cast<float>(engine.ScreenHeight());
    return best(origin->at - d * (span * 2.0f));
}

std::vector<Node*> FocusRing::ReachableFrom(const Engine& engine, const std::vector<FocusTarget>& targets, const Node* from) {
    std::vector<Node*> seen;
    for (const FocusTarget& t : targets)
        if (t.node == from) seen.push_back(t.node);
    for (size_t i = 0; i < seen.size(); ++i)
        for (FocusDirection d : {FocusDirection::Up, FocusDirection::Down, FocusDirection::Left, FocusDirection::Right})
            if (Node* n = Neighbour(engine, targets, seen[i], d); n && std::find(seen.begin(), seen.end(), n) == seen.end())
                seen.push_back(n);
    return seen;
}

Node* FocusRing::StartAmong(const std::vector<FocusTarget>& targets, bool withHistory) const {
    if (targets.empty()) return nullptr;
    auto find = [&](const Node* n) -> Node* {
        for (const FocusTarget& t : targets)
            if (t.node == n) return t.node;
        return nullptr;
    };
    if (SuggestionFresh()) {
        if (Node* n = find(suggested_)) return n;
        for (const FocusTarget& t : targets)  // the hint names a tool; the ring goes on the part that takes the press
            if (t.node->IsDescendantOf(suggested_)) return t.node;
    }
    if (withHistory)
        for (auto it = history_.rbegin(); it != history_.rend(); ++it)
            if (Node* n = find(it->node); n && n->Id() == it->id) return n;
    for (const FocusTarget& t : targets)
        if (t.kind == FocusKind::Button) return t.node;
    return targets.front().node;
}

bool FocusRing::SuggestionFresh() const {
    // Suggested within the last few frames (fixed steps skip a frame now and then).
    return suggested_ && !suggested_->IsDestroyed() && suggested_->Id() == suggestedId_ && suggestedFrame_ + 3 >= frame_;
}

void FocusRing::Suggest(const Node* node) {
    if (!node) return;  // no hint now: the last one fades by itself
    suggested_ = node;
    suggestedId_ = node ? node->Id() : 0;
    suggestedFrame_ = frame_;
}

void FocusRing::ForgetScene(const Scene* scene) {
    auto inScene = [scene](const Node* n) { return n && n->GetScene() == scene; };
    if (inScene(focus_)) {
        focus_ = nullptr;
        focusKind_ = FocusKind::None;
    }
    if (inScene(suggested_)) suggested_ = nullptr;
    std::erase_if(history_, [&](const Past& p) { return inScene(p.node); });
}

void FocusRing::SetFocus(Node* node, FocusKind kind) {
    if (focus_ && focus_ != node) Remember(focus_);
    focus_ = node;
    focusId_ = node ? node->Id() : 0;
    focusKind_ = node ? kind : FocusKind::None;
}

void FocusRing::Remember(Node* node) {
    std::erase_if(history_, [&](const Past& p) { return p.node == node; });
    history_.push_back({node, node->Id()});
    if (history_.size() > kHistory) history_.erase(history_.begin());
}

Rect FocusRing::RingRect(const Engine& engine) const {
    if (!Shown() || focus_->IsDestroyed()) return {};
    Rect r;
    bool any = false;
    const Node& n = *focus_;
    if (n.IsUi()) {
        const Affine m = n.WorldMatrix();
        const Vec2 min = n.RectMin(), size = n.RectSize();
        for (Vec2 corner : {min, Vec2{min.x + size.x, min.y}, Vec2{min.x, min.y + size.y}, min + size}) Grow(r, any, m.Apply(corner));
    } else if (const Camera* cam = Camera::Main()) {
        if (const auto* col = n.Get<Collider2D>(); col && col->IsActiveAndEnabled()) {
            const WorldShape s = col->Shape();
            if (s.isCircle) {
                Grow(r, any, cam->WorldToScreen(s.center - Vec2{s.radius, s.radius}));
                Grow(r, any, cam->WorldToScreen(s.center + Vec2{s.radius, s.radius}));
            }
            for (Vec2 p : s.points) Grow(r, any, cam->WorldToScreen(p));
        } else if (const auto* sprite = n.Get<SpriteRenderer>()) {
            const Vec2 scale = n.LossyScale();
            const Vec2 size = sprite->NativeWorldSize();
            const Vec2 half{std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
            const Vec2 c = n.Position().XY();
            Grow(r, any, cam->WorldToScreen(c - half));
            Grow(r, any, cam->WorldToScreen(c + half));
        }
    }
    if (!any) Grow(r, any, engine.ScreenPointOf(&n));
    // A thing too small to see its ring round: at least a finger's width.
    const float least = 0.06f * static_cast<float>(std::min(engine.ScreenWidth(), engine.ScreenHeight()));
    if (r.w < least) r.x -= (least - r.w) * 0.5f, r.w = least;
    if (r.h < least) r.y -= (least - r.h) * 0.5f, r.h = least;
    return {r.x - kRingPadding, r.y - kRingPadding, r.w + 2.0f * kRingPadding, r.h + 2.0f * kRingPadding};
}

bool FocusRing::Valid(const Engine& engine, Node* node, uint64_t id) const {
    if (!node || node->IsDestroyed() || node->Id() != id || !node->ActiveInHierarchy()) return false;
    const FocusKind kind = KindOf(*node);
    return kind != FocusKind::None && Reaches(engine, *node, kind, engine.ScreenPointOf(node), PressReach::Ring);
}

FrameInput FocusRing::Steer(Engine& engine, const FrameInput& raw, float realDt) {
    ++frame_;
    FrameInput out = raw;
    const ControlsInput& c = raw.controls;
    // A mouse or a finger hands the pointer back: a press, or the mouse moving.
    bool pointerUsed = false;
    if (rawKnown_) {
        const Vec2 moved = raw.pointer - lastRaw_;
        pointerUsed = (raw.pointerHeld && !lastRawHeld_) || moved.x * moved.x + moved.y * moved.y > kMouseMoved * kMouseMoved;
    }
    lastRaw_ = raw.pointer;
    lastRawHeld_ = raw.pointerHeld;
    rawKnown_ = true;

    bool dirNow[4] = {c.up || c.stick.y > kStickDirection, c.down || c.stick.y < -kStickDirection,
                      c.left || c.stick.x < -kStickDirection, c.right || c.stick.x > kStickDirection};
    // The stick points one way at a time: its stronger axis.
    if (std::fabs(c.stick.x) > std::fabs(c.stick.y)) {
        if (!c.up) dirNow[0] = false;
        if (!c.down) dirNow[1] = false;
    } else if (std::fabs(c.stick.y) > 0.0f) {
        if (!c.left) dirNow[2] = false;
        if (!c.right) dirNow[3] = false;
    }
    const bool pressDown = c.press && !prev_.press;
    const bool pressUp = !c.press && prev_.press;
    const bool backDown = c.back && !prev_.back;
    // The back key alone (Escape, a phone's back button) goes back without showing the ring.
    bool keyUsed = pressDown || backDown;
    for (int i = 0; i < 4; ++i) keyUsed = keyUsed || (dirNow[i] && !dirHeld_[i]);
    const bool stickMoving = std::fabs(c.stick.x) > kStickDeadZone || std::fabs(c.stick.y) > kStickDeadZone;
    prev_ = c;
    if (backDown) out.backKey = true;

    if (pointerUsed && active_) {
        // Handed back: what the ring held is let go where it is, and the mouse has the next frame.
        active_ = false;
        carrying_ = false;
        swallowUp_ = false;
        if (held_) {
            held_ = false;
            out.pointer = pointer_;
            out.pointerHeld = false;
        }
        for (int i = 0; i < 4; ++i) dirHeld_[i] = dirNow[i];
        return out;
    }
    if (pointerUsed || raw.pointerHeld) {
        for (int i = 0; i < 4; ++i) dirHeld_[i] = dirNow[i];
        return out;  // the finger's, untouched
    }
    bool woke = false;
    if (!active_) {
        if (!keyUsed) {
            for (int i = 0; i < 4; ++i) dirHeld_[i] = dirNow[i];
            return out;
        }
        active_ = woke = true;
        held_ = carrying_ = swallowUp_ = false;
        followedId_ = 0;
        pointer_ = raw.pointer;
        focus_ = nullptr;
    }

    // A cover coming up (a full-screen advert) takes the press; what was carried is let go.
    if (carrying_ && engine.ShownCover() && !(focus_ && !focus_->IsDestroyed() && engine.ShownCover()->node &&
                                              focus_->IsDescendantOf(engine.ShownCover()->node))) {
        carrying_ = false;
        held_ = false;
    }
    // Where the ring went by itself it stays only until something better shows (a popup's
    // buttons spring in one by one); where the child or a hint took it, it stays put.
    if (!carrying_ && !held_ && !settled_ && Valid(engine, focus_, focusId_)) {
        const std::vector<FocusTarget> targets = Targets(engine);
        if (Node* start = StartAmong(targets, false); start && start != focus_)
            for (const FocusTarget& t : targets)
                if (t.node == start) {
                    focus_ = nullptr;  // not a place the child chose: nothing to come back to
                    SetFocus(start, t.kind);
                }
    }
    if (!carrying_ && !held_ && !Valid(engine, focus_, focusId_)) {
        settled_ = false;
        const std::vector<FocusTarget> targets = Targets(engine);
        Node* start = StartAmong(targets);
        FocusKind kind = FocusKind::None;
        for (const FocusTarget& t : targets)
            if (t.node == start) kind = t.kind;
        if (focus_ && !focus_->IsDestroyed() && focus_->Id() == focusId_) Remember(focus_);
        focus_ = nullptr;
        SetFocus(start, kind);
    }

    // A hint that points somewhere new takes the ring there (the next tool, the fire button).
    if (!carrying_ && !held_ && SuggestionFresh() && suggestedId_ != followedId_) {
        const std::vector<FocusTarget> targets = Targets(engine);
        for (const FocusTarget& t : targets)
            if (t.node == suggested_ || t.node->IsDescendantOf(suggested_)) {
                SetFocus(t.node, t.kind);
                followedId_ = suggestedId_;
                settled_ = true;
                break;
            }
    }

    if (carrying_) {
        Vec2 v{};
        if (dirNow[0]) v.y += 1.0f;
        if (dirNow[1]) v.y -= 1.0f;
        if (dirNow[2]) v.x -= 1.0f;
        if (dirNow[3]) v.x += 1.0f;
        if (c.up || c.down || c.left || c.right) {
            const float len = std::sqrt(v.x * v.x + v.y * v.y);
            if (len > 0.0f) v = v * (1.0f / len);
        } else if (stickMoving) {
            v = c.stick;  // as far as it is tilted
        } else {
            v = {};
        }
        const float speed = kCarrySpeed * static_cast<float>(std::min(engine.ScreenWidth(), engine.ScreenHeight()));
        const Rect area = engine.PlayArea();
        pointer_ = pointer_ + v * (speed * realDt);
        pointer_.x = std::clamp(pointer_.x, area.x, area.x + area.w);
        pointer_.y = std::clamp(pointer_.y, area.y, area.y + area.h);
        if (pressDown) {  // put down, as a finger lifting
            carrying_ = false;
            held_ = false;
            swallowUp_ = true;
        }
    } else if (!woke) {
        for (int i = 0; i < 4; ++i) {
            bool move = false;
            if (dirNow[i] && !dirHeld_[i]) {
                move = true;
                dirHeldFor_[i] = 0.0f;
                dirNextRepeat_[i] = kRepeatDelay;
            } else if (dirNow[i]) {
                dirHeldFor_[i] += realDt;
                if (dirHeldFor_[i] >= dirNextRepeat_[i]) {
                    move = true;
                    dirNextRepeat_[i] += kRepeatEvery;
                }
            }
            if (!move || held_ || !focus_) continue;
            const std::vector<FocusTarget> targets = Targets(engine);
            settled_ = true;
            const auto dir = static_cast<FocusDirection>(i);
            // At the end of a list that scrolls, up and down scroll it before they wrap round.
            const ScrollView* list = nullptr;
            for (const Node* n = focus_; n && !list; n = n->Parent())
                if (const auto* v = n->Get<ScrollView>(); v && v->IsActiveAndEnabled() && n->IsUi()) list = v;
            const bool more = list && (dir == FocusDirection::Up ? list->Offset() > 0.5f
                                       : dir == FocusDirection::Down ? list->Offset() < list->Range() - 0.5f : false);
            if (more && !Neighbour(engine, targets, focus_, dir, false)) {
                pointer_ = engine.ScreenPointOf(focus_);
                out.wheel += dir == FocusDirection::Up ? 1.0f : -1.0f;
                continue;
            }
            if (Node* next = Neighbour(engine, targets, focus_, dir)) {
                for (const FocusTarget& t : targets)
                    if (t.node == next) SetFocus(next, t.kind);
            }
        }
        if (pressUp) {
            if (held_) held_ = false;  // a click, or the end of a hold
            swallowUp_ = false;
        }
        if (pressDown && focus_ && !held_) {
            pointer_ = engine.ScreenPointOf(focus_);
            held_ = true;
            settled_ = true;
            if (focusKind_ == FocusKind::Drag || focusKind_ == FocusKind::Polled) carrying_ = true;  // picked up
        }
    }
    for (int i = 0; i < 4; ++i) dirHeld_[i] = dirNow[i];
    shownFor_ = woke ? 0.0 : shownFor_ + realDt;
    out.pointer = pointer_;
    out.pointerHeld = held_;
    return out;
}

}  // namespace cs
