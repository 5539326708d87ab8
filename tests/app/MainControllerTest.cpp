// The main controller's small rules: the catalogue index carried by a portrait's name, the
// countdown's text, and which screens count as tall for the camera fit.
#include <gtest/gtest.h>

#include "app/MainController.h"
#include "app/SceneCompanions.h"

namespace cs {
namespace {

TEST(MainControllerRules, CustomerIndexIsTheNumberAfterTheFirstComma) {
    struct Case {
        const char* name;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"Mia,0", 0},        {"Anything at all,7", 7}, {"a,12,extra", 12}, {"Leo,-3", -3},
        {"NoComma", std::nullopt}, {"Trailing,", std::nullopt}, {"Mixed,7x", std::nullopt},
        {",5", 5},           {"Big,99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CustomerIndexFromName(c.name), c.index) << c.name;
}

TEST(MainControllerRules, TimeFormatShowsHoursMinutesSeconds) {
    EXPECT_EQ(MainController::TimeFormat(0), "00:00:00");
    EXPECT_EQ(MainController::TimeFormat(28799), "07:59:59");
    EXPECT_EQ(MainController::TimeFormat(3661), "01:01:01");
    EXPECT_EQ(MainController::TimeFormat(59), "00:00:59");
}

TEST(MainControllerRules, TallScreensAreThoseWhoseAspectRoundsToAtMostPointFortyNine) {
    struct Case {
        int w, h;
        bool tall;
    };
    const Case cases[] = {
        {1080, 1920, false},  // 9:16
        {1080, 2160, false},  // 9:18 is exactly 0.5
        {1080, 2340, true},   // 9:19.5
        {1080, 2400, true},   // 9:20
        {490, 1000, true},    // exactly 0.49
        {4949, 10000, true},  // 0.4949 rounds to 0.49
        {4951, 10000, false}, // 0.4951 rounds to 0.50
    };
    for (const Case& c : cases) EXPECT_EQ(CamRez::IsTall(c.w, c.h), c.tall) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace cs
