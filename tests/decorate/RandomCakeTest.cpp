// The random cake's design: the draws follow their order on the engine's random, the decoy differs
// from the ordered top layer, a single-tier screen leaves its second tier alone, every picture
// takes the choice its index picks (the order card at native size, the topping's picture placed
// by its topping), the colours follow the cream, icing and top layers, and short or empty content
// is logged and skipped instead of hanging or crashing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include "../platform/EngineTestSupport.h"
#include "DecorTestSupport.h"
#include "decorate/ColDetect.h"
#include "decorate/Families.h"
#include "platform/engine/Particles.h"

namespace cs {
namespace {

// The draws as the design lists them, one after another on the stream; `looks` numbers the toppers
// by picture (empty: every choice of either tier a picture of its own). A decoy is drawn again
// while its topper is one the card shows.
RandomCakeDraw DrawInListedOrder(Random& r, const RandomCakeSizes& n, bool twoTier, const RandomCakeLooks& looks = {}) {
    // An independent model of DrawRandomCake for the tests to compare against. It has to use the
    // stream exactly as the design does, so swapping two of these statements or adding a draw
    // changes every number that follows.
    RandomCakeDraw d;
    // Each range runs from 0 up to but not including the length, so the result is a valid index
    // for a list that has entries. For a length of 0 the index stays 0 and the stream does not
    // move, which the empty-array cases depend on.
    d.BaseCream_Num = r.Range(0, n.baseCream);
    d.FrontCream_Num = r.Range(0, n.frontCream);
    d.TopLayer_Num = r.Range(0, n.topLayer);
    d.Top1Layer_Num = r.Range(0, n.top1Layer);
    d.Toppings_Num = r.Range(0, n.toppings);
    d.Deco1_Num = r.Range(0, n.deco1);
    d.Deco2_Num = r.Range(0, n.deco2);
    d.Choco_Num = r.Range(0, n.choco);
    // The first tier's decoy is drawn after the chocolate and from the same length as the ordered
    // topper, because both index the same list. This first try may land on an ordered picture; the
    // loops at the end deal with that.
    d.TopLayer2_Num = r.Range(0, n.topLayer);
    // A single tier skips this draw altogether instead of drawing and discarding, so the stream
    // stays one number shorter and the field keeps its initial 0.
    if (twoTier) d.Top1Layer2_Num = r.Range(0, n.top1Layer);
    // Turns a tier and an index into a picture number. An index the list does not cover gets a
    // number of its own: index 2 gives 1002 on the first tier and 2002 on the second, so without
    // lists two tiers never share a picture, provided they hold fewer than 1000 toppers.
    const auto look = [](const std::vector<int>& list, int tier, int i) {
        return static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : 1000 * (tier + 1) + i;
    };
    // Compares by picture and not by index, against the ordered topper of both tiers when there
    // are two. With the shared six, an order of 1 below and 4 above rules out pictures 1 and 4 for
    // either decoy.
    const auto onCard = [&](int tier, int i) {
        const int l = look(tier == 0 ? looks.topLayer : looks.top1Layer, tier, i);
        return l == look(looks.topLayer, 0, d.TopLayer_Num) || (twoTier && l == look(looks.top1Layer, 1, d.Top1Layer_Num));
    };
    while (n.topLayer > 1 && onCard(0, d.TopLayer2_Num)) d.TopLayer2_Num = r.Range(0, n.topLayer);
    while (twoTier && n.top1Layer > 1 && onCard(1, d.Top1Layer2_Num)) d.Top1Layer2_Num = r.Range(0, n.top1Layer);
    // The first tier's redraws finish before the second tier's begin, so that order is part of the
    // expected stream. The loops end only if a list with two or more toppers has one that is off
    // the card; callers must not pass two shared toppers, since orders 0 and 1 would leave nothing
    // to find.
    return d;
}

// The design's own toppers: both tiers draw from the same six pictures.
const RandomCakeLooks kSharedSix{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}};

using Indices = std::array<int, 10>;
// Flattens the ten indices into one array so that a single comparison covers them and a mismatch
// prints them together. The order here is by tier, not by draw, and has to be the same in both
// overloads or the comparisons would mix fields up.
Indices IndicesOf(const RandomCakeDraw& d) {
    return {d.BaseCream_Num, d.FrontCream_Num, d.TopLayer_Num, d.Top1Layer_Num, d.TopLayer2_Num,
            d.Top1Layer2_Num, d.Toppings_Num, d.Deco1_Num, d.Deco2_Num, d.Choco_Num};
}
// The same ten fields in the same order, read from a live screen, so a component can be compared
// directly with a plain draw.
Indices IndicesOf(const RandCakeObj& c) {
    return {c.BaseCream_Num, c.FrontCream_Num, c.TopLayer_Num, c.Top1Layer_Num, c.TopLayer2_Num,
            c.Top1Layer2_Num, c.Toppings_Num, c.Deco1_Num, c.Deco2_Num, c.Choco_Num};
}

// Runs the real draw and the listed one on two generators with the same seed and expects the same
// indices, then the same next number. The second check catches a surplus or missing draw that
// happens to leave the indices equal.
TEST(RandomCakeDraws, FollowTheListedOrderAndDrawNothingFromEmptyArrays) {
    struct Case {
        const char* name;
        RandomCakeSizes sizes;
        bool twoTier;
        // The expected flag for a second tier whose decoy cannot differ from its order. It is true
        // just for the empty-array case, where the second tier has no toppers and both indices are
        // 0; a single tier expects false even though its decoy index is also 0.
        bool top1DecoyRepeats;
        RandomCakeLooks looks = {};
    };
    // Every length different, so that two draws swapped in order give other numbers.
    const RandomCakeSizes distinct{3, 2, 4, 5, 14, 6, 7, 8};
    // The lengths read in the order cream, icing, first-tier toppers, second-tier toppers,
    // toppings, first deco, second deco, chocolate. The empty-array case sets the cream, the
    // second tier and the first deco to 0 and the chocolate to 1, so lists without a choice sit
    // between lists that still draw.
    const Case cases[] = {
        {"two-tier", distinct, true, false},
        {"single-tier", distinct, false, false},
        {"empty arrays", {0, 2, 4, 0, 14, 0, 7, 1}, true, true},
        {"two tiers of the same toppers", {6, 6, 6, 6, 13, 4, 4, 4}, true, false, kSharedSix},
        {"one tier of the same toppers", {6, 6, 6, 6, 13, 4, 4, 4}, false, false, kSharedSix},
    };
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            // Both generators start from the same state and are advanced separately, so neither
            // call can influence the other's numbers.
            Random drawn(seed), listed(seed);
            const RandomCakeDraw d = DrawRandomCake(drawn, c.sizes, c.twoTier, c.looks);
            EXPECT_EQ(IndicesOf(d), IndicesOf(DrawInListedOrder(listed, c.sizes, c.twoTier, c.looks)))
                << c.name << " seed " << seed;
            EXPECT_EQ(drawn.NextU32(), listed.NextU32()) << c.name << " seed " << seed;  // as many draws
            EXPECT_FALSE(d.decoyRepeats) << c.name;
            EXPECT_EQ(d.top1DecoyRepeats, c.top1DecoyRepeats) << c.name;
            if (!c.twoTier) {
                // Here 0 means that nothing was drawn for the second tier, not that its first
                // topper was picked.
                EXPECT_EQ(d.Top1Layer2_Num, 0);
            }
        }
    }
}

// The card shows the ordered topper of each tier; no decoy, on either tier, may look like one of
// them. Tables of toppers shared between the tiers, listed twice, or too few to keep a decoy off
// the card (then it differs from its own tier's order, and says so).
TEST(RandomCakeDraws, NoDecoyLooksLikeATopperOnTheCard) {
    struct Case {
        const char* name;
        int layers, tier2Layers;
        bool twoTier;
        // Picture numbers for each tier, the first list for the lower tier. Equal numbers mean the
        // same picture, within a list or across the two.
        RandomCakeLooks looks;
        bool mayFallBack;  // two toppers for both tiers: the card can show both
    };
    // In the case with a repeat, indices 0 and 3 of the first tier are both picture 0, so an order
    // of 0 also rules out index 3. Three shared toppers are the tightest case that still works:
    // with 0 and 1 on the card, picture 2 is left for both decoys. With two shared toppers and
    // different orders nothing is left.
    const Case cases[] = {
        {"two tiers, the same six toppers", 6, 6, true, kSharedSix, false},
        {"one tier, six toppers", 6, 6, false, kSharedSix, false},
        {"a topper listed twice, some shared", 4, 3, true, {{0, 1, 2, 0}, {3, 1, 4}}, false},
        {"three shared toppers", 3, 3, true, {{0, 1, 2}, {0, 1, 2}}, false},
        {"two shared toppers", 2, 2, true, {{0, 1}, {0, 1}}, true},
    };
    for (const Case& c : cases) {
        int fellBack = 0;
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            Random r(seed);
            const RandomCakeDraw d = DrawRandomCake(r, {6, 6, c.layers, c.tier2Layers, 13, 4, 4, 4}, c.twoTier, c.looks);
            // Uses the checked access of the vector, so an index outside the list throws and fails
            // the test instead of reading past the end.
            const auto at = [](const std::vector<int>& list, int i) { return list.at(static_cast<size_t>(i)); };
            // The pictures the card would show: the first tier's order, and the second tier's when
            // there is one. Both decoys are checked against this whole list.
            std::vector<int> card = {at(c.looks.topLayer, d.TopLayer_Num)};
            if (c.twoTier) card.push_back(at(c.looks.top1Layer, d.Top1Layer_Num));
            const auto onCard = [&](int look) { return std::find(card.begin(), card.end(), look) != card.end(); };
            const std::string where = std::string(c.name) + ", seed " + std::to_string(seed);
            // This and the second tier's check come before the fallback branch on purpose: a decoy
            // has to differ from its own tier's order even when it cannot be kept off the card.
            EXPECT_NE(d.TopLayer2_Num, d.TopLayer_Num) << where;
            if (c.twoTier) {
                EXPECT_NE(d.Top1Layer2_Num, d.Top1Layer_Num) << where;
            }
            // Two shared toppers run out only when the tiers order different ones. If both order
            // picture 0, the card shows just that one, picture 1 is free for both decoys, and the
            // ordinary checks below apply.
            const bool ordersDiffer = card.size() == 2 && card[0] != card[1];
            if (c.mayFallBack && ordersDiffer) {
                // Each decoy can only be the other tier's wish; it is, and it is flagged.
                EXPECT_TRUE(d.decoyOnCard && d.top1DecoyOnCard) << where;
                // Counts the designs that reached the fallback. Without the count, a sweep in
                // which the tiers never differed would pass without testing it.
                ++fellBack;
                continue;
            }
            EXPECT_FALSE(d.decoyOnCard || d.top1DecoyOnCard) << where;
            EXPECT_FALSE(onCard(at(c.looks.topLayer, d.TopLayer2_Num))) << where;
            if (c.twoTier) {
                EXPECT_FALSE(onCard(at(c.looks.top1Layer, d.Top1Layer2_Num))) << where;
            }
        }
        if (c.mayFallBack) {
            EXPECT_GT(fellBack, 0) << c.name;  // the sweep reached the fallback
        }
    }
}

// A random-cake screen built in code, with short arrays whose entries are named after their
// array and index ("cream2" is BaseCreamImgs[2]), and every target showing "authored" until the
// design changes it. Each sprite has a size of its own, so a resized image shows which it took.
class RandomCakeScreen : public testing::EngineTest {
protected:
    // A size no test sprite has, since sprite widths start at 10 and heights at 200. An image
    // still at 5 by 5 was therefore not resized.
    static constexpr Vec2 kAuthoredRect{5.0f, 5.0f};
    // A position that none of the placed toppings in these tests uses, so finding it again means
    // the picture was not moved.
    static constexpr Vec2 kAuthoredToppingsAt{40.0f, 40.0f};

    // SpriteRef keeps a pointer to its asset, so the assets must not move while more are added. A
    // deque keeps its elements in place on push_back; a vector could reallocate and leave earlier
    // references dangling.
    std::deque<SpriteAsset> assets_;
    // The sprite every target starts with. Comparing a target with it tells whether the design
    // assigned anything there.
    SpriteRef authored_;

    void SetUp() override {
        EngineTest::SetUp();
        authored_ = Sprite("authored");
    }

    // The index is the number of assets made so far, which gives each sprite a different width and
    // height: "authored" is 10 by 200, the next is 11 by 203, the one after 12 by 206. The count
    // goes on across several screens in one test, so sizes do not repeat there either.
    SpriteRef Sprite(const std::string& name) {
        const float k = static_cast<float>(assets_.size());
        assets_.push_back({name, "", 10.0f + k, 200.0f + 3.0f * k});
        return SpriteRef{&assets_.back()};
    }
    std::vector<SpriteRef> Sprites(const std::string& stem, int count) {
        std::vector<SpriteRef> list;
        for (int i = 0; i < count; ++i) list.push_back(Sprite(stem + std::to_string(i)));
        return list;
    }
    // Red encodes the index and green the list, so a colour taken from the wrong place fails in
    // one or the other. With a green of 0.2, index 2 has a red of about 0.3.
    static std::vector<Color> Colours(float green, int count) {
        std::vector<Color> list;
        for (int i = 0; i < count; ++i) list.push_back({0.1f * static_cast<float>(i + 1), green, 0.5f, 1.0f});
        return list;
    }

    Node* Make(const std::string& name, Node* parent) { return engine->CreateNode(name, parent); }
    // Gives the node a UI rectangle as well as the image, because the design resizes card pictures
    // to their sprites and the tests read that size back.
    Image* MakeImage(const std::string& name, Node* screen) {
        Node* n = Make(name, screen);
        n->MakeUi({.sizeDelta = kAuthoredRect});
        auto* image = n->Add<Image>();
        image->sprite = authored_;
        return image;
    }
    SpriteRenderer* MakeSprite(const std::string& name, Node* screen) {
        auto* sprite = Make(name, screen)->Add<SpriteRenderer>();
        sprite->sprite = authored_;
        return sprite;
    }

    // Must match the list lengths that Build fills in, in the order the draw takes them. SeedWhere
    // and the replayed draws depend on it: changing a list's length in Build without changing it
    // here would make them predict other designs.
    static RandomCakeSizes FixtureSizes() { return {3, 2, 3, 3, 14, 2, 3, 2}; }

    // The screen, inactive: its design is drawn when Open switches it on.
    RandCakeObj* Build(bool twoTier = true) {
        Node* screen = Make("RandomScreen", nullptr);
        screen->SetActive(false);
        auto* c = screen->Add<RandCakeObj>();
        // This reference alone decides between one tier and two. The other second-tier targets are
        // set either way, which lets the single-tier test show that they are left untouched and
        // not merely absent.
        c->Match2BaseCream = twoTier ? MakeImage("Match2BaseCream", screen) : nullptr;
        c->Match2FrontCream = MakeImage("Match2FrontCream", screen);
        c->Match2TopLayer = MakeImage("Match2TopLayer", screen);
        c->MatchBaseCream = MakeImage("MatchBaseCream", screen);
        c->MatchFrontCream = MakeImage("MatchFrontCream", screen);
        c->MatchTopLayer = MakeImage("MatchTopLayer", screen);
        c->MatchToppings = MakeImage("MatchToppings", screen);
        c->MatchToppings->node->SetAnchoredPosition(kAuthoredToppingsAt);
        c->MatchDeco = MakeImage("MatchDeco", screen);
        c->MatchDco2 = MakeImage("MatchDco2", screen);
        c->MatchChocoCube = MakeImage("MatchChocoCube", screen);
        c->RefBaseCream = MakeImage("RefBaseCream", screen);
        c->RefFrontCream = MakeImage("RefFrontCream", screen);
        c->RefTopLayer = MakeImage("RefTopLayer", screen);
        c->RefToppings = MakeImage("RefToppings", screen);
        c->CakeCream_Sp = MakeSprite("CakeCream", screen);
        // The cream's colour is handed to this component, and the colour test reads it back from
        // there.
        c->CakeCream_Sp->node->Add<ColDetect>();
        c->CakeCream2 = MakeSprite("CakeCream2", screen);
        c->FrontIcing2 = MakeSprite("FrontIcing2", screen);
        c->FrontIcing_Sp = MakeSprite("FrontIcing", screen);
        c->TopLayer_Sp = MakeSprite("TopLayer", screen);
        c->TopLayerChild_Sp = MakeSprite("TopLayerChild", screen);
        c->TopLayer2_Sp = MakeSprite("TopLayer2", screen);
        c->TopLayer2Child_Sp = MakeSprite("TopLayer2Child", screen);
        c->Toppings_Sp = MakeSprite("Toppings", screen);
        c->Deco1_Sp = MakeSprite("Deco1", screen);
        c->Deco2_Sp = MakeSprite("Deco2", screen);
        c->Top1Layer_Sp = MakeSprite("Top1Layer", screen);
        c->Top1LayerChild_Sp = MakeSprite("Top1LayerChild", screen);
        c->Top2Layer2_Sp = MakeSprite("Top2Layer2", screen);
        c->Top2Layer2Child_Sp = MakeSprite("Top2Layer2Child", screen);
        // Three cubes share one choice, so the tests look at several entries to see that the whole
        // list is dressed.
        for (int i = 0; i < 3; ++i) c->ChocoCube_Sp.push_back(MakeSprite("Cube" + std::to_string(i), screen));
        c->GridTopItem = MakeSprite("GridTopItem", screen);
        c->GridTopItem2 = MakeSprite("GridTopItem2", screen);
        c->GridChocoCube = MakeSprite("GridChocoCube", screen);
        c->GridSticks = MakeSprite("GridSticks", screen);
        c->DraggableBaseBrush = MakeSprite("BaseBrush", screen);
        c->DraggableCreamBrush = MakeSprite("CreamBrush", screen);
        // The particle system has to be the brush's first child, because the colour test reaches
        // it through Child(0).
        Make("Particles", c->DraggableCreamBrush->node)->Add<ParticleSystem>();
        c->BaseCreamImgs = Sprites("cream", 3);
        c->FrontCreamImgs = Sprites("icing", 2);
        c->TopLayerImgs = Sprites("top", 3);
        c->TopLayerChildImgs = Sprites("topChild", 3);
        c->Top1LayerImgs = Sprites("tier", 3);
        c->Top1LayerChildImgs = Sprites("tierChild", 3);
        c->ToppingImgs = Sprites("topping", 14);  // one beyond the card's position table
        c->Deco1Imgs = Sprites("decoA", 2);
        c->Deco2Imgs = Sprites("decoB", 3);
        c->ChocoImgs = Sprites("cube", 2);
        // Same length as ChocoImgs and picked by the same index, but with other pictures: choice 1
        // is "cube1" for a single cube and "cubes1" for the full set. The two stems show which
        // list a target took.
        c->FullChocoCube_Sp = Sprites("cubes", 2);
        c->CreamBrushes = Sprites("creamBrush", 3);
        c->FrontCreamBrushes = Sprites("icingBrush", 2);
        c->PBaseBrushImg = MakeSprite("PBaseBrush", screen);
        c->PCreamBrushImg = MakeSprite("PCreamBrush", screen);
        c->PTopItemImg = MakeSprite("PTopItem", screen);
        c->PSticksImg = MakeSprite("PSticks", screen);
        c->PTopItem2Img = MakeSprite("PTopItem2", screen);
        c->PChocoCubeImg = MakeSprite("PChocoCube", screen);
        // Each colour list is as long as the pictures it goes with, so on an unchanged screen
        // every drawn index also finds a colour.
        c->CreamBaseColors = Colours(0.2f, 3);
        c->CreamFrontColors = Colours(0.4f, 2);
        c->TopColors = Colours(0.6f, 3);
        return c;
    }

    RandCakeObj* Open(RandCakeObj* c, uint64_t seed) {
        // Seeding comes directly before switching on, so the design's draws are the first ones
        // from that seed. The tests replay them with a fresh Random of the same seed; a draw in
        // between would shift every index.
        engine->Rand().Seed(seed);
        c->node->SetActive(true);
        return c;
    }

    // The first seed whose two-tier design on the fixture's lengths fits.
    static uint64_t SeedWhere(const std::function<bool(const RandomCakeDraw&)>& fits) {
        // Tries each seed on a fresh generator, just as Open will use it, and so finds a wanted
        // design without writing the indices by hand. It draws without picture numbers, which fits
        // Build because there every topper is a picture of its own.
        for (uint64_t seed = 1; seed < 100000; ++seed) {
            Random r(seed);
            if (fits(DrawRandomCake(r, FixtureSizes(), true))) return seed;
        }
        // Records the failure without stopping the test and returns 0, a seed the search itself
        // never tries. Callers that depend on the design assert the index again after Open.
        ADD_FAILURE() << "no seed fits";
        return 0;
    }

    // Searches everything logged so far, so a negative check at the end of a test covers all the
    // screens it opened before.
    bool Logged(const std::string& text) const { return GameServices().AnyContains(Channel::Logs, text); }
    // Returns the first line with this beginning, or an empty string if there is none. Getting the
    // whole line allows a test to compare it exactly or to look for several names in one message.
    std::string LogLine(const std::string& start) const {
        for (const ServiceEntry& e : GameServices().All(Channel::Logs))
            if (e.text.starts_with(start)) return e.text;
        return {};
    }
};

TEST_F(RandomCakeScreen, DrawsItsDesignFromTheEngineRandom) {
    for (bool twoTier : {true, false}) {
        // The same seed is used for both screens, so the results differ only by the second tier's
        // decoy and what follows from it.
        RandCakeObj* c = Open(Build(twoTier), 7);
        Random listed(7);
        EXPECT_EQ(IndicesOf(*c), IndicesOf(DrawInListedOrder(listed, FixtureSizes(), twoTier))) << twoTier;
        // The next draw proves the design drew exactly its own numbers (a single tier draws no
        // second-tier decoy).
        EXPECT_EQ(engine->Rand().NextU32(), listed.NextU32()) << twoTier;
    }
}

TEST_F(RandomCakeScreen, WithTwoTopLayersTheDecoyIsAlwaysTheOther) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        RandCakeObj* c = Build();
        // Picture and child lists are cut together, so an index drawn for one is also valid for
        // the other.
        c->TopLayerImgs.resize(2);
        c->TopLayerChildImgs.resize(2);
        c->Top1LayerImgs.resize(2);
        c->Top1LayerChildImgs.resize(2);
        Open(c, seed);
        // With two choices the decoy has to be the remaining one: order 0 gives decoy 1 and order
        // 1 gives decoy 0. The tiers' pictures differ here, so the other tier's order never takes
        // that last choice away.
        EXPECT_EQ(c->TopLayer2_Num, 1 - c->TopLayer_Num) << seed;
        EXPECT_EQ(c->Top1Layer2_Num, 1 - c->Top1Layer_Num) << seed;
        EXPECT_EQ(c->GridTopItem2->sprite.Name(), "topChild" + std::to_string(1 - c->TopLayer_Num)) << seed;
    }
    // Two toppers are enough for a decoy, so the warning for a single one must not appear on any
    // of these screens.
    EXPECT_FALSE(Logged("the decoy needs two top layers"));
}

// The screen tells toppers apart by their pictures, whatever list and place they come from: here
// the second tier lists two of the first tier's toppers, crossed.
TEST_F(RandomCakeScreen, ToppersSharedByTheTiersKeepEveryDecoyOffTheCard) {
    for (uint64_t seed = 1; seed <= 120; ++seed) {
        RandCakeObj* c = Build();
        // Crossing the lists makes equal pictures sit at different indices. A second-tier decoy of
        // 0 shows "topChild2", the same as a first-tier order of 2, and a check that compared
        // indices would let it through.
        c->Top1LayerChildImgs = {c->TopLayerChildImgs[2], Sprite("tierChild1"), c->TopLayerChildImgs[0]};
        Open(c, seed);
        const std::string card[] = {c->MatchTopLayer->sprite.Name(), c->Match2TopLayer->sprite.Name()};
        // The decoys of both tiers in the places that show the child picture. Each is compared
        // with both card pictures, not just with its own tier's.
        for (const SpriteRenderer* decoy : {c->GridTopItem2, c->PTopItem2Img, c->TopLayer2Child_Sp, c->Top2Layer2Child_Sp})
            for (const std::string& shown : card) EXPECT_NE(decoy->sprite.Name(), shown) << decoy->node->name << ", seed " << seed;
    }
    EXPECT_FALSE(Logged("RandCakeObj"));

    // Two toppers for both tiers, ordered differently: each decoy can only be the other tier's
    // wish. It still differs from its own tier's, and the screen says why it is on the card.
    for (uint64_t seed = 1;; ++seed) {
        // The loop has no end condition of its own, so this bounds it and turns a draw that never
        // gives different orders into a failure instead of a hang.
        ASSERT_LT(seed, 100u) << "no seed orders the tiers differently";
        RandCakeObj* c = Build();
        c->TopLayerImgs.resize(2);
        c->TopLayerChildImgs.resize(2);
        c->TopColors.resize(2);
        c->Top1LayerImgs.resize(2);
        // Sharing the child pictures is enough to run out of decoys, although the two tiers'
        // Top1LayerImgs and TopLayerImgs still differ. The lists now agree index by index, so the
        // indices of the two tiers can be compared directly below.
        c->Top1LayerChildImgs = c->TopLayerChildImgs;
        Open(c, seed);
        // With equal orders the card shows one picture and the other is free, so this seed says
        // nothing about the fallback. With orders 0 and 1, the first tier's decoy must be 1 and
        // the second's 0, each the other tier's order.
        if (c->TopLayer_Num == c->Top1Layer_Num) continue;
        EXPECT_EQ(c->TopLayer2_Num, c->Top1Layer_Num);
        EXPECT_EQ(c->Top1Layer2_Num, c->TopLayer_Num);
        EXPECT_TRUE(Logged("RandCakeObj: too few toppers on RandomScreen to keep the decoys off the order card"));
        break;
    }
}

TEST_F(RandomCakeScreen, ASingleTierScreenLeavesTheSecondTierAlone) {
    RandCakeObj* c = Open(Build(false), 11);
    // Guards against a false pass: had the design not run at all, the second tier would look
    // untouched too.
    EXPECT_NE(c->MatchBaseCream->sprite, authored_);  // the first tier is dressed
    for (Image* image : {c->Match2FrontCream, c->Match2TopLayer}) {
        EXPECT_EQ(image->sprite, authored_) << image->node->name;
        EXPECT_EQ(image->node->Rect()->sizeDelta, kAuthoredRect) << image->node->name;
    }
    // Besides the toppers this covers the second tier's cream and icing, whose choices are drawn
    // for the first tier anyway and must still not be applied here.
    for (SpriteRenderer* sprite : {c->Top1Layer_Sp, c->Top1LayerChild_Sp, c->Top2Layer2_Sp, c->Top2Layer2Child_Sp,
                                   c->CakeCream2, c->FrontIcing2})
        EXPECT_EQ(sprite->sprite, authored_) << sprite->node->name;
    EXPECT_EQ(c->Top1Layer2_Num, 0);
    EXPECT_FALSE(Logged("Match2"));  // the second tier's pictures are not missed either
}

TEST_F(RandomCakeScreen, TheToppingsPictureSitsWhereItsToppingNeedsIt) {
    // Topping 8 and topping 9 share a position. Index 12 is the last one with a place of its own,
    // and 13 has a picture but no place, so it gets its sprite and stays at 40, 40.
    const struct {
        int topping;
        Vec2 at;
    } cases[] = {
        {0, {-25.6f, 9.5f}}, {3, {0.0f, -23.7f}}, {8, {-1.0f, -9.1f}}, {9, {-1.0f, -9.1f}},
        {12, {-2.0f, 2.3f}}, {13, kAuthoredToppingsAt},  // beyond the table: where it was authored
    };
    for (const auto& [topping, at] : cases) {
        const uint64_t seed = SeedWhere([t = topping](const RandomCakeDraw& d) { return d.Toppings_Num == t; });
        RandCakeObj* c = Open(Build(), seed);
        // Confirms that the seed found on a plain draw gives the same topping on a real screen;
        // otherwise the position would be compared with the wrong case.
        ASSERT_EQ(c->Toppings_Num, topping);
        EXPECT_EQ(c->MatchToppings->sprite.Name(), "topping" + std::to_string(topping));
        const Vec2 placed = c->MatchToppings->node->AnchoredPosition();
        EXPECT_FLOAT_EQ(placed.x, at.x) << topping;
        EXPECT_FLOAT_EQ(placed.y, at.y) << topping;
    }
}

TEST_F(RandomCakeScreen, EveryPictureTakesTheChoiceItsIndexPicks) {
    for (uint64_t seed : {3u, 5u, 8u, 13u, 21u}) {
        RandCakeObj* c = Open(Build(), seed);
        const auto pick = [](const char* stem, int index) { return stem + std::to_string(index); };
        // One target and what it should show. The sprite is held by reference to the live
        // component, and the image is given only for UI pictures, which are the ones that must
        // also take their sprite's size.
        struct Row {
            const char* target;
            const SpriteRef& shown;
            std::string expected;
            Image* image = nullptr;  // resized to its sprite
        };
        // The card, the tray and the hints show a topper by its child picture, while the cake has
        // both the layer and its child. Names are no guide to the source: PBaseBrushImg takes the
        // cream and not the brush. The decoy rows are the ones that use TopLayer2_Num and
        // Top1Layer2_Num.
        const Row rows[] = {
            {"MatchBaseCream", c->MatchBaseCream->sprite, pick("cream", c->BaseCream_Num), c->MatchBaseCream},
            {"CakeCream2", c->CakeCream2->sprite, pick("cream", c->BaseCream_Num)},
            {"FrontIcing2", c->FrontIcing2->sprite, pick("icing", c->FrontCream_Num)},
            {"Match2BaseCream", c->Match2BaseCream->sprite, pick("cream", c->BaseCream_Num), c->Match2BaseCream},
            {"MatchFrontCream", c->MatchFrontCream->sprite, pick("icing", c->FrontCream_Num), c->MatchFrontCream},
            {"Match2FrontCream", c->Match2FrontCream->sprite, pick("icing", c->FrontCream_Num), c->Match2FrontCream},
            {"MatchTopLayer", c->MatchTopLayer->sprite, pick("topChild", c->TopLayer_Num), c->MatchTopLayer},
            {"Match2TopLayer", c->Match2TopLayer->sprite, pick("tierChild", c->Top1Layer_Num), c->Match2TopLayer},
            {"MatchToppings", c->MatchToppings->sprite, pick("topping", c->Toppings_Num), c->MatchToppings},
            {"MatchDeco", c->MatchDeco->sprite, pick("decoA", c->Deco1_Num), c->MatchDeco},
            {"MatchDco2", c->MatchDco2->sprite, pick("decoB", c->Deco2_Num), c->MatchDco2},
            {"MatchChocoCube", c->MatchChocoCube->sprite, pick("cubes", c->Choco_Num), c->MatchChocoCube},
            {"RefBaseCream", c->RefBaseCream->sprite, pick("creamBrush", c->BaseCream_Num), c->RefBaseCream},
            {"RefFrontCream", c->RefFrontCream->sprite, pick("icingBrush", c->FrontCream_Num), c->RefFrontCream},
            {"RefTopLayer", c->RefTopLayer->sprite, pick("topChild", c->TopLayer_Num), c->RefTopLayer},
            {"RefToppings", c->RefToppings->sprite, pick("topping", c->Toppings_Num), c->RefToppings},
            {"DraggableBaseBrush", c->DraggableBaseBrush->sprite, pick("creamBrush", c->BaseCream_Num)},
            {"DraggableCreamBrush", c->DraggableCreamBrush->sprite, pick("icingBrush", c->FrontCream_Num)},
            {"CakeCream_Sp", c->CakeCream_Sp->sprite, pick("cream", c->BaseCream_Num)},
            {"FrontIcing_Sp", c->FrontIcing_Sp->sprite, pick("icing", c->FrontCream_Num)},
            {"TopLayer_Sp", c->TopLayer_Sp->sprite, pick("top", c->TopLayer_Num)},
            {"TopLayerChild_Sp", c->TopLayerChild_Sp->sprite, pick("topChild", c->TopLayer_Num)},
            {"TopLayer2_Sp", c->TopLayer2_Sp->sprite, pick("top", c->TopLayer2_Num)},
            {"TopLayer2Child_Sp", c->TopLayer2Child_Sp->sprite, pick("topChild", c->TopLayer2_Num)},
            {"Top1Layer_Sp", c->Top1Layer_Sp->sprite, pick("tier", c->Top1Layer_Num)},
            {"Top1LayerChild_Sp", c->Top1LayerChild_Sp->sprite, pick("tierChild", c->Top1Layer_Num)},
            {"Top2Layer2_Sp", c->Top2Layer2_Sp->sprite, pick("tier", c->Top1Layer2_Num)},
            {"Top2Layer2Child_Sp", c->Top2Layer2Child_Sp->sprite, pick("tierChild", c->Top1Layer2_Num)},
            {"Toppings_Sp", c->Toppings_Sp->sprite, pick("topping", c->Toppings_Num)},
            {"Deco1_Sp", c->Deco1_Sp->sprite, pick("decoA", c->Deco1_Num)},
            {"Deco2_Sp", c->Deco2_Sp->sprite, pick("decoB", c->Deco2_Num)},
            {"ChocoCube_Sp[0]", c->ChocoCube_Sp[0]->sprite, pick("cube", c->Choco_Num)},
            {"ChocoCube_Sp[2]", c->ChocoCube_Sp[2]->sprite, pick("cube", c->Choco_Num)},
            {"PBaseBrushImg", c->PBaseBrushImg->sprite, pick("cream", c->BaseCream_Num)},
            {"PCreamBrushImg", c->PCreamBrushImg->sprite, pick("icing", c->FrontCream_Num)},
            {"PTopItemImg", c->PTopItemImg->sprite, pick("topChild", c->TopLayer_Num)},
            {"PSticksImg", c->PSticksImg->sprite, pick("topping", c->Toppings_Num)},
            {"PTopItem2Img", c->PTopItem2Img->sprite, pick("topChild", c->TopLayer2_Num)},
            {"PChocoCubeImg", c->PChocoCubeImg->sprite, pick("cubes", c->Choco_Num)},
            {"GridTopItem", c->GridTopItem->sprite, pick("topChild", c->TopLayer_Num)},
            {"GridTopItem2", c->GridTopItem2->sprite, pick("topChild", c->TopLayer2_Num)},
            {"GridChocoCube", c->GridChocoCube->sprite, pick("cubes", c->Choco_Num)},
            {"GridSticks", c->GridSticks->sprite, pick("topping", c->Toppings_Num)},
        };
        for (const Row& row : rows) {
            EXPECT_EQ(row.shown.Name(), row.expected) << row.target << ", seed " << seed;
            // A missing sprite already fails the name check above, so the size is read only when
            // there is an asset to read it from.
            if (row.image && row.shown) {
                EXPECT_EQ(row.image->node->Rect()->sizeDelta, (Vec2{row.shown.asset->width, row.shown.asset->height}))
                    << row.target << ", seed " << seed;
            }
        }
    }
    EXPECT_FALSE(Logged("RandCakeObj"));  // a complete screen has nothing to report
}

TEST_F(RandomCakeScreen, TheColoursFollowTheCreamTheIcingAndBothTopLayers) {
    for (uint64_t seed : {2u, 4u, 6u, 9u}) {
        RandCakeObj* c = Build();
        // Starting with one entry shows that the design lengthens the list to two and also
        // replaces the colour that was already there.
        c->SplashColors = {{0.9f, 0.9f, 0.9f, 1.0f}};  // shorter than the two it needs
        Open(c, seed);
        EXPECT_EQ(c->CakeCream_Sp->node->Get<ColDetect>()->SetColor, c->CreamBaseColors[c->BaseCream_Num]) << seed;
        EXPECT_EQ(c->DraggableCreamBrush->node->Child(0)->Get<ParticleSystem>()->startColor,
                  c->CreamFrontColors[c->FrontCream_Num]) << seed;
        // Stops the test if the list was not lengthened, since the next two checks index it
        // directly.
        ASSERT_EQ(c->SplashColors.size(), 2u);
        EXPECT_EQ(c->SplashColors[0], c->TopColors[c->TopLayer_Num]) << seed;
        // The second splash colour belongs to the decoy and not to the second tier: it comes from
        // TopLayer2_Num.
        EXPECT_EQ(c->SplashColors[1], c->TopColors[c->TopLayer2_Num]) << seed;
    }
}

TEST_F(RandomCakeScreen, OneTopLayerLeavesTheDecoyAsDrawnAndSaysSo) {
    // Each case cuts one tier's lists to a single topper and then checks that this tier repeats it
    // while the other tier still gets a different decoy. The list's name is expected in the log,
    // so a message about the wrong tier fails.
    const struct {
        const char* list;
        std::function<void(RandCakeObj&)> shorten;
        std::function<void(const RandCakeObj&)> check;
    } cases[] = {
        {"TopLayerImgs",
         [](RandCakeObj& c) {
             c.TopLayerImgs.resize(1);
             c.TopLayerChildImgs.resize(1);
             c.TopColors.resize(1);
         },
         [](const RandCakeObj& c) {
             // With one topper, order and decoy are both index 0. The picture is still assigned,
             // so the tray shows the ordered topper twice instead of keeping its authored sprite.
             EXPECT_EQ(c.TopLayer2_Num, 0);
             EXPECT_EQ(c.GridTopItem2->sprite.Name(), "topChild0");
             EXPECT_NE(c.Top1Layer2_Num, c.Top1Layer_Num);  // the other tier still has its decoy
         }},
        {"Top1LayerImgs",
         [](RandCakeObj& c) {
             c.Top1LayerImgs.resize(1);
             c.Top1LayerChildImgs.resize(1);
         },
         [](const RandCakeObj& c) {
             // The same holds for the second tier: its decoy on the cake is dressed with its one
             // picture, "tier0".
             EXPECT_EQ(c.Top1Layer2_Num, 0);
             EXPECT_EQ(c.Top2Layer2_Sp->sprite.Name(), "tier0");
             EXPECT_NE(c.TopLayer2_Num, c.TopLayer_Num);
         }},
    };
    for (const auto& [list, shorten, check] : cases) {
        RandCakeObj* c = Build();
        shorten(*c);
        Open(c, 5);
        EXPECT_TRUE(Logged(std::string("RandCakeObj: the decoy needs two top layers; ") + list + " of RandomScreen"))
            << list;
        check(*c);
    }
}

TEST_F(RandomCakeScreen, EmptyArraysAndMissingTargetsAreLoggedAndSkipped) {
    RandCakeObj* c = Build();
    // Clears every picture list the design reads, so no index has anything to point at. The
    // targets stay set, which separates the "empty" message from the "unset" one tested further
    // down.
    for (auto* list : {&c->BaseCreamImgs, &c->FrontCreamImgs, &c->TopLayerImgs, &c->TopLayerChildImgs, &c->Top1LayerImgs,
                       &c->Top1LayerChildImgs, &c->ToppingImgs, &c->Deco1Imgs, &c->Deco2Imgs, &c->ChocoImgs,
                       &c->FullChocoCube_Sp, &c->CreamBrushes, &c->FrontCreamBrushes})
        list->clear();
    c->CreamBaseColors.clear();
    c->CreamFrontColors.clear();
    c->TopColors.clear();
    // Two missing targets of different kinds, a single reference and one entry in a list, to see
    // that both are named and that the cubes beside the missing one do no harm.
    c->MatchDeco = nullptr;
    c->ChocoCube_Sp[1] = nullptr;
    Open(c, 17);
    // A value-initialised array is ten zeros, so each index must have stayed at 0.
    EXPECT_EQ(IndicesOf(*c), Indices{});
    Random untouched(17);
    EXPECT_EQ(engine->Rand().NextU32(), untouched.NextU32());  // nothing to draw from
    for (SpriteRenderer* sprite : {c->CakeCream_Sp, c->TopLayer_Sp, c->GridTopItem2, c->ChocoCube_Sp[0], c->Top2Layer2_Sp})
        EXPECT_EQ(sprite->sprite, authored_) << sprite->node->name;
    // Index 0 does have a place of its own, at -25.6, 9.5. The picture stays at 40, 40 because
    // there was no topping to show, so the position depends on the picture being assigned and not
    // on the index alone.
    EXPECT_EQ(c->MatchToppings->node->AnchoredPosition(), kAuthoredToppingsAt);
    // Without top colours the list is not even lengthened. That differs from a TopColors that is
    // merely too short, where it still grows to two.
    EXPECT_TRUE(c->SplashColors.empty());
    // The empty lists are reported together in one line, so each name is looked for in that same
    // text.
    const std::string empty = LogLine("RandCakeObj on RandomScreen: empty ");
    for (const char* list : {"BaseCreamImgs", "FrontCreamImgs", "TopLayerImgs", "TopLayerChildImgs", "Top1LayerImgs",
                             "Top1LayerChildImgs", "ToppingImgs", "Deco1Imgs", "Deco2Imgs", "ChocoImgs", "FullChocoCube_Sp",
                             "CreamBrushes", "FrontCreamBrushes", "CreamBaseColors", "CreamFrontColors", "TopColors"})
        EXPECT_NE(empty.find(list), std::string::npos) << list << " in: " << empty;
    // Compared as a whole, which also shows that no other target is reported as unset and that the
    // list entry is named with its index.
    EXPECT_EQ(LogLine("RandCakeObj on RandomScreen: unset "), "RandCakeObj on RandomScreen: unset MatchDeco, ChocoCube_Sp[1]: left as authored");
}

TEST_F(RandomCakeScreen, AShorterArraySkipsOnlyItsOwnAssignment) {
    // Index 2 is the last entry of both lists, so cutting the brushes and the top colours to two
    // makes exactly the drawn entries missing.
    const uint64_t seed = SeedWhere([](const RandomCakeDraw& d) { return d.BaseCream_Num == 2 && d.TopLayer_Num == 2; });
    RandCakeObj* c = Build();
    // The brush and colour lists do not set the range of a draw, so shortening them leaves the
    // design found by SeedWhere unchanged.
    c->CreamBrushes.resize(2);
    c->TopColors.resize(2);
    c->SplashColors.clear();
    Open(c, seed);
    ASSERT_EQ(c->BaseCream_Num, 2);
    EXPECT_EQ(c->RefBaseCream->sprite, authored_);
    EXPECT_EQ(c->DraggableBaseBrush->sprite, authored_);
    EXPECT_EQ(c->CakeCream_Sp->sprite.Name(), "cream2");  // the longer arrays still take index 2
    EXPECT_EQ(c->PBaseBrushImg->sprite.Name(), "cream2");
    EXPECT_EQ(c->CakeCream_Sp->node->Get<ColDetect>()->SetColor, c->CreamBaseColors[2]);
    ASSERT_EQ(c->SplashColors.size(), 2u);
    EXPECT_EQ(c->SplashColors[0], Color{});  // TopColors[2] is missing: grown, not set
    // The decoy always differs from the order here, so with an order of 2 it is 0 or 1 and still
    // has a colour in the shortened list.
    EXPECT_EQ(c->SplashColors[1], c->TopColors[c->TopLayer2_Num]);
    EXPECT_TRUE(Logged("RandCakeObj on RandomScreen: no entries CreamBrushes[2], TopColors[2]"));
    // A list that is too short is reported by its missing entry and must not be counted as empty
    // as well.
    EXPECT_FALSE(Logged("RandCakeObj on RandomScreen: empty"));
}

// The game's own random screens, one design per seed: the decoy, on either tier, on the tray, as
// its hint ghost or on the cake, never shows a picture that the order card shows (the card's
// cake and the reference pictures under it), or a child cannot tell which top layer is wished.
class RandomCakeOnTheGamesScreens : public testing::DecorLabTest {
protected:
    static constexpr uint64_t kSeeds = 250;

    // Every picture shown under a node.
    static void Pictures(const Node* n, std::set<std::string>& out) {
        // Collects sprite names into a set, starting with the node itself and going through its
        // children. It looks at UI images only and does not ask whether a node is active, so
        // hidden card pictures count too. The node must not be null.
        if (const Image* image = n->Get<Image>(); image && image->sprite) out.insert(image->sprite.Name());
        for (size_t i = 0; i < n->ChildCount(); ++i) Pictures(n->Child(i), out);
    }

    struct Sweep {
        int clashes = 0;
        std::string first;  // the first clash, for the message
    };

    // Draws `kSeeds` designs on copies of the screen, each seeded, and counts the designs whose
    // decoy shows a card picture.
    Sweep Run(const char* rootName, bool twoTier) {
        Sweep sweep;
        const Node* original = Screen(rootName);
        // A function that returns a value cannot use the fatal assertions of the test library, so
        // the failure is recorded here and the next line leaves. The empty result by itself would
        // look like a clean sweep.
        EXPECT_NE(original, nullptr) << rootName;
        if (!original) return sweep;
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            // Seeded before the copy is made and switched on, so each design depends on its seed
            // alone and a reported clash can be repeated from the number in the message.
            engine->Rand().Seed(seed);
            Node* copy = engine->Instantiate(original);
            copy->SetActive(true);
            const RandCakeObj* c = copy->Get<RandCakeObj>();
            // Checks that the authored screen really has the number of tiers the caller states,
            // because the second tier's decoys are left out of the comparison when it says one.
            EXPECT_EQ(c->TwoTier(), twoTier) << rootName;
            std::set<std::string> card;
            Pictures(copy->Find("Canvas/OrderCard"), card);
            // The ordered toppers are on the card, so the check below compares real pictures.
            EXPECT_TRUE(card.contains(c->GridTopItem->sprite.Name())) << rootName << " seed " << seed;
            if (twoTier) {
                EXPECT_TRUE(card.contains(c->Top1LayerChild_Sp->sprite.Name())) << rootName << " seed " << seed;
            }
            // The places that can show a decoy: the tray, the hint, and the layer with its child
            // on the cake. The second tier adds only its two cake sprites.
            std::vector<const SpriteRenderer*> decoy = {c->GridTopItem2, c->PTopItem2Img, c->TopLayer2_Sp, c->TopLayer2Child_Sp};
            if (twoTier) decoy.insert(decoy.end(), {c->Top2Layer2_Sp, c->Top2Layer2Child_Sp});
            for (const SpriteRenderer* shown : decoy) {
                if (!card.contains(shown->sprite.Name())) continue;
                if (sweep.clashes == 0)
                    sweep.first = "seed " + std::to_string(seed) + ": " + shown->node->Path() + " shows " + shown->sprite.Name();
                ++sweep.clashes;
                // One clash is enough for a design, so the total counts designs and not sprites
                // and can be read as so many out of kSeeds.
                break;
            }
            engine->Destroy(copy);
            Frames(1);
        }
        return sweep;
    }
};

TEST_F(RandomCakeOnTheGamesScreens, NoDecoyShowsAPictureOfTheCard) {
    engine->Store().SetInt("LabScreen", -1);  // every screen stays as authored, off
    ASSERT_TRUE(engine->LoadScene("DecorLab"));
    Frames(1);
    // The first screen has one tier and the second has two; Run checks this against each copy.
    // Both are swept even if the first has clashes.
    for (const auto& [root, twoTier] : {std::pair{"DecorRand", false}, std::pair{"DecorRandDouble", true}}) {
        const Sweep sweep = Run(root, twoTier);
        EXPECT_EQ(sweep.clashes, 0) << root << ": " << sweep.clashes << " of " << kSeeds << " designs, first " << sweep.first;
    }
}

TEST(RandomCakeFields, TheDesignFieldsComeFirstInTheirOwnOrderAndKinds) {
    const ComponentType* type = ComponentRegistry::Get().Find("RandCakeObj");
    ASSERT_NE(type, nullptr);
    // The position in this list is part of the test: each name must be found at the same index
    // among the registered fields, so a field added or moved among them fails from that point on.
    const std::vector<std::string> design = {
        "Match2BaseCream", "Match2FrontCream", "Match2TopLayer", "MatchBaseCream", "MatchFrontCream", "MatchTopLayer",
        "MatchToppings", "MatchDeco", "MatchDco2", "MatchChocoCube", "RefBaseCream", "RefFrontCream", "RefTopLayer",
        "RefToppings", "CakeCream_Sp", "FrontIcing_Sp", "TopLayer_Sp", "TopLayerChild_Sp", "TopLayer2_Sp",
        "TopLayer2Child_Sp", "Toppings_Sp", "Deco1_Sp", "Deco2_Sp", "Top1Layer_Sp", "Top1LayerChild_Sp", "Top2Layer2_Sp",
        "Top2Layer2Child_Sp", "ChocoCube_Sp", "GridTopItem", "GridTopItem2", "GridChocoCube", "GridSticks",
        "DraggableBaseBrush", "DraggableCreamBrush", "BaseCreamImgs", "FrontCreamImgs", "TopLayerImgs",
        "TopLayerChildImgs", "Top1LayerImgs", "Top1LayerChildImgs", "ToppingImgs", "Deco1Imgs", "Deco2Imgs", "ChocoImgs",
        "FullChocoCube_Sp", "CreamBrushes", "FrontCreamBrushes", "BaseCream_Num", "FrontCream_Num", "TopLayer_Num",
        "Top1Layer_Num", "TopLayer2_Num", "Top1Layer2_Num", "Toppings_Num", "Deco1_Num", "Deco2_Num", "Choco_Num",
        "PBaseBrushImg", "PCreamBrushImg", "PTopItemImg", "PSticksImg", "PTopItem2Img", "PChocoCubeImg",
        "CreamBaseColors", "CreamFrontColors", "TopColors"};
    // There must be more fields than the design's own, since the loop indexes all of these and the
    // check after it reads the one that follows.
    ASSERT_GT(type->fields.size(), design.size());
    for (size_t i = 0; i < design.size(); ++i) {
        EXPECT_EQ(type->fields[i].name, design[i]) << i;
        // The ten drawn indices are the names that end in "_Num", and they are expected to be
        // hidden from the editor; every other design field must be open to it.
        EXPECT_EQ(type->fields[i].editor, !design[i].ends_with("_Num")) << design[i];
    }
    EXPECT_EQ(type->fields[design.size()].name, "DisCheck");  // then the shared fields
    EXPECT_NE(type->FindField("HeartBarText"), nullptr);    // of its own row

    // The kinds a screen file writes: paths to UI images and to sprites, lists of paths, lists of
    // sprite names, lists of colours; the indices are the game's own.
    static_assert(std::is_same_v<decltype(RandCakeObj::Match2BaseCream), Image*>);
    static_assert(std::is_same_v<decltype(RandCakeObj::RefToppings), Image*>);
    static_assert(std::is_same_v<decltype(RandCakeObj::CakeCream_Sp), SpriteRenderer*>);
    static_assert(std::is_same_v<decltype(RandCakeObj::PChocoCubeImg), SpriteRenderer*>);
    static_assert(std::is_same_v<decltype(RandCakeObj::ChocoCube_Sp), std::vector<SpriteRenderer*>>);
    const std::pair<const char*, const char*> kinds[] = {
        {"BaseCreamImgs", "list of sprite"}, {"FullChocoCube_Sp", "list of sprite"},
        {"TopColors", "list of colour"},     {"Choco_Num", "int"},
    };
    // The result of the lookup is used without a null check, so only names that are registered
    // fields may be listed above; the four there now also appear in the design list.
    for (const auto& [name, kind] : kinds) EXPECT_EQ(type->FindField(name)->typeName, kind) << name;
}

}  // namespace
}  // namespace cs
