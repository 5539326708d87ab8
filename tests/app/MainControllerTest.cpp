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

// The camera keeps the 9:16 width of the scenes in view: narrower areas (tall phones, a screen less
// the banner's band) widen it in proportion, 9:16 and wider keep the editor's size.
TEST(MainControllerRules, TheCameraKeepsTheLaidOutWidthOnNarrowScreens) {
    struct Case {
        float w, h;
        float size;
    };
    const Case cases[] = {
        {1080, 1920, 9.6f},            // 9:16 as laid out
        {1536, 2048, 9.6f},            // 3:4 tablet: wider, unchanged
        {1080, 2160, 10.8f},           // 9:18
        {1080, 2340, 11.7f},           // 9:19.5
        {1080, 1770, 9.6f},            // 9:16 less the banner's band: wider than 9:16
        {1080, 2160 - 155.3f, 10.02f}, // 9:18 less the band
    };
    for (const Case& c : cases) {
        const float fitted = CamRez::FittedSize(9.6f, c.w, c.h);
        EXPECT_NEAR(fitted, c.size, 0.01f) << c.w << "x" << c.h;
        EXPECT_GE(2.0f * fitted * c.w / c.h, 10.8f - 1e-3f) << "the whole laid-out width shows";
    }
}

}  // namespace
}  // namespace cs
