// The progress store killed with SIGKILL (the child of a fork) while it works: committed writes stay,
// a commit is whole or absent, and a held order is saved whole or not at all.
#include "tests/platform/store/ProgressStoreTestSupport.h"

#include <signal.h>

namespace cs::testing {
namespace {

TEST_F(ProgressStoreTest, KilledProcessKeepsCommittedAndLosesOnlyUncommittedWrites) {
    RunChildUntilKilled([this] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) {
            _exit(3);
        }
        store.SetInt("HeartsCollect", 42);
        store.SetText("StartHour", "-8585000000000000000");
        if (!store.Commit()) {
            _exit(4);
        }
        store.SetInt("HeartsCollect", 99);
        store.SetInt("Uncommitted", 1);
        raise(SIGKILL);
    });
    EXPECT_TRUE(IntegrityOk(file_));
    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_FALSE(report.recovered);
    EXPECT_EQ(store->GetInt("HeartsCollect"), 42);
    EXPECT_EQ(store->GetText("StartHour"), "-8585000000000000000");
    EXPECT_FALSE(store->HasKey("Uncommitted"));
}

TEST_F(ProgressStoreTest, KillDuringCommitsLeavesAConsistentFile) {
    for (const int delayMs : {1, 15, 60, 150}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        int ready[2] = {-1, -1};
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            if (!store.Open(file_).ok) {
                _exit(3);
            }
            const int32_t start = store.GetInt("a");
            for (int32_t i = start + 1;; ++i) {
                // Three keys per transaction: a torn commit would show them disagreeing.
                store.SetInt("a", i);
                store.SetFloat("b", static_cast<float>(i));
                store.SetText("c", std::string(static_cast<size_t>(i % 700), 'x') + std::to_string(i));
                if (!store.Commit()) {
                    _exit(4);
                }
                if (i == start + 1) {
                    const char byte = 1;
                    (void)!write(ready[1], &byte, 1);
                }
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child never committed";
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_TRUE(IntegrityOk(file_));
        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_FALSE(report.recovered);
        const int32_t a = store->GetInt("a");
        EXPECT_GE(a, 1);
        EXPECT_EQ(store->GetFloat("b"), static_cast<float>(a));
        EXPECT_EQ(store->GetText("c"), std::string(static_cast<size_t>(a % 700), 'x') + std::to_string(a));
    }
}

// What one order changes is held and written in one transaction: a process killed in the middle
// of an order (its hearts paid, the order counter not yet moved) left none of it in the file, and
// one killed after the order was settled left all of it.
TEST_F(ProgressStoreTest, AHeldOrderIsSavedWholeOrNotAtAll) {
    {
        auto store = MakeStore();
        ASSERT_TRUE(store->Open(file_).ok);
        store->SetInt("CakeNum", 34);
        store->SetInt("HeartsCollect", 401);
    }
    // Frames of one order: the scene's counter, its hearts, the bar; the counter moves last.
    auto order = [](ProgressStore& store, int n, bool settle) {
        store.BeginHold();
        store.AddInt("oneTime", 1);
        store.Commit();
        for (int heart = 0; heart < 3; ++heart) {
            store.AddInt("HeartsCollect", 1);
            store.AddInt("CakeHeart" + std::to_string(n), 1);
            store.Commit();
        }
        store.SetFloat("BarValPref", 0.5f);
        store.Commit();
        if (settle) {
            store.SetInt("CakeNum", n + 1);
            store.EndHold();
            store.Commit();
        }
    };
    RunChildUntilKilled([&] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) _exit(3);
        order(store, 34, false);
        if (!store.HasPendingChanges() || store.CommitNow()) _exit(4);  // held through a focus loss too
        raise(SIGKILL);
    });
    EXPECT_EQ(RawQuery(file_, "SELECT key || '=' || ival FROM kv ORDER BY key"),
              (std::vector<std::string>{"CakeNum=34", "HeartsCollect=401"}));

    RunChildUntilKilled([&] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) _exit(3);
        order(store, 34, true);
        order(store, 35, false);
        raise(SIGKILL);
    });
    EXPECT_EQ(RawQuery(file_, "SELECT key || '=' || ival FROM kv WHERE type = 0 ORDER BY key"),
              (std::vector<std::string>{"CakeHeart34=3", "CakeNum=35", "HeartsCollect=404", "oneTime=1"}));

    // Closing in the middle of an order writes what the game has, as it stands.
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    order(*store, 35, false);
    EXPECT_TRUE(store->Holding());
    store->Close();
    EXPECT_FALSE(store->Holding());
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"), std::vector<std::string>{"407"});
}

// What is no order's (a grown-up's switch, the reminders marked as scheduled) is saved in the
// middle of a held order, as it stands: a process killed before the order is settled keeps it,
// while the order's own changes are left out as before.
TEST_F(ProgressStoreTest, AChangeSavedOutsideTheHoldOutlivesAKillInTheMiddleOfTheOrder) {
    {
        auto store = MakeStore();
        ASSERT_TRUE(store->Open(file_).ok);
        store->SetInt("CakeNum", 34);
        store->SetInt("HeartsCollect", 401);
    }
    RunChildUntilKilled([&] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) _exit(3);
        store.BeginHold();
        store.AddInt("HeartsCollect", 2);
        store.SetInt("SoundPref", 1);
        store.SaveOutsideHold("SoundPref");
        store.SaveOutsideHold("NoSuchKey");  // nothing to save: no row appears
        store.Commit();
        store.SetInt("NotificationSent", 1);
        store.SaveOutsideHold("NotificationSent");
        store.AddInt("HeartsCollect", 1);
        if (!store.HasPendingChanges() || store.CommitNow()) _exit(4);  // the order still waits
        raise(SIGKILL);
    });
    EXPECT_EQ(RawQuery(file_, "SELECT key || '=' || ival FROM kv ORDER BY key"),
              (std::vector<std::string>{"CakeNum=34", "HeartsCollect=401", "NotificationSent=1", "SoundPref=1"}));
}

}  // namespace
}  // namespace cs::testing
