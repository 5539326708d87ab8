// Tests of ProgressStore on real SQLite files, each test in a fresh temporary folder.
//
// The crash tests fork: the child works on the store and is killed with SIGKILL, the parent reopens
// the file. Damaged files are made by hand (random bytes, a truncated file, a page overwritten in
// place) and checked for being moved aside untouched. A second raw SQLite connection looks at the file
// from outside. Depends on GoogleTest, SQLite and POSIX (fork, mkdtemp).
#include "platform/store/ProgressStore.h"
#include "tests/support/QuotaVfs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cs {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// First column of every row of `sql`, read through a connection of its own.
std::vector<std::string> RawQuery(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

bool IntegrityOk(const fs::path& file) {
    return RawQuery(file, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

// Equal as stored: floats compare by bit pattern, so -0.0 and NaN are checked exactly.
bool SameStored(const StoreValue& a, const StoreValue& b) {
    return a.type == b.type && a.i == b.i && a.s == b.s &&
           std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

StoreValue IntValue(int32_t v) { StoreValue s; s.type = StoreType::Int; s.i = v; return s; }
StoreValue FloatValue(float v) { StoreValue s; s.type = StoreType::Float; s.f = v; return s; }
StoreValue TextValue(std::string v) { StoreValue s; s.type = StoreType::Text; s.s = std::move(v); return s; }

void Put(ProgressStore& store, const std::string& key, const StoreValue& value) {
    switch (value.type) {
        case StoreType::Int: store.SetInt(key, value.i); break;
        case StoreType::Float: store.SetFloat(key, value.f); break;
        case StoreType::Text: store.SetText(key, value.s); break;
    }
}

class ProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cs-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "save" / "progress.db";
        // The store's scratch copies go under TMPDIR: a folder of the test's own shows what is left.
        // Both are open to everyone, so that a child running as another user can reach them.
        scratch_ = dir_ / "tmp";
        fs::create_directories(scratch_);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(scratch_, fs::perms::all | fs::perms::sticky_bit);
        const char* tmpdir = std::getenv("TMPDIR");
        oldTmpdir_ = tmpdir != nullptr ? std::optional<std::string>(tmpdir) : std::nullopt;
        setenv("TMPDIR", scratch_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmpdir_) {
            setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code error;
        fs::remove_all(dir_, error);
    }

    // Whatever the store's scratch copies left behind (nothing, if it cleans up).
    std::vector<std::string> ScratchLeftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // A store that records its log lines in log_, told the game's progress key as the game tells it.
    std::unique_ptr<ProgressStore> MakeStore() {
        auto store = std::make_unique<ProgressStore>();
        store->SetLogger([this](const std::string& line) { log_.push_back(line); });
        store->SetProgressKey("CakeNum");
        return store;
    }

    bool LogMentions(const std::string& text) const {
        for (const std::string& line : log_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path Aside(int number) const {
        fs::path aside = file_;
        aside += ".corrupt-" + std::to_string(number);
        return aside;
    }

    // Runs `work` in a child process, which is expected to end by SIGKILL.
    template <typename Work>
    void RunChildUntilKilled(Work work) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            _exit(0);  // only reached when the child failed before it was killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }

    fs::path dir_ = {};
    fs::path file_ = {};
    fs::path scratch_ = {};
    std::optional<std::string> oldTmpdir_ = {};
    std::vector<std::string> log_ = {};
};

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

    EXPECT_EQ(store.GetInt("HeartsCollect", 7), 12);
    EXPECT_EQ(store.GetFloat("BarValPref", 0.5f), 0.25f);
    EXPECT_EQ(store.GetText("StartHour", "x"), "-8585");
    // Wrong-type reads are not converted: they behave exactly like an absent key.
    EXPECT_EQ(store.GetFloat("HeartsCollect", 3.5f), 3.5f);
    EXPECT_EQ(store.GetText("HeartsCollect", "d"), "d");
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
    EXPECT_EQ(keys, (std::vector<std::string>{"BarValPref", "CakeHeart0", "HeartsCollect", "Score",
                                              "StartHour", "score"}));
}

TEST_F(ProgressStoreTest, WritingAnotherTypeReplacesTheValue) {
    {
        auto store = MakeStore();
        ASSERT_TRUE(store->Open(file_).ok);
        store->SetInt("LovinID", 5);
        ASSERT_TRUE(store->Commit());
        store->SetText("LovinID", "abc");
        EXPECT_EQ(store->GetInt("LovinID", -1), -1);
        EXPECT_EQ(store->GetText("LovinID"), "abc");
        store->SetFloat("LovinID", 1.5f);
        EXPECT_EQ(store->GetText("LovinID", "gone"), "gone");
        EXPECT_TRUE(SameStored(*store->Find("LovinID"), FloatValue(1.5f)));
    }
    EXPECT_EQ(RawQuery(file_, "SELECT type || ':' || fval FROM kv"), std::vector<std::string>{"1:1.5"});
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("LovinID", -1), -1);
    EXPECT_EQ(store->GetFloat("LovinID"), 1.5f);
}

TEST_F(ProgressStoreTest, ValuesSurviveCloseAndReopenExactly) {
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
    EXPECT_EQ(RawQuery(file_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(RawQuery(file_, "PRAGMA user_version"), std::vector<std::string>{"1"});

    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    const auto all = store->All();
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
    EXPECT_EQ(store->GetInt("CakeHeart499"), 3);  // visible at once
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"0"});

    ASSERT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"500"});
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeHeart7'"), std::vector<std::string>{"3"});

    // Storing the value a key already holds is not a change.
    store->SetInt("CakeHeart7", 3);
    EXPECT_FALSE(store->HasPendingChanges());
    store->SetFloat("f", 0.0f);
    ASSERT_TRUE(store->Commit());
    store->SetFloat("f", -0.0f);  // another bit pattern is a change
    EXPECT_TRUE(store->HasPendingChanges());
}

TEST_F(ProgressStoreTest, FailedCommitKeepsChangesAndTriesAgainEveryFewSeconds) {
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);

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
    while (!saved && commits < 10 * ProgressStore::kRetryEveryCommits) {
        saved = store->Commit();
        ++commits;
    }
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
    EXPECT_TRUE(store->Commit());  // in memory only: nothing to write to yet
    EXPECT_TRUE(store->HasPendingChanges());

    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
    EXPECT_EQ(store->GetInt("BgPref"), 4);
    ASSERT_TRUE(store->Commit());

    // Opening another file saves the first and forgets its values.
    const fs::path second = dir_ / "second.db";
    ASSERT_TRUE(store->Open(second).ok);
    EXPECT_FALSE(store->HasKey("BgPref"));
    store->Close();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
}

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

std::string RowKey(int i) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "key%05d", i);
    return key;
}

std::string RowValue(int i) {
    return std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

// Builds a real store file with `count` rows and closes it.
void MakeDatabase(const fs::path& file, int count) {
    ProgressStore store;
    ASSERT_TRUE(store.Open(file).ok);
    for (int i = 0; i < count; ++i) {
        store.SetText(RowKey(i), RowValue(i));
    }
    ASSERT_TRUE(store.Commit());
}

TEST_F(ProgressStoreTest, UnusableFilesAreMovedAsideAndAFreshStoreStarts) {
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
             WriteBytes(f, bytes.substr(0, bytes.size() / 2));
         },
         500, 1999},
        {"a damaged header",
         [](const fs::path& f) {
             MakeDatabase(f, 50);
             std::string bytes = ReadBytes(f);
             bytes.replace(0, 16, "not my format!!!");
             WriteBytes(f, bytes);
         },
         50, 50},
        {"another program's database",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE songs(title TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_FALSE(fs::exists(fs::path(file_) += ".salvage"));

        store->SetInt("HeartsCollect", 3);
        store->Close();
        auto reopened = MakeStore();
        const auto again = reopened->Open(file_);
        EXPECT_TRUE(again.ok && !again.recovered) << again.message;
        EXPECT_EQ(reopened->GetInt("HeartsCollect"), 3);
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
        const auto leaves = RawQuery(file_, "SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' "
                                            "ORDER BY pageno");
        ASSERT_GT(leaves.size(), 10u);
        const int rowsPerLeaf = kRows / static_cast<int>(leaves.size()) + 1;
        // The game's last commit is still in the -wal when it is killed...
        RunChildUntilKilled([this] {
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            if (!store.Open(file_).ok) {
                _exit(3);
            }
            store.SetText(RowKey(kRows), RowValue(kRows));
            store.Commit();
            raise(SIGKILL);
        });
        // ...and leaf pages of the table in the main file go bad.
        std::string bytes = ReadBytes(file_);
        for (const double at : c.badLeaves) {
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
        EXPECT_LT(report.salvaged, kRows);
        EXPECT_TRUE(LogMentions("salvaged " + std::to_string(report.salvaged)));
        size_t lostRuns = 0;
        for (int i = 0; i < kRows; ++i) {
            lostRuns += !store->HasKey(RowKey(i)) && (i == 0 || store->HasKey(RowKey(i - 1))) ? 1 : 0;
        }
        EXPECT_EQ(lostRuns, c.badLeaves.size());
        // The rows at both ends come back, the one in the -wal too, and only genuine ones.
        EXPECT_TRUE(store->HasKey(RowKey(0)));
        EXPECT_TRUE(store->HasKey(RowKey(kRows - 1)));
        EXPECT_TRUE(store->HasKey(RowKey(kRows)));
        for (const auto& [key, value] : store->All()) {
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
    sqlite3_close(other);
    EXPECT_TRUE(store->CommitNow());
    EXPECT_EQ(store->File(), file_);
    EXPECT_TRUE(LogMentions("works again"));
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"11"});
}

// ---- the store of a player who has served 35 orders

// The values the game leaves after 35 orders.
std::vector<std::pair<std::string, StoreValue>> ThirtyFiveOrderValues() {
    std::vector<std::pair<std::string, StoreValue>> values = {
        {"CustPref", IntValue(0)},     {"GiftPref", IntValue(33)},     {"IngreToUnlock", IntValue(20)},
        {"Leo,1", IntValue(1)},        {"Mia,0", IntValue(1)},         {"OnlyOneTime", IntValue(35)},
        {"_FirstTime", IntValue(1)},   {"oneTime", IntValue(35)},      {"HeartsCollect", IntValue(404)},
        {"BarValPref", FloatValue(0)}, {"CakeNum", IntValue(35)},      {"StartHour", TextValue("-8584340032854609141")},
    };
    for (int order = 0; order < 35; ++order) {
        values.emplace_back("CakeHeart" + std::to_string(order), IntValue(order % 5 == 4 ? 2 : 3));
    }
    return values;
}

// That store as the game leaves it, closed: the values on page 2, their key index on page 3 and the
// reminders' table (with one reminder) on page 4.
void MakeThirtyFiveOrderStore(const fs::path& file) {
    {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        ASSERT_TRUE(store.Open(file).ok);
        for (const auto& [key, value] : ThirtyFiveOrderValues()) {
            Put(store, key, value);
        }
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE notifications(id INTEGER PRIMARY KEY, title TEXT, body TEXT, due INTEGER, "
                           "small_icon TEXT, large_icon TEXT, data TEXT, delivered INTEGER);"
                           "INSERT INTO notifications VALUES(1, 'The oven is warm!', 'Come back', 639000000000000000, "
                           "'icon_0', 'icon_1', 'Opened from Minimized Notification', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

void OverwritePage(const fs::path& file, int page) {
    std::string bytes = ReadBytes(file);
    bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, std::string(4096, '\x5A'));
    WriteBytes(file, bytes);
}

void ExpectThirtyFiveOrders(const ProgressStore& store) {
    for (const auto& [key, value] : ThirtyFiveOrderValues()) {
        const auto found = store.Find(key);
        EXPECT_TRUE(found && SameStored(*found, value)) << key;
    }
}

TEST_F(ProgressStoreTest, OneDamagedTableNeverStopsTheOthersFromBeingSalvaged) {
    // remindersKept: the reminder comes back in the fresh file too.
    struct Case { const char* name; std::function<void(const fs::path&)> damage; bool remindersKept; };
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
        ASSERT_EQ(fs::file_size(file_), 16384u);
        ASSERT_EQ(RawQuery(file_, "SELECT rootpage FROM sqlite_master WHERE name = 'notifications'"),
                  std::vector<std::string>{"4"});
        c.damage(file_);
        const std::string damaged = ReadBytes(file_);

        auto store = MakeStore();
        const auto report = store->Open(file_);
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_TRUE(report.recovered);
        EXPECT_EQ(report.salvaged, 47) << report.message;
        EXPECT_TRUE(ReadBytes(Aside(1)) == damaged);
        ExpectThirtyFiveOrders(*store);
        EXPECT_EQ(static_cast<int>(store->All().size()), 47);
        store->Close();
        EXPECT_TRUE(IntegrityOk(file_));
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
        EXPECT_EQ(store->GetInt("SoundPref"), 1);
        EXPECT_FALSE(store->HasPendingChanges());
        EXPECT_EQ(log_.size(), report.restored > 0 ? 1u : 0u);
        store->Close();
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeNum'"),
                  std::vector<std::string>{std::to_string(c.expectedOrders)});
        for (size_t i = 0; i < c.asides.size(); ++i) {
            EXPECT_TRUE(ReadBytes(Aside(c.asides[i].first)) == asideBytes[i]) << "moved-aside files are only read";
        }
        EXPECT_EQ(store->Open(file_).restored, 0) << "progress taken back is not taken again";
        EXPECT_TRUE(ScratchLeftovers().empty());
    }
}

TEST(ProgressStoreCounters, AddIntSaturatesAtTheLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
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
        SCOPED_TRACE(std::to_string(c.start.value_or(-1)) + " + " + std::to_string(c.delta));
        ProgressStore store;
        if (c.start) {
            store.SetInt("HeartsCollect", *c.start);
        }
        EXPECT_EQ(store.AddInt("HeartsCollect", c.delta, 7), c.expected);
        EXPECT_EQ(store.GetInt("HeartsCollect"), c.expected);
        EXPECT_EQ(SaturatingAdd(c.start.value_or(7), c.delta), c.expected);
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

// ---- files the player cannot open or write
//
// File modes do not stop root, so when the tests run as root the store runs in a child process as
// the user "nobody" (65534); otherwise the child is the test's own user, and only the case that
// needs the file to belong to someone else is skipped.

uid_t PlayerUid() { return geteuid() == 0 ? 65534 : geteuid(); }
gid_t PlayerGid() { return geteuid() == 0 ? 65534 : getegid(); }

// What the store showed in the child, sent back through a pipe.
struct PlayerView {
    bool ran = false;
    bool ok = false;
    bool readOnly = false;
    bool recovered = false;
    bool notice = false;
    int32_t cakeNum = -1;  // -1: absent
    int32_t hearts = -1;
    bool savedAtOnce = false;
    int commitsUntilSaved = 0;  // counted from the first, with writing put right after it; 0: never
    int logLines = 0;           // while the store was open
    char log[2048] = {};  // the log lines, joined
};

// Whether a child can become the player: as root it must be allowed to switch users.
bool CanBecomePlayer() {
    if (geteuid() != 0) {
        return true;
    }
    const pid_t child = fork();
    if (child == 0) {
        _exit(setresgid(PlayerGid(), PlayerGid(), PlayerGid()) == 0 && setresuid(PlayerUid(), PlayerUid(), PlayerUid()) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr const char* kCannotBecomePlayer =
    "running as root without the right to switch users, and file modes do not stop root";

// Runs `work` in a child, as the player when asPlayer (else as the test's own user).
PlayerView RunAsPlayer(bool asPlayer, const std::function<void(PlayerView&, std::vector<std::string>&)>& work) {
    int channel[2] = {-1, -1};
    PlayerView view;
    if (pipe(channel) != 0) {
        return view;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asPlayer && geteuid() == 0 &&
            (setresgid(PlayerGid(), PlayerGid(), PlayerGid()) != 0 || setresuid(PlayerUid(), PlayerUid(), PlayerUid()) != 0)) {
            _exit(7);
        }
        PlayerView seen;
        std::vector<std::string> lines;
        work(seen, lines);
        std::string joined;
        for (const std::string& line : lines) {
            joined += line + "\n";
        }
        std::snprintf(seen.log, sizeof seen.log, "%s", joined.c_str());
        seen.ran = true;
        (void)!write(channel[1], &seen, sizeof seen);
        _exit(0);
    }
    close(channel[1]);
    if (child > 0) {
        if (read(channel[0], &view, sizeof view) != static_cast<ssize_t>(sizeof view)) {
            view = PlayerView{};
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(channel[0]);
    return view;
}

// Every file of a folder with its bytes; for -shm files (which readers write to) only the name.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = name.ends_with("-shm") ? std::string() : ReadBytes(entry.path());
    }
    return contents;
}

class StoreAccessTest;

struct AccessCase {
    const char* name;
    bool asPlayer;   // the store runs as the player; false: as the test's own user (a lock is the problem)
    bool needsRoot;  // the file must belong to another user than the player
    std::function<void(StoreAccessTest&)> block;
    std::function<void(StoreAccessTest&)> unblock;
    bool readable;   // the player's progress can be read, and is shown
    int32_t hearts;  // the hearts the file holds
    bool damaged;    // the file is damaged as well: it is moved aside once it can be written
};

// Test names show the case, not its bytes.
void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.name; }

class StoreAccessTest : public ProgressStoreTest, public ::testing::WithParamInterface<AccessCase> {
public:
    void TearDown() override {
        if (other != nullptr) {
            sqlite3_close(other);
        }
        ProgressStoreTest::TearDown();
    }
    fs::path Save() const { return file_.parent_path(); }
    fs::path File() const { return file_; }
    void Mode(const fs::path& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }
    void Own(const fs::path& path, uid_t uid, gid_t gid) { ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path; }
    // Another program's connection, holding the lock the case asks for after one commit of its own.
    void HoldLock(const char* sql) {
        ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    }
    void ReleaseLock() {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    }
    // The game was killed with its last commit (one more heart) still in the -wal.
    void KillAfterOneMoreHeart() {
        RunChildUntilKilled([this] {
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            if (!store.Open(file_).ok) {
                _exit(3);
            }
            store.AddInt("HeartsCollect", 1);
            store.Commit();
            raise(SIGKILL);
        });
        for (const char* sidecar : {"-wal", "-shm"}) {
            Own(fs::path(file_) += sidecar, PlayerUid(), PlayerGid());
        }
    }
    sqlite3* other = nullptr;
};

const std::vector<AccessCase>& AccessCases() {
    static const std::vector<AccessCase> cases = {
        {"ModeZero", true, false, [](StoreAccessTest& t) { t.Mode(t.File(), 0); },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, false, 404, false},
        {"ModeSixHundredOwnedByAnotherUser", true, true,
         [](StoreAccessTest& t) {
             t.Own(t.File(), 0, 0);
             t.Mode(t.File(), 0600);
         },
         [](StoreAccessTest& t) { t.Own(t.File(), PlayerUid(), PlayerGid()); }, false, 404, false},
        // The data folder given to another user and closed to all: whether the file is even there
        // is unknown, so nothing was read.
        {"DataFolderOfAnotherUserModeZero", true, true,
         [](StoreAccessTest& t) {
             t.Own(t.Save(), 0, 0);
             t.Mode(t.Save(), 0);
         },
         [](StoreAccessTest& t) {
             t.Own(t.Save(), PlayerUid(), PlayerGid());
             t.Mode(t.Save(), 0755);
         },
         false, 404, false},
        {"ReadOnlyFile", true, false, [](StoreAccessTest& t) { t.Mode(t.File(), 0444); },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 404, false},
        {"ReadOnlyFileWithItsLastCommitsInTheWal", true, false,
         [](StoreAccessTest& t) {
             t.KillAfterOneMoreHeart();
             t.Mode(t.File(), 0444);
         },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 405, false},
        {"ReadOnlyDataFolder", true, false, [](StoreAccessTest& t) { t.Mode(t.Save(), 0555); },
         [](StoreAccessTest& t) { t.Mode(t.Save(), 0755); }, true, 404, false},
        {"AnotherProgramHoldsTheWriteLock", false, false,
         [](StoreAccessTest& t) {
             t.HoldLock("UPDATE kv SET ival = 405 WHERE key = 'HeartsCollect'; BEGIN IMMEDIATE;");
         },
         [](StoreAccessTest& t) { t.ReleaseLock(); }, true, 405, false},
        {"AnotherProgramHoldsAnExclusiveLock", false, false,
         [](StoreAccessTest& t) {
             t.HoldLock("PRAGMA locking_mode = EXCLUSIVE; UPDATE kv SET ival = 405 WHERE key = 'HeartsCollect';"
                        "BEGIN EXCLUSIVE;");
         },
         [](StoreAccessTest& t) { t.ReleaseLock(); }, true, 405, false},
        {"DamagedFileInAReadOnlyDataFolder", true, false,
         [](StoreAccessTest& t) {
             fs::resize_file(t.File(), 12288);
             t.Mode(t.Save(), 0555);
         },
         [](StoreAccessTest& t) { t.Mode(t.Save(), 0755); }, true, 404, true},
        {"DamagedReadOnlyFile", true, false,
         [](StoreAccessTest& t) {
             fs::resize_file(t.File(), 12288);
             t.Mode(t.File(), 0444);
         },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 404, true},
    };
    return cases;
}

// A file that cannot be opened or written is not damaged: it stays exactly as it is, never
// renamed, even when it is damaged too; what can be read is shown; the log says so once and the
// grown-up gets one notice; and once the owner puts it right, the progress is all there.
TEST_P(StoreAccessTest, CannotOpenIsNotDamage) {
    const AccessCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "giving the store to another user needs root; the unreadable case runs as ModeZero";
    }
    if (c.asPlayer && !CanBecomePlayer()) {
        GTEST_SKIP() << kCannotBecomePlayer;
    }
    MakeThirtyFiveOrderStore(file_);
    Own(Save(), PlayerUid(), PlayerGid());
    Own(File(), PlayerUid(), PlayerGid());
    c.block(*this);
    const auto before = FolderContents(Save());

    const PlayerView view = RunAsPlayer(c.asPlayer, [this](PlayerView& seen, std::vector<std::string>& lines) {
        ProgressStore store;
        store.SetLogger([&lines](const std::string& line) { lines.push_back(line); });
        const auto report = store.Open(file_);
        seen.ok = report.ok;
        seen.readOnly = report.readOnly;
        seen.recovered = report.recovered;
        seen.notice = !report.notice.empty();
        seen.cakeNum = store.HasKey("CakeNum") ? store.GetInt("CakeNum") : -1;
        seen.hearts = store.HasKey("HeartsCollect") ? store.GetInt("HeartsCollect") : -1;
        store.AddInt("HeartsCollect", 1);
        seen.savedAtOnce = store.CommitNow();
        seen.logLines = static_cast<int>(lines.size());
    });
    ASSERT_TRUE(view.ran) << "the child could not become the player";
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(view.readOnly, c.readable);
    EXPECT_FALSE(view.recovered);
    EXPECT_TRUE(view.notice);
    EXPECT_EQ(view.cakeNum, c.readable ? 35 : -1);
    EXPECT_EQ(view.hearts, c.readable ? c.hearts : -1);
    EXPECT_FALSE(view.savedAtOnce);
    EXPECT_EQ(view.logLines, 1) << view.log;
    EXPECT_TRUE(FolderContents(Save()) == before) << "the file must stay exactly as it is, and nothing be added";
    EXPECT_TRUE(ScratchLeftovers().empty());

    c.unblock(*this);
    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.recovered, c.damaged);
    EXPECT_EQ(store->GetInt("CakeNum"), 35);
    EXPECT_EQ(store->GetInt("HeartsCollect"), c.hearts);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreAccessTest, ::testing::ValuesIn(AccessCases()),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

TEST_F(ProgressStoreTest, ChangesAreSavedWhenWritingWorksAgainWithoutHidingTheFilesProgress) {
    if (!CanBecomePlayer()) {
        GTEST_SKIP() << kCannotBecomePlayer;
    }
    using Play = std::function<void(ProgressStore&)>;
    struct Case {
        const char* name;
        bool thirtyFive;  // the file holds 35 orders; else 2 orders and 7 hearts
        mode_t blocked;
        Play play;        // what this run does while the file is out of reach
        int32_t orders;   // what the file holds in the end
        int32_t hearts;
        bool folder = false;  // the mode is the data folder's, not the file's
    };
    // One order as the game plays it: the order counter steps and the order's hearts are paid.
    const Play oneOrder = [](ProgressStore& s) {
        s.AddInt("CakeNum", 1);
        s.SetInt("CakeHeart0", 3);
        s.AddInt("HeartsCollect", 12);
    };
    const std::vector<Case> cases = {
        {"a read-only file made writable: this run's changes land", true, 0444,
         [](ProgressStore& s) { s.AddInt("HeartsCollect", 5); }, 35, 409},
        {"an unreadable file with more progress: it is kept", true, 0000,
         [](ProgressStore& s) {
             s.SetInt("CakeNum", 1);
             s.AddInt("HeartsCollect", 3);
         },
         35, 404},
        {"an unreadable file with less progress than this run: this run's is kept", false, 0000,
         [](ProgressStore& s) {
             s.SetInt("CakeNum", 3);
             s.AddInt("HeartsCollect", 20);
         },
         3, 20},
        // The player may not even look into the folder: whether the file is there is unknown, so
        // this run is as blind as with an unreadable file, and the file's progress wins.
        {"an unreadable data folder with two orders: they are kept", false, 0000, oneOrder, 2, 7, true},
        {"an unreadable data folder with 35 orders: they are kept", true, 0000, oneOrder, 35, 404, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "save");
        if (c.thirtyFive) {
            MakeThirtyFiveOrderStore(file_);
        } else {
            ProgressStore store;
            ASSERT_TRUE(store.Open(file_).ok);
            store.SetInt("CakeNum", 2);
            store.SetInt("HeartsCollect", 7);
        }
        ASSERT_EQ(chown(file_.parent_path().c_str(), PlayerUid(), PlayerGid()), 0);
        ASSERT_EQ(chown(file_.c_str(), PlayerUid(), PlayerGid()), 0);
        const fs::path blocked = c.folder ? file_.parent_path() : file_;
        ASSERT_EQ(chmod(blocked.c_str(), c.blocked), 0);

        const PlayerView view = RunAsPlayer(true, [&](PlayerView& seen, std::vector<std::string>& lines) {
            ProgressStore store;
            store.SetLogger([&lines](const std::string& line) { lines.push_back(line); });
            store.SetProgressKey("CakeNum");
            seen.readOnly = store.Open(file_).readOnly;
            c.play(store);
            store.SetInt("SoundPref", 1);  // a key the file does not have: kept in every case
            // Frame commits; the player puts the file right after the first.
            int commits = 0;
            bool saved = false;
            while (!saved && commits < 10 * ProgressStore::kRetryEveryCommits) {
                saved = store.Commit();
                if (++commits == 1 && chmod(blocked.c_str(), c.folder ? 0755 : 0644) != 0) {
                    return;
                }
            }
            seen.commitsUntilSaved = saved ? commits : 0;
            seen.cakeNum = store.GetInt("CakeNum");
            seen.hearts = store.GetInt("HeartsCollect");
        });
        ASSERT_TRUE(view.ran);
        EXPECT_EQ(view.readOnly, c.blocked != 0);
        EXPECT_EQ(view.commitsUntilSaved, ProgressStore::kRetryEveryCommits) << view.log;
        EXPECT_EQ(view.cakeNum, c.orders);
        EXPECT_EQ(view.hearts, c.hearts);
        EXPECT_NE(std::string(view.log).find("works again"), std::string::npos) << view.log;
        if (c.blocked == 0000) {
            // The log says what happened, and names the file when it can be read again.
            EXPECT_EQ(std::string(view.log).find("its values were read"), std::string::npos) << view.log;
            EXPECT_NE(std::string(view.log).find("cannot be read either"), std::string::npos) << view.log;
            EXPECT_NE(std::string(view.log).find("ProgressStore: \"" + file_.string() + "\" can be read again"),
                      std::string::npos)
                << view.log;
        }
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeNum'"),
                  std::vector<std::string>{std::to_string(c.orders)});
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"),
                  std::vector<std::string>{std::to_string(c.hearts)});
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'SoundPref'"), std::vector<std::string>{"1"});
        EXPECT_FALSE(fs::exists(Aside(1)));
    }
}

}  // namespace
}  // namespace cs
