// The gift family's category draws over every r of every row.
#include <gtest/gtest.h>

#include <map>

#include "../platform/EngineTestSupport.h"
#include "rewards/GiftDraw.h"
#include "order/GiftAnimWork.h"

namespace cs::testing {
namespace {

using R = GiftReward;

// The expected reward of each r, as bands [from, to] inclusive.
struct Band {
    int from, to;
    R reward;
};
// The three counts in locked are ovens, plates and customers, in that order: {1, 0, 4} is one
// oven, no plate and four customers still locked.
struct DrawCase {
    const char* name;
    LockedCounts locked;
    // Draws run from 0 to range - 1. A range of 0 means the reward is settled without a draw, and
    // the first band holds it.
    int range;
    std::vector<Band> bands;
};

// The first band that holds r wins, so bands must not overlap. An r outside them all is recorded
// as a failure; the Nothing returned after it only lets the loop go on.
R Expected(const DrawCase& c, int r) {
    for (const Band& b : c.bands)
        if (r >= b.from && r <= b.to) return b.reward;
    ADD_FAILURE() << c.name << ": no band for r = " << r;
    return R::Nothing;
}

void CheckEveryR(const DrawCase& c, int (*range)(const LockedCounts&), R (*category)(const LockedCounts&, int)) {
    // A wrong range leaves this helper only, so the caller's loop still checks its remaining
    // cases.
    ASSERT_EQ(range(c.locked), c.range) << c.name;
    if (c.range == 0) {
        EXPECT_EQ(category(c.locked, 0), c.bands.at(0).reward) << c.name;
        return;
    }
    for (int r = 0; r < c.range; ++r) EXPECT_EQ(category(c.locked, r), Expected(c, r)) << c.name << " r = " << r;
}

TEST(GiftDrawTest, GiftPopRowsGiveOneRewardForEveryR) {
    const std::vector<DrawCase> cases = {
        {"ovens and plates", {2, 3, 4}, 80, {{0, 10, R::Oven}, {11, 40, R::Plate}, {41, 79, R::Hearts}}},
        {"only ovens", {1, 0, 4}, 40, {{0, 20, R::Oven}, {21, 39, R::Hearts}}},
        {"only plates", {0, 2, 4}, 40, {{0, 20, R::Plate}, {21, 39, R::Hearts}}},
        // Customers still locked do not matter to GiftPop.
        {"nothing of its kinds", {0, 0, 6}, 0, {{0, 0, R::Hearts}}},
    };
    for (const DrawCase& c : cases) CheckEveryR(c, GiftPopDrawRange, GiftPopCategory);
}

TEST(GiftDrawTest, GiftPopOnBtnGapsAndEmptyCustomerBandPayHearts) {
    // Locked customers alone give range 0 and hearts, while beside a locked oven or plate they get
    // the top 19 values, such as 41 to 59 of 60.
    const std::vector<DrawCase> cases = {
        // r = 80 falls between the hearts and the customers: hearts.
        {"all kinds", {1, 1, 1}, 100, {{0, 10, R::Oven}, {11, 40, R::Plate}, {41, 80, R::Hearts}, {81, 99, R::Customer}}},
        {"ovens, no plates", {1, 0, 2}, 60, {{0, 20, R::Oven}, {21, 40, R::Hearts}, {41, 59, R::Customer}}},
        // With no customer locked the customer band pays hearts.
        {"ovens and plates, no customers", {1, 1, 0}, 60, {{0, 20, R::Oven}, {21, 59, R::Hearts}}},
        // r = 40 falls between the hearts and the customers: hearts.
        {"plates only", {0, 2, 3}, 60, {{0, 20, R::Plate}, {21, 40, R::Hearts}, {41, 59, R::Customer}}},
        {"plates, no customers", {0, 2, 0}, 60, {{0, 20, R::Plate}, {21, 59, R::Hearts}}},
        {"customers only", {0, 0, 5}, 0, {{0, 0, R::Hearts}}},
    };
    for (const DrawCase& c : cases) CheckEveryR(c, GiftPopOnBtnDrawRange, GiftPopOnBtnCategory);
}

TEST(GiftDrawTest, TimedGiftGivesAnOvenOrAPlateOrNothing) {
    // Only with both kinds locked is there a draw, 0 for the oven and 1 for the plate. Locked
    // customers change nothing here.
    const std::vector<DrawCase> cases = {
        {"both", {1, 1, 0}, 2, {{0, 0, R::Oven}, {1, 1, R::Plate}}},
        {"only ovens", {3, 0, 0}, 0, {{0, 0, R::Oven}}},
        {"only plates", {0, 3, 2}, 0, {{0, 0, R::Plate}}},
        {"nothing", {0, 0, 4}, 0, {{0, 0, R::Nothing}}},
    };
    for (const DrawCase& c : cases) CheckEveryR(c, HourlyGiftDrawRange, HourlyGiftCategory);
}

TEST(GiftDrawTest, PercentShowsAtMostSevenDigitsWithoutTrailingZeros) {
    // Adding 0.12f step by step lets float rounding build up, which the text must hide: three
    // steps read 36 %. The ninth reaches 1.08 and shows 108 %, so the text is not capped at 100.
    float share = 0.0f;
    std::vector<std::string> shown;
    for (int i = 0; i < 9; ++i) {
        share += 0.12f;
        shown.push_back(GiftAnimWork::PercentText(share, true));
    }
    EXPECT_EQ(shown[0], "12 %");
    EXPECT_EQ(shown[2], "36 %");
    EXPECT_EQ(shown[7], "96 %");
    EXPECT_EQ(shown[8], "108 %");
    // The flag decides whether a space stands before the percent sign.
    EXPECT_EQ(GiftAnimWork::PercentText(0.25f, false), "25%");
}

}  // namespace
}  // namespace cs::testing
