// Shared set-up for the progress store's tests: a fresh temporary folder with its own TMPDIR, a
// second raw SQLite connection to look at the file from outside, a child process killed with SIGKILL,
// and the store of 35 orders. Depends on GoogleTest, SQLite and POSIX (fork, mkdtemp).
#pragma once

#include "platform/store/ProgressStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cs::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// First column of every row of `sql`, read through a connection of its own.
inline std::vector<std::string> RawQuery(const fs::path& file, const std::string& sql) {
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

inline bool IntegrityOk(const fs::path& file) {
    return RawQuery(file, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

// Equal as stored: floats compare by bit pattern, so -0.0 and NaN are checked exactly.
inline bool SameStored(const StoreValue& a, const StoreValue& b) {
    return a.type == b.type && a.i == b.i && a.s == b.s &&
           std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

inline StoreValue IntValue(int32_t v) { StoreValue s; s.type = StoreType::Int; s.i = v; return s; }
inline StoreValue FloatValue(float v) { StoreValue s; s.type = StoreType::Float; s.f = v; return s; }
inline StoreValue TextValue(std::string v) { StoreValue s; s.type = StoreType::Text; s.s = std::move(v); return s; }

inline void Put(ProgressStore& store, const std::string& key, const StoreValue& value) {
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

// The values the game leaves after 35 orders.
inline std::vector<std::pair<std::string, StoreValue>> ThirtyFiveOrderValues() {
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
inline void MakeThirtyFiveOrderStore(const fs::path& file) {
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

}  // namespace cs::testing
