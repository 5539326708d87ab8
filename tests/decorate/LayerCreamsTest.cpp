// A top layer lands topped with its own cream, the one the tray item and the order card show:
// on every decoration screen of the game scene (the 31 authored cakes and both random cakes), each
// layer that pours wears a drip whose cream is the layer's cream, and the pouring splash has that
// colour; and every entry of the tables the screens dress from (the recipe's `LayerCreams`, the
// random design's `TopDripImgs` and `TopColors`) pairs a layer with its own cream. Colours are read
// from the art itself: a drip's cream is its first shape, a top layer's its third (after the
// sponge and its shade).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "../platform/EngineTestSupport.h"
#include "decorate/CakeRecipe.h"
#include "decorate/RandomCake.h"
#include "decorate/StepController.h"

namespace cs {
namespace {

// The n-th fill colour (from 0) of a sprite's SVG, as "#RRGGBB"; empty when it has fewer.
std::string FillOf(const SpriteRef& sprite, size_t n) {
    if (!sprite) return {};
    std::ifstream in(sprite.asset->file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    static const std::regex fill(R"re(fill="(#[0-9A-Fa-f]{6})")re");
    size_t i = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), fill); it != std::sregex_iterator(); ++it, ++i) {
        if (i != n) continue;
        std::string hex = (*it)[1];
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return hex;
    }
    return {};
}

std::string CreamOfLayer(const SpriteRef& layer) { return FillOf(layer, 2); }
std::string CreamOfDrip(const SpriteRef& drip) { return FillOf(drip, 0); }

std::string Hex(const Color& c) {
    char buf[8];
    const auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

class LayerCreams : public testing::EngineTest {
protected:
    // Every decoration screen of "Cake1", built and switched on, so that its recipe or its random
    // design has dressed it.
    std::vector<Node*> Screens() {
        EXPECT_TRUE(engine->LoadScene("Cake1")) << engine->lastLoadError;
        Frames(1);
        Node* decorations = nullptr;
        for (const auto& root : engine->ActiveScene()->Roots())
            if (root->name == "Decorations") decorations = root.get();
        EXPECT_NE(decorations, nullptr);
        std::vector<Node*> screens;
        std::function<void(Node*)> collect = [&](Node* n) {
            if (n->HasDeferredContent()) engine->BuildDeferredContent(n);
            if (n->Get<StepController>()) {
                screens.push_back(n);
                return;
            }
            for (const auto& c : n->Children()) collect(c.get());
        };
        if (decorations) collect(decorations);
        for (Node* screen : screens) {
            for (Node* n = screen; n; n = n->Parent()) n->SetActive(true);
            Frames(1);
            for (Node* n = screen; n && n != decorations; n = n->Parent()) n->SetActive(false);
        }
        return screens;
    }
};

TEST_F(LayerCreams, EveryLayerThatPoursWearsItsOwnCreamOnEveryScreen) {
    StartEngine(CAKESHOP_SOURCE_CONTENT);
    const std::vector<Node*> screens = Screens();
    EXPECT_EQ(screens.size(), 33u);
    int drips = 0;
    for (Node* screen : screens) {
        const StepController* controller = screen->Get<StepController>();
        for (size_t i = 0; i < controller->TopLayer.size(); ++i) {
            Node* layer = controller->TopLayer[i];
            Node* drip = layer ? layer->Find("Drip") : nullptr;
            if (!drip) continue;  // a layer that bounces in shows only its own art
            SCOPED_TRACE(screen->Path() + " layer " + std::to_string(i));
            const SpriteRef art = layer->Get<SpriteRenderer>()->sprite;
            const std::string cream = CreamOfLayer(art);
            ASSERT_FALSE(cream.empty()) << art.Name();
            EXPECT_EQ(CreamOfDrip(drip->Get<SpriteRenderer>()->sprite), cream)
                << art.Name() << " wears " << drip->Get<SpriteRenderer>()->sprite.Name();
            ASSERT_GT(controller->SplashColors.size(), i);
            EXPECT_EQ(Hex(controller->SplashColors[i]), cream) << art.Name();
            ++drips;
        }
    }
    EXPECT_GE(drips, 33);  // every screen has at least its ordered layer pouring
}

TEST_F(LayerCreams, EveryEntryOfTheTablesPairsALayerWithItsOwnCream) {
    StartEngine(CAKESHOP_SOURCE_CONTENT);
    int recipes = 0, designs = 0;
    for (Node* screen : Screens()) {
        SCOPED_TRACE(screen->Path());
        if (const CakeRecipe* recipe = screen->Get<CakeRecipe>()) {
            ++recipes;
            EXPECT_EQ(recipe->LayerCreams.size(), 6u);
            for (const RecipeLayerCream& entry : recipe->LayerCreams) {
                const std::string cream = CreamOfLayer(entry.Layer);
                ASSERT_FALSE(cream.empty()) << entry.Layer.Name();
                EXPECT_EQ(CreamOfDrip(entry.Drip), cream) << entry.Layer.Name() << " / " << entry.Drip.Name();
                EXPECT_EQ(Hex(entry.Pour), cream) << entry.Layer.Name();
            }
        }
        if (const RandCakeObj* design = screen->Get<RandCakeObj>()) {
            ++designs;
            ASSERT_EQ(design->TopDripImgs.size(), design->TopLayerImgs.size());
            ASSERT_EQ(design->TopColors.size(), design->TopLayerImgs.size());
            for (size_t k = 0; k < design->TopLayerImgs.size(); ++k) {
                const std::string cream = CreamOfLayer(design->TopLayerImgs[k]);
                EXPECT_EQ(CreamOfDrip(design->TopDripImgs[k]), cream) << design->TopLayerImgs[k].Name();
                EXPECT_EQ(Hex(design->TopColors[k]), cream) << design->TopLayerImgs[k].Name();
            }
        }
    }
    EXPECT_EQ(recipes, 31);
    EXPECT_EQ(designs, 2);
}

}  // namespace
}  // namespace cs
