// The drag tools on the real screens: the 2-unit take, the jump home, which trap names each family
// takes, and the three events.
#include <gtest/gtest.h>

#include <functional>

#include "DecorTestSupport.h"
#include "decorate/Families.h"

namespace cs {
namespace {

using testing::DecorLabTest;

// Drives the drag tools through real pointer input: a test opens a screen, clicks past the
// painting steps with AdvanceTo until a tray of items is in play, then drags one and reads the
// controller's state. Press, MoveTo and Release share the fixture's one input state, so their
// order matters. Press puts the pointer on the item before the finger goes down, MoveTo keeps the
// finger as it was, and Release lets go at the last point.
class DecorDrag : public DecorLabTest {
protected:
    // The screen's controller, advanced to the step with the given count.
    void AdvanceTo(StepController* c, int count) {
        // Each click has to raise count in the end, or this does not finish; a controller already
        // at or past the step is left alone. The 0.9 s lets one step settle before the next click.
        while (c->count < count) {
            c->NextBtn_Click();
            Run(0.9f);
        }
    }
    void Press(Node* item) {
        PointAt(item->Position().XY());
        Finger(true);
        Run(1.0f / 60.0f);
    }
    // The pointer jumps on the first frame and rests there for the others, so 0.1 s means 6 frames
    // at the same point.
    void MoveTo(Vec2 world, float seconds = 0.1f) {
        PointAt(world);
        Run(seconds);
    }
    void Release() {
        Finger(false);
        Run(1.0f / 60.0f);
    }
};

TEST_F(DecorDrag, TakenInsideTwoUnitsWhileDraggedNotOnRelease) {
    Open(testing::kCake1);
    StepController* c = Cake1Obj::instance;
    AdvanceTo(c, 2);
    Node* item = c->Cont1->Find("TopItem2");
    const Vec3 home = item->LocalPosition();
    const Vec2 drop = c->DisCheck->Position().XY();
    Press(item);
    // 0.1 outside the 2-unit reach: the item follows the pointer but must not be taken, neither
    // here nor by the release that follows.
    MoveTo({drop.x + 2.1f, drop.y});
    EXPECT_NEAR(item->Position().x, drop.x + 2.1f, 1e-3f);
    EXPECT_EQ(c->count, 2);
    Release();
    Run(0.45f);
    EXPECT_EQ(item->LocalPosition(), home);
    EXPECT_EQ(c->count, 2);
    Press(item);
    // 0.1 inside the reach, and for a single frame only, so the take has to happen in the very
    // frame that brings the item there.
    MoveTo({drop.x + 1.9f, drop.y}, 1.0f / 60.0f);
    EXPECT_EQ(c->count, 3);  // taken there, the finger still down
    EXPECT_EQ(c->selectedLayer, 1);
    Run(0.2f);
    EXPECT_EQ(item->LocalScale().x, 0.0f);
    EXPECT_EQ(item->Get<Cake1Drag>(), nullptr);
    EXPECT_EQ(item->Get<BoxCollider2D>(), nullptr);
    Release();
}

TEST_F(DecorDrag, EventsAreRaisedAfterEachHandler) {
    Open(testing::kCake1);
    StepController* c = Cake1Obj::instance;
    AdvanceTo(c, 2);
    auto* drag = c->Cont1->Find("TopItem")->Get<Cake1Drag>();
    int down = 0, moves = 0, up = 0;
    drag->ActionDownEvent.Add([&] { ++down; });
    const int id = drag->ActionMoveEvent.Add([&] { ++moves; });
    drag->ActionUpEvent.Add([&] { ++up; });
    Press(drag->node);
    MoveTo({-3.0f, -4.0f}, 0.1f);
    drag->ActionMoveEvent.Remove(id);
    MoveTo({-3.5f, -4.0f}, 0.1f);
    Release();
    EXPECT_EQ(down, 1);
    // Six frames of the first MoveTo. The frame of Press raises no move, which would make 7, and
    // the second MoveTo comes after the handler was removed.
    EXPECT_EQ(moves, 6);
    EXPECT_EQ(up, 1);
}

// The controller is a function because the table is built before any screen is open; its instance
// can only be read after Open.
struct TrapCase {
    const char* label;
    int screen;
    std::function<DragItem*(Node*)> addTool;
    std::function<StepController*()> controller;
    const char* name;
    bool taken;
};

const TrapCase kTraps[] = {
    {"Cake1TakesTimerBomb", testing::kCake1, [](Node* n) -> DragItem* { return n->Add<Cake1Drag>(); },
     [] { return static_cast<StepController*>(Cake1Obj::instance); }, "TimerBomb", true},
    {"RandTakesTimerBomb", testing::kRand, [](Node* n) -> DragItem* { return n->Add<RandCakeDrag>(); },
     [] { return static_cast<StepController*>(RandCakeObj::instance); }, "TimerBomb", true},
    {"DoubleLeavesTimerBomb", testing::kDouble, [](Node* n) -> DragItem* { return n->Add<DoubleCakeDrag>(); },
     [] { return static_cast<StepController*>(Cake1Obj::instance); }, "TimerBomb", false},
    {"DoubleTakesMixerBomb", testing::kDouble, [](Node* n) -> DragItem* { return n->Add<DoubleCakeDrag>(); },
     [] { return static_cast<StepController*>(Cake1Obj::instance); }, "MixerBomb", true},
    {"Cake0LeavesMixerBomb", testing::kCake0, [](Node* n) -> DragItem* { return n->Add<Cake0Drag>(); },
     [] { return static_cast<StepController*>(Cake0Obj::instance); }, "MixerBomb", false},
    {"SampleLeavesMixerBomb", testing::kSample, [](Node* n) -> DragItem* { return n->Add<CakeSampleDrag>(); },
     [] { return static_cast<StepController*>(CakeSampleObj::instance); }, "MixerBomb", false},
    {"SampleTakesMixer", testing::kSample, [](Node* n) -> DragItem* { return n->Add<CakeSampleDrag>(); },
     [] { return static_cast<StepController*>(CakeSampleObj::instance); }, "Mixer", true},
};

class DecorTrapNames : public DecorDrag, public ::testing::WithParamInterface<TrapCase> {};

TEST_P(DecorTrapNames, EachFamilyTakesItsOwnTraps) {
    const TrapCase& t = GetParam();
    Open(t.screen);
    StepController* c = t.controller();
    ASSERT_NE(c, nullptr);
    AdvanceTo(c, 3);
    // A trap of that name on the tray, with the family's drag tool.
    Node* item = engine->CreateNode(t.name, c->Cont2);
    item->SetPosition({-3.0f, 4.5f, 0.0f});
    item->Add<SpriteRenderer>()->order = 30;
    item->Add<BoxCollider2D>();
    DragItem* drag = t.addTool(item);
    Run(0.9f);
    Press(item);
    // A family that paints freely is aimed at its base layer, the others at their DisCheck node.
    MoveTo(c->Policy().paintsFreely ? c->BaseLayer->node->Position().XY() : c->DisCheck->Position().XY(), 0.3f);
    // Read before Release, so a trap that is taken must be taken while still held.
    EXPECT_EQ(drag->Retired(), t.taken);
    Release();
    Run(1.0f);
    EXPECT_EQ(c->SplahAnim->ActiveSelf(), t.taken);
}

INSTANTIATE_TEST_SUITE_P(Families, DecorTrapNames, ::testing::ValuesIn(kTraps),
                         [](const ::testing::TestParamInfo<TrapCase>& info) { return info.param.label; });

}  // namespace
}  // namespace cs
