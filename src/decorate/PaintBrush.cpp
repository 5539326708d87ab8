// The shared brush; see PaintBrush.h.
#include "decorate/PaintBrush.h"

#include <algorithm>
#include <cmath>

#include "app/MainController.h"
#include "decorate/DecorShared.h"
#include "decorate/StepController.h"
#include "platform/engine/Engine.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Physics2D.h"

namespace cs {

using namespace decor;

namespace {
// An empty reference is accepted, so callers need not know whether the tween was ever started.
void KillTween(TweenRef& t) {
    if (t) t->Kill();
    t.reset();
}
}  // namespace

// Records the rest pose that the other methods return to: Pos for the jump home, Sort for the
// drawing order, Scal for the pulse. StartPulse comes last because it sets the scale from Scal.
void PaintBrush::Start() {
    Pos = node->LocalPosition();
    Cpos = node->Position();
    Scal = node->LocalScale();
    Sort = OrderOf(node);
    StartPulse();
}

void PaintBrush::StartPulse() {
    KillTween(pulse_);
    node->SetLocalScale(Scal);  // every pulse swings from the rest scale, however often it restarts
    pulse_ = Tweens::ScaleXY(node, Scal.x + 0.02f, Scal.y + 0.02f, 0.32f);
    pulse_->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
}

// Replaces the turn in progress, so Hold may call it frame after frame and only the latest lean
// counts.
void PaintBrush::TurnTo(float degrees, float duration) {
    KillTween(turn_);
    turn_ = Tweens::LocalRotate(node, degrees, duration);
}

PaintSurface* PaintBrush::Surface(StepController& c) const {
    if (node->name == "BaseBrush") return c.BaseLayer;
    if (node->name == "CreamBrush") return c.FaceCream;
    return nullptr;
}

// A null surface is passed over, which covers an unset layer and a brush whose name Surface does
// not know.
void PaintBrush::SwitchSurface(PaintSurface* surface, bool on) {
    if (!surface) return;
    surface->SetEnabled(on);
    if (auto* col = surface->node->Get<Collider2D>()) col->SetEnabled(on);
}

namespace {
// Depth first: a child is tested before its own descendants, and the first match wins. The
// starting node itself is not tested.
Node* TaggedBelow(Node* n, const char* tag) {
    for (const auto& child : n->Children()) {
        if (child->tag == tag) return child.get();
        if (Node* found = TaggedBelow(child.get(), tag)) return found;
    }
    return nullptr;
}
}  // namespace

// Covers the sprite's upright bounding box with horizontal strokes, taking the node's position as
// its centre. At 100 pixels per unit, a 512 pixel wide sprite at scale 1 reaches 2.56 units to
// each side.
void PaintBrush::PaintAll(PaintSurface& surface) {
    const auto* art = surface.node->Get<SpriteRenderer>();
    if (!art || !art->sprite) return;
    const Vec3 at = surface.node->Position();
    const Vec2 scale = surface.node->LossyScale();
    const float halfW = 0.5f * art->sprite.asset->width / 100.0f * std::abs(scale.x);
    const float halfH = 0.5f * art->sprite.asset->height / 100.0f * std::abs(scale.y);
    // The floor of 0.05 keeps the loop moving when the brush radius is zero or tiny.
    const float step = std::max(0.05f, surface.brushRadius);
    // The extra step in the limit lets the last row reach or pass the top edge when the height is
    // no multiple of the step.
    for (float y = at.y - halfH; y <= at.y + halfH + step; y += step)
        surface.PaintStroke({at.x - halfW, y}, {at.x + halfW, y});
}

// Added to the pointer, this puts the tip on it: a brush at (2, 1) with its tip at (1.5, 0.4)
// gives (0.5, 0.6). Without a tagged tip it is zero, and the brush's own position follows the
// finger.
Vec3 PaintBrush::TipOffset() const {
    const Node* tip = TaggedBelow(node, "Brushing");
    if (!tip) return {};
    const Vec3 at = node->Position();
    const Vec3 t = tip->Position();
    return {at.x - t.x, at.y - t.y, 0.0f};
}

void PaintBrush::Update() {
    StepController* c = policy_.controller();
    if (!c) return;
    Engine& game = Game();
    const bool gateOpen = !policy_.superMoveGate || SuperMove();
    if (game.PointerDownThisFrame() && gateOpen) Press(*c);
    if (game.PointerHeld() && (policy_.paintsFreely || c->PressBool) && gateOpen) Hold(*c);
    // Release ignores the input gate, so a brush held when the gate closes still goes home.
    if (game.PointerUpThisFrame()) Release(c);
}

void PaintBrush::Press(StepController& c) {
    const Vec2 pointer = PointerWorld();
    const Vec3 at = node->Position();
    // A jump home still running would land on its home spot in the middle of this stroke.
    KillTween(jump_);
    KillTween(pulse_);
    node->SetLocalScale(Scal);
    // The tip goes under the finger at once: the first dab is where the child touched.
    offset = TipOffset();
    offset.z = at.z;
    node->SetPosition({pointer.x + offset.x, pointer.y + offset.y, at.z});
    // Hold compares with this to choose the lean, so it must start from the grabbed spot and not
    // from home.
    Cpos = node->Position();
    HideGhosts(c.AllReferenceImgs, false);
    if (!policy_.paintsFreely) c.PressBool = true;
    SetOrder(node, 50);
    PObj = ShowGhost(node->name, policy_.ghostFirstChild);
    if (policy_.paintsFreely) SwitchSurface(Surface(c), true);
    if (node->name == "BaseBrush" || node->name == "CreamBrush") PlayParticles(node->Child(0));
    TurnTo(0.0f, 0.2f);
}

void PaintBrush::Hold(StepController& c) {
    const Vec2 pointer = PointerWorld();
    const Vec3 at = node->Position();
    const Vec3 tip = TipOffset();  // the lean turns the tip about the brush: follow with the tip
    offset = {tip.x, tip.y, offset.z};
    // At 60 frames per second this closes a quarter of the gap each frame; the clamp stops a frame
    // longer than 1/15 s from overshooting the finger.
    const float f = std::clamp(Time().deltaTime * 15.0f, 0.0f, 1.0f);
    const Vec3 next{at.x + (pointer.x + offset.x - at.x) * f, at.y + (pointer.y + offset.y - at.y) * f, at.z};
    node->SetPosition(next);
    if (next.x > Cpos.x) TurnTo(15.0f, 0.35f);
    else if (next.x < Cpos.x) TurnTo(-10.0f, 0.3f);
    Cpos = next;
    if (!policy_.paintsFreely) return;
    PaintSurface* surface = Surface(c);
    if (!surface) return;
    const float percentage = surface->Percentage();
    if (c.FillBar) c.FillBar->fillAmount = percentage / 101.0f;
    // The first test keeps a finishesAt of 0 from completing the step at once.
    if (policy_.finishesAt > 0.0f && percentage >= policy_.finishesAt) {
        // Done: the whole cream shows, as on the screens that paint with masks, and the bar is
        // full, so its stars are the child's.
        PaintAll(*surface);
        // Needed because dividing by 101 leaves the bar at about 0.99 even at 100 percent.
        if (c.FillBar) c.FillBar->fillAmount = 1.0f;
        c.NextBtn_Click();  // switches this brush off
        return;
    }
    // Without this check each frame past 60 percent would start another scale tween until the
    // button is full size.
    const bool showing = showNext_ && showNext_->IsActive();
    if (percentage > 60.0f && c.NextBtn && c.NextBtn->LocalScale().x < 1.0f && !showing)
        showNext_ = Tweens::Scale(c.NextBtn, Vec3{1.0f, 1.0f, 1.0f}, 0.3f);
}

void PaintBrush::Release(StepController* c) {
    if (policy_.paintsFreely && c) {
        SwitchSurface(c->BaseLayer, false);
        SwitchSurface(c->FaceCream, false);
    }
    StartPulse();
    if (policy_.stopsCreamSound && Main()) Stop(Main()->CreamSound);
    if (!policy_.paintsFreely && c) c->PressBool = false;
    KillTween(jump_);
    jump_ = JumpLocal(node, Pos, 1.0f, 1, 0.4f);
    // The order is restored on landing, so the brush stays in front while it flies.
    jump_->OnComplete([this] {
        SetOrder(node, Sort);
        node->SetLocalPosition(Pos);
    });
    TurnTo(0.0f, 0.2f);
    if (c) HideGhosts(c->AllReferenceImgs, policy_.ghostFirstChild);
    StopParticles(node->Child(0));
}

}  // namespace cs
