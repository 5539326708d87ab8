// The bands of the screen kept free for a banner: the camera and the game's canvases lay out in the
// play area between them as on a shorter screen, draw nothing in a band and take no touch there,
// while a wholeScreen canvas (the adverts') still covers the whole screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/Components.h"
#include "platform/render/Renderer.h"

namespace cs::testing {
namespace {

class PlayAreaTest : public EngineTest {
protected:
    Camera* camera = nullptr;
    Node* gameCanvas = nullptr;
    Node* adCanvas = nullptr;
    Node* bottomButton = nullptr;  // anchored to the bottom edge of the game's canvas
    Node* adStrip = nullptr;       // anchored to the bottom edge of the whole screen
    Node* sprite = nullptr;        // a world sprite at the bottom of the camera's view

    void SetUp() override {
        EngineTest::SetUp();
        engine->SetScreenSize(1080, 1920);
        Node* cam = engine->CreateNode("Main Camera");
        camera = cam->Add<Camera>();
        gameCanvas = MakeCanvas("Canvas", false);
        bottomButton = MakeBottomChild(gameCanvas, "Button");
        bottomButton->Add<Button>();
        adCanvas = MakeCanvas("Ads", true);
        adCanvas->Get<Canvas>()->sortingOrder = 30000;
        adCanvas->Get<Canvas>()->expand = false;  // sized as the house network's adverts are
        adStrip = MakeBottomChild(adCanvas, "Strip");
        sprite = engine->CreateNode("Sprite");
        sprite->SetLocalPosition({0.0f, -9.0f, 0.0f});
        auto* renderer = sprite->Add<SpriteRenderer>();
        renderer->sprite.asset = engine->GetAssets().FindSprite("ball");
        Frames(1);
    }
    Node* MakeCanvas(const std::string& name, bool wholeScreen) {
        Node* n = engine->CreateNode(name);
        n->MakeUi();
        n->Add<Canvas>()->wholeScreen = wholeScreen;
        return n;
    }
    Node* MakeBottomChild(Node* parent, const std::string& name) {
        Node* n = engine->CreateNode(name, parent);
        UiRect r;
        r.anchorMin = r.anchorMax = {0.5f, 0.0f};
        r.pivot = {0.5f, 0.0f};
        r.sizeDelta = {300.0f, 100.0f};
        n->MakeUi(r);
        n->Add<Image>();
        return n;
    }
    float BottomOf(const Node* n) const { return n->WorldMatrix().Apply(n->RectMin()).y; }
};

TEST_F(PlayAreaTest, WithoutABandThePlayAreaIsTheScreen) {
    const Rect area = engine->PlayArea();
    EXPECT_FLOAT_EQ(area.y, 0.0f);
    EXPECT_FLOAT_EQ(area.h, 1920.0f);
    EXPECT_NEAR(BottomOf(bottomButton), 0.0f, 0.01f);
    EXPECT_EQ(engine->HitTest({540.0f, 50.0f}), adStrip) << "the adverts' canvas is on top";
    EXPECT_FALSE(engine->InReservedBand({540.0f, 50.0f}));
}

// Bands in reference pixels scale as the canvas of the 1080 x 1920 reference does; a band at the
// bottom or the top moves the game's edge to the band and shrinks the view as a shorter screen.
TEST_F(PlayAreaTest, TheGameLaysOutBetweenTheBandsOnEveryScreenSize) {
    struct Case {
        int w, h;
        float bottom, top;
    };
    const Case cases[] = {{1080, 1920, 150, 0}, {360, 640, 150, 0}, {1080, 2340, 165, 0}, {1536, 2048, 150, 0}, {1080, 1920, 0, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " bottom " + std::to_string(c.bottom));
        engine->SetScreenSize(c.w, c.h);
        engine->ReserveScreenBand(Engine::ScreenEdge::Bottom, c.bottom);
        engine->ReserveScreenBand(Engine::ScreenEdge::Top, c.top);
        Frames(1);
        const float scale = CanvasScaleFactor({static_cast<float>(c.w), static_cast<float>(c.h)}, {1080, 1920}, 0.5f);
        const Rect area = engine->PlayArea();
        EXPECT_NEAR(area.y, c.bottom * scale, 0.01f);
        EXPECT_NEAR(area.y + area.h, c.h - c.top * scale, 0.01f);
        // The game's canvas starts at the band; the adverts' canvas at the screen's edge.
        EXPECT_NEAR(BottomOf(bottomButton), area.y, 0.05f);
        EXPECT_NEAR(BottomOf(adStrip), 0.0f, 0.05f);
        // The game's canvas keeps the whole 1080 x 1920 layout inside the play area.
        EXPECT_NEAR(gameCanvas->Get<Canvas>()->ScaleFactor(), std::min(area.w / 1080.0f, area.h / 1920.0f), 1e-4f);
        // A band of the advert canvas's height is exactly the band kept free.
        EXPECT_NEAR(adCanvas->Get<Canvas>()->ScaleFactor(), scale, 1e-4f);
        // The camera's view fills the play area exactly: its lowest world row is the band's edge.
        const Vec2 bottomCentre = camera->WorldToScreen({0.0f, -camera->orthographicSize});
        const Vec2 topCentre = camera->WorldToScreen({0.0f, camera->orthographicSize});
        EXPECT_NEAR(bottomCentre.y, area.y, 0.05f);
        EXPECT_NEAR(topCentre.y, area.y + area.h, 0.05f);
        EXPECT_NEAR(camera->ScreenToWorld(bottomCentre).y, -camera->orthographicSize, 1e-4f);
    }
}

TEST_F(PlayAreaTest, NothingOfTheGameIsDrawnOrTouchedInTheBand) {
    engine->ReserveScreenBand(Engine::ScreenEdge::Bottom, 150.0f);
    bottomButton->Rect()->anchoredPosition = {0.0f, -60.0f};  // parked half in the band
    Frames(1);
    const Rect area = engine->PlayArea();
    const Vec2 inBand{540.0f, area.y - 30.0f};  // on the parked button, above the advert's strip
    const Vec2 aboveBand{540.0f, area.y + 20.0f};
    EXPECT_TRUE(engine->InReservedBand(inBand));
    EXPECT_FALSE(engine->InReservedBand(aboveBand));
    EXPECT_FALSE(engine->InReservedBand({540.0f, 3000.0f})) << "beyond the screen is no band";
    ASSERT_TRUE(bottomButton->WorldMatrix().Apply(bottomButton->RectMin()).y < inBand.y);
    EXPECT_EQ(engine->HitTest(inBand), nullptr) << "the band takes no touch for the game";
    EXPECT_EQ(engine->HitTest(aboveBand), bottomButton);
    EXPECT_EQ(engine->HitTest({540.0f, 50.0f}), adStrip) << "the advert in the band takes its touch";
    bool sawButton = false, sawStrip = false, sawSprite = false;
    for (const DrawItem& item : BuildDrawList(*engine)) {
        if (item.node == bottomButton || item.node == sprite) {
            EXPECT_TRUE(item.clipped) << item.node->name;
            EXPECT_FLOAT_EQ(item.clip.y, area.y) << item.node->name;
            EXPECT_FLOAT_EQ(item.clip.h, area.h) << item.node->name;
        }
        if (item.node == adStrip) EXPECT_FALSE(item.clipped) << "the advert is drawn in the band";
        sawButton = sawButton || item.node == bottomButton;
        sawStrip = sawStrip || item.node == adStrip;
        sawSprite = sawSprite || item.node == sprite;
    }
    EXPECT_TRUE(sawButton && sawStrip && sawSprite);
    engine->ReserveScreenBand(Engine::ScreenEdge::Bottom, 0.0f);
    Frames(1);
    for (const DrawItem& item : BuildDrawList(*engine)) EXPECT_FALSE(item.clipped) << "freed band: " << item.node->name;
}

}  // namespace
}  // namespace cs::testing
