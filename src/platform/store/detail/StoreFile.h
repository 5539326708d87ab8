// What the progress store's files share: the file's layout constants, the SQLite helpers, the
// content check, the table-by-table salvage of a damaged file and the reading of a scratch copy.
// Only the store room includes this.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/store/ProgressStore.h"

namespace cs::storedetail {

namespace fs = std::filesystem;


inline constexpr int kLayoutVersion = 1;
// How long a statement waits for a lock held by another connection. Only a second process on the
// same file holds one; the frame must not stall for long behind it.
inline constexpr int kBusyTimeoutMs = 250;
inline constexpr int kMaxAsideNumber = 9999;
// The write-ahead log is copied into the file and cut back to nothing once it holds this many pages
// (64 KiB of 4 KiB pages): a frame's commit adds two or three, so the log never grows far, and a
// small or nearly full disk keeps its space for the file itself.
inline constexpr int kCheckpointPages = 16;
// Should a checkpoint be cut short (another connection reading), SQLite still trims the log to this.
inline constexpr int64_t kJournalSizeLimit = 64 * 1024;
// Moved-aside files read again at every open, newest first; older ones are left alone.
inline constexpr size_t kMaxAsidesRead = 16;
inline constexpr size_t kHeaderSize = 100;
// A progress file is a few kilobytes; anything far bigger is not worth copying to read or salvage.
inline constexpr uintmax_t kMaxCopyBytes = 64u << 20;
// Row-by-row salvage: rowids probed one at a time across the part of a table that both scans missed,
// and, when nothing bounds that part from above, how many misses in a row end it.
inline constexpr int64_t kMaxGapProbes = 100000;
inline constexpr int kMaxMissesWithoutEnd = 1000;

inline constexpr const char* kUpsertSql =
    "INSERT INTO kv(key, type, ival, fval, tval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
    "fval = excluded.fval, tval = excluded.tval";
inline constexpr const char* kKvColumns = "key, type, ival, fval, tval";

// Shown once to the grown-up when changes cannot be saved. Calm and short: nothing is lost.
// Written in English and put in the player's language where they are shown (ShowScreenNotice);
// TrNoop is the catalogue extractor's mark, as in platform/services/Language.h.
#define TrNoop(s) (s)
inline constexpr const char* kNoticeCannotSave =
    TrNoop("Cake Shop can't save right now. Your progress is safe, and today's cakes are saved as soon as it can.");
inline constexpr const char* kNoticeCannotRead =
    TrNoop("Cake Shop can't open its saved progress right now. It is left untouched; play goes on and is saved "
           "once it can be opened.");

// quick_check and the layout: is this a store file SQLite can read?
struct ContentCheck {
    int code = SQLITE_OK;  // SQLITE_OK, or the SQLite error that stopped the check
    bool damaged = false;
    std::string reason;
    int64_t layout = 0;
};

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

struct CopyRead {
    bool read = false;     // rows holds the file's values
    bool damaged = false;  // ... as far as they could be salvaged
};

int TypeCode(StoreType type);

// Same stored value, bit for bit (so -0.0f replaces 0.0f and NaN equals itself).
bool SameValue(const StoreValue& a, const StoreValue& b);

bool IsDamage(int code);

std::string PathText(const fs::path& path);

std::string Quoted(const fs::path& path);

fs::path WithSuffix(const fs::path& path, const char* suffix);

int OpenDatabase(const fs::path& file, sqlite3*& db);

// Runs a statement that yields at most one row and keeps its first column. Returns SQLITE_OK, an
// error code, or SQLITE_ROW when there was more than one row.
int SingleValue(sqlite3* db, const char* sql, std::string& text, int64_t& number);

ContentCheck CheckContent(sqlite3* db);

// Every kv row. False with the reason and SQLite's code when the table cannot be read to the end.
bool ReadAllRows(sqlite3* db, std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason, int& code,
                 int& skipped);

// Table by table, so that a table SQLite cannot read (its root page lost, say) never stops the
// others. writable_schema lets SQLite use a schema whose entries point past the end of a truncated
// file, where it would otherwise refuse every statement.
void SalvageConnection(sqlite3* db, Salvage& out);

// Salvages `source` through scratch copies. The plain copy (with the -wal) is skipped when a live
// connection already read the file. The second copy has its header patched for the faults that stop
// SQLite at the header: a truncated file (the header promises more pages than there are, and SQLite
// then refuses to read any) or an overwritten signature. The signature is restored, the write-ahead
// log switched off, and the page count marked stale so SQLite sizes the file from its length.
void SalvageFile(const fs::path& source, bool plainCopy, Salvage& out);

// The rows of the other tables go into the fresh file under their own definitions.
int SaveTables(sqlite3* db, const Salvage& salvage);

// Reads a file that cannot be opened for writing through a scratch copy (with its -wal). A copy
// that turns out damaged is salvaged in the same way, but the real file is never moved for it: a
// copy taken while another program writes may look damaged when the file is not.
CopyRead ReadCopy(const fs::path& file, std::map<std::string, StoreValue, std::less<>>& rows, std::string& reason);

// The int under `key` (the progress key, ProgressStore::SetProgressKey); 0 when absent, not an int,
// or no key is named.
int32_t OrdersServed(const std::map<std::string, StoreValue, std::less<>>& rows, std::string_view key);

}  // namespace cs::storedetail
