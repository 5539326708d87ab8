// ProgressStore: values in a std::map, persisted to one SQLite table.
//
// Layout: kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, tval TEXT) and
// PRAGMA user_version = 1. type is 0 int, 1 float, 2 text. An int lives in ival. A float keeps its exact
// 32-bit pattern in ival (SQLite turns NaN into NULL and may store -0.0 as integer 0, losing the sign)
// and a readable copy in fval. A text lives in tval.
//
// Durability: WAL journal with synchronous=NORMAL. In WAL mode a transaction is complete once its frames
// and commit record are written to the -wal file; a killed process loses nothing that was committed,
// because the written pages are in the operating system's cache, and a half-written transaction has no
// valid commit record and is ignored on the next open, so the file is never corrupted. NORMAL skips the
// fsync at every commit (it syncs at checkpoints); the only extra exposure is that a power cut may roll
// back the last few commits, still without corruption. FULL would buy that back with an fsync on the
// main thread in every frame that changed a value, which the game cannot afford and does not need.
//
// Depends on SQLite 3.28+ (for SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE and upsert).
#include "platform/ProgressStore.h"

#include <sqlite3.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cs {
namespace {

constexpr int kLayoutVersion = 1;
// How long a statement waits for a lock held by another connection. Only a second process on the
// same file holds one; the frame must not stall for long behind it.
constexpr int kBusyTimeoutMs = 250;
constexpr int kMaxAsideNumber = 9999;
constexpr size_t kHeaderSize = 100;
// A progress file is a few kilobytes; anything far bigger is not worth copying to salvage.
constexpr uintmax_t kMaxSalvageCopyBytes = 64u << 20;

constexpr const char* kUpsertSql =
    "INSERT INTO kv(key, type, ival, fval, tval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
    "fval = excluded.fval, tval = excluded.tval";

int TypeCode(StoreType type) {
    switch (type) {
        case StoreType::Int: return 0;
        case StoreType::Float: return 1;
        case StoreType::Text: return 2;
    }
    return 0;
}

// Same stored value, bit for bit (so -0.0f replaces 0.0f and NaN equals itself).
bool SameValue(const StoreValue& a, const StoreValue& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case StoreType::Int: return a.i == b.i;
        case StoreType::Float: return std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
        case StoreType::Text: return a.s == b.s;
    }
    return false;
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data != nullptr && size > 0 ? std::string(static_cast<const char*>(data), size) : std::string();
}

// Reads one kv row (columns key, type, ival, fval, tval); false when the row makes no sense.
bool ReadRow(sqlite3_stmt* statement, std::string& key, StoreValue& value) {
    if (sqlite3_column_type(statement, 0) == SQLITE_NULL ||
        sqlite3_column_type(statement, 1) != SQLITE_INTEGER) {
        return false;
    }
    key = ColumnBytes(statement, 0);
    value = StoreValue{};
    switch (sqlite3_column_int64(statement, 1)) {
        case 0: {
            if (sqlite3_column_type(statement, 2) != SQLITE_INTEGER) {
                return false;
            }
            const int64_t stored = sqlite3_column_int64(statement, 2);
            if (stored < INT32_MIN || stored > INT32_MAX) {
                return false;
            }
            value.type = StoreType::Int;
            value.i = static_cast<int32_t>(stored);
            return true;
        }
        case 1: {
            value.type = StoreType::Float;
            if (sqlite3_column_type(statement, 2) == SQLITE_INTEGER) {
                const int64_t bits = sqlite3_column_int64(statement, 2);
                if (bits < 0 || bits > UINT32_MAX) {
                    return false;
                }
                value.f = std::bit_cast<float>(static_cast<uint32_t>(bits));
                return true;
            }
            if (sqlite3_column_type(statement, 3) == SQLITE_NULL) {
                return false;
            }
            value.f = static_cast<float>(sqlite3_column_double(statement, 3));
            return true;
        }
        case 2:
            if (sqlite3_column_type(statement, 4) == SQLITE_NULL) {
                return false;
            }
            value.type = StoreType::Text;
            value.s = ColumnBytes(statement, 4);
            return true;
        default: return false;
    }
}

bool IsLockedOut(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string Quoted(const std::filesystem::path& path) {
    // Appended piece by piece: '"' + string + '"' trips GCC 12's known false -Wrestrict at -O3.
    std::string quoted = "\"";
    quoted += PathText(path);
    quoted += '"';
    return quoted;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// Best effort on a damaged file: read the table front to back, then back to front, so that a single
// bad page only costs the rows on it. Each scan stops at its first error; rows already found are kept.
void ScanRows(sqlite3* db, std::map<std::string, StoreValue, std::less<>>& rows) {
    static constexpr const char* kScans[] = {
        "SELECT key, type, ival, fval, tval FROM kv ORDER BY rowid",
        "SELECT key, type, ival, fval, tval FROM kv ORDER BY rowid DESC",
        "SELECT key, type, ival, fval, tval FROM kv",  // a table without rowid
    };
    for (const char* sql : kScans) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string key;
                StoreValue value;
                if (ReadRow(statement, key, value)) {
                    rows.try_emplace(std::move(key), std::move(value));
                }
            }
        }
        sqlite3_finalize(statement);
    }
}

// Second chance for a file whose header is what stops SQLite: a truncated file (the header promises
// more pages than there are, and SQLite then refuses to read any) or an overwritten signature. Scans a
// scratch copy whose header is patched: the signature restored, the write-ahead log switched off, and
// the page count marked stale so SQLite sizes the file from its length.
void ScanPatchedCopy(const std::filesystem::path& source, const std::filesystem::path& scratch,
                     std::map<std::string, StoreValue, std::less<>>& rows) {
    std::error_code error;
    const auto size = std::filesystem::file_size(source, error);
    if (error || size < kHeaderSize || size > kMaxSalvageCopyBytes) {
        return;
    }
    std::filesystem::remove(WithSuffix(scratch, "-journal"), error);
    if (!std::filesystem::copy_file(source, scratch, std::filesystem::copy_options::overwrite_existing, error)) {
        return;
    }
    {
        std::fstream header(scratch, std::ios::binary | std::ios::in | std::ios::out);
        unsigned char bytes[kHeaderSize] = {};
        header.read(reinterpret_cast<char*>(bytes), kHeaderSize);
        std::memcpy(bytes, "SQLite format 3", 16);  // the terminating NUL belongs to the signature
        bytes[18] = 1;                              // read and write versions: rollback journal
        bytes[19] = 1;
        bytes[92] = static_cast<unsigned char>(bytes[24] + 1);  // "valid for" no longer matches the change counter
        header.seekp(0);
        header.write(reinterpret_cast<const char*>(bytes), kHeaderSize);
    }
    sqlite3* db = nullptr;
    const std::u8string utf8 = scratch.u8string();
    if (sqlite3_open_v2(reinterpret_cast<const char*>(utf8.c_str()), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        ScanRows(db, rows);
    }
    sqlite3_close_v2(db);
    std::filesystem::remove(scratch, error);
    std::filesystem::remove(WithSuffix(scratch, "-journal"), error);
}

}  // namespace

ProgressStore::ProgressStore() = default;

ProgressStore::~ProgressStore() {
    Close();
}

void ProgressStore::SetLogger(Logger logger) {
    logger_ = std::move(logger);
}

void ProgressStore::Log(const std::string& line) const {
    if (logger_) {
        logger_(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

ProgressStore::Probe ProgressStore::OpenConnection(const std::filesystem::path& file) {
    Probe probe;
    auto fail = [&](Verdict verdict, const std::string& reason) {
        probe.verdict = verdict;
        probe.reason = reason;
        return probe;
    };
    // What SQLite says, classified: a lock or a lack of memory is not the file's fault and must never
    // get it moved aside; anything else while reading an existing file means the file is unusable.
    auto sqliteFail = [&](int code, const std::string& what) {
        const std::string reason = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        std::error_code error;
        const bool exists = std::filesystem::is_regular_file(file, error);
        return fail(IsLockedOut(code) || !exists ? Verdict::Unreachable : Verdict::Damaged, reason);
    };

    const std::u8string utf8 = file.u8string();  // SQLite takes UTF-8 names on every platform
    int code = sqlite3_open_v2(reinterpret_cast<const char*>(utf8.c_str()), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        return sqliteFail(code, "cannot open");
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    auto singleValue = [&](const char* sql, std::string& text, int64_t& number) {
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            result = sqlite3_step(statement);
            text.clear();
            number = 0;
            if (result == SQLITE_ROW) {
                text = ColumnBytes(statement, 0);
                number = sqlite3_column_int64(statement, 0);
                result = sqlite3_step(statement);  // SQLITE_ROW again: more than one finding
            }
            if (result == SQLITE_DONE) {
                result = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return result;
    };

    std::string text;
    int64_t number = 0;
    code = singleValue("PRAGMA quick_check", text, number);
    if (code == SQLITE_ROW || (code == SQLITE_OK && text != "ok")) {
        return fail(Verdict::Damaged, "quick check found damage: " + text);
    }
    if (code != SQLITE_OK) {
        return sqliteFail(code, "cannot read");
    }
    if ((code = singleValue("PRAGMA user_version", text, number)) != SQLITE_OK) {
        return sqliteFail(code, "cannot read the layout version");
    }
    const int64_t layout = number;
    if (layout > kLayoutVersion) {
        return fail(Verdict::Damaged, "unknown layout version " + std::to_string(layout));
    }
    if (layout == 0) {
        if ((code = singleValue("SELECT count(*) FROM sqlite_master", text, number)) != SQLITE_OK) {
            return sqliteFail(code, "cannot read the schema");
        }
        if (number != 0) {
            return fail(Verdict::Damaged, "a database of some other program");
        }
    }

    if ((code = singleValue("PRAGMA journal_mode = WAL", text, number)) != SQLITE_OK) {
        return sqliteFail(code, "cannot set the journal mode");
    }
    // Some file systems cannot share memory between processes and refuse WAL; the rollback journal
    // with synchronous=FULL is then the safe equivalent.
    const bool wal = text == "wal";
    if (!wal) {
        Log("ProgressStore: " + Quoted(file) + " cannot use a write-ahead log (journal mode " + text +
            "); using a rollback journal");
    }
    const std::string setup = std::string(wal ? "PRAGMA synchronous = NORMAL;" : "PRAGMA synchronous = FULL;") +
                              "BEGIN IMMEDIATE;"
                              "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                              "ival INTEGER, fval REAL, tval TEXT);"
                              "PRAGMA user_version = " + std::to_string(kLayoutVersion) + ";"
                              "COMMIT;";
    code = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        const Probe failed = sqliteFail(code, "cannot prepare the table");
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return failed;
    }
    code = sqlite3_prepare_v3(db_, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (code != SQLITE_OK) {
        return sqliteFail(code, "the table has another layout");
    }
    probe.verdict = Verdict::Usable;
    return probe;
}

bool ProgressStore::LoadRows(std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, "SELECT key, type, ival, fval, tval FROM kv", -1, &statement, nullptr);
    int skipped = 0;
    while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string key;
        StoreValue value;
        if (ReadRow(statement, key, value)) {
            rows[key] = std::move(value);
        } else {
            ++skipped;
        }
        code = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
        reason = std::string("cannot read the values: ") + sqlite3_errmsg(db_);
        return false;
    }
    if (skipped > 0) {
        Log("ProgressStore: " + Quoted(file_) + " has " + std::to_string(skipped) +
            " rows that make no sense; they were left out");
    }
    return true;
}

// A damaged file is closed without a checkpoint: copying its -wal into it would change the file that
// is being kept, exactly as found, as evidence.
void ProgressStore::CloseConnection(bool checkpoint) {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_ != nullptr) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

ProgressStore::OpenReport ProgressStore::Open(const std::filesystem::path& file) {
    Close();
    // Values that came from a file belong to it; only writes never committed anywhere carry over.
    std::erase_if(values_, [this](const auto& entry) { return !dirty_.contains(entry.first); });

    OpenReport report;
    auto giveUp = [&](const std::string& why) {
        CloseConnection(false);
        report.ok = false;
        report.message = "ProgressStore: cannot use " + Quoted(file) + " (" + why +
                         "); progress is kept in memory only and will be lost when the game closes";
        Log(report.message);
        return report;
    };
    auto adopt = [&](std::map<std::string, StoreValue, std::less<>>& rows) {
        for (auto& [key, value] : rows) {
            if (!dirty_.contains(key)) {
                values_[key] = std::move(value);
            }
        }
    };

    if (file.empty()) {
        return giveUp("no file name");
    }
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            return giveUp("cannot create its folder: " + error.message());
        }
    }
    const auto status = std::filesystem::status(file, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return giveUp("it is not a file");
    }

    std::map<std::string, StoreValue, std::less<>> rows;
    Probe probe = OpenConnection(file);
    if (probe.verdict == Verdict::Usable) {
        file_ = file;
        if (LoadRows(rows, probe.reason)) {
            adopt(rows);
            report.ok = true;
            return report;
        }
        file_.clear();
        probe.verdict = Verdict::Damaged;
    }
    if (probe.verdict == Verdict::Unreachable) {
        return giveUp(probe.reason);
    }

    // Damaged: keep the file as evidence (with its -wal, which belongs to it), salvage what reads.
    const std::string damage = probe.reason;
    rows.clear();
    if (db_ != nullptr) {
        ScanRows(db_, rows);  // first through SQLite itself, which also sees the -wal
    }
    CloseConnection(false);
    ScanPatchedCopy(file, WithSuffix(file, ".salvage"), rows);
    report.salvaged = static_cast<int>(rows.size());
    std::filesystem::path aside;
    for (int number = 1; number <= kMaxAsideNumber && aside.empty(); ++number) {
        const std::filesystem::path candidate = WithSuffix(file, (".corrupt-" + std::to_string(number)).c_str());
        if (!std::filesystem::exists(candidate, error) && !std::filesystem::exists(WithSuffix(candidate, "-wal"), error)) {
            aside = candidate;
        }
    }
    // Salvaged rows are real progress that no healthy file holds yet: they wait to be committed.
    for (auto& [key, value] : rows) {
        if (!dirty_.contains(key)) {
            values_[key] = std::move(value);
            dirty_.insert(key);
        }
    }
    if (aside.empty()) {
        return giveUp(damage + "; no free name to move it aside");
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        return giveUp(damage + "; cannot move it aside: " + error.message());
    }
    report.movedAside = PathText(aside);
    for (const char* sidecar : {"-wal", "-journal"}) {
        // An empty one was only made by opening the damaged file here; it carries nothing. One that
        // stays behind would be replayed into the fresh file, so failing to move it is fatal.
        const std::filesystem::path path = WithSuffix(file, sidecar);
        if (std::filesystem::file_size(path, error) == 0 && !error) {
            std::filesystem::remove(path, error);
        } else if (std::filesystem::exists(path, error)) {
            std::filesystem::rename(path, WithSuffix(aside, sidecar), error);
        }
        if (error || std::filesystem::exists(path, error)) {
            OpenReport failed = giveUp(damage + "; moved it to " + Quoted(aside) + " but cannot move its " +
                                       sidecar + " file");
            failed.movedAside = PathText(aside);
            return failed;
        }
    }
    std::filesystem::remove(WithSuffix(file, "-shm"), error);  // rebuilt from the -wal on demand

    probe = OpenConnection(file);
    if (probe.verdict != Verdict::Usable) {
        OpenReport failed = giveUp("it was unusable and moved to " + Quoted(aside) +
                                   ", and a fresh file cannot be made: " + probe.reason);
        failed.movedAside = PathText(aside);
        return failed;
    }
    file_ = file;
    report.ok = true;
    report.recovered = true;
    report.message = "ProgressStore: " + Quoted(file) + " was unusable (" + damage + "); moved it to " +
                     Quoted(aside) + ", salvaged " + std::to_string(report.salvaged) +
                     " values from it, and started a fresh store";
    Log(report.message);
    Commit();
    return report;
}

void ProgressStore::Put(std::string_view key, StoreValue value) {
    const auto found = values_.find(key);
    if (found != values_.end()) {
        if (SameValue(found->second, value)) {
            return;  // nothing to write; keeps frames that re-store a value free of disk work
        }
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    if (!dirty_.contains(key)) {
        dirty_.emplace(key);
    }
}

int32_t ProgressStore::GetInt(std::string_view key, int32_t def) const {
    const auto found = values_.find(key);
    return found != values_.end() && found->second.type == StoreType::Int ? found->second.i : def;
}

void ProgressStore::SetInt(std::string_view key, int32_t value) {
    StoreValue stored;
    stored.type = StoreType::Int;
    stored.i = value;
    Put(key, std::move(stored));
}

float ProgressStore::GetFloat(std::string_view key, float def) const {
    const auto found = values_.find(key);
    return found != values_.end() && found->second.type == StoreType::Float ? found->second.f : def;
}

void ProgressStore::SetFloat(std::string_view key, float value) {
    StoreValue stored;
    stored.type = StoreType::Float;
    stored.f = value;
    Put(key, std::move(stored));
}

std::string ProgressStore::GetText(std::string_view key, std::string_view def) const {
    const auto found = values_.find(key);
    return found != values_.end() && found->second.type == StoreType::Text ? found->second.s : std::string(def);
}

void ProgressStore::SetText(std::string_view key, std::string_view value) {
    StoreValue stored;
    stored.type = StoreType::Text;
    stored.s = std::string(value);
    Put(key, std::move(stored));
}

bool ProgressStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<StoreValue> ProgressStore::Find(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::pair<std::string, StoreValue>> ProgressStore::All() const {
    return {values_.begin(), values_.end()};
}

bool ProgressStore::Commit() {
    if (dirty_.empty() || db_ == nullptr) {
        return true;
    }
    auto fail = [this](const std::string& what) {
        const std::string reason = what + ": " + sqlite3_errmsg(db_);
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (reason != lastCommitError_) {
            Log("ProgressStore: cannot save " + std::to_string(dirty_.size()) + " changes to " + Quoted(file_) +
                " (" + reason + "); they are kept and retried");
            lastCommitError_ = reason;
        }
        return false;
    };

    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot begin");
    }
    for (const std::string& key : dirty_) {
        const StoreValue& value = values_.find(key)->second;
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, TypeCode(value.type));
        switch (value.type) {
            case StoreType::Int: sqlite3_bind_int(upsert_, 3, value.i); break;
            case StoreType::Float:
                sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(value.f));
                sqlite3_bind_double(upsert_, 4, value.f);
                break;
            case StoreType::Text:
                sqlite3_bind_text(upsert_, 5, value.s.data(), static_cast<int>(value.s.size()), SQLITE_STATIC);
                break;
        }
        const int code = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (code != SQLITE_DONE) {
            return fail("cannot write \"" + key + "\"");
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot commit");
    }
    dirty_.clear();
    if (!lastCommitError_.empty()) {
        Log("ProgressStore: saving to " + Quoted(file_) + " works again");
        lastCommitError_.clear();
    }
    return true;
}

bool ProgressStore::HasPendingChanges() const {
    return !dirty_.empty();
}

void ProgressStore::Close() {
    if (db_ == nullptr) {
        return;
    }
    if (!Commit()) {
        Log("ProgressStore: closing " + Quoted(file_) + " with " + std::to_string(dirty_.size()) +
            " unsaved changes; they stay in memory only");
    }
    CloseConnection(true);
    file_.clear();
    lastCommitError_.clear();
}

const std::filesystem::path& ProgressStore::File() const {
    return file_;
}

}  // namespace cs
