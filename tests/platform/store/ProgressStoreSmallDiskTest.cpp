// The progress store on a small disk (a SQLite VFS with a quota): the log stays small over 35 orders,
// saving comes back when space returns, and a killed run's grown log is given back at the next open.
#include "tests/platform/store/ProgressStoreTestSupport.h"
#include "tests/support/QuotaVfs.h"

#include <functional>

namespace cs::testing {
namespace {

// ---- a small disk
//
// The data folder on a disk of 256 KiB (a SQLite VFS that refuses to grow the folder's files past
// that, as a full disk does), shared with the game's other files.

// One order's commits as the game's frames make them: the scene's counters, the stars, the order's
// own hearts, the hearts flying to the counter, the bars, then the order counter.
void PlayOrder(ProgressStore& store, int order, const std::function<void()>& afterCommit) {
    auto frame = [&](const std::function<void()>& change) {
        change();
        store.Commit();
        afterCommit();
    };
    frame([&] {
        store.AddInt("GiftPref", 1);
        store.AddInt("oneTime", 1);
        store.AddInt("OnlyOneTime", 1);
    });
    for (int star = 0; star < 3; ++star) frame([&] { store.AddInt("HeartsCollect", 1); });
    const std::string key = "CakeHeart" + std::to_string(order);
    frame([&] { store.SetInt(key, 0); });
    for (int heart = 0; heart < 3; ++heart) frame([&] { store.AddInt(key, 1); });
    for (int heart = 0; heart < 3; ++heart) frame([&] { store.AddInt("HeartsCollect", 1); });
    frame([&] { store.SetFloat("GiftPercent", static_cast<float>(order % 4) * 0.25f); });
    frame([&] { store.SetFloat("BarValPref", static_cast<float>(order % 3) / 3.0f); });
    frame([&] { store.SetInt("CakeNum", order + 1); });
}

uintmax_t WalBytes(const fs::path& file) {
    std::error_code error;
    const uintmax_t size = fs::file_size(fs::path(file) += "-wal", error);
    return error ? 0 : size;
}

TEST_F(ProgressStoreTest, OnASmallDiskTheLogStaysSmallAndSavingComesBackWhenSpaceReturns) {
    fs::create_directories(file_.parent_path());
    testing::QuotaDisk disk(file_.parent_path(), 256 * 1024);
    WriteBytes(file_.parent_path() / "analytics.jsonl", std::string(120 * 1024, 'a'));  // the game's other files
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);

    // 35 orders: the log is cut back as it goes, so it never holds more than a few dozen pages.
    uintmax_t largestLog = 0;
    bool allSaved = true;
    for (int order = 0; order < 35; ++order) {
        PlayOrder(*store, order, [&] {
            largestLog = std::max(largestLog, WalBytes(file_));
            allSaved = allSaved && !store->HasPendingChanges();
        });
    }
    EXPECT_TRUE(allSaved) << "the disk filled up: " << testing::QuotaDisk::Refused() << " writes refused";
    EXPECT_LE(largestLog, 96u * 1024) << "the write-ahead log grew to " << largestLog << " bytes";
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeNum'"), std::vector<std::string>{"35"});
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"), std::vector<std::string>{"210"});
    EXPECT_TRUE(store->TakeNotice().empty());

    // The disk fills in the middle of the run, twice. Each time the grown-up gets the notice once,
    // the changes wait in memory, and they are saved within a retry's time of the space coming back.
    for (int episode = 0; episode < 2; ++episode) {
        SCOPED_TRACE("episode " + std::to_string(episode));
        const fs::path other = file_.parent_path() / "screenshot.png";
        // Full even when the log is cut back: the space the log holds could otherwise be given back.
        WriteBytes(other, std::string(256 * 1024 - testing::QuotaDisk::Used() + WalBytes(file_), 'p'));
        const int refusedBefore = testing::QuotaDisk::Refused();
        store->AddInt("HeartsCollect", 1);
        EXPECT_FALSE(store->Commit());
        EXPECT_GT(testing::QuotaDisk::Refused(), refusedBefore);
        EXPECT_NE(store->TakeNotice().find("can't save right now"), std::string::npos);
        for (int frame = 0; frame < 2 * ProgressStore::kRetryEveryCommits; ++frame) {
            store->AddInt("HeartsCollect", frame % 2 == 0 ? 1 : 0);
            store->SetInt("BgPref", frame % 7);
            EXPECT_FALSE(store->Commit());
        }
        EXPECT_TRUE(store->TakeNotice().empty()) << "once per time saving stops";
        EXPECT_TRUE(store->HasPendingChanges());

        fs::remove(other);
        int frames = 0;
        while (!store->Commit() && frames < 2 * ProgressStore::kRetryEveryCommits) {
            ++frames;
        }
        EXPECT_LT(frames, ProgressStore::kRetryEveryCommits);
        EXPECT_FALSE(store->HasPendingChanges());
        EXPECT_TRUE(LogMentions("works again"));
        const int32_t hearts = store->GetInt("HeartsCollect");
        EXPECT_EQ(hearts, 210 + (episode + 1) * (1 + ProgressStore::kRetryEveryCommits));
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"),
                  std::vector<std::string>{std::to_string(hearts)});
        EXPECT_TRUE(store->TakeNotice().empty());
    }

    // Saving fails just before an order starts. What waited from before is saved as soon as space
    // returns, in the middle of the order; the order's own changes still wait for it to be settled.
    const fs::path other = file_.parent_path() / "screenshot.png";
    WriteBytes(other, std::string(256 * 1024 - testing::QuotaDisk::Used() + WalBytes(file_), 'p'));
    const int32_t before = store->AddInt("HeartsCollect", 5);
    EXPECT_FALSE(store->Commit());
    store->BeginHold();
    store->AddInt("HeartsCollect", 3);
    store->SetInt("CakeHeart35", 3);
    fs::remove(other);
    for (int frame = 0; frame <= ProgressStore::kRetryEveryCommits; ++frame) {
        store->Commit();
    }
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"),
              std::vector<std::string>{std::to_string(before)});
    EXPECT_TRUE(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeHeart35'").empty());
    EXPECT_TRUE(store->HasPendingChanges());
    store->SetInt("CakeNum", 36);
    store->EndHold();
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"),
              std::vector<std::string>{std::to_string(before + 3)});
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeHeart35'"), std::vector<std::string>{"3"});

    store.reset();
    EXPECT_FALSE(fs::exists(fs::path(file_) += "-wal")) << "closing moves the log into the file";
}

// A run killed with a grown log (an older game, or SQLite's own checkpoint that waits for 1000 pages)
// leaves the disk nearly full, the log holding the space. The next start moves the log into the
// file and cuts it back, so saving works at once and the killed run's commits are all there.
TEST_F(ProgressStoreTest, ALogThatFillsTheDiskIsGivenBackWhenTheStoreOpens) {
    MakeThirtyFiveOrderStore(file_);
    testing::QuotaDisk disk(file_.parent_path(), 64u << 20);
    RunChildUntilKilled([this] {
        sqlite3* db = nullptr;
        if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr) != SQLITE_OK) {
            _exit(3);
        }
        for (int i = 0; i < 60; ++i) {
            sqlite3_exec(db, "UPDATE kv SET ival = ival + 1 WHERE key = 'HeartsCollect'", nullptr, nullptr, nullptr);
        }
        raise(SIGKILL);
    });
    const uintmax_t grown = WalBytes(file_);
    ASSERT_GT(grown, 200u * 1024);
    disk.Resize(testing::QuotaDisk::Used() + 6 * 1024);

    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_TRUE(report.notice.empty());
    EXPECT_EQ(store->GetInt("HeartsCollect"), 464);
    EXPECT_LT(WalBytes(file_), grown / 4);
    bool allSaved = true;
    for (int order = 35; order < 40; ++order) {
        PlayOrder(*store, order, [&] { allSaved = allSaved && !store->HasPendingChanges(); });
    }
    EXPECT_TRUE(allSaved) << testing::QuotaDisk::Refused() << " writes refused";
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"), std::vector<std::string>{"494"});
}

}  // namespace
}  // namespace cs::testing
