// One authored cake's recipe and the random cake's choice of screen.
//
// The recipe runs on a small screen built in code, where every picture starts as "authored": after
// the screen is switched on, each place shows the recipe value of its choice and every other
// picture is untouched; an empty recipe, unknown toppings and traps, and a screen without a step
// controller leave what they cannot dress as it was. The tier choice is a table of cake numbers.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "../platform/EngineTestSupport.h"
#include "decorate/CakeRecipe.h"
#include "decorate/CakeTierChoice.h"
#include "decorate/Families.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Physics2D.h"
#include "platform/services/Services.h"

namespace cs {
namespace {

constexpr Color kAuthoredSparkles{0.2f, 0.3f, 0.4f, 1.0f};
constexpr Vec2 kAuthoredBox{0.5f, 0.5f};
constexpr Color kTopPour{1.0f, 0.5f, 0.7f, 1.0f};
constexpr Color kDecoyPour{0.5f, 0.3f, 0.2f, 1.0f};
constexpr Color kOtherPour{0.1f, 0.9f, 0.1f, 1.0f};

std::string Shows(const Node* n) {
    if (const auto* sprite = n->Get<SpriteRenderer>()) return sprite->sprite.Name();
    if (const auto* image = n->Get<Image>()) return image->sprite.Name();
    return {};
}

// Every node with a sprite or an image below root, by its path from root.
void ForEachPicture(const Node* root, const std::function<void(const std::string&, const Node*)>& visit,
                    const std::string& path = {}) {
    for (const auto& child : root->Children()) {
        const std::string at = path.empty() ? child->name : path + "/" + child->name;
        if (child->Get<SpriteRenderer>() || child->Get<Image>()) visit(at, child.get());
        ForEachPicture(child.get(), visit, at);
    }
}

bool Logged(const std::string& text) { return GameServices().AnyContains(Channel::Logs, text); }

// A decoration screen in the shape of the templates': the cake with its second tier, ghosts, top
// layers and topping targets, the brushes, the tray with Cherry and Candle and three traps, and the
// order card. The screen stays off until Open(), so a test fills the recipe first.
class CakeRecipeScreen : public testing::EngineTest {
protected:
    std::deque<SpriteAsset> assets_;
    SpriteRef authored_;
    Node* screen = nullptr;
    StepController* controller = nullptr;
    CakeRecipe* recipe = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        authored_ = Sprite("authored");
    }

    SpriteRef Sprite(const std::string& name, float width = 100.0f, float height = 100.0f) {
        assets_.push_back({name, "", width, height});
        return SpriteRef{&assets_.back()};
    }
    Node* Make(const char* name, Node* parent) { return engine->CreateNode(name, parent); }
    Node* Art(const char* name, Node* parent) {
        Node* n = Make(name, parent);
        n->Add<SpriteRenderer>()->sprite = authored_;
        return n;
    }
    Node* Picture(const char* name, Node* parent) {
        Node* n = Make(name, parent);
        n->MakeUi();
        n->Add<Image>()->sprite = authored_;
        return n;
    }
    Node* TrayItem(const char* name, Node* parent) {
        Node* n = Art(name, parent);
        n->Add<BoxCollider2D>()->size = kAuthoredBox;
        return n;
    }
    Node* Brush(const char* name, Node* parent) {
        Node* n = Art(name, parent);
        auto* particles = Make("Particles", n)->Add<ParticleSystem>();
        particles->startColor = kAuthoredSparkles;
        return n;
    }

    void Build(bool withController = true) {
        screen = Make("Screen", nullptr);
        screen->SetActive(false);
        Cake1Obj* c = withController ? screen->Add<Cake1Obj>() : nullptr;
        Node* world = Make("World", screen);
        Node* cake = Make("MyCake", world);
        Art("Sponge", cake);
        Node* tier2 = Make("Tier2", cake);
        Node* cream2 = Art("CakeCream2", tier2);
        Node* cream = Art("CakeCream", cake);
        Node* icing = Art("FrontIcing", cake);
        Node* icing2 = Art("FrontIcing2", icing);
        Node* top0 = Art("TopLayer0", cake);
        Art("Shine", top0);
        Art("Drip", top0);
        Node* top1 = Art("TopLayer1", cake);
        Art("Drip", top1);
        Make("DisCheck", cake);
        for (const char* ghost : {"PBaseBrush", "PCreamBrush", "PTopItem", "PTopItem2", "PCherry", "PCandle"}) Art(ghost, cake);
        Node* cherryObj = Make("CherryObj", cake);
        for (const char* piece : {"Piece0", "Piece1"}) Art("Art", Make(piece, cherryObj));
        Art("Piece0", Make("CandleObj", cake));
        Art("Art", Make("CherryObj2", world));
        Node* baseBrush = Brush("BaseBrush", world);
        Node* creamBrush = Brush("CreamBrush", world);
        Node* tray = Art("Tray", world);
        Node* cont1 = Make("Cont1", tray);
        TrayItem("TopItem", cont1);
        TrayItem("TopItem2", cont1);
        Node* traps = Make("Traps", tray);
        TrayItem("Mixer", traps);
        TrayItem("MixerBomb", traps);
        Node* cont2 = Make("Cont2", tray);
        TrayItem("Cherry", cont2);
        TrayItem("Candle", cont2);
        TrayItem("TimerBomb", Make("Corner", cont2));  // a trap deeper in the tray
        Node* canvas = Make("Canvas", screen);
        canvas->MakeUi();
        Node* card = Picture("OrderCard", canvas);
        Node* drawn = Make("Cake", card);
        drawn->MakeUi();
        for (const char* image : {"Cream", "Cream2", "Icing", "Icing2", "TopLayer", "Topping"}) Picture(image, drawn);

        if (c) {
            c->MyCake = cake;
            c->DisCheck = cake->Find("DisCheck");
            c->NextBtn = Make("NextBtn", screen);
            c->_Grid = tray;
            c->Cont1 = cont1;
            c->Cont2 = cont2;
            c->CakeCream = cream->Get<SpriteRenderer>();
            c->FrontIcing = icing->Get<SpriteRenderer>();
            c->CakeCream2 = cream2->Get<SpriteRenderer>();
            c->FrontIcing2 = icing2->Get<SpriteRenderer>();
            c->TopLayer = {top0, top1};
            c->DraggableObs = {baseBrush, creamBrush};
            controller = c;
        }
        recipe = screen->Add<CakeRecipe>();
        recipe->OrderCard = card;
    }
    void Open() {
        screen->SetActive(true);
        Frames(1);
    }

    // Everything the full recipe below names, in the places that show it.
    void FillRecipe() {
        recipe->Cream = Sprite("cream");
        recipe->Icing = Sprite("icing");
        recipe->TopLayer = Sprite("top");
        recipe->Decoy = Sprite("decoy");
        recipe->CreamBrushArt = Sprite("creamBrush");
        recipe->IcingBrushArt = Sprite("icingBrush");
        recipe->Toppings = {{"Cherry", Sprite("cherry", 64.0f, 48.0f)}, {"Candle", Sprite("candle", 30.0f, 90.0f)}};
        recipe->Shape = {1.2f, 0.8f};
        recipe->LayerCreams = {{Sprite("other"), Sprite("otherDrip"), kOtherPour},
                               {recipe->TopLayer, Sprite("topDrip"), kTopPour},
                               {recipe->Decoy, Sprite("decoyDrip"), kDecoyPour}};
    }

    Node* At(const std::string& path) const { return screen->Find(path); }
    Node* Cake() const { return At("World/MyCake"); }
    Node* Tray() const { return At("World/Tray"); }
    Color Sparkles(const char* brush) const {
        return At(std::string("World/") + brush + "/Particles")->Get<ParticleSystem>()->startColor;
    }
    void ExpectEveryPictureAuthored() const {
        ForEachPicture(screen, [&](const std::string& path, const Node* n) { EXPECT_EQ(Shows(n), "authored") << path; });
    }
    void ExpectTheTrayAuthored() const {
        EXPECT_EQ(Cake()->LocalScale(), (Vec3{1.0f, 1.0f, 1.0f}));
        for (const char* trap : {"Traps/Mixer", "Traps/MixerBomb", "Cont2/Corner/TimerBomb"})
            EXPECT_TRUE(Tray()->Find(trap)->ActiveSelf()) << trap;
        for (const char* item : {"Cont2/Cherry", "Cont2/Candle"})
            EXPECT_EQ(Tray()->Find(item)->Get<BoxCollider2D>()->size, kAuthoredBox) << item;
        EXPECT_EQ(Sparkles("BaseBrush"), kAuthoredSparkles);
        EXPECT_EQ(Sparkles("CreamBrush"), kAuthoredSparkles);
    }
};

TEST_F(CakeRecipeScreen, EveryPlaceShowsTheRecipeValueOfItsChoiceAndNothingElseChanges) {
    Build();
    FillRecipe();
    Open();
    const std::map<std::string, std::string> shows = {
        {"World/MyCake/CakeCream", "cream"},
        {"World/MyCake/Tier2/CakeCream2", "cream"},
        {"World/MyCake/FrontIcing", "icing"},
        {"World/MyCake/FrontIcing/FrontIcing2", "icing"},
        {"World/MyCake/PBaseBrush", "cream"},
        {"World/MyCake/PCreamBrush", "icing"},
        {"World/MyCake/PTopItem", "top"},
        {"World/MyCake/PTopItem2", "decoy"},
        {"World/MyCake/PCherry", "cherry"},
        {"World/MyCake/PCandle", "candle"},
        {"World/MyCake/TopLayer0", "top"},
        {"World/MyCake/TopLayer0/Drip", "topDrip"},  // each layer's own cream, not the cake's icing
        {"World/MyCake/TopLayer1", "decoy"},
        {"World/MyCake/TopLayer1/Drip", "decoyDrip"},
        {"World/MyCake/CherryObj/Piece0/Art", "cherry"},
        {"World/MyCake/CherryObj/Piece1/Art", "cherry"},
        {"World/MyCake/CandleObj/Piece0", "candle"},
        {"World/CherryObj2/Art", "cherry"},
        {"World/BaseBrush", "creamBrush"},
        {"World/CreamBrush", "icingBrush"},
        {"World/Tray/Cont1/TopItem", "top"},
        {"World/Tray/Cont1/TopItem2", "decoy"},
        {"World/Tray/Cont2/Cherry", "cherry"},
        {"World/Tray/Cont2/Candle", "candle"},
        {"Canvas/OrderCard/Cake/Cream", "cream"},
        {"Canvas/OrderCard/Cake/Cream2", "cream"},
        {"Canvas/OrderCard/Cake/Icing", "icing"},
        {"Canvas/OrderCard/Cake/Icing2", "icing"},
        {"Canvas/OrderCard/Cake/TopLayer", "top"},
        {"Canvas/OrderCard/Cake/Topping", "cherry"},  // the first topping; the decoy is never on the card
    };
    for (const auto& [path, value] : shows) EXPECT_NE(At(path), nullptr) << path;
    // The sponge, the shine, the tray, the traps and the card's frame are not the recipe's.
    ForEachPicture(screen, [&](const std::string& path, const Node* n) {
        const auto it = shows.find(path);
        EXPECT_EQ(Shows(n), it == shows.end() ? "authored" : it->second) << path;
    });
    EXPECT_EQ(Cake()->LocalScale(), (Vec3{1.2f, 0.8f, 1.0f}));
    // The pouring splash of each layer is its own cream too.
    EXPECT_EQ(controller->SplashColors, (std::vector<Color>{kTopPour, kDecoyPour}));
    EXPECT_FALSE(Logged("CakeRecipe"));
}

TEST_F(CakeRecipeScreen, ALayerMissingFromTheCreamTableKeepsItsDripAndSplashWithALogLine) {
    Build();
    FillRecipe();
    recipe->LayerCreams.pop_back();  // the decoy has no cream
    controller->SplashColors = {kOtherPour, kOtherPour};
    Open();
    EXPECT_EQ(Shows(At("World/MyCake/TopLayer0/Drip")), "topDrip");
    EXPECT_EQ(Shows(At("World/MyCake/TopLayer1/Drip")), "authored");
    EXPECT_EQ(controller->SplashColors, (std::vector<Color>{kTopPour, kOtherPour}));
    EXPECT_TRUE(Logged("has no cream for the top layer 'decoy'"));
}

TEST_F(CakeRecipeScreen, AnEmptyRecipeKeepsTheAuthoredScreen) {
    Build();
    Open();
    ExpectEveryPictureAuthored();
    ExpectTheTrayAuthored();
    EXPECT_FALSE(Logged("CakeRecipe"));
}

TEST_F(CakeRecipeScreen, WithoutAStepControllerTheRecipeIsLoggedAndChangesNothing) {
    Build(/*withController=*/false);
    FillRecipe();
    recipe->NoTraps = {"Mixer"};
    Open();
    EXPECT_TRUE(Logged("CakeRecipe: 'Screen' has no step controller"));
    ExpectEveryPictureAuthored();  // the order card too, though the recipe holds it
    ExpectTheTrayAuthored();
}

TEST_F(CakeRecipeScreen, NoTrapsSwitchesOffExactlyTheNamedTrapsWhereverTheyStand) {
    Build();
    // A topping is not a trap, even when named; a trap the tray does not have is only logged.
    recipe->NoTraps = {"Mixer", "TimerBomb", "Cherry", "Spoon"};
    Open();
    EXPECT_FALSE(Tray()->Find("Traps/Mixer")->ActiveSelf());
    EXPECT_FALSE(Tray()->Find("Cont2/Corner/TimerBomb")->ActiveSelf());
    EXPECT_TRUE(Tray()->Find("Traps/MixerBomb")->ActiveSelf());
    EXPECT_TRUE(Tray()->Find("Cont2/Cherry")->ActiveSelf());
    EXPECT_TRUE(Logged("has no trap 'Spoon'"));
    EXPECT_TRUE(Logged("has no trap 'Cherry'"));
    EXPECT_FALSE(Logged("has no trap 'Mixer'"));
    EXPECT_FALSE(Logged("has no trap 'TimerBomb'"));
}

TEST_F(CakeRecipeScreen, AnUnknownToppingSlotIsLoggedAndTheOthersAreStillDressed) {
    Build();
    // The unknown slot comes first: the card shows the first topping the tray really offers.
    recipe->Toppings = {{"Horn", Sprite("horn")}, {"Cherry", Sprite("cherry")}, {"Candle", Sprite("candle")}};
    Open();
    EXPECT_TRUE(Logged("has no topping 'Horn'"));
    for (const char* place : {"World/Tray/Cont2/Candle", "World/MyCake/PCandle", "World/MyCake/CandleObj/Piece0"})
        EXPECT_EQ(Shows(At(place)), "candle") << place;
    EXPECT_EQ(Shows(At("World/Tray/Cont2/Cherry")), "cherry");
    EXPECT_EQ(Shows(At("Canvas/OrderCard/Cake/Topping")), "cherry");
    ForEachPicture(screen, [&](const std::string& path, const Node* n) { EXPECT_NE(Shows(n), "horn") << path; });
}

TEST_F(CakeRecipeScreen, AToppingWithoutArtKeepsItsAuthoredArtAndCollider) {
    Build();
    recipe->Toppings = {{"Cherry", SpriteRef{}}, {"Candle", Sprite("candle", 30.0f, 90.0f)}};
    Open();
    for (const char* place : {"World/Tray/Cont2/Cherry", "World/MyCake/PCherry", "World/MyCake/CherryObj/Piece0/Art",
                              "World/CherryObj2/Art"})
        EXPECT_EQ(Shows(At(place)), "authored") << place;
    EXPECT_EQ(Tray()->Find("Cont2/Cherry")->Get<BoxCollider2D>()->size, kAuthoredBox);
    EXPECT_TRUE(Logged("names no art for its topping 'Cherry'"));
    EXPECT_EQ(Shows(At("World/Tray/Cont2/Candle")), "candle");
    EXPECT_EQ(Shows(At("Canvas/OrderCard/Cake/Topping")), "candle");  // the first topping dressed
}

TEST_F(CakeRecipeScreen, TheToppingColliderFollowsItsSpriteAndTheRestKeepTheirs) {
    Build();
    FillRecipe();
    Open();
    struct Case {
        const char* item;
        Vec2 size;
    };
    for (const Case& c : {Case{"Cont2/Cherry", {0.64f, 0.48f}}, Case{"Cont2/Candle", {0.30f, 0.90f}},
                          Case{"Traps/Mixer", kAuthoredBox}, Case{"Cont2/Corner/TimerBomb", kAuthoredBox}}) {
        const Vec2 box = Tray()->Find(c.item)->Get<BoxCollider2D>()->size;
        EXPECT_FLOAT_EQ(box.x, c.size.x) << c.item;
        EXPECT_FLOAT_EQ(box.y, c.size.y) << c.item;
    }
}

TEST_F(CakeRecipeScreen, TheBrushSparklesTakeTheColourOnlyWhenItShows) {
    struct Case {
        Color colour;
        bool taken;
    };
    for (const Case& c : {Case{{1.0f, 0.0f, 0.0f, 1.0f}, true}, Case{{0.0f, 0.5f, 1.0f, 0.25f}, true},
                          Case{{0.0f, 1.0f, 0.0f, 0.0f}, false}}) {
        Build();
        recipe->CreamColor = c.colour;
        recipe->IcingColor = {c.colour.b, c.colour.g, c.colour.r, c.colour.a};  // its own colour, to tell them apart
        Open();
        const Color icing{c.colour.b, c.colour.g, c.colour.r, c.colour.a};
        EXPECT_EQ(Sparkles("BaseBrush"), c.taken ? c.colour : kAuthoredSparkles) << "alpha " << c.colour.a;
        EXPECT_EQ(Sparkles("CreamBrush"), c.taken ? icing : kAuthoredSparkles) << "alpha " << c.colour.a;
        // The colour alone leaves the brushes' art as it was.
        EXPECT_EQ(Shows(At("World/BaseBrush")), "authored");
        EXPECT_EQ(Shows(At("World/CreamBrush")), "authored");
        screen->SetActive(false);
    }
}

// The free-painting screen paints its cream and icing onto surfaces over the cake's sprites; each
// surface is laid out for the picture the recipe gives it, not the template's.
TEST_F(CakeRecipeScreen, TheFreePaintingSurfacesFollowTheCreamAndIcing) {
    screen = Make("Sample", nullptr);
    screen->SetActive(false);
    auto* c = screen->Add<CakeSampleObj>();
    c->MyCake = Make("MyCake", Make("World", screen));
    c->DisCheck = Make("DisCheck", c->MyCake);
    Node* cream = Art("CakeCream", c->MyCake);
    Node* icing = Art("FrontIcing", c->MyCake);
    c->BaseLayer = cream->Add<PaintSurface>();
    c->FaceCream = icing->Add<PaintSurface>();
    recipe = screen->Add<CakeRecipe>();
    recipe->Cream = Sprite("cream", 300.0f, 200.0f);
    recipe->Icing = Sprite("icing", 250.0f, 50.0f);
    Open();
    EXPECT_EQ(Shows(cream), "cream");
    EXPECT_EQ(Shows(icing), "icing");
    // 20 texels per world unit of the sprite's native size (100 reference pixels).
    EXPECT_EQ(c->BaseLayer->TextureWidth(), 60);
    EXPECT_EQ(c->BaseLayer->TextureHeight(), 40);
    EXPECT_EQ(c->FaceCream->TextureWidth(), 50);
    EXPECT_EQ(c->FaceCream->TextureHeight(), 10);
}

// ---------------------------------------------------------------- the random cake's screen

class CakeTierChoiceTest : public testing::EngineTest {
protected:
    Node* single = nullptr;
    Node* two = nullptr;

    // The oven's "RandomCake" object switched on for an order, with the screens it has.
    void Choose(int cakeNum, int every, bool screensStartOn = false, bool hasSingle = true, bool hasTwo = true) {
        Node* holder = engine->CreateNode("RandomCake");
        holder->SetActive(false);
        single = engine->CreateNode("SingleTier", holder);
        two = engine->CreateNode("TwoTier", holder);
        single->SetActive(screensStartOn);
        two->SetActive(screensStartOn);
        auto* choice = holder->Add<CakeTierChoice>();
        choice->SingleTier = hasSingle ? single : nullptr;
        choice->TwoTier = hasTwo ? two : nullptr;
        choice->TwoTierEvery = every;
        engine->Store().SetInt("CakeNum", cakeNum);
        holder->SetActive(true);
    }
};

TEST_F(CakeTierChoiceTest, EveryTwoTierEveryThRandomOrderGetsTheTwoTierScreen) {
    struct Case {
        int every;
        int cakeNum;
        bool twoTier;
    };
    const Case cases[] = {
        {2, 30, false}, {2, 31, false}, {2, 32, true},  {2, 33, false}, {2, 34, true},  {2, 40, true},
        {3, 31, false}, {3, 32, false}, {3, 33, true},  {3, 34, false}, {3, 36, true},  {3, 40, false},
        {1, 30, false}, {1, 31, true},  {0, 32, false}, {0, 40, false}, {-1, 32, false},
    };
    for (const Case& c : cases) {
        for (const bool startOn : {false, true}) {
            Choose(c.cakeNum, c.every, startOn);
            EXPECT_EQ(two->ActiveSelf(), c.twoTier) << "every " << c.every << ", CakeNum " << c.cakeNum << ", on " << startOn;
            EXPECT_EQ(single->ActiveSelf(), !c.twoTier) << "every " << c.every << ", CakeNum " << c.cakeNum << ", on " << startOn;
        }
    }
    EXPECT_FALSE(Logged("CakeTierChoice"));
}

TEST_F(CakeTierChoiceTest, AMissingScreenFallsBackToTheOtherWithALogLine) {
    Choose(32, 2, false, /*hasSingle=*/true, /*hasTwo=*/false);
    EXPECT_TRUE(single->ActiveSelf());
    EXPECT_FALSE(two->ActiveSelf());
    EXPECT_TRUE(Logged("CakeTierChoice: 'RandomCake' is missing a screen"));
    GameServices().Clear();
    Choose(31, 2, false, /*hasSingle=*/false, /*hasTwo=*/true);
    EXPECT_TRUE(two->ActiveSelf());
    EXPECT_FALSE(single->ActiveSelf());
    EXPECT_TRUE(Logged("CakeTierChoice: 'RandomCake' is missing a screen"));
    // A screen that is there is used without a word, even when the other one is missing.
    GameServices().Clear();
    Choose(31, 2, false, /*hasSingle=*/true, /*hasTwo=*/false);
    EXPECT_TRUE(single->ActiveSelf());
    EXPECT_FALSE(Logged("CakeTierChoice"));
}

}  // namespace
}  // namespace cs
