// ProgressStore: the game's one persistent key-value store (hearts, unlocks, settings, timers, ...).
//
// Keys are case-sensitive byte strings (any text, quotes and unicode included). A key holds one value of
// one type: a 32-bit int, a 32-bit float or a text; writing another type under a key replaces it. Reads
// are served from memory and see every write at once; writes are collected and land on disk together
// when Commit runs (the engine calls it at the end of every frame and on pause and close), unless the
// game holds them for one transaction (BeginHold: an order in play). Nothing is
// ever deleted. Counters grow through AddInt, which stops at the 32-bit limits instead of wrapping.
//
// Reading a key that is absent, or that holds another type than the one asked for, returns the
// caller's default: a wrong-type read is treated exactly like an absent key, never converted.
//
// The player's progress is never thrown away. A file that cannot be reached (no permission, a
// read-only folder, another program's lock) stays exactly where it is: the store reads what it can,
// keeps the game's changes in memory and writes them as soon as writing works again. Only a file
// whose content SQLite reports damaged is moved aside, and what it still holds is salvaged (see Open).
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

// a + b, held at INT32_MIN / INT32_MAX instead of wrapping: every stored counter grows through it.
constexpr int32_t SaturatingAdd(int32_t a, int64_t b) {
    // Both bounds are exact in 64 bits because a is a 32-bit value.
    if (b >= int64_t{INT32_MAX} - a) {
        return INT32_MAX;
    }
    if (b <= int64_t{INT32_MIN} - a) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(a + b);
}

class ProgressStore {
public:
    using Logger = std::function<void(const std::string&)>;

    struct OpenReport {
        bool ok = false;          // a file is open for writing and every later Commit goes to it
        bool readOnly = false;    // the file's values were read, but it cannot be written now
        bool recovered = false;   // the file was damaged, moved aside, and a fresh one was started
        std::string movedAside;   // where the damaged file now is, when recovered
        int salvaged = 0;         // rows read back from the damaged file
        int restored = 0;         // values taken back from an older moved-aside file with more progress
        std::string message;      // one line for the log or a bug report; empty when all went well
        std::string notice;       // a short line for the grown-up on screen; empty unless progress cannot be saved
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
    // What can go wrong, and what happens (each is said once in the log; the report's notice is for
    // the screen):
    // - The file cannot be written (read-only file or folder, another program's lock): its values are
    //   read (from a scratch copy outside the data folder when SQLite cannot read it in place), the
    //   report says readOnly, and the changes wait in memory until a later Commit can write them.
    // - The file cannot be read at all (no permission on it, or on its folder, so that whether it is
    //   there at all is unknown): the store starts empty and waits in the same
    //   way. Its first changes never overwrite progress they did not see: when the file can be read
    //   again, its values win unless this run has made more progress (SetProgressKey).
    // - SQLite reports the content damaged (corrupt, not a database, a failing quick check, another
    //   layout): the file is renamed to "<file>.corrupt-<N>" (N the first free number from 1), the
    //   rows that can still be read are copied table by table into a fresh file at the original
    //   place, and the report says so. If it cannot be renamed, the salvaged values are used in
    //   memory and the file is left alone until writing works again.
    // - At every open, each moved-aside file is salvaged again; when one holds more progress (a
    //   higher progress key) than the store, its values are taken back.
    // A path that is empty is never retried: the store then works in memory only.
    OpenReport Open(const std::filesystem::path& file);
    // The int key that measures the player's progress (the game names it; the store knows no key
    // of the game's): of a file read again and this run's values, and of a moved-aside file and
    // the store, the one holding more under it wins. None (the default): every int reads as no
    // progress, so the file read again wins and no moved-aside file is taken back. Set before Open.
    void SetProgressKey(std::string key) { progressKey_ = std::move(key); }

    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    void SetInt(std::string_view key, int32_t value);
    // Adds to the int under key (def when absent), saturating at the 32-bit limits; returns the result.
    int32_t AddInt(std::string_view key, int64_t delta, int32_t def = 0);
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
    // when no file was asked for (the changes wait in memory for Open). While the file cannot be
    // written, the changes are kept and the write (or, with no usable file, the whole open) is tried
    // again every kRetryEveryCommits calls, so a frame never waits on a lock every time. Returns false
    // while changes are waiting; a failure is logged once, and once more when saving works again.
    bool Commit();
    // The same, but tries at once (focus loss, close): the moment to catch a file that came back.
    bool CommitNow();
    bool HasPendingChanges() const;

    // Holds every write from now until EndHold, so that what one order changes (the order counter,
    // its hearts, the bars, the counters of its scene) lands in one transaction: a run killed in
    // between has saved none of it and plays the order again from its start, never paying it twice.
    // Commit and CommitNow keep the changes waiting meanwhile (HasPendingChanges says so); Close
    // ends the hold and writes them, as a closing game leaves things as they stand. Holding twice
    // is holding once.
    void BeginHold();
    // Ends the hold; the next Commit writes everything it kept, in one transaction.
    void EndHold();
    bool Holding() const { return holding_; }
    // The key's change is no order's (a grown-up's switch, a reminder marked as scheduled, the
    // rating page opened): it is saved at the next commit even while an order is held, so a game
    // killed in the middle of the order still has it. Nothing happens when it has no unsaved change.
    void SaveOutsideHold(std::string_view key);
    // Commits and closes the file. Values stay readable and writable in memory afterwards.
    void Close();
    // The file open for writing, or an empty path when none is.
    const std::filesystem::path& File() const;
    // The grown-up's notice when saving stopped working during the run (a full disk, a file taken
    // away), once each time it stops; empty otherwise. Open's report carries the one at the start.
    std::string TakeNotice();

    // About five seconds of frames at 60 per second.
    static constexpr int kRetryEveryCommits = 300;

private:
    enum class Verdict { Usable, Damaged, Unreachable };
    struct Probe {
        Verdict verdict = Verdict::Unreachable;
        std::string reason;
        bool canRead = false;  // Unreachable only: the connection passed its checks and can read
    };
    using Rows = std::map<std::string, StoreValue, std::less<>>;

    // One try at the wanted file: open it for writing, else read it, else salvage it. Fills the
    // report; `retry` is true when it runs again for a file that was out of reach.
    void Attach(OpenReport& report, bool retry);
    Probe OpenConnection(const std::filesystem::path& file);
    bool LoadRows(Rows& rows, std::string& reason, int& code);
    void CloseConnection(bool checkpoint);
    // Takes the file's rows into memory: changes not yet saved win, except over a file that could
    // not be read when they were made (see Open).
    void Adopt(Rows& rows);
    // Takes back the values of the moved-aside file with the most progress, when it has more.
    int RestoreFromAsides(const std::filesystem::path& skip);
    bool WriteChanges();
    // Copies the write-ahead log into the file and cuts it to nothing; false when SQLite could not.
    bool Checkpoint();
    void Put(std::string_view key, StoreValue value);
    // A value that must reach the file (salvaged, taken back) and is no order's to hold.
    void MarkUnsaved(const std::string& key);
    void Log(const std::string& line) const;

    Rows values_ = {};
    std::string progressKey_ = {};       // SetProgressKey
    std::set<std::string, std::less<>> dirty_ = {};
    std::filesystem::path file_ = {};    // open for writing
    std::filesystem::path wanted_ = {};  // asked for by Open, while it cannot be written
    bool blind_ = false;                 // the wanted file could not be read: its values are unknown
    int retryIn_ = 0;                    // commits until the next try, while changes cannot be saved
    bool damagedOnWrite_ = false;        // a write found the open file damaged: the next attach sets it aside
    bool setAsideOnWrite_ = false;       // that happened once this run (never again: no loop on a bad disk)
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    Logger logger_ = {};
    std::string lastCommitError_ = {};
    std::string notice_ = {};            // for TakeNotice
    int walPages_ = 0;                   // pages in the write-ahead log after the last commit
    bool diskFull_ = false;              // the last write failed for want of space
    bool holding_ = false;               // BeginHold: commits wait for EndHold
    Rows beforeHold_ = {};               // changes waiting from before the hold, as they were then
};

}  // namespace cs
