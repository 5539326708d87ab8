// The serving screens' rules: the ingredient schedule order by order, the percent text, the
// hearts an order earns and the bonus the check offers, and the rewarded skip on the lab scene
// (the real scene loader and store, with a one-node game scene standing in for the next order).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../platform/EngineTestSupport.h"
#include "app/GameManager.h"
#include "order/IngredientSchedule.h"
#include "order/OrderCheck_Obj.h"
#include "order/OrderComp_Obj.h"
#include "order/SkipIngreLock_Obj.h"

namespace cs {
namespace {

// ---------------------------------------------------------------- the schedule

TEST(IngredientSchedule, OneServedOrderAtATime) {
    struct Case {
        int n;
        float barBefore;
        int ingredientsBefore;
        float bar;
        int ingredients;
        int cakeNum;
        OrderOutcome outcome;
        int group;
    };
    const Case cases[] = {
        {0, 0.0f, 1, 0.5f, 1, 1, OrderOutcome::BarMoved, 0},          // the first order half fills the bar
        {1, 0.5f, 1, 0.0f, 2, 2, OrderOutcome::GroupUnlocked, 0},     // the second fills it: one ingredient
        {18, 0.0f, 10, 0.333f, 10, 19, OrderOutcome::BarMoved, 5},
        {19, 0.333f, 10, 0.666f, 10, 20, OrderOutcome::BarMoved, 5},
        {20, 0.666f, 10, 0.0f, 13, 21, OrderOutcome::GroupUnlocked, 5},  // 0.999 counts as full
        {23, 0.666f, 16, 0.0f, 18, 24, OrderOutcome::GroupUnlocked, 6},
        {29, 0.666f, 19, 0.0f, 20, 30, OrderOutcome::GroupUnlocked, 8},
        {30, 0.4f, 20, 0.4f, 20, 31, OrderOutcome::NoBar, -1},        // no bar any more
        {105, 0.0f, 20, 0.0f, 20, 106, OrderOutcome::NoBar, -1},
        {106, 0.0f, 20, 0.0f, 20, 106, OrderOutcome::NoBar, -1},      // the counter stops
        {-2, 0.995f, 1, 0.995f, 1, -1, OrderOutcome::NoBar, -1},      // an edited save: no row, no unlock
    };
    for (const Case& c : cases) {
        IngredientProgress p{c.n, c.barBefore, c.ingredientsBefore};
        EXPECT_EQ(ServeOrder(p, true), c.outcome) << "n = " << c.n;
        EXPECT_NEAR(p.bar, c.bar, 1e-4f) << "n = " << c.n;
        EXPECT_EQ(p.ingredients, c.ingredients) << "n = " << c.n;
        EXPECT_EQ(p.cakeNum, c.cakeNum) << "n = " << c.n;
        EXPECT_EQ(ScheduleGroupFor(c.n), c.group) << "n = " << c.n;
    }
}

TEST(IngredientSchedule, PlayedInOrderTheBarFillsNineTimesAndEarnsAllTwenty) {
    IngredientProgress p;
    std::vector<int> fullAt;
    std::vector<int> counts{p.ingredients};
    for (int order = 0; order < 35; ++order) {
        const int n = p.cakeNum;
        if (ServeOrder(p, true) == OrderOutcome::GroupUnlocked) {
            fullAt.push_back(n);
            counts.push_back(p.ingredients);
        }
    }
    EXPECT_EQ(fullAt, (std::vector<int>{1, 5, 9, 13, 17, 20, 23, 26, 29}));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 4, 7, 10, 13, 16, 18, 19, 20}));
    EXPECT_EQ(p.cakeNum, 35);
    // Every group picture of the popup is shown on the way.
    for (int g = 0; g < kIngredientGroups; ++g) {
        bool seen = false;
        for (int n = 0; n < kScheduleOrders; ++n) seen = seen || ScheduleGroupFor(n) == g;
        EXPECT_TRUE(seen) << "group " << g;
    }
}

TEST(IngredientSchedule, TheBarAboveOneIsHeldOnlyByThePopupFromOrderFourteen) {
    IngredientProgress popup{15, 0.9f, 10};
    AdvanceBar(popup, true);
    EXPECT_FLOAT_EQ(popup.bar, 1.0f);
    IngredientProgress skip{15, 0.9f, 10};
    AdvanceBar(skip, false);
    EXPECT_FLOAT_EQ(skip.bar, 1.15f);
    IngredientProgress early{5, 0.9f, 4};  // before 14 the popup does not clamp either
    AdvanceBar(early, true);
    EXPECT_FLOAT_EQ(early.bar, 1.15f);
}

TEST(IngredientSchedule, SkippingTheFirstOrderNeverEarnsMoreThanTwentyIngredients) {
    // A skip moves the counter twice for one bar step, so later rows with bigger unlocks fill the
    // bar: without a cap this save reaches 24 ingredients, beyond the list's 20 pictures.
    IngredientProgress p;
    p.cakeNum = 1;  // the reward's own step
    ServeOrder(p, false);
    for (int order = 0; order < 40; ++order) ServeOrder(p, true);
    EXPECT_EQ(p.ingredients, kIngredientCount);
}

TEST(IngredientSchedule, PercentTextRoundsHalvesToEven) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.0f, "0 %"}, {0.5f, "50 %"}, {0.333f, "33 %"}, {0.666f, "67 %"}, {0.999f, "100 %"},
                          {0.125f, "12 %"}, {0.375f, "38 %"}, {1.0f, "100 %"}};
    for (const Case& c : cases) EXPECT_EQ(PercentText(c.value), c.text) << c.value;
}

// ---------------------------------------------------------------- hearts

TEST(OrderHearts, CompletionPaysOneAndOneMoreForEachPerfectStep) {
    struct Case {
        bool bake, cream, creamBool;
        int hearts;
    };
    const Case cases[] = {
        {false, false, false, 1}, {true, false, false, 2}, {false, true, true, 2}, {true, true, true, 3},
        {false, true, false, 1},  // a perfect cream without the ordered top layer earns nothing
        {true, true, false, 2},   {false, false, true, 1}, {true, false, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderComp_Obj::CompletionHearts(c.bake, c.cream, c.creamBool), c.hearts) << c.bake << c.cream << c.creamBool;
}

TEST(OrderHearts, TheFaceFollowsTheHearts) {
    EXPECT_EQ(OrderComp_Obj::FaceForHearts(1), 2);  // sad
    EXPECT_EQ(OrderComp_Obj::FaceForHearts(2), 0);  // neutral
    EXPECT_EQ(OrderComp_Obj::FaceForHearts(3), 1);  // happy
    EXPECT_EQ(OrderComp_Obj::FaceForHearts(0), -1);
    EXPECT_EQ(OrderComp_Obj::FaceForHearts(7), -1);
    EXPECT_EQ(OrderComp_Obj::HeartKey(12), "CakeHeart12");
}

TEST(OrderHearts, TheCheckOffersTwoPerExtraAndOneWithoutAny) {
    GameManager& gm = GameManager::Instance();  // process-wide: put back as found
    const bool saved[] = {gm.perfectBake, gm.perfectCream, gm.UnlockOven, gm.UnlockPlate};
    for (int mask = 0; mask < 16; ++mask) {
        gm.perfectBake = mask & 1;
        gm.perfectCream = mask & 2;
        gm.UnlockOven = mask & 4;
        gm.UnlockPlate = mask & 8;
        const int extras = __builtin_popcount(static_cast<unsigned>(mask));
        EXPECT_EQ(OrderCheck_Obj::BonusFor(gm), extras == 0 ? 1 : 2 * extras) << "flags " << mask;
    }
    gm.perfectBake = saved[0];
    gm.perfectCream = saved[1];
    gm.UnlockOven = saved[2];
    gm.UnlockPlate = saved[3];
}

// ---------------------------------------------------------------- the rewarded skip

class SkipTest : public testing::EngineTest {
protected:
    void SetUp() override {
        // The game's content, with a one-node game scene: the skip's load must not depend on it.
        content = testing::MakeTempDir("skip");
        std::filesystem::copy(CAKESHOP_SOURCE_CONTENT, content, std::filesystem::copy_options::recursive);
        testing::WriteFile(content / "scenes" / "Cake1.json", R"({"nodes": [{"name": "NextOrder"}]})");
        StartEngine(content);
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(content);
    }
    void OpenLab(int cakeNum, float bar, int ingredients) {
        engine->Store().SetInt("CakeNum", cakeNum);
        engine->Store().SetFloat("BarValPref", bar);
        engine->Store().SetInt("IngreToUnlock", ingredients);
        engine->Store().SetFloat("GiftPercent", 0.4f);
        ASSERT_TRUE(engine->LoadScene("OrderLab")) << engine->lastLoadError;
        Frames(2);
        ASSERT_NE(SkipIngreLock_Obj::instance, nullptr);
    }
    // What the skip reward does before it calls SkipCalculate.
    void Reward() {
        const int n = engine->Store().GetInt("CakeNum");
        if (n <= 24) engine->Store().SetInt("CakeNum", n + 1);
        SkipIngreLock_Obj::instance->SkipCalculate();
    }
    std::filesystem::path content;
};

TEST_F(SkipTest, SkippingAtFiveFillsTheBarOfTheNextRowAndStartsTheNextOrder) {
    OpenLab(5, 0.75f, 4);
    Reward();
    // Orders 6 to 9 settle 0.05 s after their bar moved.
    EXPECT_EQ(engine->Store().GetInt("CakeNum"), 6);
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("BarValPref"), 1.0f);
    Frames(4);
    EXPECT_EQ(engine->Store().GetInt("CakeNum"), 7);
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("BarValPref"), 0.0f);
    EXPECT_EQ(engine->Store().GetInt("IngreToUnlock"), 7);
    // The gift bar's fill stays a float: an int under the key would read as absent to the bar.
    ASSERT_TRUE(engine->Store().Find("GiftPercent").has_value());
    EXPECT_EQ(engine->Store().Find("GiftPercent")->type, StoreType::Float);
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("GiftPercent", -1.0f), 0.0f);
    EXPECT_EQ(engine->ActiveScene()->name, "Cake1");
}

TEST_F(SkipTest, ASecondCallDuringASkipIsIgnored) {
    OpenLab(2, 0.0f, 2);
    SkipIngreLock_Obj* skip = SkipIngreLock_Obj::instance;
    skip->SkipCalculate();
    skip->SkipCalculate();
    Frames(1);
    EXPECT_EQ(engine->Store().GetInt("CakeNum"), 3);
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("BarValPref"), 0.25f);
}

TEST_F(SkipTest, ACoverThatIsSwitchedOffStillPaysTheSkip) {
    OpenLab(7, 0.5f, 4);
    SkipIngreLock_Obj::instance->node->SetActive(false);
    SkipIngreLock_Obj::instance->SkipCalculate();
    EXPECT_EQ(engine->Store().GetInt("CakeNum"), 8);
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("BarValPref"), 0.75f);
    Frames(1);
    EXPECT_EQ(engine->ActiveScene()->name, "Cake1");
}

}  // namespace
}  // namespace cs
