// The waiting hint of a decoration screen; see IdleHint.h.
#include "decorate/IdleHint.h"

#include "app/MainController.h"
#include "decorate/DragItem.h"
#include "decorate/PaintBrush.h"
#include "decorate/StepController.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {

constexpr float kSlideSeconds = 1.1f;
constexpr float kGhostAlpha = 0.5f;
// Where the hand's fingertip is, from the hand's own position (the art points up and left).
constexpr Vec3 kFingertip{0.45f, -0.6f, 0.0f};

bool Usable(Node* tool) {
    if (!tool || !tool->ActiveInHierarchy()) return false;
    const DragItem* item = tool->Get<DragItem>();
    return !item || !item->Retired();
}

Node* FirstUsableChild(Node* container, bool skipTraps) {
    if (!container || !container->ActiveInHierarchy()) return nullptr;
    for (size_t i = 0; i < container->ChildCount(); ++i) {
        Node* child = container->Child(i);
        if (!child || !child->Get<DragItem>() || !Usable(child)) continue;
        if (skipTraps && TrapBitOf(child->name) != 0) continue;
        return child;
    }
    return nullptr;
}

SpriteRenderer* GhostOf(Node* tool) {
    Node* ghost = nullptr;
    if (const DragItem* item = tool->Get<DragItem>()) ghost = item->PObj;
    if (const PaintBrush* brush = tool->Get<PaintBrush>()) ghost = brush->PObj;
    return ghost ? ghost->Get<SpriteRenderer>() : nullptr;
}

}  // namespace

Node* IdleHint::DueTool(const StepController& c) {
    if (!c.RollingBool || c.count < 0 || c.count > 3) return nullptr;
    if (c.MainPanel && c.MainPanel->ActiveInHierarchy()) return nullptr;  // the cake is done
    if (c.count <= 1) {
        Node* brush = static_cast<size_t>(c.count) < c.DraggableObs.size() ? c.DraggableObs[static_cast<size_t>(c.count)] : nullptr;
        return Usable(brush) ? brush : nullptr;
    }
    if (c.count == 2) {
        if (Node* footer = FirstUsableChild(c.Cont11, true)) return footer;
        Node* ordered = c.Cont1 ? c.Cont1->FindInChildren("TopItem") : nullptr;
        return Usable(ordered) ? ordered : FirstUsableChild(c.Cont1, true);
    }
    return FirstUsableChild(c.Cont2, true);
}

void IdleHint::Update() {
    const StepController* c = node->Get<StepController>();
    const bool gateClosed = MainController::instance && !MainController::instance->_SuperMove;
    if (!c || Game().PointerHeld() || Game().PointerDownThisFrame() || gateClosed) {
        idle_ = 0.0f;
        Hide();
        return;
    }
    Node* due = DueTool(*c);
    Game().Focus().Suggest(due);  // the keyboard's ring starts on the tool that is due
    if (!due) {
        idle_ = 0.0f;
        Hide();
        return;
    }
    if (tool_ && tool_ != due) Hide();  // the step moved on by itself
    idle_ += Time().deltaTime;
    if (!tool_ && idle_ >= IdleSeconds && c->DisCheck) Show(due, c->DisCheck);
}

void IdleHint::Show(Node* tool, Node* target) {
    tool_ = tool;
    if (Hand) {
        Hand->SetActive(true);
        Hand->SetPosition(tool->Position() + kFingertip);
        Tweens::Move(Hand, target->Position() + kFingertip, kSlideSeconds)->SetLoops(-1, LoopType::Restart);
    }
    ghost_ = GhostOf(tool);
    if (ghost_ && ghost_->color.a < kGhostAlpha) {
        ghost_->color.a = kGhostAlpha;
    } else {
        ghost_ = nullptr;  // already shown by its tool: not ours to put away
    }
}

void IdleHint::Hide() {
    if (!tool_) return;
    tool_ = nullptr;
    if (Hand) {
        Tweens::Kill(Hand);
        Hand->SetActive(false);
    }
    // A touch that puts the hint away may be the tool's own press, which shows this same ghost:
    // then the ghost is the tool's again.
    if (ghost_ && !Game().PointerHeld()) ghost_->color.a = 0.0f;
    ghost_ = nullptr;
}

}  // namespace cs

using cs::IdleHint;
CS_REGISTER_COMPONENT(IdleHint)
