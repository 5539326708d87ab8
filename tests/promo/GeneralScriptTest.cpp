// The share's names: the moment's stamp without leading zeros, and the share sheet's free name in
// the pictures folder that never replaces a picture already copied there.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/ShareSheet.h"
#include "promo/GeneralScript.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

TEST(ShareStampTest, EachFieldWithoutLeadingZeros) {
    struct Case {
        const char* iso;
        const char* stamp;
    };
    const Case cases[] = {
        {"2025-12-31T23:59:59", "20251231_235959"},
        {"2026-01-01T00:00:00", "202611_000"},
        {"2026-03-07T09:05:03", "202637_953"},
        {"2026-11-01T10:00:00+02:00", "2026111_1000"},  // local time, as the player's clock shows it
        {"2026-01-11T10:00:00", "2026111_1000"},        // the same name for another day
    };
    for (const Case& c : cases) {
        const std::optional<WallInstant> moment = ParseIsoLocal(c.iso);
        ASSERT_TRUE(moment) << c.iso;
        EXPECT_EQ(ShareStamp(*moment), c.stamp) << c.iso;
    }
}

TEST(ShareSheetTest, AFreeNameNeverReplacesAPictureAlreadyThere) {
    const std::filesystem::path folder = MakeTempDir("share-names");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000.png");
    WriteFile(folder / "TempImages2026111_1000.png", "first");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000 (2).png");
    WriteFile(folder / "TempImages2026111_1000 (2).png", "second");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000 (3).png");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cs::testing
