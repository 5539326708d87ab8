// Toppings on the real screens: each family's pop-in rhythm, when it counts and whether it holds
// dragging, the chocolate cubes, "Foot" and "Foot2", a target without pieces, and a step advance
// past the last step.
#include <gtest/gtest.h>

#include <functional>

#include "DecorTestSupport.h"
#include "decorate/CubesAnim.h"
#include "decorate/Families.h"

namespace cs {
namespace {

using testing::DecorLabTest;

// Drives the topping step of several cake controllers and checks what one ToppingWork call sets
// off over time. Each test opens a screen through AtToppings, hands an item of Cont2 to the
// controller and watches the target named after it, as "Cherry" and "CherryObj". One timed
// scenario runs over the rows of kPopIns, and the plain tests take the items that behave
// differently. Time moves only through Run, so an expectation holds for one moment after the call.
class DecorTopping : public DecorLabTest {
protected:
    // The controller comes as a function, not a pointer, so that instance is read after Open has
    // loaded the screen that sets it.
    StepController* AtToppings(int screen, StepController* (*controller)()) {
        Open(screen);
        StepController* c = controller();
        // The 0.9 s after each press lets the step change play out before the next press. A null
        // controller skips the loop and is returned as it is.
        while (c && c->count < 3) {
            c->NextBtn_Click();
            Run(0.9f);
        }
        return c;
    }
};

struct PopInCase {
    const char* label;
    int screen;
    StepController* (*controller)();
    // Seconds between the starts of neighbouring pieces, with one such wait before the first: at
    // 0.15 three pieces start at 0.15, 0.30 and 0.45 s.
    float every;
    // True when Count_Cont2 stays 0 until the last piece starts; false when the ToppingWork call
    // itself raises it to 1.
    bool countsAtEnd;
    bool holdsDragging;
};

const PopInCase kPopIns[] = {
    {"Cake1", testing::kCake1, [] { return static_cast<StepController*>(Cake1Obj::instance); }, 0.15f, false, true},
    {"Rand", testing::kRand, [] { return static_cast<StepController*>(RandCakeObj::instance); }, 0.15f, true, true},
    {"Cake0", testing::kCake0, [] { return static_cast<StepController*>(Cake0Obj::instance); }, 0.19f, true, false},
};

class DecorPopIns : public DecorTopping, public ::testing::WithParamInterface<PopInCase> {};

TEST_P(DecorPopIns, PiecesPopInOneByOneAndTheToppingCounts) {
    const PopInCase& t = GetParam();
    StepController* c = AtToppings(t.screen, t.controller);
    ASSERT_NE(c, nullptr);
    Node* target = engine->FindByName("CherryObj");
    if (!target) {
        // The random screen's toppings are drawn pictures without pieces: give it a three-piece
        // target like the authored screens have, to time its rhythm on.
        target = engine->CreateNode("CherryObj", c->MyCake);
        // Starting at zero means the 0.2 expected at the end can only come from ToppingWork.
        target->SetLocalScale({0.0f, 0.0f, 1.0f});
        for (const char* piece : {"Piece0", "Piece1", "Piece2"}) engine->CreateNode(piece, target)->SetLocalScale({0.0f, 0.0f, 0.0f});
        engine->CreateNode("Cherry", c->Cont2);
    }
    ASSERT_EQ(target->ChildCount(), 3u);
    // Set beforehand, so that a false after the call shows the topping took dragging away.
    c->Dragging = true;
    c->ToppingWork(c->Cont2->Find("Cherry"));
    EXPECT_EQ(c->Count_Cont2, t.countsAtEnd ? 0 : 1);
    EXPECT_EQ(c->Dragging, !t.holdsDragging);
    const float frame = 1.0f / 60.0f;
    float clock = 0.0f;
    const auto runTo = [&](float at) {
        // The half frame absorbs rounding in the summed clock. For 0.15 s less one frame, the loop
        // stops after 8 frames, where a bare comparison could run a ninth.
        while (clock + frame * 0.5f < at) {
            Run(frame);
            clock += frame;
        }
    };
    runTo(t.every - frame);
    EXPECT_EQ(target->Child(0)->LocalScale().x, 0.0f);
    // A piece takes up to 0.15 s to reach full size. In the 0.15 rows this is about 0.32 s, still
    // ahead of the third piece's start at 0.45 s.
    runTo(t.every + 0.15f + frame);
    EXPECT_EQ(target->Child(0)->LocalScale().x, 1.0f);
    EXPECT_EQ(target->Child(2)->LocalScale().x, 0.0f);
    runTo(3.0f * t.every - frame);
    EXPECT_EQ(c->Count_Cont2, t.countsAtEnd ? 0 : 1);
    EXPECT_EQ(c->Dragging, !t.holdsDragging);
    // One frame either side of the third start pins the moment when a late count and the held
    // dragging both change.
    runTo(3.0f * t.every + frame);
    EXPECT_EQ(c->Count_Cont2, 1);
    EXPECT_TRUE(c->Dragging);
    runTo(3.0f * t.every + 0.2f);
    EXPECT_EQ(target->Child(2)->LocalScale().x, 1.0f);
    EXPECT_NEAR(target->LocalScale().x, 0.2f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Families, DecorPopIns, ::testing::ValuesIn(kPopIns),
                         [](const ::testing::TestParamInfo<PopInCase>& info) { return info.param.label; });

TEST_F(DecorTopping, ChocolateCubesCascadeOnTheOneTargetThereIs) {
    StepController* c = AtToppings(testing::kCake1, [] { return static_cast<StepController*>(Cake1Obj::instance); });
    ASSERT_EQ(engine->FindByName("ChocoCubeObj2"), nullptr);
    c->ToppingWork(c->Cont2->Find("ChocoCube"));
    EXPECT_TRUE(c->Dragging);  // no pop-in to wait for
    EXPECT_EQ(c->oo2, nullptr);
    EXPECT_TRUE(c->oo->Get<CubesAnim>()->Enabled());
    EXPECT_TRUE(GameServices().AnyContains(Channel::Sounds, "play ChocoCube"));
    Run(0.7f);
    EXPECT_TRUE(c->oo->Find("R4")->ActiveSelf());
}

TEST_F(DecorTopping, Foot2AlsoShowsTheCubeRingAndPopsIn) {
    StepController* c = AtToppings(testing::kCake1, [] { return static_cast<StepController*>(Cake1Obj::instance); });
    Node* ring = c->ObjToFalse.at(4);
    c->ToppingWork(c->Cont2->Find("Foot2"));
    EXPECT_FALSE(c->Dragging);
    // The ring's own growth to 0.2 is over by now, while the pieces still hold dragging.
    Run(0.25f);
    EXPECT_NEAR(ring->LocalScale().x, 0.2f, 1e-3f);
    EXPECT_TRUE(ring->Get<CubesAnim>()->Enabled());
    // Makes 0.45 s in all, three of the 0.15 s beats in the Cake1 row.
    Run(0.2f);
    EXPECT_TRUE(c->Dragging);
    EXPECT_EQ(engine->FindByName("Foot2Obj")->Child(0)->LocalScale().x, 1.0f);
}

TEST_F(DecorTopping, FootAndTargetsWithoutPiecesGiveDraggingBackAtOnce) {
    StepController* c = AtToppings(testing::kUnicorn, [] { return static_cast<StepController*>(UnicornCake1Obj::instance); });
    c->ToppingWork(c->Cont2->Find("Foot"));
    EXPECT_TRUE(c->Dragging);
    // Shows that "Foot" does have pieces, so dragging came back at once because of the item and
    // not for want of children.
    EXPECT_GT(engine->FindByName("FootObj")->ChildCount(), 0u);
    Node* item = engine->CreateNode("Plain", c->Cont2);
    engine->CreateNode("PlainObj", c->MyCake);
    c->ToppingWork(item);
    EXPECT_TRUE(c->Dragging);
    EXPECT_EQ(c->Count_Cont2, 2);
    EXPECT_FALSE(c->_Grid->ActiveSelf());
}

TEST_F(DecorTopping, AStepAdvancePastTheToppingsShowsNothingNew) {
    StepController* c = AtToppings(testing::kCake1, [] { return static_cast<StepController*>(Cake1Obj::instance); });
    // AtToppings left count at 3, so this one advance takes it to 4.
    c->RollingWork();
    Run(0.5f);
    EXPECT_EQ(c->count, 4);
    EXPECT_TRUE(c->Cont2->ActiveSelf());
    EXPECT_FALSE(c->Cont1->ActiveSelf());
    EXPECT_FALSE(c->Bar->ActiveSelf());
    EXPECT_TRUE(c->RollingBool);
}

}  // namespace
}  // namespace cs
