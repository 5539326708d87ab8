// The shared drag tool; see DragItem.h.
#include "decorate/DragItem.h"

#include "app/GameManager.h"
#include "app/MainController.h"
#include "decorate/DecorShared.h"
#include "decorate/StepController.h"
#include "platform/audio/Audio.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"

namespace cs {

using namespace decor;

namespace {
// World units, compared with a strict less-than: an item exactly 2.0 from the drop point is not
// taken yet.
constexpr float kTakeDistance = 2.0f;
}

// Matches the whole name, case included. The 0 for other names makes every mask test false, so
// they are never handled as traps.
unsigned TrapBitOf(const std::string& name) {
    if (name == "Mixer") return kMixer;
    if (name == "MixerBomb") return kMixerBomb;
    if (name == "TimerBomb") return kTimerBomb;
    return 0;
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later
// subscriber.
int ActionEvent::Add(std::function<void()> callback) {
    callbacks_.emplace_back(nextId_, std::move(callback));
    return nextId_++;
}

void ActionEvent::Remove(int id) {
    std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
}

// Runs over the copy: a callback removed during the raise is still called this time, and one added
// waits for the next raise.
void ActionEvent::Raise() const {
    const auto copy = callbacks_;  // a callback may remove itself
    for (const auto& [id, callback] : copy) callback();
}

// ---------------------------------------------------------------- pop-in

void DragItem::Awake() {
    // The scale must be read before it is zeroed, since the pop-in and every touch-down restore it
    // from Scal.
    Scal = node->LocalScale();
    node->SetLocalScale({0.0f, 0.0f, 0.0f});
}

void DragItem::Start() {
    // Pos and Sort are the home place and drawing order that a release returns to.
    Pos = node->LocalPosition();
    Sort = OrderOf(node);
    // One random delay serves both the scale tween and PopSound, so sound and pop start together.
    waitVal = Rand().Range(0.0f, 0.4f);
    Tweens::Scale(node, Scal, 0.4f)->SetDelay(waitVal)->SetEase(Ease::OutBounce);
    StartSequence(PopSound());
}

Sequence DragItem::PopSound() {
    co_await Wait(waitVal);
    SoundPlay();
}

void DragItem::SoundPlay() { Play(node->Get<SoundSource>()); }

bool DragItem::HeldAsTrap() const { return (TrapBitOf(node->name) & policy_.trapsHeld) != 0; }

// ---------------------------------------------------------------- touch-down

void DragItem::OnPointerDown(const PointerEvent&) {
    if (retired_) return;
    StepController* c = policy_.controller();
    const Vec2 pointer = PointerWorld();
    const Vec3 at = node->Position();
    // Dragging uses only z, the item's own depth; in x and y the item centres on the pointer.
    offset = {at.x - pointer.x, at.y - pointer.y, at.z};
    // A jump home still running would snap the item back under the finger when it lands.
    Tweens::Kill(node);
    PauseAnimations(node, true);
    // A touch during the pop-in has just killed its tween, so the full size is set here.
    node->SetLocalScale(Scal);
    if (c) HideGhosts(c->AllReferenceImgs, false);
    if (c && node->name == "TopItem") c->selectedLayer = 0;
    if (c && node->name == "TopItem2") c->selectedLayer = 1;
    // A trap outside trapsHeld, such as TimerBomb under RandCakeDrag, takes the else branch and
    // looks for a ghost, yet can still be taken as a trap.
    if (HeldAsTrap()) {
        SetOrder(node, 50);
        if (policy_.heldTrapStartsFirstChild) EnableAnimation(node->Child(0), true);
        else if (node->name == "TimerBomb") SetOrderOfChild(node, 1, 51);
    } else {
        SetOrder(node, 50);
        PObj = ShowGhost(node->name, policy_.ghostFirstChild);
    }
    ActionDownEvent.Raise();
}

// ---------------------------------------------------------------- dragging

Node* DragItem::DropPoint(StepController& c) const {
    if (policy_.dropOnBaseLayer) return c.BaseLayer ? c.BaseLayer->node : nullptr;
    return c.DisCheck;
}

void DragItem::OnPointerDrag(const PointerEvent&) {
    if (retired_) return;
    StepController* c = policy_.controller();
    if (!c) return;
    // DragGate::None skips both checks; DraggingOnly ignores SuperMove.
    if (policy_.gate != DragGate::None && !c->Dragging) return;
    if (policy_.gate == DragGate::DraggingAndSuperMove && !SuperMove()) return;
    const Vec2 pointer = PointerWorld();
    node->SetPosition({pointer.x, pointer.y, offset.z});
    // Measured after the move, so the test sees this event's position.
    const bool near = Distance2D(node, DropPoint(*c)) < kTakeDistance;
    const std::string& name = node->name;
    if (near && (name == "TopItem" || name == "TopItem2")) TakeTopLayer(*c);
    else if (near && name == "Footer") TakeFooter(*c);
    else if (near && node->tag == "Topping") TakeTopping(*c);
    else if (near && (TrapBitOf(name) & policy_.trapsTaken)) TakeTrap(*c);
    ActionMoveEvent.Raise();
}

void DragItem::Shrink() {
    Vibration::Vibrate(50);
    Tweens::Scale(node, Vec3{0.0f, 0.0f, 0.0f}, 0.12f);
}

// With CountAsFooter the step is counted by CountFooter; NextBtn_Click and CreamBool are not
// touched.
void DragItem::TakeTopLayer(StepController& c) {
    OnEnableFalse();
    SetActive(c.Cont1, false);
    if (policy_.topLayerDrop == TopLayerDrop::CountAsFooter) {
        SetActive(c.Cont11, true);
        Shrink();
        c.TopLayer_Work();
        c.CountFooter();
        return;
    }
    Shrink();
    c.TopLayer_Work();
    c.NextBtn_Click();
    if (policy_.setsCreamBool && node->name == "TopItem") GameManager::Instance().CreamBool = true;
}

void DragItem::TakeFooter(StepController& c) {
    OnEnableFalse();
    Shrink();
    // "Footer" looks up "FooterObj"; without such an object only the count changes.
    if (Node* target = Game().FindByName(node->name + "Obj")) Tweens::ScaleXY(target, 0.2f, 0.2f, 0.22f)->SetEase(Ease::Spring);
    c.CountFooter();
}

void DragItem::TakeTopping(StepController& c) {
    OnEnableFalse();
    Shrink();
    if (!policy_.toolsShowToppings) {
        c.ToppingWork(node);
        return;
    }
    if (Node* target = Game().FindByName(node->name + "Obj")) Tweens::ScaleXY(target, 0.2f, 0.2f, 0.22f)->SetEase(Ease::Spring);
    c.Count_Cont2 += 1;
    // Equality makes the finish run once: with toppingsToFinish at 4, the step from 3 to 4 hides
    // the grid and starts the confetti.
    if (c.Count_Cont2 == c.Policy().toppingsToFinish) {
        SetActive(c._Grid, false);
        c.ConfettiPar_Play();
    }
}

void DragItem::TakeTrap(StepController& c) {
    OnEnableFalse();
    switch (policy_.trapDrop) {
        case TrapDrop::JumpOntoGrid:
            // Reparenting comes first because trapJumpTo is read in the parent's space.
            if (c._Grid) node->SetParent(c._Grid, true);
            JumpLocal(node, policy_.trapJumpTo, 1.0f, 1, 0.5f);
            c.SplshBtn_Click(node);
            break;
        case TrapDrop::JumpInPlace:
            JumpLocal(node, policy_.trapJumpTo, 1.0f, 1, 0.5f);
            c.SplshBtn_Click(node);
            break;
        case TrapDrop::AtOnce:
            c.SplshBtn_Click(nullptr);
            break;
    }
}

// ---------------------------------------------------------------- release

void DragItem::OnPointerUp(const PointerEvent&) {
    if (retired_) return;
    StepController* c = policy_.controller();
    PauseAnimations(node, false);
    if (node->name == "Mixer") EnableAnimation(node->Child(0), false);
    const bool timerChild = HeldAsTrap() && node->name == "TimerBomb" && !policy_.heldTrapStartsFirstChild;
    // The order returns to Sort only on landing, so the item stays at 50 in flight. A TimerBomb's
    // child 1 then goes one below: Sort 12 gives 11.
    JumpLocal(node, Pos, 1.0f, 1, 0.4f)->OnComplete([this, timerChild] {
        SetOrder(node, Sort);
        node->SetLocalPosition(Pos);
        if (timerChild) SetOrderOfChild(node, 1, Sort - 1);
    });
    if (c && policy_.releaseSwitchesOffSurfaces) c->SwitchOffSurfaces();
    if (c) HideGhosts(c->AllReferenceImgs, policy_.ghostFirstChild);
    ActionUpEvent.Raise();
}

// retired_ blocks touch events at once, while the components last until the end of the frame. The
// node itself stays, so Shrink or a trap's jump can still run on it. Repeated calls do nothing.
void DragItem::OnEnableFalse() {
    if (retired_) return;
    retired_ = true;
    RemoveComponent(this);
    RemoveComponent(node->Get<Collider2D>());
    if (StepController* c = policy_.controller()) HideGhosts(c->AllReferenceImgs, false);
}

}  // namespace cs
