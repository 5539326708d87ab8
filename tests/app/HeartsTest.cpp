// The hearts balance's door: what a counter shows, what a purchase and a payout write, and that
// reading never writes.
#include <gtest/gtest.h>

#include <optional>

#include "../platform/EngineTestSupport.h"
#include "app/Hearts.h"

namespace cs::testing {
namespace {

class HeartsTest : public EngineTest {};

TEST_F(HeartsTest, SpendChecksThePriceAtTheMomentItSubtracts) {
    ProgressStore& store = engine->Store();
    store.SetInt("HeartsCollect", 24);
    EXPECT_FALSE(Hearts::TrySpend(25));
    EXPECT_EQ(store.GetInt("HeartsCollect"), 24);
    Hearts::Add(1);
    EXPECT_TRUE(Hearts::TrySpend(25));
    EXPECT_EQ(store.GetInt("HeartsCollect"), 0);
    EXPECT_FALSE(Hearts::TrySpend(25));
    EXPECT_EQ(store.GetInt("HeartsCollect"), 0);
}

TEST_F(HeartsTest, BalanceNeverGoesBelowZeroNorWraps) {
    ProgressStore& store = engine->Store();
    store.SetInt("HeartsCollect", -40);  // an edited store
    EXPECT_EQ(Hearts::Balance(), 0);
    EXPECT_EQ(Hearts::Add(-5), 0);
    EXPECT_EQ(Hearts::Add(3), 3);
    store.SetInt("HeartsCollect", 2147483600);
    EXPECT_EQ(Hearts::Add(1000), 2147483647);
    // Several payouts in one frame each add on the balance the last one wrote.
    store.SetInt("HeartsCollect", 10);
    Hearts::Add(1);
    Hearts::Add(5);
    EXPECT_TRUE(Hearts::TrySpend(16));
    EXPECT_EQ(store.GetInt("HeartsCollect"), 0);
}

TEST_F(HeartsTest, ABalanceBelowZeroShowsAsZeroAndStaysStored) {
    struct Case {
        std::optional<int> stored;
        int balance;
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, 0, "0"}, {-3, 0, "0"}, {-2147483647 - 1, 0, "0"}, {0, 0, "0"}, {7, 7, "7"}, {2147483647, 2147483647, "2147483647"},
    };
    for (const Case& c : cases) {
        ProgressStore& store = engine->Store();
        if (c.stored) store.SetInt("HeartsCollect", *c.stored);
        EXPECT_EQ(Hearts::Balance(), c.balance) << c.shown;
        EXPECT_EQ(Hearts::Shown(), c.shown);
        // Reading leaves the store as it was: a stored -3 is still -3 (or no key at all).
        EXPECT_EQ(store.HasKey("HeartsCollect"), c.stored.has_value()) << c.shown;
        if (c.stored) {
            EXPECT_EQ(store.GetInt("HeartsCollect"), *c.stored) << c.shown;
        }
    }
}

TEST_F(HeartsTest, APurchaseFromABalanceBelowZeroLeavesItStored) {
    ProgressStore& store = engine->Store();
    store.SetInt("HeartsCollect", -3);
    EXPECT_FALSE(Hearts::TrySpend(1));
    EXPECT_EQ(store.GetInt("HeartsCollect"), -3);
    // A payout counts from 0.
    EXPECT_EQ(Hearts::Add(2), 2);
    EXPECT_EQ(store.GetInt("HeartsCollect"), 2);
}

}  // namespace
}  // namespace cs::testing
