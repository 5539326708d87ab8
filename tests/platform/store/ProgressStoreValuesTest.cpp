// The progress store's values and commits: defaults, types, exact round trips, writes held until a
// commit, a failed commit tried again, writes made before the file opens, and saturating counters.
#include "tests/platform/store/ProgressStoreTestSupport.h"

#include <cmath>
#include <limits>

namespace cs::testing {
namespace {

// Drives a ProgressStore through its public calls and, in the tests that use a file, also looks at
// the database from outside with RawQuery, so what memory shows and what the file holds are
// checked apart. Setters change memory at once; Commit, Close or the destructor carries the
// changes to the file. Tests that open the same file twice end the first store's scope or close it
// before the next open, because that is what puts its last writes on disk. The counter test needs
// no file and works in memory.
TEST_F(ProgressStoreTest, ReadsGiveTheDefaultForAbsentAndWrongTypeKeys) {
    ProgressStore store;
    EXPECT_EQ(store.GetInt("HeartsCollect"), 0);
    EXPECT_EQ(store.GetInt("HeartsCollect", 7), 7);
    EXPECT_EQ(store.GetFloat("BarValPref"), 0.0f);
    EXPECT_EQ(store.GetFloat("BarValPref", 0.5f), 0.5f);
    EXPECT_EQ(store.GetText("StartHour"), "");
    EXPECT_EQ(store.GetText("StartHour", "-8585"), "-8585");
    EXPECT_FALSE(store.HasKey("HeartsCollect"));
    EXPECT_FALSE(store.Find("HeartsCollect").has_value());

    store.SetInt("HeartsCollect", 12);
    store.SetFloat("BarValPref", 0.25f);
    store.SetText("StartHour", "-8585");
    store.SetInt("CakeHeart0", 0);  // a written zero is still a key

    // The defaults passed here differ from the written values, so a read that wrongly fell back to
    // its default would show.
    EXPECT_EQ(store.GetInt("HeartsCollect", 7), 12);
    EXPECT_EQ(store.GetFloat("BarValPref", 0.5f), 0.25f);
    EXPECT_EQ(store.GetText("StartHour", "x"), "-8585");
    // Wrong-type reads are not converted: they behave exactly like an absent key.
    EXPECT_EQ(store.GetFloat("HeartsCollect", 3.5f), 3.5f);
    EXPECT_EQ(store.GetText("HeartsCollect", "d"), "d");
    // The default -1 tells the two outcomes apart: converting 0.25 to an integer would give 0.
    EXPECT_EQ(store.GetInt("BarValPref", -1), -1);
    EXPECT_EQ(store.GetText("BarValPref"), "");
    EXPECT_EQ(store.GetInt("StartHour", -1), -1);
    EXPECT_EQ(store.GetFloat("StartHour"), 0.0f);

    EXPECT_TRUE(store.HasKey("CakeHeart0"));
    EXPECT_EQ(store.GetInt("CakeHeart0", 5), 0);
    EXPECT_FALSE(store.HasKey("CakeHeart1"));
    // Keys are case-sensitive.
    EXPECT_FALSE(store.HasKey("heartscollect"));
    store.SetInt("Score", 1);
    store.SetInt("score", 2);
    EXPECT_EQ(store.GetInt("Score"), 1);
    EXPECT_EQ(store.GetInt("score"), 2);

    const auto all = store.All();
    std::vector<std::string> keys;
    for (const auto& [key, value] : all) {
        keys.push_back(key);
    }
    // The expected order is by byte value, so capitals come before small letters and "score" is
    // last. The list also shows that asking for "CakeHeart1" and "heartscollect" created no keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"BarValPref", "CakeHeart0", "HeartsCollect", "Score",
                                              "StartHour", "score"}));
}

TEST_F(ProgressStoreTest, WritingAnotherTypeReplacesTheValue) {
    {
        auto store = MakeStore();
        ASSERT_TRUE(store->Open(file_).ok);
        store->SetInt("LovinID", 5);
        ASSERT_TRUE(store->Commit());
        // The integer is already a row in the file by now, so the later writes have to replace a
        // saved row and not just a pending change.
        store->SetText("LovinID", "abc");
        EXPECT_EQ(store->GetInt("LovinID", -1), -1);
        EXPECT_EQ(store->GetText("LovinID"), "abc");
        store->SetFloat("LovinID", 1.5f);
        EXPECT_EQ(store->GetText("LovinID", "gone"), "gone");
        EXPECT_TRUE(SameStored(*store->Find("LovinID"), FloatValue(1.5f)));
    }
    // No Commit follows SetFloat, so this row relies on the store being destroyed at the end of
    // the scope above. A single "1:1.5" means one row for the key, tagged 1 for a float, with its
    // value in fval.
    EXPECT_EQ(RawQuery(file_, "SELECT type || ':' || fval FROM kv"), std::vector<std::string>{"1:1.5"});
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("LovinID", -1), -1);
    EXPECT_EQ(store->GetFloat("LovinID"), 1.5f);
}

TEST_F(ProgressStoreTest, ValuesSurviveCloseAndReopenExactly) {
    // These entries are ones that a careless conversion would damage. -0.0f equals 0.0f under ==
    // and a NaN equals nothing, hence SameStored below instead of EXPECT_EQ. SQLite turns a NaN
    // bound as a REAL into NULL, so that entry needs more than a plain float column. Strings with
    // a zero byte are built with an explicit length (3 + 1 + 6 = 10 for the key), or they would
    // end at that byte.
    const std::vector<std::pair<std::string, StoreValue>> entries = {
        {"HeartsCollect", IntValue(std::numeric_limits<int32_t>::max())},
        {"CakeNum", IntValue(std::numeric_limits<int32_t>::min())},
        {"BarValPref", FloatValue(0.333f)},
        {"GiftPercent", FloatValue(-0.0f)},
        {"tiny", FloatValue(std::numeric_limits<float>::denorm_min())},
        {"huge", FloatValue(std::numeric_limits<float>::max())},
        {"inf", FloatValue(-std::numeric_limits<float>::infinity())},
        {"nan", FloatValue(std::bit_cast<float>(uint32_t{0x7FC00123}))},
        {"StartHour", TextValue("-8585129398252431234")},
        {"Customer's,7", IntValue(1)},
        {"Robert'); DROP TABLE kv;--", TextValue("it's \"quoted\"")},
        {"ケーキ🎂", TextValue("Crème brûlée ✓")},
        {"", TextValue("")},
        {std::string("nul\0inside", 10), TextValue(std::string("a\0b", 3))},
        {std::string(3000, 'k'), TextValue(std::string(100'000, 'v'))},
    };
    {
        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_FALSE(report.recovered);
        EXPECT_EQ(store->File(), file_);
        for (const auto& [key, value] : entries) {
            Put(*store, key, value);
        }
        store->Close();  // Close commits
        EXPECT_TRUE(store->File().empty());
        EXPECT_EQ(store->GetText("StartHour"), "-8585129398252431234");  // still readable in memory
    }
    // WAL mode is recorded in the database file itself, so a new connection still reports it after
    // the store has closed.
    EXPECT_EQ(RawQuery(file_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(RawQuery(file_, "PRAGMA user_version"), std::vector<std::string>{"1"});

    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    const auto all = store->All();
    // With the sizes equal, finding each entry below also proves that the file brought back no
    // extra keys.
    ASSERT_EQ(all.size(), entries.size());
    for (const auto& [key, value] : entries) {
        const auto found = store->Find(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_TRUE(SameStored(*found, value)) << key;
    }
    EXPECT_TRUE(log_.empty());
}

TEST_F(ProgressStoreTest, DestructorCommitsPendingWrites) {
    {
        ProgressStore store;
        ASSERT_TRUE(store.Open(file_).ok);
        store.SetInt("RateClick", 1);
    }
    ProgressStore store;
    ASSERT_TRUE(store.Open(file_).ok);
    EXPECT_EQ(store.GetInt("RateClick"), 1);
}

TEST_F(ProgressStoreTest, WritesBetweenCommitsLandTogether) {
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(store->Commit());  // nothing to do

    for (int i = 0; i < 500; ++i) {
        store->SetInt("CakeHeart" + std::to_string(i), i % 4);
    }
    store->SetInt("CakeHeart7", 3);  // rewritten before the commit: one row, last value
    EXPECT_TRUE(store->HasPendingChanges());
    // 499 % 4 is 3, and the read comes from memory: the query below still counts no rows in the
    // file.
    EXPECT_EQ(store->GetInt("CakeHeart499"), 3);  // visible at once
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"0"});

    ASSERT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"500"});
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeHeart7'"), std::vector<std::string>{"3"});

    // Storing the value a key already holds is not a change.
    store->SetInt("CakeHeart7", 3);
    EXPECT_FALSE(store->HasPendingChanges());
    // The two zeros are equal under ==, so a store that compared floats that way would take the
    // next write for no change and lose the sign.
    store->SetFloat("f", 0.0f);
    ASSERT_TRUE(store->Commit());
    store->SetFloat("f", -0.0f);  // another bit pattern is a change
    EXPECT_TRUE(store->HasPendingChanges());
}

TEST_F(ProgressStoreTest, FailedCommitKeepsChangesAndTriesAgainEveryFewSeconds) {
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);

    // A second connection plays the other program. BEGIN IMMEDIATE takes SQLite's write lock
    // without writing anything, and it comes after Open so that the lock meets the commit and not
    // the opening.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->SetInt("HeartsCollect", 9);
    EXPECT_FALSE(store->Commit());
    EXPECT_FALSE(store->CommitNow());  // tries at once, and fails the same way
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(log_.size(), 1u) << "a failure repeated is logged once";
    EXPECT_TRUE(LogMentions("cannot save 1 changes"));

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Frame commits do not knock on a locked file every frame: the next try comes after a while.
    int commits = 0;
    bool saved = false;
    // The bound keeps the loop finite if saving never recovers; the check after it then fails
    // instead of the test hanging.
    while (!saved && commits < 10 * ProgressStore::kRetryEveryCommits) {
        saved = store->Commit();
        ++commits;
    }
    // The wait is counted from the failed CommitNow. The calls before the last one return false
    // although the lock is already gone, so a false result can also mean that the next try is not
    // due yet.
    EXPECT_EQ(commits, ProgressStore::kRetryEveryCommits);
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(LogMentions("works again"));
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"), std::vector<std::string>{"9"});
}

TEST_F(ProgressStoreTest, WritesBeforeOpenAreKeptAndWinOverTheFile) {
    {
        ProgressStore earlier;
        ASSERT_TRUE(earlier.Open(file_).ok);
        earlier.SetInt("SoundPref", 0);
        earlier.SetInt("BgPref", 4);
    }
    auto store = MakeStore();
    store->SetInt("SoundPref", 1);
    // A true result therefore does not prove that anything is on disk; HasPendingChanges tells the
    // difference.
    EXPECT_TRUE(store->Commit());  // in memory only: nothing to write to yet
    EXPECT_TRUE(store->HasPendingChanges());

    ASSERT_TRUE(store->Open(file_).ok);
    // The merge goes key by key: "SoundPref" keeps the 1 from memory over the file's 0, while
    // "BgPref", untouched in memory, is loaded as 4.
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
    EXPECT_EQ(store->GetInt("BgPref"), 4);
    ASSERT_TRUE(store->Commit());

    // Opening another file saves the first and forgets its values.
    const fs::path second = dir_ / "second.db";
    ASSERT_TRUE(store->Open(second).ok);
    EXPECT_FALSE(store->HasKey("BgPref"));
    store->Close();
    ASSERT_TRUE(store->Open(file_).ok);
    // The file first held 0 here, so reading 1 shows that the value written before opening did
    // reach it.
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
}

TEST(ProgressStoreCounters, AddIntSaturatesAtTheLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The delta is 64 bits wide while the stored value has 32, so widening the sum to int64_t is
    // not enough: kMax plus the largest int64_t overflows that type too. An empty start means the
    // key is never written.
    struct Case { std::optional<int32_t> start; int64_t delta; int32_t expected; };
    const std::vector<Case> cases = {
        {kMax - 1, 1, kMax},
        {kMax - 1, 5, kMax},
        {kMax, 1, kMax},
        {kMax, std::numeric_limits<int64_t>::max(), kMax},
        {kMax, -1, kMax - 1},
        {kMin, -1, kMin},
        {kMin + 2, -5, kMin},
        {kMin, std::numeric_limits<int64_t>::min(), kMin},
        {5, -10, -5},
        {std::nullopt, 3, 10},  // an absent key starts from the default, 7 here
    };
    for (const Case& c : cases) {
        // The -1 is just a label for an absent key in the failure message; the sum itself starts
        // from 7.
        SCOPED_TRACE(std::to_string(c.start.value_or(-1)) + " + " + std::to_string(c.delta));
        ProgressStore store;
        if (c.start) {
            store.SetInt("HeartsCollect", *c.start);
        }
        EXPECT_EQ(store.AddInt("HeartsCollect", c.delta, 7), c.expected);
        EXPECT_EQ(store.GetInt("HeartsCollect"), c.expected);
        // The same sum without a store. The 7 repeats the default given to AddInt above and must
        // change together with it and the last case, where 7 + 3 gives 10.
        EXPECT_EQ(SaturatingAdd(c.start.value_or(7), c.delta), c.expected);
    }
}

}  // namespace
}  // namespace cs::testing
