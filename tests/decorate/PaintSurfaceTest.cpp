// The free-draw surface on a small picture whose left half is opaque: the share counts only the
// picture, each texel once, strokes leave no gaps, the painted texture holds the picture's own
// pixels (also at the art's own density), each change says which texels it reached, and the
// brush paints through the trigger only while the surface is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../platform/EngineTestSupport.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Physics2D.h"

namespace cs {
namespace {

using testing::EngineTest;

class DecorPaintSurface : public EngineTest {
protected:
    PaintSurface* surface = nullptr;
    Node* node = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        const auto dir = testing::MakeTempDir("paint");
        // 2 x 1 world units; the left half is a solid red square, the right half is empty.
        testing::WriteFile(dir / "half.svg",
                           R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
                           R"(<rect x="0" y="0" width="100" height="100" fill="#FF0000"/></svg>)");
        const SpriteAsset* art = engine->GetAssets().AddSprite("half", (dir / "half.svg").string(), 200, 100);
        node = engine->CreateNode("Cream");
        node->SetPosition({10.0f, 0.0f, 0.0f});
        node->Add<SpriteRenderer>()->sprite = SpriteRef{art};
        surface = node->Add<PaintSurface>();
        surface->brushRadius = 0.3f;
    }
    // A point of the sprite in its own units (origin at the centre) to the world.
    Vec2 At(float x, float y) const { return {10.0f + x, y}; }
};

TEST_F(DecorPaintSurface, TheShareCountsThePictureOnlyAndEachTexelOnce) {
    ASSERT_EQ(surface->TextureWidth(), 40);
    ASSERT_EQ(surface->TextureHeight(), 20);
    EXPECT_NEAR(surface->ReferenceTexels(), 400, 8);
    surface->PaintAt(At(0.5f, 0.0f));  // the empty half
    EXPECT_EQ(surface->Percentage(), 0.0f);
    surface->PaintAt(At(-0.5f, 0.0f));
    const float one = surface->Percentage();
    EXPECT_GT(one, 20.0f);
    EXPECT_LT(one, 40.0f);
    surface->PaintAt(At(-0.5f, 0.0f));
    EXPECT_EQ(surface->Percentage(), one);
    const uint64_t revision = surface->Revision();
    surface->PaintAt(At(-0.5f, 0.0f));
    EXPECT_EQ(surface->Revision(), revision);
    for (float y : {-0.35f, 0.0f, 0.35f}) surface->PaintStroke(At(-1.0f, y), At(0.0f, y));
    EXPECT_NEAR(surface->Percentage(), 100.0f, 0.01f);
    surface->Clear();
    EXPECT_EQ(surface->Percentage(), 0.0f);
}

TEST_F(DecorPaintSurface, EachChangeSaysWhichTexelsItReached) {
    ASSERT_EQ(surface->TextureWidth(), 40);
    // A texel painted anywhere outside the rectangle given since a revision is a fault.
    auto outsideOfReported = [&](const std::vector<uint8_t>& before, uint64_t since) {
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(surface->ChangedSince(since, x, y, w, h));
        int outside = 0;
        const auto& now = surface->PaintedPixels();
        for (int j = 0; j < surface->TextureHeight(); ++j)
            for (int i = 0; i < surface->TextureWidth(); ++i) {
                const size_t k = (static_cast<size_t>(j) * surface->TextureWidth() + i) * 4;
                const bool changed = !std::equal(&now[k], &now[k] + 4, &before[k]);
                outside += changed && !(i >= x && i < x + w && j >= y && j < y + h);
            }
        return outside;
    };
    const uint64_t untouched = surface->Revision();
    const std::vector<uint8_t> blank = surface->PaintedPixels();
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_TRUE(surface->ChangedSince(untouched, x, y, w, h));
    EXPECT_EQ(w * h, 0) << "nothing changed since the revision it has";

    surface->PaintAt(At(-0.5f, 0.0f));
    ASSERT_TRUE(surface->ChangedSince(untouched, x, y, w, h));
    EXPECT_GT(w * h, 0);
    EXPECT_LT(w * h, 40 * 20 / 2) << "a dab reaches a small part of the texture";
    EXPECT_EQ(outsideOfReported(blank, untouched), 0);
    const uint64_t oneDab = surface->Revision();
    const std::vector<uint8_t> afterDab = surface->PaintedPixels();
    surface->PaintStroke(At(-0.9f, 0.3f), At(-0.1f, -0.3f));
    EXPECT_EQ(outsideOfReported(afterDab, oneDab), 0) << "since the dab";
    EXPECT_EQ(outsideOfReported(blank, untouched), 0) << "since the start: the union of both";

    EXPECT_FALSE(surface->ChangedSince(surface->Revision() + 1000, x, y, w, h)) << "a revision it never had";
    // Many dabs later the first revisions are no longer on record: the whole texture is the answer.
    for (int i = 0; i < 60; ++i) {
        surface->Clear();
        surface->PaintAt(At(-0.5f, 0.0f));
    }
    EXPECT_FALSE(surface->ChangedSince(untouched, x, y, w, h));
    const uint64_t painted = surface->Revision();
    surface->Clear();
    ASSERT_TRUE(surface->ChangedSince(painted, x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, surface->TextureWidth()) << "a clear changes everything";
    EXPECT_EQ(h, surface->TextureHeight());
}

TEST_F(DecorPaintSurface, ThePaintedTextureHoldsThePicturesOwnPixels) {
    surface->PaintAt(At(-0.5f, 0.0f));
    const auto& px = surface->PaintedPixels();
    const auto texel = [&](int x, int y) { return &px[(static_cast<size_t>(y) * surface->TextureWidth() + x) * 4]; };
    const uint8_t* painted = texel(10, 10);  // under the brush
    EXPECT_EQ(painted[0], 255);
    EXPECT_EQ(painted[1], 0);
    EXPECT_EQ(painted[3], 255);
    EXPECT_EQ(texel(1, 1)[3], 0);  // far from it
    EXPECT_EQ(texel(30, 10)[3], 0);
}

TEST_F(DecorPaintSurface, AtTheArtsOwnDensityThePictureIsStillTheSpritesPixels) {
    // 5.6 x 2.4 units at 100 texels a unit: 2.4f * 100 is a hair above 240 in floats, and a
    // texture of 241 rows could not be rasterised, leaving white where the brush painted.
    const auto dir = testing::MakeTempDir("paint-dense");
    testing::WriteFile(dir / "band.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="560" height="240" viewBox="0 0 560 240">)"
                                         R"(<rect x="0" y="0" width="560" height="240" fill="#0000FF"/></svg>)");
    Node* band = engine->CreateNode("Band");
    band->SetActive(false);  // as a scene file does: the fields are set before it wakes
    band->Add<SpriteRenderer>()->sprite = SpriteRef{engine->GetAssets().AddSprite("band", (dir / "band.svg").string(), 560, 240)};
    auto* dense = band->Add<PaintSurface>();
    dense->texelsPerUnit = 100.0f;
    band->SetActive(true);
    dense->PaintAt({0.0f, 0.0f});
    ASSERT_EQ(dense->TextureWidth(), 560);
    ASSERT_EQ(dense->TextureHeight(), 240);
    const uint8_t* middle = &dense->PaintedPixels()[(static_cast<size_t>(120) * 560 + 280) * 4];
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(middle[2], 255);
    EXPECT_EQ(middle[3], 255);
    EXPECT_EQ(dense->ReferenceTexels(), 560 * 240);
}

TEST_F(DecorPaintSurface, AStrokeLeavesNoGapsAndFollowsTheNodesTransform) {
    node->SetLocalScale({2.0f, 2.0f, 1.0f});  // now 4 x 2 world units
    surface->PaintStroke({8.2f, 0.0f}, {9.8f, 0.0f});
    const auto& px = surface->PaintedPixels();
    const int row = surface->TextureHeight() / 2;
    for (int x = 2; x < 19; ++x) EXPECT_EQ(px[(static_cast<size_t>(row) * surface->TextureWidth() + x) * 4 + 3], 255) << x;
}

TEST_F(DecorPaintSurface, TheBrushPaintsThroughTheTriggerOnlyWhileTheSurfaceIsOn) {
    auto* shape = node->Add<BoxCollider2D>();
    shape->size = {2.0f, 1.0f};
    shape->isTrigger = true;
    Node* brush = engine->CreateNode("Tip");
    brush->tag = "Brushing";
    brush->Add<CircleCollider2D>()->radius = 0.1f;
    brush->SetPosition({9.5f, 0.0f, 0.0f});
    surface->SetEnabled(false);
    Frames(6);
    EXPECT_EQ(surface->Percentage(), 0.0f);
    surface->SetEnabled(true);
    Frames(3);
    const float dab = surface->Percentage();
    EXPECT_GT(dab, 0.0f);
    brush->SetPosition({9.1f, 0.0f, 0.0f});  // a stroke from the last dab to here
    Frames(3);
    EXPECT_GT(surface->Percentage(), dab + 5.0f);
    brush->tag = "";
    brush->SetPosition({9.5f, 0.3f, 0.0f});
    const float before = surface->Percentage();
    Frames(6);
    EXPECT_EQ(surface->Percentage(), before);
}

}  // namespace
}  // namespace cs
