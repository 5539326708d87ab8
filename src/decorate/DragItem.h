// A draggable item of the placing steps: a top-layer choice ("TopItem", the ordered layer, or
// "TopItem2"), a "Footer", a topping (tag "Topping") or a trap ("Mixer", "MixerBomb",
// "TimerBomb"). It pops in when its container opens, follows the finger, shows its hint ghost,
// and is taken as soon as its centre comes within 2 world units of the drop point while it is
// dragged; released anywhere else it jumps back home. What a taken item does depends on its kind.
//
// One implementation serves the six drag classes of Families.h; each one's DragPolicy (a row of
// the table in Families.cpp) names its controller, its drag gate, the traps it takes and its drop
// variants. Needs on the item: a box collider for touches, a sprite for its drawing order and a
// sound source (its pop sound).
// Depends on the engine's public headers, StepController and GameManager.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Tween.h"

namespace cs {

class StepController;

// The trap names, as a set.
enum TrapBits : unsigned {
    kMixer = 1u << 0,
    kMixerBomb = 1u << 1,
    kTimerBomb = 1u << 2,
};
// The trap bit of a name; 0 for anything else.
unsigned TrapBitOf(const std::string& name);

enum class DragGate { DraggingAndSuperMove, DraggingOnly, None };
enum class TopLayerDrop { NextStep, CountAsFooter };
enum class TrapDrop { JumpOntoGrid, JumpInPlace, AtOnce };

struct DragPolicy {
    StepController* (*controller)() = nullptr;
    DragGate gate = DragGate::DraggingAndSuperMove;
    unsigned trapsTaken = kMixer | kMixerBomb | kTimerBomb;   // taken as traps near the cake
    unsigned trapsHeld = kMixer | kMixerBomb | kTimerBomb;    // handled as traps at touch-down and return
    bool heldTrapStartsFirstChild = false;  // touch-down plays the first child's animation (the beaters)
    bool ghostFirstChild = true;
    TopLayerDrop topLayerDrop = TopLayerDrop::NextStep;
    bool setsCreamBool = true;              // dropping "TopItem" sets GameManager.CreamBool
    bool toolsShowToppings = false;         // shows and counts toppings itself instead of ToppingWork
    TrapDrop trapDrop = TrapDrop::JumpOntoGrid;
    Vec3 trapJumpTo{0.45f, 5.61f, 0.0f};
    bool dropOnBaseLayer = false;           // the drop point is the base free-draw surface
    bool releaseSwitchesOffSurfaces = false;
};

// A parameterless event: subscribers are called in the order they were added.
class ActionEvent {
public:
    int Add(std::function<void()> callback);
    void Remove(int id);
    void Raise() const;
    bool Empty() const { return callbacks_.empty(); }

private:
    std::vector<std::pair<int, std::function<void()>>> callbacks_;
    int nextId_ = 1;
};

class DragItem : public Behaviour {
public:
    explicit DragItem(const DragPolicy& policy) : policy_(policy) {}

    Vec3 offset{};
    ActionEvent ActionDownEvent;
    ActionEvent ActionMoveEvent;
    ActionEvent ActionUpEvent;
    Vec3 Pos{};
    int Sort = 0;
    Vec3 Scal{1.0f, 1.0f, 1.0f};
    Node* PObj = nullptr;
    float waitVal = 0.0f;

    void Awake() override;
    void Start() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    // Plays the item's own sound (its pop).
    void SoundPlay();
    // Retires the item: its drag behaviour and touch collider go at the end of the frame.
    void OnEnableFalse();
    bool Retired() const { return retired_; }

    // The events are not fields: nothing in a scene file can subscribe to them.
    template <class F> static void DescribeShared(F& f, const DragPolicy&) {
        f.State("offset", &DragItem::offset);
        f.State("Pos", &DragItem::Pos);
        f.State("Sort", &DragItem::Sort);
        f.State("Scal", &DragItem::Scal);
        f.State("PObj", &DragItem::PObj);
        f.State("waitVal", &DragItem::waitVal);
        f.Method("SoundPlay", &DragItem::SoundPlay);
        f.Method("OnEnableFalse", &DragItem::OnEnableFalse);
    }

private:
    Sequence PopSound();
    bool HeldAsTrap() const;
    Node* DropPoint(StepController& c) const;
    void Shrink();
    void TakeTopLayer(StepController& c);
    void TakeFooter(StepController& c);
    void TakeTopping(StepController& c);
    void TakeTrap(StepController& c);

    const DragPolicy& policy_;
    bool retired_ = false;
};

}  // namespace cs
