// ProgressStore: values in a std::map, persisted to one SQLite table.
//
// Layout: kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, tval TEXT) and
// PRAGMA user_version = 1. type is 0 int, 1 float, 2 text. An int lives in ival. A float keeps its exact
// 32-bit pattern in ival (SQLite turns NaN into NULL and may store -0.0 as integer 0, losing the sign)
// and a readable copy in fval. A text lives in tval. Other parts of the engine keep tables of their own
// in the same file (the reminders); the store only copies them when it salvages a damaged file.
//
// Durability: WAL journal with synchronous=NORMAL. In WAL mode a transaction is complete once its frames
// and commit record are written to the -wal file; a killed process loses nothing that was committed,
// because the written pages are in the operating system's cache, and a half-written transaction has no
// valid commit record and is ignored on the next open, so the file is never corrupted. NORMAL skips the
// fsync at every commit (it syncs at checkpoints); the only extra exposure is that a power cut may roll
// back the last few commits, still without corruption. FULL would buy that back with an fsync on the
// main thread in every frame that changed a value, which the game cannot afford and does not need.
//
// Trouble is sorted by what SQLite says. Only SQLITE_CORRUPT, SQLITE_NOTADB, a failing quick check or a
// layout that is not ours mean the file itself is bad; every other failure (permissions, a read-only
// folder, locks, a full disk, I/O errors) is about reaching it, and the file is then left exactly as it
// is. Reading what cannot be read in place, and every salvage, works on scratch copies in a private
// folder under the system's temporary folder, removed afterwards, so the data folder never gains a
// stray -wal or -shm and a read-only data folder is never written.
//
// Depends on SQLite 3.28+ (for SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE and upsert) and POSIX mkdtemp.
#include "platform/store/ProgressStore.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cs {
namespace {

namespace fs = std::filesystem;

constexpr int kLayoutVersion = 1;
// How long a statement waits for a lock held by another connection. Only a second process on the
// same file holds one; the frame must not stall for long behind it.
constexpr int kBusyTimeoutMs = 250;
constexpr int kMaxAsideNumber = 9999;
// Moved-aside files read again at every open, newest first; older ones are left alone.
constexpr size_t kMaxAsidesRead = 16;
constexpr size_t kHeaderSize = 100;
// A progress file is a few kilobytes; anything far bigger is not worth copying to read or salvage.
constexpr uintmax_t kMaxCopyBytes = 64u << 20;
// Row-by-row salvage: rowids probed one at a time across the part of a table that both scans missed,
// and, when nothing bounds that part from above, how many misses in a row end it.
constexpr int64_t kMaxGapProbes = 100000;
constexpr int kMaxMissesWithoutEnd = 1000;

constexpr const char* kUpsertSql =
    "INSERT INTO kv(key, type, ival, fval, tval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
    "fval = excluded.fval, tval = excluded.tval";
constexpr const char* kKvColumns = "key, type, ival, fval, tval";

// Shown once to the grown-up when changes cannot be saved. Calm and short: nothing is lost.
constexpr const char* kNoticeCannotSave =
    "Cake Shop can't save right now. Your progress is safe, and today's cakes are saved as soon as it can.";
constexpr const char* kNoticeCannotRead =
    "Cake Shop can't open its saved progress right now. It is left untouched; play goes on and is saved "
    "once it can be opened.";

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

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data != nullptr && size > 0 ? std::string(static_cast<const char*>(data), size) : std::string();
}

// Reads one kv row (columns key, type, ival, fval, tval from `first` on); false when it makes no sense.
bool ReadRow(sqlite3_stmt* statement, int first, std::string& key, StoreValue& value) {
    if (sqlite3_column_type(statement, first) == SQLITE_NULL ||
        sqlite3_column_type(statement, first + 1) != SQLITE_INTEGER) {
        return false;
    }
    key = ColumnBytes(statement, first);
    value = StoreValue{};
    switch (sqlite3_column_int64(statement, first + 1)) {
        case 0: {
            if (sqlite3_column_type(statement, first + 2) != SQLITE_INTEGER) {
                return false;
            }
            const int64_t stored = sqlite3_column_int64(statement, first + 2);
            if (stored < INT32_MIN || stored > INT32_MAX) {
                return false;
            }
            value.type = StoreType::Int;
            value.i = static_cast<int32_t>(stored);
            return true;
        }
        case 1: {
            value.type = StoreType::Float;
            if (sqlite3_column_type(statement, first + 2) == SQLITE_INTEGER) {
                const int64_t bits = sqlite3_column_int64(statement, first + 2);
                if (bits < 0 || bits > UINT32_MAX) {
                    return false;
                }
                value.f = std::bit_cast<float>(static_cast<uint32_t>(bits));
                return true;
            }
            if (sqlite3_column_type(statement, first + 3) == SQLITE_NULL) {
                return false;
            }
            value.f = static_cast<float>(sqlite3_column_double(statement, first + 3));
            return true;
        }
        case 2:
            if (sqlite3_column_type(statement, first + 4) == SQLITE_NULL) {
                return false;
            }
            value.type = StoreType::Text;
            value.s = ColumnBytes(statement, first + 4);
            return true;
        default: return false;
    }
}

int32_t OrdersServed(const std::map<std::string, StoreValue, std::less<>>& rows) {
    const auto found = rows.find("CakeNum");
    return found != rows.end() && found->second.type == StoreType::Int ? found->second.i : 0;
}

std::string PathText(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string Quoted(const fs::path& path) {
    // Appended piece by piece: '"' + string + '"' trips GCC 12's known false -Wrestrict at -O3.
    std::string quoted = "\"";
    quoted += PathText(path);
    quoted += '"';
    return quoted;
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

std::string SqlName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

int OpenDatabase(const fs::path& file, sqlite3*& db) {
    const std::u8string utf8 = file.u8string();  // SQLite takes UTF-8 names on every platform
    return sqlite3_open_v2(reinterpret_cast<const char*>(utf8.c_str()), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
}

// Runs a statement that yields at most one row and keeps its first column. Returns SQLITE_OK, an
// error code, or SQLITE_ROW when there was more than one row.
int SingleValue(sqlite3* db, const char* sql, std::string& text, int64_t& number) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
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
}

// A folder of our own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = PathText(fs::temp_directory_path(error) / "cakeshop-store-XXXXXX");
        if (!error && mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty()) {
            fs::remove_all(path_, error);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_ = {};
};

// Copies a file to read it elsewhere; the copy is the current user's to write (SQLite writes the
// journal beside it and may recover a -wal into it). False, with the reason, when it cannot be read.
bool CopyForReading(const fs::path& source, const fs::path& copy, std::string& reason) {
    std::error_code error;
    const auto size = fs::file_size(source, error);
    if (error) {
        reason = error.message();
        return false;
    }
    if (size > kMaxCopyBytes) {
        reason = "too big to copy";
        return false;
    }
    if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error)) {
        reason = error ? error.message() : "cannot copy it";
        return false;
    }
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    return true;
}

// Copies a database and, when it has one, its -wal (the last commits of a killed run live there).
bool CopyWithLog(const fs::path& source, const fs::path& copy, std::string& reason) {
    if (!CopyForReading(source, copy, reason)) {
        return false;
    }
    std::error_code error;
    const fs::path wal = WithSuffix(source, "-wal");
    if (fs::exists(wal, error) && fs::file_size(wal, error) > 0 && !error) {
        std::string walReason;
        if (!CopyForReading(wal, WithSuffix(copy, "-wal"), walReason)) {
            reason = "its -wal: " + walReason;
            return false;
        }
    }
    return true;
}

// quick_check and the layout: is this a store file SQLite can read?
struct ContentCheck {
    int code = SQLITE_OK;  // SQLITE_OK, or the SQLite error that stopped the check
    bool damaged = false;
    std::string reason;
    int64_t layout = 0;
};

ContentCheck CheckContent(sqlite3* db) {
    ContentCheck check;
    auto fail = [&](int code, const std::string& what) {
        check.code = code;
        // "unsupported file format" comes as a plain error, but it is the file's content speaking
        // (a schema format SQLite does not know), never a permission or a lock: damage.
        const std::string message = sqlite3_errmsg(db);
        check.damaged = IsDamage(code) || ((code & 0xff) == SQLITE_ERROR && message.find("unsupported file format") != std::string::npos);
        check.reason = what + ": " + message;
        return check;
    };
    auto damaged = [&](const std::string& why) {
        check.code = SQLITE_CORRUPT;
        check.damaged = true;
        check.reason = why;
        return check;
    };
    std::string text;
    int64_t number = 0;
    int code = SingleValue(db, "PRAGMA quick_check", text, number);
    if (code == SQLITE_ROW || (code == SQLITE_OK && text != "ok")) {
        return damaged("quick check found damage: " + text);
    }
    if (code != SQLITE_OK) {
        return fail(code, "cannot read");
    }
    if ((code = SingleValue(db, "PRAGMA user_version", text, number)) != SQLITE_OK) {
        return fail(code, "cannot read the layout version");
    }
    check.layout = number;
    if (check.layout > kLayoutVersion) {
        return damaged("unknown layout version " + std::to_string(check.layout));
    }
    if (check.layout == 0) {
        if ((code = SingleValue(db, "SELECT count(*) FROM sqlite_master", text, number)) != SQLITE_OK) {
            return fail(code, "cannot read the schema");
        }
        if (number != 0) {
            return damaged("a database of some other program");
        }
    }
    return check;
}

// Every kv row. False with the reason and SQLite's code when the table cannot be read to the end.
bool ReadAllRows(sqlite3* db, std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason, int& code,
                 int& skipped) {
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, "SELECT key, type, ival, fval, tval FROM kv", -1, &statement, nullptr);
    skipped = 0;
    while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string key;
        StoreValue value;
        if (ReadRow(statement, 0, key, value)) {
            rows[key] = std::move(value);
        } else {
            ++skipped;
        }
        code = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
        reason = std::string("cannot read the values: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// ---- salvage

// One value of a salvaged row of some other table, kept as SQLite typed it.
struct Cell {
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0.0;
    std::string bytes = {};
};

struct SalvagedTable {
    std::string sql = {};
    std::map<int64_t, std::vector<Cell>> rows = {};  // by rowid
};

struct Salvage {
    std::map<std::string, StoreValue, std::less<>> values = {};
    std::map<std::string, SalvagedTable> tables = {};  // every other table, by name
};

// Reads every row of `table` that can be read, passing (statement, first column, rowid) to onRow:
// front to back, then back to front, so that one bad page only costs the rows on it, then rowid by
// rowid across the stretch that both scans missed, so that rows between several bad pages come back
// too. Each scan stops at its first error; rows already read are kept. A table without rowids is
// read front to back only.
template <class OnRow>
void ScanTable(sqlite3* db, const std::string& table, const std::string& columns, OnRow&& onRow) {
    const std::string select = "SELECT rowid, " + columns + " FROM " + SqlName(table);
    // The code of the first failing prepare or step; SQLITE_DONE when the scan reached the end.
    auto scan = [&](const std::string& sql, int64_t& reached, int& rowsRead, bool& prepared) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        prepared = code == SQLITE_OK;
        while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
            reached = sqlite3_column_int64(statement, 0);
            ++rowsRead;
            onRow(statement, 1, reached);
            code = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        return code;
    };
    int64_t high = 0;
    int64_t low = 0;
    int forward = 0;
    int backward = 0;
    bool prepared = false;
    if (scan(select + " ORDER BY rowid", high, forward, prepared) == SQLITE_DONE) {
        return;
    }
    if (!prepared) {
        // No rowid to order by: a table without rowids, read as it comes.
        sqlite3_stmt* statement = nullptr;
        const std::string plain = "SELECT " + columns + " FROM " + SqlName(table);
        if (sqlite3_prepare_v2(db, plain.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            for (int64_t n = 1; sqlite3_step(statement) == SQLITE_ROW; ++n) {
                onRow(statement, 0, n);
            }
        }
        sqlite3_finalize(statement);
        return;
    }
    if (scan(select + " ORDER BY rowid DESC", low, backward, prepared) == SQLITE_DONE) {
        return;
    }
    if (forward > 0 && high == INT64_MAX) {
        return;
    }
    sqlite3_stmt* probe = nullptr;
    if (sqlite3_prepare_v2(db, (select + " WHERE rowid = ?1").c_str(), -1, &probe, nullptr) != SQLITE_OK) {
        sqlite3_finalize(probe);
        return;
    }
    int misses = 0;
    const int64_t first = forward > 0 ? high + 1 : 1;
    for (int64_t rowid = first; rowid - first < kMaxGapProbes; ++rowid) {
        if (backward > 0 ? rowid >= low : misses >= kMaxMissesWithoutEnd) {
            break;
        }
        sqlite3_reset(probe);
        sqlite3_bind_int64(probe, 1, rowid);
        if (sqlite3_step(probe) == SQLITE_ROW) {
            onRow(probe, 1, rowid);
            misses = 0;
        } else {
            ++misses;
        }
    }
    sqlite3_finalize(probe);
}

// Table by table, so that a table SQLite cannot read (its root page lost, say) never stops the
// others. writable_schema lets SQLite use a schema whose entries point past the end of a truncated
// file, where it would otherwise refuse every statement.
void SalvageConnection(sqlite3* db, Salvage& out) {
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    std::map<std::string, std::string> tables = {{"kv", ""}};
    ScanTable(db, "sqlite_master", "type, name, sql", [&](sqlite3_stmt* statement, int first, int64_t) {
        const std::string type = ColumnBytes(statement, first);
        const std::string name = ColumnBytes(statement, first + 1);
        if (type == "table" && !name.empty() && name.rfind("sqlite_", 0) != 0) {
            tables.try_emplace(name, ColumnBytes(statement, first + 2));
        }
    });
    for (const auto& [name, sql] : tables) {
        if (name == "kv") {
            ScanTable(db, name, kKvColumns, [&](sqlite3_stmt* statement, int first, int64_t) {
                std::string key;
                StoreValue value;
                if (ReadRow(statement, first, key, value)) {
                    out.values.try_emplace(std::move(key), std::move(value));
                }
            });
            continue;
        }
        SalvagedTable& table = out.tables[name];
        if (table.sql.empty()) {
            table.sql = sql;
        }
        ScanTable(db, name, "*", [&](sqlite3_stmt* statement, int first, int64_t rowid) {
            std::vector<Cell> cells;
            for (int column = first; column < sqlite3_column_count(statement); ++column) {
                Cell cell;
                cell.type = sqlite3_column_type(statement, column);
                cell.i = sqlite3_column_int64(statement, column);
                cell.d = sqlite3_column_double(statement, column);
                cell.bytes = ColumnBytes(statement, column);
                cells.push_back(std::move(cell));
            }
            table.rows.try_emplace(rowid, std::move(cells));
        });
    }
    sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
}

void SalvageCopy(const fs::path& copy, Salvage& out) {
    sqlite3* db = nullptr;
    if (OpenDatabase(copy, db) == SQLITE_OK) {
        SalvageConnection(db, out);
    }
    sqlite3_close_v2(db);
}

// Salvages `source` through scratch copies. The plain copy (with the -wal) is skipped when a live
// connection already read the file. The second copy has its header patched for the faults that stop
// SQLite at the header: a truncated file (the header promises more pages than there are, and SQLite
// then refuses to read any) or an overwritten signature. The signature is restored, the write-ahead
// log switched off, and the page count marked stale so SQLite sizes the file from its length.
void SalvageFile(const fs::path& source, bool plainCopy, Salvage& out) {
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        return;
    }
    std::string reason;
    const fs::path plain = scratch.Path() / "plain.db";
    if (plainCopy && CopyWithLog(source, plain, reason)) {
        SalvageCopy(plain, out);
    }
    const fs::path patched = scratch.Path() / "patched.db";
    std::error_code error;
    if (fs::file_size(source, error) < kHeaderSize || error || !CopyForReading(source, patched, reason)) {
        return;
    }
    {
        std::fstream header(patched, std::ios::binary | std::ios::in | std::ios::out);
        unsigned char bytes[kHeaderSize] = {};
        header.read(reinterpret_cast<char*>(bytes), kHeaderSize);
        std::memcpy(bytes, "SQLite format 3", 16);  // the terminating NUL belongs to the signature
        bytes[18] = 1;                              // read and write versions: rollback journal
        bytes[19] = 1;
        bytes[92] = static_cast<unsigned char>(bytes[24] + 1);  // "valid for" no longer matches the change counter
        header.seekp(0);
        header.write(reinterpret_cast<const char*>(bytes), kHeaderSize);
    }
    SalvageCopy(patched, out);
}

// The rows of the other tables go into the fresh file under their own definitions.
int SaveTables(sqlite3* db, const Salvage& salvage) {
    int saved = 0;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return 0;
    }
    for (const auto& [name, table] : salvage.tables) {
        if (table.rows.empty() || table.sql.empty() ||
            sqlite3_exec(db, table.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            continue;
        }
        for (const auto& [rowid, cells] : table.rows) {
            std::string sql = "INSERT OR IGNORE INTO " + SqlName(name) + " VALUES(";
            for (size_t i = 0; i < cells.size(); ++i) {
                sql += i == 0 ? "?" : ", ?";
            }
            sql += ")";
            sqlite3_stmt* insert = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK) {
                for (size_t i = 0; i < cells.size(); ++i) {
                    const Cell& cell = cells[i];
                    const int at = static_cast<int>(i) + 1;
                    switch (cell.type) {
                        case SQLITE_INTEGER: sqlite3_bind_int64(insert, at, cell.i); break;
                        case SQLITE_FLOAT: sqlite3_bind_double(insert, at, cell.d); break;
                        case SQLITE_TEXT:
                            sqlite3_bind_text(insert, at, cell.bytes.data(), static_cast<int>(cell.bytes.size()),
                                              SQLITE_STATIC);
                            break;
                        case SQLITE_BLOB:
                            sqlite3_bind_blob(insert, at, cell.bytes.data(), static_cast<int>(cell.bytes.size()),
                                              SQLITE_STATIC);
                            break;
                        default: sqlite3_bind_null(insert, at); break;
                    }
                }
                if (sqlite3_step(insert) == SQLITE_DONE) {
                    ++saved;
                }
            }
            sqlite3_finalize(insert);
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    return saved;
}

struct CopyRead {
    bool read = false;     // rows holds the file's values
    bool damaged = false;  // ... as far as they could be salvaged
};

// Reads a file that cannot be opened for writing through a scratch copy (with its -wal). A copy
// that turns out damaged is salvaged in the same way, but the real file is never moved for it: a
// copy taken while another program writes may look damaged when the file is not.
CopyRead ReadCopy(const fs::path& file, std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason) {
    CopyRead result;
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        reason = "no scratch folder to read a copy in";
        return result;
    }
    const fs::path copy = scratch.Path() / "copy.db";
    std::error_code error;
    if (!fs::exists(file, error)) {
        reason = "it does not exist";
        return result;
    }
    if (!CopyWithLog(file, copy, reason)) {
        reason = "cannot read it: " + reason;
        return result;
    }
    sqlite3* db = nullptr;
    int code = OpenDatabase(copy, db);
    ContentCheck check;
    if (code != SQLITE_OK) {
        check.code = code;
        check.damaged = IsDamage(code);
    } else {
        check = CheckContent(db);
    }
    int skipped = 0;
    if (check.code == SQLITE_OK && check.layout == 0) {
        result.read = true;  // an empty database: nothing stored yet
    } else if (check.code == SQLITE_OK && ReadAllRows(db, rows, reason, code, skipped)) {
        result.read = true;
    } else if (check.damaged || IsDamage(code)) {
        Salvage salvage;
        if (db != nullptr) {
            SalvageConnection(db, salvage);
        }
        sqlite3_close_v2(db);
        db = nullptr;
        SalvageFile(file, false, salvage);
        rows = std::move(salvage.values);
        result.read = true;
        result.damaged = true;
    } else {
        reason = "cannot read its copy: " + (check.reason.empty() ? reason : check.reason);
    }
    sqlite3_close_v2(db);
    return result;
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

ProgressStore::Probe ProgressStore::OpenConnection(const fs::path& file) {
    Probe probe;
    auto fail = [&](Verdict verdict, const std::string& reason) {
        probe.verdict = verdict;
        probe.reason = reason;
        return probe;
    };
    // What SQLite says, classified: only a report of damage gets a file moved aside.
    auto sqliteFail = [&](int code, const std::string& what) {
        const std::string reason = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        return fail(IsDamage(code) ? Verdict::Damaged : Verdict::Unreachable, reason);
    };

    int code = OpenDatabase(file, db_);
    if (code != SQLITE_OK) {
        return sqliteFail(code, "cannot open");
    }
    // SQLite falls back to reading a file it may not write. Such a file is read from a copy instead:
    // reading it in place would leave a -wal and -shm beside it that this user cannot remove.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        return fail(Verdict::Unreachable, "the file is read-only");
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    const ContentCheck check = CheckContent(db_);
    if (check.code != SQLITE_OK) {
        return fail(check.damaged ? Verdict::Damaged : Verdict::Unreachable, check.reason);
    }
    // From here on the file reads well; what fails now only keeps it from being written.
    probe.canRead = check.layout == kLayoutVersion;
    std::string text;
    int64_t number = 0;
    if ((code = SingleValue(db_, "PRAGMA journal_mode = WAL", text, number)) != SQLITE_OK) {
        return sqliteFail(code, "cannot set the journal mode");
    }
    // Some file systems cannot share memory between processes and refuse WAL; the rollback journal
    // with synchronous=FULL is then the safe equivalent.
    const bool wal = text == "wal";
    if (!wal) {
        Log("ProgressStore: " + Quoted(file) + " cannot use a write-ahead log (journal mode " + text +
            "); using a rollback journal");
    }
    // A new file gets its table; an existing one is only asked for the write lock, so that a file
    // someone else holds locked is found out here, once, and not at every frame's commit.
    const std::string setup = std::string(wal ? "PRAGMA synchronous = NORMAL;" : "PRAGMA synchronous = FULL;") +
                              "BEGIN IMMEDIATE;" +
                              (check.layout == 0
                                   ? "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                                     "ival INTEGER, fval REAL, tval TEXT);"
                                     "PRAGMA user_version = " + std::to_string(kLayoutVersion) + ";"
                                   : std::string()) +
                              "COMMIT;";
    code = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        const Probe failed = sqliteFail(code, check.layout == 0 ? "cannot prepare the table" : "cannot write");
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return failed;
    }
    code = sqlite3_prepare_v3(db_, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (code != SQLITE_OK) {
        // A kv table with other columns is a layout that is not ours; anything else is access.
        return fail((code & 0xff) == SQLITE_ERROR || IsDamage(code) ? Verdict::Damaged : Verdict::Unreachable,
                    std::string("the table has another layout: ") + sqlite3_errmsg(db_));
    }
    probe.verdict = Verdict::Usable;
    return probe;
}

bool ProgressStore::LoadRows(Rows& rows, std::string& reason, int& code) {
    int skipped = 0;
    if (!ReadAllRows(db_, rows, reason, code, skipped)) {
        return false;
    }
    if (skipped > 0) {
        Log("ProgressStore: " + Quoted(wanted_) + " has " + std::to_string(skipped) +
            " rows that make no sense; they were left out");
    }
    return true;
}

// A damaged file is closed without a checkpoint: copying its -wal into it would change the file that
// is being kept, exactly as found, as evidence. So is a file that is only being read.
void ProgressStore::CloseConnection(bool checkpoint) {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_ != nullptr) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void ProgressStore::Adopt(Rows& rows) {
    if (blind_) {
        // These changes were made without seeing the file. They win only with more orders served:
        // otherwise a fresh start made while the file was out of reach would overwrite real progress.
        blind_ = false;
        const int32_t fileOrders = OrdersServed(rows);
        const int32_t ourOrders = OrdersServed(values_);
        if (ourOrders <= fileOrders && !rows.empty()) {
            int replaced = 0;
            for (auto& [key, value] : rows) {
                replaced += dirty_.erase(key) > 0 ? 1 : 0;
                values_[key] = std::move(value);
            }
            Log("ProgressStore: " + Quoted(wanted_) + " can be read again; its progress (" +
                std::to_string(fileOrders) + " orders) is kept over this run's (" + std::to_string(ourOrders) +
                "), which changed " + std::to_string(replaced) + " of its values");
            return;
        }
    }
    for (auto& [key, value] : rows) {
        if (!dirty_.contains(key)) {
            values_[key] = std::move(value);
        }
    }
}

void ProgressStore::Attach(OpenReport& report, bool retry) {
    const fs::path file = wanted_;
    auto waitInMemory = [&](const std::string& why, bool read) {
        CloseConnection(false);
        if (!read && !retry) {
            blind_ = true;
        }
        retryIn_ = kRetryEveryCommits;
        report.ok = false;
        report.readOnly = read || !blind_;
        report.notice = report.readOnly ? kNoticeCannotSave : kNoticeCannotRead;
        report.message = "ProgressStore: cannot write " + Quoted(file) + " (" + why + "); " +
                         (report.readOnly ? "its values were read, and changes are kept in memory until they can be "
                                            "saved to it"
                                          : "it cannot be read either and is left untouched; play goes on in memory "
                                            "and is saved to it once it can be used again");
        if (!retry && !wanted_.empty()) {
            Log(report.message);
        }
    };

    std::error_code error;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return waitInMemory("cannot create its folder: " + error.message(), false);
        }
    }
    const auto status = fs::status(file, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return waitInMemory("it is not a file", false);
    }

    Rows rows;
    Probe probe = OpenConnection(file);
    int code = SQLITE_OK;
    if (damagedOnWrite_ && probe.verdict == Verdict::Usable) {
        // It passed the quick check, but its pages failed a write: damage all the same.
        damagedOnWrite_ = false;
        probe.verdict = Verdict::Damaged;
        probe.reason = "a write found it damaged although it passes the quick check";
    }
    if (probe.verdict == Verdict::Usable) {
        if (LoadRows(rows, probe.reason, code)) {
            file_ = file;
            wanted_.clear();
            retryIn_ = 0;
            Adopt(rows);
            report.ok = true;
            if (retry) {
                Log("ProgressStore: saving to " + Quoted(file) + " works again");
                lastCommitError_.clear();
            }
            report.restored = RestoreFromAsides({});
            WriteChanges();
            return;
        }
        probe.verdict = IsDamage(code) ? Verdict::Damaged : Verdict::Unreachable;
        probe.canRead = false;
    }
    if (probe.verdict == Verdict::Unreachable) {
        std::string why = probe.reason;
        bool read = probe.canRead && LoadRows(rows, why, code);
        CloseConnection(false);
        if (!read && !fs::exists(file, error)) {
            read = true;  // there is nothing to read yet, so nothing this run does can hide progress
        } else if (!read) {
            rows.clear();
            std::string copyReason;
            const CopyRead copied = ReadCopy(file, rows, copyReason);
            read = copied.read;
            if (!read) {
                why += "; " + copyReason;
            } else if (copied.damaged) {
                why += "; a copy of it reads as damaged, " + std::to_string(rows.size()) + " values were salvaged from it";
            }
        }
        if (read) {
            Adopt(rows);
        }
        return waitInMemory(why, read);
    }

    // Damaged: keep the file as evidence (with its -wal, which belongs to it), salvage what reads.
    const std::string damage = probe.reason;
    Salvage salvage;
    const bool live = db_ != nullptr;
    if (live) {
        SalvageConnection(db_, salvage);  // first through SQLite itself, which also sees the -wal
    }
    CloseConnection(false);
    SalvageFile(file, !live, salvage);
    report.salvaged = static_cast<int>(salvage.values.size());
    // Until a fresh file holds them, the salvaged values stand in for the file's.
    Rows salvaged = salvage.values;
    Adopt(salvaged);
    const std::string salvagedText = "salvaged " + std::to_string(report.salvaged) + " values from it";

    fs::path aside;
    for (int number = 1; number <= kMaxAsideNumber && aside.empty(); ++number) {
        const fs::path candidate = WithSuffix(file, (".corrupt-" + std::to_string(number)).c_str());
        if (!fs::exists(candidate, error) && !fs::exists(WithSuffix(candidate, "-wal"), error)) {
            aside = candidate;
        }
    }
    if (aside.empty()) {
        return waitInMemory(damage + "; " + salvagedText + "; no free name to move it aside", true);
    }
    fs::rename(file, aside, error);
    if (error) {
        return waitInMemory(damage + "; " + salvagedText + "; cannot move it aside: " + error.message(), true);
    }
    report.movedAside = PathText(aside);
    // From here on the salvaged values are the only copy: they wait to be committed to the fresh file.
    for (const auto& [key, value] : salvage.values) {
        dirty_.insert(key);
    }
    for (const char* sidecar : {"-wal", "-journal"}) {
        // An empty one was only made by opening the damaged file here; it carries nothing. One that
        // stays behind would be replayed into the fresh file, so failing to move it ends the attempt
        // for this run: the values stay in memory and the file's place is left as it is.
        const fs::path path = WithSuffix(file, sidecar);
        if (fs::file_size(path, error) == 0 && !error) {
            fs::remove(path, error);
        } else if (fs::exists(path, error)) {
            fs::rename(path, WithSuffix(aside, sidecar), error);
        }
        if (error || fs::exists(path, error)) {
            wanted_.clear();  // not tried again: a fresh file here would replay that log
            waitInMemory(damage, true);
            report.message = "ProgressStore: " + Quoted(file) + " was damaged (" + damage + "); moved it to " +
                             Quoted(aside) + " and " + salvagedText + ", but cannot move its " + sidecar +
                             " file; progress is kept in memory only for this run";
            Log(report.message);
            return;
        }
    }
    fs::remove(WithSuffix(file, "-shm"), error);  // rebuilt from the -wal on demand

    probe = OpenConnection(file);
    if (probe.verdict != Verdict::Usable) {
        return waitInMemory("it was damaged and moved to " + Quoted(aside) + " (" + damage + "), " + salvagedText +
                                ", and a fresh file cannot be made: " + probe.reason,
                            true);
    }
    file_ = file;
    wanted_.clear();
    retryIn_ = 0;
    const int otherRows = SaveTables(db_, salvage);
    report.ok = true;
    report.recovered = true;
    report.message = "ProgressStore: " + Quoted(file) + " was unusable (" + damage + "); moved it to " +
                     Quoted(aside) + ", " + salvagedText +
                     (otherRows > 0 ? " and " + std::to_string(otherRows) + " rows of other tables" : std::string()) +
                     ", and started a fresh store";
    Log(report.message);
    report.restored = RestoreFromAsides(aside);
    WriteChanges();
}

int ProgressStore::RestoreFromAsides(const fs::path& skip) {
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const std::string prefix = PathText(file_.filename()) + ".corrupt-";
    std::vector<std::pair<int, fs::path>> asides;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = PathText(it->path().filename());
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 || name.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            it->path() != skip) {
            asides.emplace_back(std::stoi(digits), it->path());
        }
    }
    std::sort(asides.begin(), asides.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (asides.size() > kMaxAsidesRead) {
        asides.resize(kMaxAsidesRead);
    }
    const int32_t ours = OrdersServed(values_);
    int32_t best = ours;
    Rows bestRows;
    fs::path bestPath;
    for (const auto& [number, path] : asides) {
        Salvage salvage;
        SalvageFile(path, true, salvage);
        if (OrdersServed(salvage.values) > best) {
            best = OrdersServed(salvage.values);
            bestRows = std::move(salvage.values);
            bestPath = path;
        }
    }
    if (bestRows.empty()) {
        return 0;
    }
    const int restored = static_cast<int>(bestRows.size());
    for (auto& [key, value] : bestRows) {
        dirty_.insert(key);
        values_[key] = std::move(value);
    }
    Log("ProgressStore: " + Quoted(bestPath) + " holds more progress (" + std::to_string(best) + " orders) than " +
        Quoted(file_) + " (" + std::to_string(ours) + "); took back its " + std::to_string(restored) + " values");
    return restored;
}

ProgressStore::OpenReport ProgressStore::Open(const fs::path& file) {
    Close();
    // Values that came from a file belong to it; only writes never committed anywhere carry over.
    std::erase_if(values_, [this](const auto& entry) { return !dirty_.contains(entry.first); });

    OpenReport report;
    if (file.empty()) {
        report.message = "ProgressStore: no file name; progress is kept in memory only and will be lost when "
                         "the game closes";
        Log(report.message);
        return report;
    }
    wanted_ = file;
    blind_ = false;
    Attach(report, false);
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

int32_t ProgressStore::AddInt(std::string_view key, int64_t delta, int32_t def) {
    const int32_t value = SaturatingAdd(GetInt(key, def), delta);
    SetInt(key, value);
    return value;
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

bool ProgressStore::WriteChanges() {
    if (dirty_.empty() || db_ == nullptr) {
        return dirty_.empty();
    }
    auto fail = [this](const std::string& what) {
        const int code = sqlite3_extended_errcode(db_);
        const std::string reason = what + ": " + sqlite3_errmsg(db_);
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (reason != lastCommitError_) {
            Log("ProgressStore: cannot save " + std::to_string(dirty_.size()) + " changes to " + Quoted(file_) +
                " (" + reason + "); they are kept and retried");
            lastCommitError_ = reason;
        }
        retryIn_ = kRetryEveryCommits;
        if (IsDamage(code) && !setAsideOnWrite_) {
            // The file passed its checks on opening but its pages fail now: retrying would lose the
            // whole session. Set it aside and salvage it as any damaged file, then save afresh.
            setAsideOnWrite_ = true;
            damagedOnWrite_ = true;
            wanted_ = file_;
            CloseConnection(false);
            file_.clear();
            OpenReport report;
            Attach(report, false);  // logs what it did
            return report.ok && dirty_.empty();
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
    retryIn_ = 0;
    if (!lastCommitError_.empty()) {
        Log("ProgressStore: saving to " + Quoted(file_) + " works again");
        lastCommitError_.clear();
    }
    return true;
}

bool ProgressStore::Commit() {
    if (db_ == nullptr && wanted_.empty()) {
        return true;  // no file asked for: the changes wait in memory for Open
    }
    if (db_ != nullptr && dirty_.empty()) {
        return true;
    }
    if (retryIn_ > 0 && --retryIn_ > 0) {
        return dirty_.empty();
    }
    return CommitNow();
}

bool ProgressStore::CommitNow() {
    if (db_ == nullptr && wanted_.empty()) {
        return true;
    }
    if (db_ == nullptr) {
        OpenReport report;
        Attach(report, true);
        return report.ok && dirty_.empty();
    }
    return WriteChanges();
}

bool ProgressStore::HasPendingChanges() const {
    return !dirty_.empty();
}

void ProgressStore::Close() {
    if (db_ == nullptr && wanted_.empty()) {
        return;
    }
    const fs::path file = db_ != nullptr ? file_ : wanted_;
    if (!CommitNow()) {
        Log("ProgressStore: closing " + Quoted(file) + " with " + std::to_string(dirty_.size()) +
            " unsaved changes; they stay in memory only");
    }
    CloseConnection(true);
    file_.clear();
    wanted_.clear();
    blind_ = false;
    retryIn_ = 0;
    lastCommitError_.clear();
}

const fs::path& ProgressStore::File() const {
    return file_;
}

}  // namespace cs
