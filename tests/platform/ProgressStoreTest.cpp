// Tests of ProgressStore on real SQLite files, each test in a fresh temporary folder.
//
// The crash tests fork: the child works on the store and is killed with SIGKILL, the parent reopens
// the file. Damaged files are made by hand (random bytes, a truncated file, a page overwritten in
// place) and checked for being moved aside untouched. A second raw SQLite connection looks at the file
// from outside. Depends on GoogleTest, SQLite and POSIX (fork, mkdtemp).
#include "platform/ProgressStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cs {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode so that the bytes come back unchanged. A missing file yields an empty
// string rather than an error, so comparing a moved-aside file with non-empty expected bytes also
// fails when the move never happened.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content but touches only this one path. A -wal beside a database stays as it
// is, which the damage tests rely on when they spoil the main file and keep its log.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// First column of every row of `sql`, read through a connection of its own.
std::vector<std::string> RawQuery(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an open error, so the helper never makes a
    // database by looking for one. Every failure ends as an empty vector, which no caller here
    // expects as its answer.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // SQLite converts numbers to text here, which is why the tests compare counts and
                // values with strings such as "500". A NULL column becomes the word NULL, because
                // a null pointer cannot be put in a std::string.
                const unsigned char* text = sqlite3_column_text(statement, 0);
                rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        // A failed prepare leaves the statement null, and finalizing null does nothing, so both
        // outcomes can share this line.
        sqlite3_finalize(statement);
    }
    // SQLite normally hands out a handle even when opening fails, so the close stands outside the
    // check. When this is the last connection to a WAL database, closing it also copies the log
    // into the main file.
    sqlite3_close(db);
    return rows;
}

// A sound database answers with exactly one row, "ok". Damage gives other rows and a file that
// cannot be queried gives none, so both compare unequal and count as not sound.
bool IntegrityOk(const fs::path& file) {
    return RawQuery(file, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

// Equal as stored: floats compare by bit pattern, so -0.0 and NaN are checked exactly.
bool SameStored(const StoreValue& a, const StoreValue& b) {
    // All three value fields take part, not only the one the type selects. A stale text left in a
    // value that has become a float would therefore show up as a difference.
    return a.type == b.type && a.i == b.i && a.s == b.s &&
           std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

// These builders fill only the field that belongs to the type and leave the others at their
// defaults, which SameStored compares as well.
StoreValue IntValue(int32_t v) { StoreValue s; s.type = StoreType::Int; s.i = v; return s; }
StoreValue FloatValue(float v) { StoreValue s; s.type = StoreType::Float; s.f = v; return s; }
StoreValue TextValue(std::string v) { StoreValue s; s.type = StoreType::Text; s.s = std::move(v); return s; }

// Sends a value to the setter of its own type, so one table can mix integers, floats and texts and
// still go through the public interface.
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
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The
        // string then holds the real folder name, which is why dir_ is set from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "cs-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The "save" folder is not created here. Tests that open file_ straight away also prove
        // that Open makes missing parent folders.
        file_ = dir_ / "save" / "progress.db";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot fail a test
        // that has passed.
        std::error_code error;
        fs::remove_all(dir_, error);
    }

    // A store that records its log lines in log_.
    std::unique_ptr<ProgressStore> MakeStore() {
        auto store = std::make_unique<ProgressStore>();
        // The callback holds a pointer to the fixture, so a store must not outlive it. Stores made
        // one after another in a test all append to the same log_.
        store->SetLogger([this](const std::string& line) { log_.push_back(line); });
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
        // The += of a path appends without a separator, where /= would start a new component.
        // Aside(1) is therefore "progress.db.corrupt-1" in the same folder as the store.
        aside += ".corrupt-" + std::to_string(number);
        return aside;
    }

    // Runs `work` in a child process, which is expected to end by SIGKILL.
    template <typename Work>
    void RunChildUntilKilled(Work work) {
        // The child gets a copy of the parent's memory, so nothing it changes in the fixture
        // reaches the parent. The only things they share afterwards are the files and the exit
        // status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            _exit(0);  // only reached when the child failed before it was killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Reaching an ordinary exit means that the scenario broke early. In the callers, status 3
        // stands for a failed Open and 4 for a failed Commit, while 0 means that the work returned
        // without being killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }

    fs::path dir_ = {};
    fs::path file_ = {};
    std::vector<std::string> log_ = {};
};

// The store is never opened here, so this also shows that reads and writes work purely in memory.
TEST_F(ProgressStoreTest, ReadsGiveTheDefaultForAbsentAndWrongTypeKeys) {
    ProgressStore store;
    EXPECT_EQ(store.GetInt("HeartsCollect"), 0);
    EXPECT_EQ(store.GetInt("HeartsCollect", 7), 7);
    EXPECT_EQ(store.GetFloat("BarValPref"), 0.0f);
    EXPECT_EQ(store.GetFloat("BarValPref", 0.5f), 0.5f);
    EXPECT_EQ(store.GetText("StartHour"), "");
    EXPECT_EQ(store.GetText("StartHour", "-8585"), "-8585");
    // Asking for a value must not create it: after six reads with and without defaults the keys
    // are still absent.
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
    // Keys come back in byte order. Capitals sort before small letters, so "StartHour" stands
    // before "score", and "Score" and "score" are two entries.
    EXPECT_EQ(keys, (std::vector<std::string>{"BarValPref", "CakeHeart0", "HeartsCollect", "Score",
                                              "StartHour", "score"}));
}

TEST_F(ProgressStoreTest, WritingAnotherTypeReplacesTheValue) {
    {
        auto store = MakeStore();
        ASSERT_TRUE(store->Open(file_).ok);
        store->SetInt("LovinID", 5);
        // Committing the integer first puts a row in the file, so the later writes have to replace
        // a stored row and not just a value waiting in memory.
        ASSERT_TRUE(store->Commit());
        store->SetText("LovinID", "abc");
        EXPECT_EQ(store->GetInt("LovinID", -1), -1);
        EXPECT_EQ(store->GetText("LovinID"), "abc");
        store->SetFloat("LovinID", 1.5f);
        EXPECT_EQ(store->GetText("LovinID", "gone"), "gone");
        // The float 1.5 is checked as a whole value: no part of the earlier 5 or "abc" may remain
        // in it.
        EXPECT_TRUE(SameStored(*store->Find("LovinID"), FloatValue(1.5f)));
    }
    // The block above ended without a commit, so the destructor saved the last value. The single
    // result proves that the key still has one row, stored with type 1 and the value 1.5.
    EXPECT_EQ(RawQuery(file_, "SELECT type || ':' || fval FROM kv"), std::vector<std::string>{"1:1.5"});
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("LovinID", -1), -1);
    EXPECT_EQ(store->GetFloat("LovinID"), 1.5f);
}

TEST_F(ProgressStoreTest, ValuesSurviveCloseAndReopenExactly) {
    // Each entry is a value that a careless round trip would change. The NaN carries payload bits,
    // and SQLite turns a NaN bound as a double into NULL, so that route would lose them. Quotes in
    // keys and texts break SQL built by joining strings. The strings with a zero byte give their
    // length, 3 + 1 + 6 = 10 for the key, because the plain constructor would stop at the zero.
    // The empty key with the empty text must differ from an absent key, and the 100,000-character
    // text is far larger than a database page.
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
        // An empty path means that no file is attached any more. Closing drops the connection but
        // not the values.
        EXPECT_TRUE(store->File().empty());
        EXPECT_EQ(store->GetText("StartHour"), "-8585129398252431234");  // still readable in memory
    }
    // WAL mode and user_version are both recorded in the database file itself, so a separate
    // connection can read them after the store has closed.
    EXPECT_EQ(RawQuery(file_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(RawQuery(file_, "PRAGMA user_version"), std::vector<std::string>{"1"});

    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);
    const auto all = store->All();
    // The count is compared first, because the loop below would notice a missing entry but not an
    // extra one.
    ASSERT_EQ(all.size(), entries.size());
    for (const auto& [key, value] : entries) {
        const auto found = store->Find(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_TRUE(SameStored(*found, value)) << key;
    }
    // Both stores wrote to the same log_, so this covers saving, closing and reopening: a normal
    // run has nothing to report.
    EXPECT_TRUE(log_.empty());
}

TEST_F(ProgressStoreTest, DestructorCommitsPendingWrites) {
    {
        // Neither Commit nor Close is called in this block, so only the destructor can have put
        // the value in the file.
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
        // The values cycle through 0 to 3, so every fourth key holds a zero that must still be
        // saved as a row. Key 499 gets 499 % 4 = 3, which is read back below before the commit.
        store->SetInt("CakeHeart" + std::to_string(i), i % 4);
    }
    store->SetInt("CakeHeart7", 3);  // rewritten before the commit: one row, last value
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("CakeHeart499"), 3);  // visible at once
    // The outside connection gets the answer 0 and not an empty result, so the table already
    // exists after Open while none of the 500 writes has reached it.
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"0"});

    ASSERT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{"500"});
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeHeart7'"), std::vector<std::string>{"3"});

    // Storing the value a key already holds is not a change.
    store->SetInt("CakeHeart7", 3);
    EXPECT_FALSE(store->HasPendingChanges());
    // With ==, 0.0f and -0.0f are equal, so a plain comparison would drop the next write as no
    // change.
    store->SetFloat("f", 0.0f);
    ASSERT_TRUE(store->Commit());
    store->SetFloat("f", -0.0f);  // another bit pattern is a change
    EXPECT_TRUE(store->HasPendingChanges());
}

TEST_F(ProgressStoreTest, FailedCommitKeepsChangesForTheNextTry) {
    auto store = MakeStore();
    ASSERT_TRUE(store->Open(file_).ok);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. WAL allows readers beside a writer but only
    // one writer, so the store's commit has to fail while this transaction is open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->SetInt("HeartsCollect", 9);
    EXPECT_FALSE(store->Commit());
    EXPECT_FALSE(store->Commit());
    // The change must stay pending after a failure, otherwise the commit after the lock is gone
    // would succeed without saving anything.
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(log_.size(), 1u) << "a failure repeated every frame is logged once";
    EXPECT_TRUE(LogMentions("cannot save 1 changes"));

    // This transaction wrote nothing. Ending it only gives the write lock back, so the store can
    // now save.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(LogMentions("works again"));
    EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"), std::vector<std::string>{"9"});
}

TEST_F(ProgressStoreTest, WritesBeforeOpenAreKeptAndWinOverTheFile) {
    {
        // Puts 0 and 4 in the file, so that below one key collides with a value set in memory and
        // the other exists only on disk.
        ProgressStore earlier;
        ASSERT_TRUE(earlier.Open(file_).ok);
        earlier.SetInt("SoundPref", 0);
        earlier.SetInt("BgPref", 4);
    }
    auto store = MakeStore();
    store->SetInt("SoundPref", 1);
    EXPECT_TRUE(store->Commit());  // in memory only: nothing to write to yet
    // Commit returned true without a file, yet the change still counts as pending. That is what
    // lets the later Open carry it into the file.
    EXPECT_TRUE(store->HasPendingChanges());

    ASSERT_TRUE(store->Open(file_).ok);
    // The merge goes key by key: SoundPref keeps the 1 set in memory over the stored 0, while
    // BgPref, untouched in memory, is read from the file as 4.
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
    EXPECT_EQ(store->GetInt("BgPref"), 4);
    ASSERT_TRUE(store->Commit());

    // Opening another file saves the first and forgets its values.
    const fs::path second = dir_ / "second.db";
    ASSERT_TRUE(store->Open(second).ok);
    // Values of the first file must not leak into the second. BgPref was present just before this
    // Open and is absent after it.
    EXPECT_FALSE(store->HasKey("BgPref"));
    store->Close();
    ASSERT_TRUE(store->Open(file_).ok);
    EXPECT_EQ(store->GetInt("SoundPref"), 1);
}

TEST_F(ProgressStoreTest, KilledProcessKeepsCommittedAndLosesOnlyUncommittedWrites) {
    RunChildUntilKilled([this] {
        ProgressStore store;
        // A line stored in log_ would change only the child's copy of the fixture, so the child
        // discards its log.
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) {
            _exit(3);
        }
        store.SetInt("HeartsCollect", 42);
        store.SetText("StartHour", "-8585000000000000000");
        if (!store.Commit()) {
            _exit(4);
        }
        // These two writes exist only in the child's memory. The parent must find 42 and no
        // "Uncommitted" key.
        store.SetInt("HeartsCollect", 99);
        store.SetInt("Uncommitted", 1);
        // SIGKILL ends the process without running destructors. Simply returning would destroy the
        // store, and its destructor would commit the two writes that are meant to be lost.
        raise(SIGKILL);
    });
    EXPECT_TRUE(IntegrityOk(file_));
    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    // Finding the file after a kill is an ordinary start, not a recovery: nothing is moved aside
    // and nothing is salvaged.
    EXPECT_FALSE(report.recovered);
    EXPECT_EQ(store->GetInt("HeartsCollect"), 42);
    EXPECT_EQ(store->GetText("StartHour"), "-8585000000000000000");
    EXPECT_FALSE(store->HasKey("Uncommitted"));
}

TEST_F(ProgressStoreTest, KillDuringCommitsLeavesAConsistentFile) {
    // The rounds share one file, so each child opens what the previous kill left and counts on
    // from there. The different delays stop the loop at different points of its work.
    for (const int delayMs : {1, 15, 60, 150}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        // The pipe tells the parent that the first commit is done, so the delay is measured from
        // then and not from the start of the process.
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
            // Continues after the last committed number. In the first round the key is absent and
            // reads as 0, so the first commit stores 1.
            const int32_t start = store.GetInt("a");
            for (int32_t i = start + 1;; ++i) {
                // Three keys per transaction: a torn commit would show them disagreeing.
                store.SetInt("a", i);
                store.SetFloat("b", static_cast<float>(i));
                // The text changes its length with the counter, so rows grow and shrink between
                // commits. For i = 701 it is one x followed by "701".
                store.SetText("c", std::string(static_cast<size_t>(i % 700), 'x') + std::to_string(i));
                if (!store.Commit()) {
                    _exit(4);
                }
                // One byte is enough, since the parent reads only once and would leave later ones
                // in the pipe.
                if (i == start + 1) {
                    const char byte = 1;
                    (void)!write(ready[1], &byte, 1);
                }
            }
        }
        // The parent must drop its own copy of the write end. If the child dies before its first
        // commit, read then returns 0 and the test fails, whereas an open copy would keep it
        // waiting forever.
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
        // The kill came after the byte, and the byte after a commit, so at least the value 1 must
        // be in the file.
        EXPECT_GE(a, 1);
        // The float and the text are computed again from the counter. Any mix of two transactions,
        // such as a = 701 with the text of 700, fails one of these comparisons.
        EXPECT_EQ(store->GetFloat("b"), static_cast<float>(a));
        EXPECT_EQ(store->GetText("c"), std::string(static_cast<size_t>(a % 700), 'x') + std::to_string(a));
    }
}

// Padding to five digits makes the byte order of the keys the same as their number order: 7
// becomes "key00007". The damage test relies on being able to read the number back from the fourth
// character on.
std::string RowKey(int i) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "key%05d", i);
    return key;
}

// The value follows from the row number alone, so a salvaged row can be checked without a list of
// what was written. Row 27 holds sixty times the letter b and then "27".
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
    // The store is destroyed on return, so callers get a closed file that they can copy, cut or
    // overwrite.
    ASSERT_TRUE(store.Commit());
}

TEST_F(ProgressStoreTest, UnusableFilesAreMovedAsideAndAFreshStoreStarts) {
    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string noise(3 * 4096, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    // salvaged: the rows that can be read back, as a range.
    struct Case { const char* name; std::function<void(const fs::path&)> make; int fewest; int most; };
    // The last two numbers bound how many rows may return. Noise, plain text and a foreign
    // database hold none of the store's rows. The truncated file has lost rows but must still give
    // at least 500 of its 2,000. The damaged header leaves every row in place, so all 50 are
    // required.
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
             // The replacement is exactly as long as the 16-byte signature at the start of each
             // SQLite file. No later byte moves, so only the recognition of the file breaks and
             // the pages behind it stay readable.
             bytes.replace(0, 16, "not my format!!!");
             WriteBytes(f, bytes);
         },
         50, 50},
        {"another program's database",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             // This is a sound SQLite file without the store's table, so being readable by SQLite
             // is not enough for it to be accepted.
             sqlite3_exec(db, "CREATE TABLE songs(title TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the file moved aside by the previous case. If it stayed, number 1 would be
        // taken and the expected name would be wrong.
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
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files.
        EXPECT_TRUE(ReadBytes(Aside(1)) == before) << "the unusable file must be kept exactly as found";
        EXPECT_TRUE(LogMentions(Aside(1).string()));
        EXPECT_EQ(report.message, log_.empty() ? "" : log_.back());
        EXPECT_GE(report.salvaged, c.fewest);
        EXPECT_LE(report.salvaged, c.most);
        // The salvage work file must be gone once Open returns. The path is copied before the
        // suffix is added, so file_ itself does not change.
        EXPECT_FALSE(fs::exists(fs::path(file_) += ".salvage"));

        store->SetInt("HeartsCollect", 3);
        store->Close();
        auto reopened = MakeStore();
        const auto again = reopened->Open(file_);
        // Recovery happens once. The second Open must accept the fresh file as a normal store, or
        // each start would move the player's progress aside again.
        EXPECT_TRUE(again.ok && !again.recovered) << again.message;
        EXPECT_EQ(reopened->GetInt("HeartsCollect"), 3);
        // The salvaged rows plus the one written above: 51 after the damaged header, 1 after the
        // random bytes.
        EXPECT_EQ(static_cast<int>(reopened->All().size()), report.salvaged + 1);
    }
}

TEST_F(ProgressStoreTest, SalvageKeepsTheReadableRowsOfADamagedDatabase) {
    constexpr int kRows = 2000;
    MakeDatabase(file_, kRows);
    // The page numbers are read while the file is still sound. dbstat is an optional part of
    // SQLite; where it is not built in, the query gives no rows and the next check stops the test.
    const auto leaves = RawQuery(file_, "SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' "
                                        "ORDER BY pageno");
    // With more than ten leaf pages, the one picked from the middle has readable rows on both
    // sides.
    ASSERT_GT(leaves.size(), 10u);
    // The game's last commit is still in the -wal when it is killed...
    RunChildUntilKilled([this] {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        if (!store.Open(file_).ok) {
            _exit(3);
        }
        store.SetText(RowKey(kRows), RowValue(kRows));
        // The commit puts the extra row in the -wal, and the kill that follows prevents the
        // orderly close that could move it into the main file.
        store.Commit();
        raise(SIGKILL);
    });
    // ...and a leaf page of the table in the middle of the main file goes bad.
    const long page = std::stol(leaves[leaves.size() / 2]);
    std::string bytes = ReadBytes(file_);
    // SQLite numbers pages from 1, so page 5 starts at 4 * 4096 = 16384. The replacement has the
    // size of one page, which leaves every other page where it was. The 4096 has to match the page
    // size of the file.
    bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, std::string(4096, '\xA5'));
    WriteBytes(file_, bytes);

    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_TRUE(report.recovered);
    EXPECT_TRUE(ReadBytes(Aside(1)) == bytes) << "closing the damaged file must not checkpoint the -wal into it";
    // More than half of the 2,000 rows must return, yet not all, since the rows of the overwritten
    // leaf are gone. An upper bound that failed would mean that the damage missed the table.
    EXPECT_GT(report.salvaged, kRows / 2);
    EXPECT_LT(report.salvaged, kRows);
    EXPECT_TRUE(LogMentions("salvaged " + std::to_string(report.salvaged)));
    // Rows on both sides of the bad page come back, the one in the -wal too, and only genuine ones.
    EXPECT_TRUE(store->HasKey(RowKey(0)));
    EXPECT_TRUE(store->HasKey(RowKey(kRows - 1)));
    EXPECT_TRUE(store->HasKey(RowKey(kRows)));
    for (const auto& [key, value] : store->All()) {
        // The digits after "key" are turned back into the row number, so "key00027" is checked
        // against RowValue(27). A row pieced together from garbage would not match its own key.
        EXPECT_EQ(value.s, RowValue(std::stoi(key.substr(3)))) << key;
    }
    EXPECT_FALSE(store->HasPendingChanges()) << "salvaged rows go straight into the fresh file";
    EXPECT_EQ(RawQuery(file_, "SELECT count(*) FROM kv"), std::vector<std::string>{std::to_string(report.salvaged)});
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
    // Confirms the starting point: without a log left by the kill, the later check that it moves
    // along would mean nothing.
    ASSERT_TRUE(fs::exists(wal));
    // The size is read before the file is cleared, so the file keeps its length while every byte
    // is replaced.
    WriteBytes(file_, std::string(fs::file_size(file_), '\x5A'));  // nothing left to salvage
    // Takes number 1, so the store has to pick 2 and must not overwrite the file that is already
    // there.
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
    // The log held a committed HeartsCollect of 42. An empty store shows that the log was not
    // replayed into the fresh file.
    EXPECT_TRUE(store->All().empty());
    store->Close();
    EXPECT_TRUE(IntegrityOk(file_));
}

TEST_F(ProgressStoreTest, UnusablePathLeavesAWorkingStoreInMemory) {
    struct Case { const char* name; fs::path file; std::function<void()> make; };
    const std::vector<Case> cases = {
        {"a folder where the file should be", file_, [this] { fs::create_directories(file_); }},
        {"a file where the folder should be", dir_ / "blocker" / "progress.db",
         [this] { WriteBytes(dir_ / "blocker", "x"); }},
        {"no file name", fs::path(), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        c.make();
        // Counted after the obstacle is in place and again at the end, so anything that Open or
        // Commit adds directly under dir_ is noticed.
        const auto entriesBefore = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());

        auto store = MakeStore();
        const auto report = store->Open(c.file);
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.recovered);
        EXPECT_TRUE(report.movedAside.empty());
        EXPECT_FALSE(report.message.empty());
        EXPECT_TRUE(LogMentions("memory only"));
        EXPECT_TRUE(store->File().empty());
        store->SetInt("HeartsCollect", 5);
        EXPECT_EQ(store->GetInt("HeartsCollect"), 5);
        // Commit reports success in memory-only mode, so a game that saves regularly does not see
        // an error each time.
        EXPECT_TRUE(store->Commit());
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), entriesBefore);
    }
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(ProgressStoreTest, FileLockedByAnotherProgramIsLeftAlone) {
    MakeDatabase(file_, 10);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // Both parts are needed. In WAL mode BEGIN EXCLUSIVE keeps out writers but still admits
    // readers, and the exclusive locking mode shuts those out too.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto store = MakeStore();
    const auto report = store->Open(file_);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.recovered);
    // A locked file is healthy and belongs to someone at this moment. Moving it aside as if it
    // were damaged would take it away from the program using it.
    EXPECT_FALSE(fs::exists(Aside(1)));

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlasts the COMMIT, so closing the connection is what
    // frees the file for the retry.
    sqlite3_close(other);
    // The same store object can try again after a failed Open, and it then finds all ten rows.
    const auto retry = store->Open(file_);
    EXPECT_TRUE(retry.ok) << retry.message;
    EXPECT_EQ(store->All().size(), 10u);
}

}  // namespace
}  // namespace cs
