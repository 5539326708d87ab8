// The six families as one implementation: each class is registered with its own field table,
// the two endings cancel each other (Cake1), the families that report a failure do and the
// others do not, DoubleCakeObj (which no screen carries) follows its row of the table, and the
// faults mended on the way stay mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DecorTestSupport.h"
#include "app/GameManager.h"
#include "decorate/Families.h"

namespace cs {
namespace {

using testing::DecorLabTest;

// The registry tests compare field names as text and need no screen, while the others play a
// controller to an ending and look at what is switched on and what was reported. Those on real
// screens go through DecorEndings, and DoubleCakeObj gets a hand-built node tree instead.
// FieldNames returns the fields in their registered order, so a list can be checked for order as
// well as content. An unregistered type gives an empty list, on which a check for an absent field
// would pass; the controller test therefore also asks each list for a field it must have.
std::vector<std::string> FieldNames(const char* type) {
    std::vector<std::string> names;
    if (const ComponentType* t = ComponentRegistry::Get().Find(type))
        for (const FieldInfo& f : t->fields) names.push_back(f.name);
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A plain TEST that starts no engine itself, so the classes have to be registered without one.
// Scripts and scenes can only reach a class by these exact strings.
TEST(DecorFamilies, EveryClassIsRegisteredUnderItsOwnName) {
    for (const char* name : {"Cake1Obj", "UnicornCake1Obj", "RandCakeObj", "Cake0Obj", "DoubleCakeObj", "CakeSampleObj",
                             "Cake1Drag", "UnicornCake1Drag", "RandCakeDrag", "DoubleCakeDrag", "Cake0Drag", "CakeSampleDrag",
                             "Cake1Paint", "UnicornCake1Paint", "RandCakePaint", "DoubleCakePaint", "Cake0Paint", "CakeSamplePaint",
                             "Cream1Mask", "UnicornCream1Mask", "RandCreamMask", "DoubleCreamMask", "Cream0Mask", "FrontIcing1Mask",
                             "UnicornFrontIcing1Mask", "RandFrontIcingMask1", "DoubleFrontIcingMask", "FrontIcing0Mask",
                             "CubesAnim", "CubesAnimImg", "AlphaLow", "BtnAnim", "ColDetect", "DrawingHandler", "DrawingManager",
                             "PaintSurface"})
        EXPECT_NE(ComponentRegistry::Get().Find(name), nullptr) << name;
}

TEST(DecorFamilies, EachControllerDeclaresTheFieldsOfItsRow) {
    const auto cake1 = FieldNames("Cake1Obj");
    const auto rand = FieldNames("RandCakeObj");
    const auto cake0 = FieldNames("Cake0Obj");
    const auto sample = FieldNames("CakeSampleObj");
    EXPECT_TRUE(Has(cake1, "CreamMaskParent") && Has(cake1, "CakePlate") && !Has(cake1, "HeartBarText") && !Has(cake1, "SplashBtn"));
    EXPECT_TRUE(Has(rand, "HeartBarText") && !Has(rand, "SplashBtn"));
    EXPECT_TRUE(Has(cake0, "HeartBarText") && Has(cake0, "SplashBtn") && !Has(cake0, "BaseLayer"));
    EXPECT_TRUE(Has(sample, "BaseLayer") && Has(sample, "FaceCream") && Has(sample, "Cont11") && Has(sample, "TaskParticles"));
    EXPECT_FALSE(Has(sample, "CreamMaskParent") || Has(sample, "CakeCream") || Has(sample, "CakePlate") || Has(sample, "AllPlates"));
    // The shared part keeps the order of the field table.
    const auto at = [&](const std::string& n) { return std::find(cake1.begin(), cake1.end(), n) - cake1.begin(); };
    // Positions come from std::find, where a missing name counts as one past the end; a missing
    // name on the left therefore fails the comparison.
    EXPECT_LT(at("DisCheck"), at("count"));
    EXPECT_LT(at("count"), at("RoolItems"));
    EXPECT_LT(at("MaskCount"), at("GifBtn"));
    EXPECT_LT(at("RetBtn"), at("oo"));
}

// Whole lists are compared, so an extra, missing or moved field fails. The cream points name the
// front icing besides their own icing, the front icing points name no base icing, and the double
// cakes have two sprites where the others have one.
TEST(DecorFamilies, EachCoveragePointDeclaresTheSpritesItUnmasks) {
    using List = std::vector<std::string>;
    EXPECT_EQ(FieldNames("Cream1Mask"), (List{"MaskParent", "MaksCols", "MaskPiece", "Icing", "FrontIcing", "Pos", "oo"}));
    EXPECT_EQ(FieldNames("DoubleCreamMask"), (List{"MaskParent", "MaksCols", "MaskPiece", "Icing1", "Icing2", "FrontIcing", "Pos", "oo"}));
    EXPECT_EQ(FieldNames("FrontIcing1Mask"), (List{"MaskParent", "MaksCols", "MaskPiece", "FrontIcing", "Pos", "oo"}));
    EXPECT_EQ(FieldNames("DoubleFrontIcingMask"), (List{"MaskParent", "MaksCols", "MaskPiece", "FrontIcing1", "FrontIcing2", "Pos", "oo"}));
}

class DecorEndings : public DecorLabTest {
protected:
    // A template because the instance is read from the controller class itself. Clicks on to count
    // 3, the step whose items hang under Cont2; if the screen set no instance, the loop is skipped
    // and null is returned.
    template <class C> C* AtToppings(int screen) {
        Open(screen);
        C* c = C::instance;
        while (c && c->count < 3) {
            c->NextBtn_Click();
            Run(0.9f);
        }
        return c;
    }
    // Either trace is enough, so a false result means that neither the ad nor the event went out.
    bool Reported() const {
        return GameServices().AnyContains(Channel::Ads, "Interstitial Menu") || GameServices().AnyContains(Channel::Events, "Fail");
    }
};

TEST_F(DecorEndings, TheSuccessEndingCancelsARunningFailure) {
    StepController* c = AtToppings<Cake1Obj>(testing::kCake1);
    c->SplshBtn_Click(c->Cont2->Find("Mixer"));
    // Far enough in for the failure to be running, yet before its report: the last check needs
    // both channels still without one after the success ending has taken over.
    Run(0.3f);
    c->ConfettiPar_Play();
    Run(4.5f);
    EXPECT_FALSE(c->SplahAnim->ActiveSelf());
    EXPECT_FALSE(c->RetBtn->ActiveSelf());
    EXPECT_TRUE(c->OrderComPop->ActiveSelf());
    EXPECT_FALSE(Reported());
}

TEST_F(DecorEndings, TheFailureCancelsARunningSuccessEnding) {
    StepController* c = AtToppings<Cake1Obj>(testing::kCake1);
    c->ConfettiPar_Play();
    Run(0.5f);
    // Half a second into the success ending its popup is still to come, so the failure has
    // something to cancel; 5 s is then enough for the retry button to show.
    c->SplshBtn_Click(c->Cont2->Find("MixerBomb"));
    Run(5.0f);
    EXPECT_FALSE(c->OrderComPop->ActiveSelf());
    EXPECT_TRUE(c->RetBtn->ActiveSelf());
    EXPECT_TRUE(Reported());
}

TEST_F(DecorEndings, TheUnicornAndRandomCakesReportNoFailure) {
    StepController* unicorn = AtToppings<UnicornCake1Obj>(testing::kUnicorn);
    unicorn->SplshBtn_Click(unicorn->Cont2->Find("Mixer"));
    Run(1.5f);
    // The splash is checked as well, so that the missing report cannot come from a failure that
    // never began.
    EXPECT_TRUE(unicorn->SplahAnim->ActiveSelf());
    EXPECT_FALSE(Reported());
    StepController* rand = AtToppings<RandCakeObj>(testing::kRand);
    rand->SplshBtn_Click(rand->Cont2->Find("Mixer"));
    Run(1.5f);
    EXPECT_TRUE(rand->SplahAnim->ActiveSelf());
    EXPECT_FALSE(Reported());
}

TEST_F(DecorEndings, ALostCakeIsNotServedByAToppingThatFinishesAfterIt) {
    StepController* c = AtToppings<Cake0Obj>(testing::kCake0);
    // Starts at 1 so that the cherry brings the count to 2. The failure begins in the same frame,
    // while the cherry is still popping in. The late topping is still counted, but that count must
    // not start the confetti or the order popup.
    c->Count_Cont2 = 1;
    c->ToppingWork(c->Cont2->Find("Cherry"));  // counted when its pop-in ends
    c->SplshBtn_Click(nullptr);
    Run(4.0f);
    EXPECT_EQ(c->Count_Cont2, 2);
    EXPECT_FALSE(c->ConfettiPAr->ActiveSelf());
    EXPECT_FALSE(c->OrderComPop->ActiveSelf());
    EXPECT_TRUE(c->RetBtn->ActiveSelf());
}

TEST_F(DecorEndings, AnEarlyNextStopsTheLoopingCreamSound) {
    Open(testing::kDouble);
    StepController* c = Cake1Obj::instance;
    Node* probe = MakeProbe();
    Touch(probe, c->CreamMaksCols->Child(0));
    ASSERT_TRUE(MainController::instance->CreamSound->IsPlaying());
    Finger(false);
    Run(0.1f);
    EXPECT_TRUE(MainController::instance->CreamSound->IsPlaying());  // the double-cake brush leaves it on
    // No frame runs between the click and the check, so the click itself has to stop the sound.
    c->NextBtn_Click();
    EXPECT_FALSE(MainController::instance->CreamSound->IsPlaying());
}

TEST_F(DecorEndings, StoredIndexesBeyondTheListsKeepTheAuthoredBackgroundAndPlate) {
    // One index past the end and one below zero, to cover both sides of the range check. The count
    // of 0 at the end shows that the screen still begins its first step.
    engine->Store().SetInt("BgPref", 40);
    engine->Store().SetInt("PlateUsePref", -2);
    Open(testing::kCake1);
    EXPECT_EQ(Cake1Obj::instance->BgImage->sprite.Name(), "kitchen_bg_1");
    EXPECT_EQ(Cake1Obj::instance->CakePlate->sprite.Name(), "plate_0");
    EXPECT_EQ(Cake1Obj::instance->count, 0);
}

TEST_F(DecorEndings, TheLabSwitchesOnNoScreenForAnIndexItDoesNotHave) {
    // The lab's screens are 0 to 5. The scene must still load with a bad index, log it and leave
    // its screens off.
    engine->Store().SetInt("LabScreen", 9);
    ASSERT_TRUE(engine->LoadScene("DecorLab"));
    Run(1.0f);
    EXPECT_TRUE(GameServices().AnyContains(Channel::Logs, "DecorLab: no screen 9"));
    for (const char* screen : {"DecorCake1", "DecorUnicorn", "DecorRand", "DecorCake0", "DecorDouble", "DecorSample"})
        EXPECT_FALSE(Screen(screen)->ActiveSelf()) << screen;
}

// DoubleCakeObj on a fixture of its own: no screen carries it.
class DecorDoubleCakeObj : public testing::EngineTest {
protected:
    DoubleCakeObj* c = nullptr;
    Node* Make(const char* name, Node* parent = nullptr, bool active = true) {
        Node* n = engine->CreateNode(name, parent);
        n->SetActive(active);
        return n;
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The screen is built switched off so that the controller does not wake before its fields
        // are set; switching it on at the end starts it with the whole tree in place.
        Node* screen = Make("Screen", nullptr, false);
        c = screen->Add<DoubleCakeObj>();
        c->MyCake = Make("MyCake", screen);
        // Off to the side, so that the test can see the opening slide bring the cake to x = 0.
        c->MyCake->SetLocalPosition({8.0f, 0.0f, 0.0f});
        c->DisCheck = Make("DisCheck", c->MyCake);
        c->NextBtn = Make("NextBtn", screen);
        c->_Grid = Make("Grid", screen);
        c->Cont1 = Make("Cont1", c->_Grid, false);
        c->Cont2 = Make("Cont2", c->_Grid, false);
        c->SplahAnim = Make("SplahAnim", screen, false);
        c->SplashBtn = Make("SplashBtn", screen);
        c->SideBtns = Make("SideBtns", screen);
        // The side groups are UI nodes because the failure slides them by their anchored position.
        c->SideBtns->MakeUi();
        c->LeftBtns = Make("LeftBtns", screen);
        c->LeftBtns->MakeUi();
        c->ConfettiPAr = Make("Confetti", screen, false);
        c->MainPanel = Make("MainPanel", screen, false);
        c->OrderComPop = Make("OrderComPop", c->MainPanel, false);
        c->RetBtn = Make("RetBtn", c->MainPanel, false);
        c->EatingCake = Make("EatingCake", screen, false);
        // A topping finds its target by its own name plus "Obj", here Cherry to CherryObj. The two
        // pieces start at zero scale, so each pop-in shows as a scale of 1.
        Node* target = Make("CherryObj", c->MyCake);
        target->SetLocalScale({0.0f, 0.0f, 1.0f});
        for (const char* piece : {"A", "B"}) Make(piece, target)->SetLocalScale({0.0f, 0.0f, 0.0f});
        // The foot's piece also starts at zero, to show that this topping is counted without being
        // popped in.
        Node* foot = Make("FootObj", c->MyCake);
        Make("Piece", foot)->SetLocalScale({0.0f, 0.0f, 0.0f});
        screen->SetActive(true);
        Frames(1);
    }
};

TEST_F(DecorDoubleCakeObj, BeginsWithoutTheDragGateAndPopsToppingsInEveryFifteenHundredths) {
    EXPECT_EQ(DoubleCakeObj::instance, c);
    EXPECT_FALSE(c->Dragging);
    Seconds(0.65f);
    EXPECT_EQ(c->count, 0);
    EXPECT_FLOAT_EQ(c->MyCake->LocalPosition().x, 0.0f);
    Node* cherry = engine->CreateNode("Cherry");
    c->ToppingWork(cherry);
    EXPECT_EQ(c->Count_Cont2, 0);
    // The pieces come in at 0.15 s and 0.30 s. After 8 frames neither is in, after 17 only A, and
    // after 19 both are, which is when the topping counts.
    Frames(8);  // 0.133 s
    EXPECT_EQ(c->MyCake->Find("CherryObj/A")->LocalScale().x, 0.0f);
    Frames(9);  // 0.283 s: the first piece is in, the second not yet, nothing counted
    EXPECT_EQ(c->MyCake->Find("CherryObj/A")->LocalScale().x, 1.0f);
    EXPECT_EQ(c->MyCake->Find("CherryObj/B")->LocalScale().x, 0.0f);
    EXPECT_EQ(c->Count_Cont2, 0);
    Frames(2);  // 0.317 s: counted with the last pop-in
    EXPECT_EQ(c->Count_Cont2, 1);
    c->ToppingWork(engine->CreateNode("Foot"));  // no pop-in for the foot: counted at once
    EXPECT_EQ(c->Count_Cont2, 2);
    EXPECT_EQ(c->MyCake->Find("FootObj/Piece")->LocalScale().x, 0.0f);
    // The second topping finishes the cake within the same call: the tray goes and the confetti
    // starts with no frame between.
    EXPECT_FALSE(c->_Grid->ActiveSelf());
    EXPECT_TRUE(c->ConfettiPAr->ActiveSelf());
    EXPECT_FALSE(c->SplashBtn->ActiveSelf());
    Seconds(2.05f);
    EXPECT_TRUE(c->EatingCake->ActiveSelf());
    EXPECT_TRUE(c->OrderComPop->ActiveSelf());
}

TEST_F(DecorDoubleCakeObj, FailsAtOnceWithoutAnItem) {
    Seconds(0.7f);
    // With no item to wait for, the splash shows and the tray goes inside the call; the button's
    // shrink and the side groups' slide take up to 0.35 s more.
    c->SplshBtn_Click(nullptr);
    EXPECT_TRUE(c->SplahAnim->ActiveSelf());
    EXPECT_FALSE(c->_Grid->ActiveSelf());
    Seconds(0.35f);
    EXPECT_EQ(c->SplashBtn->LocalScale().x, 0.0f);
    EXPECT_FLOAT_EQ(c->SideBtns->AnchoredPosition().x, 500.0f);
    EXPECT_FLOAT_EQ(c->LeftBtns->AnchoredPosition().x, -500.0f);
    EXPECT_TRUE(GameServices().AnyContains(Channel::Vibrations, "70"));
    // About 3.65 s after the click in all, by which time the retry button must be up.
    Seconds(3.3f);
    EXPECT_TRUE(c->RetBtn->ActiveSelf());
}

}  // namespace
}  // namespace cs
