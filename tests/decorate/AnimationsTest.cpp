// The small decorating behaviours on code-built fixtures: the cube cascade's timing, the fading
// ghost, the button squash, the cream blobs and the painting-settings holders.
#include <gtest/gtest.h>

#include "../platform/EngineTestSupport.h"
#include "decorate/AlphaLow.h"
#include "decorate/BtnAnim.h"
#include "decorate/ColDetect.h"
#include "decorate/CreamBlob.h"
#include "decorate/CubesAnim.h"
#include "decorate/DrawingSettings.h"
#include "platform/engine/Physics2D.h"

namespace cs {
namespace {

using testing::EngineTest;

class DecorAnimations : public EngineTest {
protected:
    FrameInput input;
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine->Frame(input, 1.0f / 60.0f);
    }
    std::vector<Node*> Cubes(Node* parent, const char* prefix, int n, bool ui) {
        std::vector<Node*> out;
        for (int i = 0; i < n; ++i) {
            Node* cube = engine->CreateNode(prefix + std::to_string(i), parent);
            if (ui) cube->MakeUi();
            cube->SetLocalPosition({static_cast<float>(i), 2.0f, 0.0f});
            cube->SetActive(false);
            out.push_back(cube);
        }
        return out;
    }
};

TEST_F(DecorAnimations, CubesDropOneAfterAnotherOnBothHalves) {
    Node* target = engine->CreateNode("Cubes");
    auto* cubes = target->Add<CubesAnim>();
    cubes->SetEnabled(false);
    cubes->RightSide_Items = Cubes(target, "R", 5, false);
    cubes->LeftSide_Items = Cubes(target, "L", 3, false);
    cubes->SetEnabled(true);
    // The last left cube starts at 0.21 s, the last right one at 0.35 s (frames of 1/60 s).
    Run(12);  // 0.2 s
    EXPECT_TRUE(cubes->LeftSide_Items[1]->ActiveSelf());
    EXPECT_FALSE(cubes->LeftSide_Items[2]->ActiveSelf());
    Run(1);  // 0.217 s
    EXPECT_TRUE(cubes->LeftSide_Items[2]->ActiveSelf());
    EXPECT_GT(cubes->LeftSide_Items[2]->LocalPosition().y, 2.4f);
    Run(7);  // 0.333 s
    EXPECT_FALSE(cubes->RightSide_Items[4]->ActiveSelf());
    EXPECT_TRUE(cubes->RightSide_Items[3]->ActiveSelf());
    Run(1);  // 0.35 s
    EXPECT_TRUE(cubes->RightSide_Items[4]->ActiveSelf());
    // Each drop takes 0.3 s and ends where the cube was authored.
    Run(9);
    EXPECT_GT(cubes->RightSide_Items[4]->LocalPosition().y, 2.0f);
    EXPECT_LT(cubes->RightSide_Items[4]->LocalPosition().y, 2.5f);
    Run(9);
    EXPECT_FLOAT_EQ(cubes->RightSide_Items[4]->LocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(cubes->RightSide_Items[4]->LocalPosition().x, 4.0f);
}

TEST_F(DecorAnimations, ImageCubesDropFiftyUiUnits) {
    Node* canvas = engine->CreateNode("Canvas");
    canvas->MakeUi();
    canvas->Add<Canvas>();
    auto* cubes = canvas->Add<CubesAnimImg>();
    cubes->SetEnabled(false);
    cubes->RightSide_Items = Cubes(canvas, "R", 1, true);
    cubes->RightSide_Items[0]->SetAnchoredPosition({10.0f, 20.0f});
    cubes->SetEnabled(true);
    Run(5);
    EXPECT_TRUE(cubes->RightSide_Items[0]->ActiveSelf());
    EXPECT_GT(cubes->RightSide_Items[0]->AnchoredPosition().y, 60.0f);
    Run(20);
    EXPECT_FLOAT_EQ(cubes->RightSide_Items[0]->AnchoredPosition().y, 20.0f);
}

TEST_F(DecorAnimations, TheGhostShowsFadesAndSwitchesItselfOff) {
    Node* ghost = engine->CreateNode("PThing");
    auto* sprite = ghost->Add<SpriteRenderer>();
    auto* fader = ghost->Add<AlphaLow>();
    fader->SetEnabled(false);
    sprite->color.a = 0.5f;
    fader->SetEnabled(true);
    Run(26);  // 0.433 s: still shown
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    // Enabled again while it runs: nothing starts over.
    fader->SetEnabled(true);
    Run(13);  // 0.65 s: faded out over 0.2 s
    EXPECT_NEAR(sprite->color.a, 0.0f, 1e-4f);
    EXPECT_TRUE(fader->Enabled());
    Run(1);  // 0.667 s: 0.21 s after the fade began, it is off
    EXPECT_FALSE(fader->Enabled());
}

TEST_F(DecorAnimations, AButtonSquashesAlongOneAxisAndStopsCyclingWhenDisabled) {
    Node* button = engine->CreateNode("Button");
    button->SetActive(false);
    button->SetLocalScale({2.0f, 2.0f, 1.0f});
    auto* squash = button->Add<BtnAnim>();
    squash->val = 0.2f;
    button->SetActive(true);
    Run(28);  // nearly squeezed by 0.2 along one axis, the other left alone
    const bool alongY = squash->RandNum == 1;
    EXPECT_NEAR(alongY ? button->LocalScale().y : button->LocalScale().x, 1.8f, 0.01f);
    EXPECT_EQ(alongY ? button->LocalScale().x : button->LocalScale().y, 2.0f);
    Run(2);
    EXPECT_EQ(squash->scalOrg, (Vec3{2.0f, 2.0f, 1.0f}));
    Run(30);  // back, and the next cycle starts at 0.9 s
    Run(6);
    EXPECT_LT(alongY ? button->LocalScale().y : button->LocalScale().x, 1.99f);
    squash->SetEnabled(false);
    EXPECT_FALSE(squash->Stop);
    Run(120);  // the running cycle finishes; none follows
    EXPECT_EQ(button->LocalScale(), (Vec3{2.0f, 2.0f, 1.0f}));
    Run(60);
    EXPECT_EQ(button->LocalScale(), (Vec3{2.0f, 2.0f, 1.0f}));
}

TEST_F(DecorAnimations, CreamBlobsComeEverySixteenHundredthsOfContactWithTheFingerDown) {
    Node* cream = engine->CreateNode("Cream");
    auto* shape = cream->Add<BoxCollider2D>();
    shape->size = {4.0f, 4.0f};
    shape->isTrigger = true;
    // The blob template is parked under an inactive object, as template assets are.
    Node* assets = engine->CreateNode("Assets");
    assets->SetActive(false);
    Node* blob = engine->CreateNode("Blob", assets);
    blob->Add<SpriteRenderer>();
    blob->Add<CreamBlob>()->lifetime = 0.4f;
    auto* detect = cream->Add<ColDetect>();
    detect->Prefa = blob;
    detect->SetColor = {0.2f, 0.8f, 0.4f, 1.0f};
    Node* tip = engine->CreateNode("CreamCol");
    tip->SetPosition({0.5f, 0.25f, 3.0f});
    tip->Add<CircleCollider2D>()->isTrigger = true;
    const auto blobs = [&] {
        int n = 0;
        for (const auto& root : engine->ActiveScene()->Roots())
            if (root->name == "Blob" && !root->IsDestroyed()) ++n;
        return n;
    };
    Run(30);  // the finger is up: nothing
    EXPECT_EQ(blobs(), 0);
    input.pointerHeld = true;
    Run(12);  // 10 fixed steps: one blob after the 8th
    EXPECT_EQ(blobs(), 1);
    Node* first = detect->oo;
    EXPECT_EQ(first->Position(), (Vec3{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(first->Get<SpriteRenderer>()->color, detect->SetColor);
    Run(10);
    EXPECT_EQ(blobs(), 2);
    tip->name = "Other";  // not the brush's cream tip: no more blobs
    Run(15);
    EXPECT_EQ(blobs(), 1);  // the first has gone after its 0.4 s
    EXPECT_TRUE(first->IsDestroyed());
    Run(20);
    EXPECT_EQ(blobs(), 0);
}

TEST_F(DecorAnimations, OnlyTheFirstPaintingSettingsHolderStays) {
    Node* a = engine->CreateNode("A");
    auto* first = a->Add<DrawingManager>();
    auto* handler = a->Add<DrawingHandler>();
    Node* b = engine->CreateNode("B");
    auto* second = b->Add<DrawingManager>();
    Run(1);
    EXPECT_EQ(DrawingManager::instance, first);
    EXPECT_EQ(DrawingHandler::instance, handler);
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_EQ(first->brushColor, (Color{0.0f, 0.0f, 0.0f, 0.0f}));
    engine->Destroy(a);
    Run(1);
    EXPECT_EQ(DrawingManager::instance, nullptr);
    EXPECT_EQ(DrawingHandler::instance, nullptr);
}

}  // namespace
}  // namespace cs
