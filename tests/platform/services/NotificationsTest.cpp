// Reminders survive a restart because they live in the progress database, and initialising
// with "cancel pending" drops only the ones not yet delivered.
#include <gtest/gtest.h>

#include "tests/platform/EngineTestSupport.h"
#include "platform/services/Notifications.h"

namespace cs {
namespace {

// Schedule writes each reminder through to the database file, and Open reads back what the file
// holds, in the order scheduled. The first object is gone before the second opens, so the second
// can only know the two reminders from disk. The third opens the same file after Initialize(true),
// which shows that the pending ones were deleted there and not just from the second object's list.
TEST(NotificationsTest, ScheduledRemindersAreKeptInTheDatabase) {
    const auto dir = testing::MakeTempDir("reminders");
    const auto file = dir / "progress.db";
    {
        Notifications n;
        ASSERT_TRUE(n.Open(file));
        n.Schedule("Warm oven", "Come and bake", 1000, "icon_0", "icon_1", "Opened from Minimized Notification");
        n.Schedule("Gift", "Open it", 2000, "icon_0", "icon_1", "x");
        ASSERT_EQ(n.All().size(), 2u);
    }
    Notifications again;
    ASSERT_TRUE(again.Open(file));
    ASSERT_EQ(again.All().size(), 2u);
    EXPECT_EQ(again.All()[0].title, "Warm oven");
    EXPECT_EQ(again.All()[0].dueUtcTicks, 1000);
    EXPECT_EQ(again.All()[0].data, "Opened from Minimized Notification");
    EXPECT_EQ(again.All()[1].largeIcon, "icon_1");
    again.Initialize(false);
    EXPECT_EQ(again.All().size(), 2u);
    again.Initialize(true);
    EXPECT_TRUE(again.All().empty());
    Notifications third;
    ASSERT_TRUE(third.Open(file));
    EXPECT_TRUE(third.All().empty());
}

TEST(NotificationsTest, TextsWithQuotesAndShellCharactersAreStoredAsData) {
    const auto dir = testing::MakeTempDir("reminders-text");
    Notifications n;
    ASSERT_TRUE(n.Open(dir / "progress.db"));
    const std::string title = "It's \"cake\" time; rm -rf / $(boom)";
    n.Schedule(title, "`x`", 5, "icon_0", "icon_1", "");
    // n is still open here, so the row must be in the file once Schedule returns, not only after n
    // is destroyed.
    Notifications again;
    ASSERT_TRUE(again.Open(dir / "progress.db"));
    ASSERT_EQ(again.All().size(), 1u);
    EXPECT_EQ(again.All()[0].title, title);
}

}  // namespace
}  // namespace cs
