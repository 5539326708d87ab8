// Damaged and unusable store files: moved aside untouched under the first free number, their readable
// rows salvaged table by table, a file with more progress taken back, a locked file waited for.
#include "tests/platform/store/ProgressStoreTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

namespace cs::testing {
namespace {

// Builds store files with the real store, spoils them from outside, then opens them again and
// checks the open report, the log lines, the raw bytes and what a separate SQLite connection sees.
// Damage is done to the bytes only after the building store has closed or its process was killed,
// and those bytes are captured before the open so that the moved-aside copy can be compared. Loops
// that build file_ anew for each case delete the save folder first, since a leftover moved-aside
// file would occupy number 1 or be read back. RowKey and RowValue tie each value to its key's
// number, so a salvaged row can be checked without keeping a list.
std::string RowKey(int i) {
    char key[32] = {};
    // Zero padding makes text order equal number order: 7 gives "key00007", 2000 gives "key02000".
    std::snprintf(key, sizeof key, "key%05d", i);
    return key;
}

std::string RowValue(int i) {
    // Row 27 is sixty times 'b' followed by "27", so a value that ended up under another key does
    // not match.
    return std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

// Builds a real store file with `count` rows and closes it.
void MakeDatabase(const fs::path& file, int count) {
    // No explicit Close: the destructor closes the file at the end of the function, so callers may
    // edit its bytes afterwards.
    ProgressStore store;
    ASSERT_TRUE(store.Open(file).ok);
    for (int i = 0; i < count; ++i) {
        store.SetText(RowKey(i), RowValue(i));
    }
    ASSERT_TRUE(store.Commit());
}

TEST_F(ProgressStoreTest, UnusableFilesAreMovedAsideAndAFreshStoreStarts) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string noise(3 * 4096, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    // salvaged: the rows that can be read back, as a range.
    struct Case { const char* name; std::function<void(const fs::path&)> make; int fewest; int most; };
    const std::vector<Case> cases = {
        {"random bytes", [&](const fs::path& f) { WriteBytes(f, noise); }, 0, 0},
        {"a text file", [](const fs::path& f) { WriteBytes(f, "HeartsCollect=12\n"); }, 0, 0},
        {"a truncated database",
         [](const fs::path& f) {
             MakeDatabase(f, 2000);
             const std::string bytes = ReadBytes(f);
             // The first half keeps the header and the schema, so rows on the early pages stay
             // readable. How many depends on the page layout, hence a range; its upper end of 1999
             // demands that at least one row is lost.
             WriteBytes(f, bytes.substr(0, bytes.size() / 2));
         },
         500, 1999},
        {"a damaged header",
         [](const fs::path& f) {
             MakeDatabase(f, 50);
             std::string bytes = ReadBytes(f);
             // Exactly the 16 bytes of SQLite's file signature are replaced, leaving the rest of
             // the header and every page intact. That is why all 50 rows must come back.
             bytes.replace(0, 16, "not my format!!!");
             WriteBytes(f, bytes);
         },
         50, 50},
        {"another program's database",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             // A valid SQLite file without the store's tables: it must be moved aside like a
             // damaged one, with no rows to salvage.
             sqlite3_exec(db, "CREATE TABLE songs(title TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's moved-aside file, so that Aside(1) is the first free number
        // again. The folder is recreated because WriteBytes does not create folders.
        fs::remove_all(dir_ / "save");
        fs::create_directories(dir_ / "save");
        log_.clear();
        c.make(file_);
        const std::string before = ReadBytes(file_);

        auto store = MakeStore();
        const auto report = store->Open(file_);
        EXPECT_TRUE(report.ok) << report.message;
        EXPECT_TRUE(report.recovered);
        EXPECT_EQ(report.movedAside, Aside(1).string());
        EXPECT_TRUE(ReadBytes(Aside(1)) == before) << "the unusable file must be kept exactly as found";
        EXPECT_TRUE(LogMentions(Aside(1).string()));
        EXPECT_EQ(report.message, log_.empty() ? "" : log_.back());
        EXPECT_GE(report.salvaged, c.fewest);
        EXPECT_LE(report.salvaged, c.most);
        // The path is copied before += appends to it, so file_ itself keeps its name.
        EXPECT_FALSE(fs::exists(fs::path(file_) += ".salvage"));

        store->SetInt("HeartsCollect", 3);
        store->Close();
        auto reopened = MakeStore();
        const auto again = reopened->Open(file_);
        EXPECT_TRUE(again.ok && !again.recovered) << again.message;
        EXPECT_EQ(reopened->GetInt("HeartsCollect"), 3);
        // The extra one is HeartsCollect, which no salvaged row is named: the damaged header case
        // ends with 50 + 1 = 51 keys. Counting after a reopen shows that the salvaged rows reached
        // the disk.
        EXPECT_EQ(static_cast<int>(reopened->All().size()), report.salvaged + 1);
    }
}

TEST_F(ProgressStoreTest, SalvageKeepsTheReadableRowsOfADamagedDatabase) {
    constexpr int kRows = 2000;
    // Where the bad leaf pages are, as fractions of the way through the table. With two, the rows
    // between them are out of reach of a scan from either end: they come back rowid by rowid.
    struct Case { const char* name; std::vector<double> badLeaves; };
    const std::vector<Case> cases = {
        {"one bad leaf in the middle", {0.5}},
        {"two bad leaves, a third and two thirds in", {1.0 / 3, 2.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "save");
        MakeDatabase(file_, kRows);
        // dbstat lists the pages of each b-tree, so the damage hits leaves of the table itself and
        // not its index or the schema.
        const auto leaves = RawQuery(file_, "SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' "
                                            "ORDER BY pageno");
        // With at least 11 leaves the chosen ones are distinct and away from both ends: for 11
        // they are indexes 5, or 3 and 7. The checks on the first and last rows and on the rows in
        // between depend on that.
        ASSERT_GT(leaves.size(), 10u);
        // Rounded up to stay on the generous side: 40 leaves would give 2000 / 40 + 1 = 51.
        const int rowsPerLeaf = kRows / static_cast<int>(leaves.size()) + 1;
        // The game's last commit is still in the -wal when it is killed...
        RunChildUntilKilled([this] {
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            if (!store.Open(file_).ok) {
                _exit(3);
            }
            // One row past those MakeDatabase wrote, "key02000". SIGKILL skips the destructor, so
            // the log is not moved into the main file by a close.
            store.SetText(RowKey(kRows), RowValue(kRows));
            store.Commit();
            raise(SIGKILL);
        });
        // ...and leaf pages of the table in the main file go bad.
        std::string bytes = ReadBytes(file_);
        for (const double at : c.badLeaves) {
            // SQLite numbers pages from 1, so page 5 starts at byte 4 * 4096 = 16384. A fraction
            // of 0.5 with 40 leaves picks leaves[20].
            const long page = std::stol(leaves[static_cast<size_t>(at * static_cast<double>(leaves.size()))]);
            bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, std::string(4096, '\xA5'));
        }
        WriteBytes(file_, bytes);

        log_.clear();
        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_TRUE(report.recovered);
        EXPECT_TRUE(ReadBytes(Aside(1)) == bytes) << "closing the damaged file must not checkpoint the -wal into it";
        // Only the rows on the bad pages are lost: one unbroken run of rows per bad page, with the
        // rows between them back. (A leaf holds a run of rowids; leaves vary in fill, hence the 2.)
        EXPECT_GE(report.salvaged, kRows - 2 * rowsPerLeaf * static_cast<int>(c.badLeaves.size()));
        // There were 2001 rows counting the one in the -wal, so this asks for at least two to be
        // gone.
        EXPECT_LT(report.salvaged, kRows);
        EXPECT_TRUE(LogMentions("salvaged " + std::to_string(report.salvaged)));
        size_t lostRuns = 0;
        for (int i = 0; i < kRows; ++i) {
            // Counts only the first row of each gap: if rows 900 to 949 are missing, 900 adds one
            // and the others add nothing because their predecessor is missing too. Row 0 has no
            // predecessor and counts by itself.
            lostRuns += !store->HasKey(RowKey(i)) && (i == 0 || store->HasKey(RowKey(i - 1))) ? 1 : 0;
        }
        EXPECT_EQ(lostRuns, c.badLeaves.size());
        // The rows at both ends come back, the one in the -wal too, and only genuine ones.
        EXPECT_TRUE(store->HasKey(RowKey(0)));
        EXPECT_TRUE(store->HasKey(RowKey(kRows - 1)));
        EXPECT_TRUE(store->HasKey(RowKey(kRows)));
        for (const auto& [key, value] : store->All()) {
            // The number is read back from the key, "key00042" giving 42, and the expected value
            // is rebuilt from it.
            EXPECT_EQ(value.s, RowValue(std::stoi(key.substr(3)))) << key;
        }
        EXPECT_FALSE(store->HasPendingChanges()) << "salvaged rows go straight into the fresh file";
        EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{std::to_string(report.salvaged)});
        EXPECT_TRUE(ScratchLeftovers().empty());
    }
}

TEST_F(ProgressStoreTest, MovedAsideFileTakesTheFirstFreeNumberAndItsLog) {
    // The game was killed with its last values still in the -wal, and then the main file was damaged.
    MakeDatabase(file_, 50);
    RunChildUntilKilled([this] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) {
            _exit(3);
        }
        store.SetInt("HeartsCollect", 42);
        store.Commit();
        raise(SIGKILL);
    });
    fs::path wal = file_;
    wal += "-wal";
    ASSERT_TRUE(fs::exists(wal));
    WriteBytes(file_, std::string(fs::file_size(file_), '\x5A'));  // nothing left to salvage
    // Occupies number 1 with something that is no database; it must be neither overwritten nor
    // changed.
    WriteBytes(Aside(1), "an older casualty");

    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.movedAside, Aside(2).string());
    EXPECT_EQ(ReadBytes(Aside(1)), "an older casualty");
    fs::path asideWal = Aside(2);
    asideWal += "-wal";
    EXPECT_TRUE(fs::exists(asideWal)) << "the log belongs to the damaged file and moves with it";
    // A stale log left beside the fresh file would be replayed into it.
    EXPECT_EQ(report.salvaged, 0);
    EXPECT_TRUE(store->All().empty());
    store->Close();
    EXPECT_TRUE(IntegrityOk(file_));
}

TEST_F(ProgressStoreTest, UnusablePathLeavesAWorkingStoreInMemory) {
    // waits: a file is wanted there, so changes wait for it and are reported as not saved.
    struct Case { const char* name; fs::path file; std::function<void()> make; bool waits; };
    // The cases share one folder without cleaning: file_ stays a folder after the first, which the
    // check after the loop relies on.
    const std::vector<Case> cases = {
        {"a folder where the file should be", file_, [this] { fs::create_directories(file_); }, true},
        {"a file where the folder should be", dir_ / "blocker" / "progress.db",
         [this] { WriteBytes(dir_ / "blocker", "x"); }, true},
        {"no file name", fs::path(), [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        c.make();
        // Counted after make, so that only entries the store itself adds or removes would change
        // it. The iterator looks at the top level of dir_ only.
        const auto entriesBefore = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());

        auto store = MakeStore();
        const auto report = store->Open(c.file);
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.recovered);
        EXPECT_TRUE(report.movedAside.empty());
        EXPECT_FALSE(report.message.empty());
        EXPECT_EQ(report.notice.empty(), !c.waits);
        EXPECT_EQ(log_.size(), 1u);
        EXPECT_TRUE(LogMentions("memory"));
        EXPECT_TRUE(store->File().empty());
        store->SetInt("HeartsCollect", 5);
        EXPECT_EQ(store->GetInt("HeartsCollect"), 5);
        // With no file name there is nothing to write to, so the commit counts as done; in the
        // other two cases the change is still waiting for a file and it fails.
        EXPECT_EQ(store->CommitNow(), !c.waits);
        EXPECT_EQ(log_.size(), 1u) << "trying again is not news";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), entriesBefore);
    }
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(ProgressStoreTest, FileLockedByAnotherProgramIsReadAndWrittenOnceTheLockGoes) {
    MakeDatabase(file_, 10);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode shuts
    // readers out too, so the ten rows expected below cannot come through an ordinary connection
    // to the file.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto store = MakeStore();
    const auto report = store->Open(file_);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.readOnly);
    EXPECT_FALSE(report.recovered);
    EXPECT_FALSE(report.notice.empty());
    EXPECT_FALSE(fs::exists(Aside(1)));
    EXPECT_EQ(store->All().size(), 10u) << "the player's progress is shown while another program holds the file";
    store->SetInt("HeartsCollect", 7);
    EXPECT_FALSE(store->CommitNow());

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the COMMIT does not release the file lock; closing the connection
    // does.
    sqlite3_close(other);
    // CommitNow tries at once, where Commit after a failure would wait for its next retry.
    EXPECT_TRUE(store->CommitNow());
    EXPECT_EQ(store->File(), file_);
    EXPECT_TRUE(LogMentions("works again"));
    // The 10 rows from before plus HeartsCollect, set while the file was locked.
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"11"});
}

// ---- the store of a player who has served 35 orders (MakeThirtyFiveOrderStore)

void OverwritePage(const fs::path& file, int page) {
    std::string bytes = ReadBytes(file);
    // Page 4 covers bytes 12288 to 16383. The page must exist already: beyond the end, replace
    // would throw or make the file longer.
    bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, std::string(4096, '\x5A'));
    WriteBytes(file, bytes);
}

// Checks that each expected value is present with its exact type and bits, but not that nothing
// else is there; the caller compares the number of keys for that.
void ExpectThirtyFiveOrders(const ProgressStore& store) {
    for (const auto& [key, value] : ThirtyFiveOrderValues()) {
        const auto found = store.Find(key);
        EXPECT_TRUE(found && SameStored(*found, value)) << key;
    }
}

TEST_F(ProgressStoreTest, OneDamagedTableNeverStopsTheOthersFromBeingSalvaged) {
    // remindersKept: the reminder comes back in the fresh file too.
    struct Case { const char* name; std::function<void(const fs::path&)> damage; bool remindersKept; };
    // Cutting at 12288 leaves pages 1 to 3 of 4. The index on page 3 only repeats keys that the
    // table holds, so losing it costs neither values nor the reminder.
    const std::vector<Case> cases = {
        {"truncated to 12288 bytes: the reminders' root page lies past the end",
         [](const fs::path& f) { fs::resize_file(f, 12288); }, false},
        {"the reminders' page overwritten", [](const fs::path& f) { OverwritePage(f, 4); }, false},
        {"the key index's page overwritten", [](const fs::path& f) { OverwritePage(f, 3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "save");
        log_.clear();
        MakeThirtyFiveOrderStore(file_);
        // The damage aims at fixed page numbers, so the layout is checked first; a changed schema
        // fails here instead of spoiling some other page.
        ASSERT_EQ(fs::file_size(file_), 16384u);
        ASSERT_EQ(RawQuery(file_, "SELECT rootpage FROM sqlite_master WHERE name = 'notifications'"),
                  std::vector<std::string>{"4"});
        c.damage(file_);
        const std::string damaged = ReadBytes(file_);

        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_TRUE(report.recovered);
        // 12 single values and 35 CakeHeart keys.
        EXPECT_EQ(report.salvaged, 47) << report.message;
        EXPECT_TRUE(ReadBytes(Aside(1)) == damaged);
        ExpectThirtyFiveOrders(*store);
        EXPECT_EQ(static_cast<int>(store->All().size()), 47);
        store->Close();
        EXPECT_TRUE(IntegrityOk(file_));
        // If the fresh file has no notifications table the query yields no rows at all, which
        // differs from "1" just as a count of 0 does.
        EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM notifications WHERE title = 'The oven is warm!'") ==
                      std::vector<std::string>{"1"},
                  c.remindersKept);
        EXPECT_TRUE(ScratchLeftovers().empty());
    }
}

// The store knows no key of the game's: progress is measured by the key it is told, and with none
// no moved-aside file is taken back.
TEST_F(ProgressStoreTest, ProgressIsMeasuredByTheKeyTheGameNames) {
    struct Case {
        const char* key;
        bool takenBack;
    };
    // CakeNum compares 20 with 2 and HeartsCollect 100 with 9, so both favour the moved-aside
    // file. Level is in neither file and SoundPref is 1 in both: without strictly more progress
    // nothing is taken.
    const Case cases[] = {{"CakeNum", true}, {"HeartsCollect", true}, {"", false}, {"Level", false}, {"SoundPref", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        fs::remove_all(dir_ / "save");
        {
            ProgressStore aside;
            ASSERT_TRUE(aside.Open(Aside(1)).ok);
            aside.SetInt("CakeNum", 20);
            aside.SetInt("HeartsCollect", 100);
            aside.SetInt("SoundPref", 1);
        }
        {
            ProgressStore own;
            // This store is told no progress key, so opening it beside the moved-aside file takes
            // nothing from it.
            ASSERT_TRUE(own.Open(file_).ok);
            own.SetInt("CakeNum", 2);
            own.SetInt("HeartsCollect", 9);
            own.SetInt("SoundPref", 1);
        }
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        store.SetProgressKey(c.key);
        const auto report = store.Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_EQ(report.restored > 0, c.takenBack);
        EXPECT_EQ(store.GetInt("CakeNum"), c.takenBack ? 20 : 2);
    }
}

TEST_F(ProgressStoreTest, MovedAsideFileWithMoreProgressIsTakenBack) {
    auto truncatedThirtyFive = [](const fs::path& f) {
        MakeThirtyFiveOrderStore(f);
        fs::resize_file(f, 12288);
    };
    // Returns a maker that captures its numbers by value, as it runs after this call has ended. It
    // sets no progress key, so writing the store's own file does not already take back the files
    // placed beside it.
    auto served = [](int32_t orders, int32_t hearts) {
        return [orders, hearts](const fs::path& f) {
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            ASSERT_TRUE(store.Open(f).ok);
            store.SetInt("CakeNum", orders);
            store.SetInt("HeartsCollect", hearts);
            store.SetInt("SoundPref", 1);  // a setting: the store's own is kept
        };
    };
    using Maker = std::function<void(const fs::path&)>;
    struct Case {
        const char* name;
        std::vector<std::pair<int, Maker>> asides;  // by number
        int32_t orders;                             // the store's own
        int32_t expectedOrders;
        int32_t expectedHearts;
    };
    // In the last case the best file is number 2, with 35 orders against 20 and 10, so picking
    // simply the first or the last would fail.
    const std::vector<Case> cases = {
        {"an earlier salvage read nothing from it", {{1, truncatedThirtyFive}}, 2, 35, 404},
        {"it holds less progress than the store", {{1, served(1, 3)}}, 5, 5, 9},
        {"several: the one with the most progress",
         {{1, served(20, 100)}, {2, truncatedThirtyFive}, {3, served(10, 50)}}, 2, 35, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "save");
        log_.clear();
        std::vector<std::string> asideBytes;
        for (const auto& [number, make] : c.asides) {
            make(Aside(number));
            asideBytes.push_back(ReadBytes(Aside(number)));
        }
        served(c.orders, 9)(file_);

        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_FALSE(report.recovered);
        EXPECT_EQ(report.restored > 0, c.expectedOrders != c.orders);
        EXPECT_EQ(store->GetInt("CakeNum"), c.expectedOrders);
        EXPECT_EQ(store->GetInt("HeartsCollect"), c.expectedHearts);
        // The 35-order file has no SoundPref, so this shows that taking it back does not wipe keys
        // only the store has.
        EXPECT_EQ(store->GetInt("SoundPref"), 1);
        EXPECT_FALSE(store->HasPendingChanges());
        EXPECT_EQ(log_.size(), report.restored > 0 ? 1u : 0u);
        store->Close();
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeNum'"),
                  std::vector<std::string>{std::to_string(c.expectedOrders)});
        for (size_t i = 0; i < c.asides.size(); ++i) {
            EXPECT_TRUE(ReadBytes(Aside(c.asides[i].first)) == asideBytes[i]) << "moved-aside files are only read";
        }
        // The store now holds as many orders as the best moved-aside file, 35 against 35 in the
        // first case, so there is no longer more to gain.
        EXPECT_EQ(store->Open(file_).restored, 0) << "progress taken back is not taken again";
        EXPECT_TRUE(ScratchLeftovers().empty());
    }
}

}  // namespace
}  // namespace cs::testing
