// The progress store's file work: SQLite helpers, the content check, salvage of a damaged file
// table by table (and row by row where a table's pages are lost) and reading a scratch copy. The
// store's layout and its rules on trouble are described at the top of ProgressStore.cpp.
#include "platform/store/detail/StoreFile.h"

#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cs::storedetail {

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

int32_t OrdersServed(const std::map<std::string, StoreValue, std::less<>>& rows, std::string_view key) {
    if (key.empty()) return 0;
    const auto found = rows.find(key);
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

}  // namespace cs::storedetail
