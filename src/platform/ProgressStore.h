// ProgressStore: the game's one persistent key-value store (hearts, unlocks, settings, timers, ...).
//
// Keys are case-sensitive byte strings (any text, quotes and unicode included). A key holds one value of
// one type: a 32-bit int, a 32-bit float or a text; writing another type under a key replaces it. Reads
// are served from memory and see every write at once; writes are collected and land on disk together
// when Commit runs (the engine calls it at the end of every frame and on pause and close). Nothing is
// ever deleted.
//
// Reading a key that is absent, or that holds another type than the one asked for, returns the
// caller's default: a wrong-type read is treated exactly like an absent key, never converted.
//
// Limits: one thread; one process per file (a second process is not locked out but will not see this
// one's values until it reopens). Nothing throws: problems come back as results and log lines.
// Depends on SQLite 3.28 or newer (hidden behind this header; game code never sees it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cs {

enum class StoreType { Int, Float, Text };

struct StoreValue {
    StoreType type = StoreType::Int;
    int32_t i = 0;     // meaningful when type == Int
    float f = 0.0f;    // meaningful when type == Float
    std::string s;     // meaningful when type == Text

    friend bool operator==(const StoreValue&, const StoreValue&) = default;
};

class ProgressStore {
public:
    using Logger = std::function<void(const std::string&)>;

    struct OpenReport {
        bool ok = false;          // a file is open and every later Commit goes to it
        bool recovered = false;   // the file was unusable, moved aside, and a fresh one was started
        std::string movedAside;   // where the unusable file now is, when recovered
        int salvaged = 0;         // rows read back from the unusable file into the fresh one
        std::string message;      // one line for the log or a bug report; empty when all went well
    };

    // An empty store in memory only, until Open.
    ProgressStore();
    // Commits pending writes and closes the file.
    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    // Log lines go here; an empty logger restores the default, which writes to stderr.
    void SetLogger(Logger logger);

    // Opens the database file, creating it and its folders as needed, and loads every stored value
    // into memory, replacing the values of any file opened before. Writes not yet committed anywhere
    // (made before Open, or left over by a failed Commit) are kept and win over the file's values.
    //
    // A file that cannot be opened as a database, is not one, fails its quick check or has another
    // layout is never dropped silently: it is renamed to "<file>.corrupt-<N>" (N the first free number
    // from 1), the rows that can still be read are copied into a fresh file at the original place, and
    // the report says so. If no file can be used at all (the path is a folder, the disk refuses),
    // ok is false and the store keeps working in memory.
    OpenReport Open(const std::filesystem::path& file);

    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    void SetInt(std::string_view key, int32_t value);
    float GetFloat(std::string_view key, float def = 0.0f) const;
    void SetFloat(std::string_view key, float value);
    std::string GetText(std::string_view key, std::string_view def = {}) const;
    void SetText(std::string_view key, std::string_view value);

    // True once the key was ever written, whatever its type.
    bool HasKey(std::string_view key) const;
    std::optional<StoreValue> Find(std::string_view key) const;
    // Every key and value, sorted by key (bytewise).
    std::vector<std::pair<std::string, StoreValue>> All() const;

    // Writes every change since the last commit in one transaction. No-op when nothing changed, and
    // when no file is open (the changes wait in memory for Open). On failure returns false, logs, and
    // keeps the changes for the next try; a failure repeated every frame is logged once.
    bool Commit();
    bool HasPendingChanges() const;
    // Commits and closes the file. Values stay readable and writable in memory afterwards.
    void Close();
    // The open file, or an empty path when none is open.
    const std::filesystem::path& File() const;

private:
    enum class Verdict { Usable, Damaged, Unreachable };
    struct Probe {
        Verdict verdict = Verdict::Unreachable;
        std::string reason;
    };

    Probe OpenConnection(const std::filesystem::path& file);
    bool LoadRows(std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason);
    void CloseConnection(bool checkpoint);
    void Put(std::string_view key, StoreValue value);
    void Log(const std::string& line) const;

    std::map<std::string, StoreValue, std::less<>> values_ = {};
    std::set<std::string, std::less<>> dirty_ = {};
    std::filesystem::path file_ = {};
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    Logger logger_ = {};
    std::string lastCommitError_ = {};
};

}  // namespace cs
