// Shared set-up for the decorating tests: the engine on the game's own content with the lab scene
// (one decoration screen switched on by "LabScreen", as the oven hands it over), frames with the
// finger down or up at a world point, and a "Brushing" probe that stands in for the brush's tip
// wherever a test puts it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../platform/EngineTestSupport.h"
#include "app/MainController.h"
#include "platform/engine/Physics2D.h"

namespace cs::testing {

enum LabScreen { kCake1 = 0, kUnicorn = 1, kRand = 2, kCake0 = 3, kDouble = 4, kSample = 5 };

class DecorLabTest : public EngineTest {
protected:
    FrameInput input;

    void SetUp() override { StartEngine(CAKESHOP_SOURCE_CONTENT); }

    // Loads the lab with one screen on and runs until its first painting step has begun.
    void Open(int screen, float settle = 0.7f) {
        engine->Store().SetInt("LabScreen", screen);
        ASSERT_TRUE(engine->LoadScene("DecorLab"));
        Frames(1);
        ASSERT_NE(MainController::instance, nullptr);
        Run(settle);
    }
    void Run(float seconds) {
        const int n = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < n; ++i) engine->Frame(input, 1.0f / 60.0f);
    }
    void Finger(bool down) { input.pointerHeld = down; }
    void PointAt(Vec2 world) {
        if (const Camera* cam = Camera::Main()) input.pointer = cam->WorldToScreen(world);
    }
    Node* Screen(const std::string& rootName) const { return engine->ActiveScene()->FindRoot(rootName); }
    Node* At(const std::string& path) const { return engine->ActiveScene()->FindPath(path); }

    // A small trigger tagged "Brushing", like the brush's tip.
    Node* MakeProbe(float radius = 0.05f) {
        Node* probe = engine->CreateNode("Probe");
        probe->tag = "Brushing";
        auto* col = probe->Add<CircleCollider2D>();
        col->radius = radius;
        col->isTrigger = true;
        return probe;
    }
    // Puts the probe on a node for a few fixed steps with the finger down, then takes it away.
    void Touch(Node* probe, const Node* target, float seconds = 0.05f) {
        probe->SetPosition({target->Position().x, target->Position().y, 0.0f});
        Finger(true);
        Run(seconds);
        probe->SetPosition({40.0f, 40.0f, 0.0f});
        Run(1.0f / 60.0f);
    }
};

}  // namespace cs::testing
