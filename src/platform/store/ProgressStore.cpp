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
// The log is cut back to nothing (checkpoint TRUNCATE) every kCheckpointPages pages, at every open and
// when a write finds the disk full, so it never takes a small disk's space from the file.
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
#include "platform/store/detail/StoreFile.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cs {

using namespace storedetail;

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
    // The log is kept small by hand (see WriteChanges): SQLite's own checkpoint waits for 1000 pages
    // and never gives the space back.
    const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(kJournalSizeLimit);
    SingleValue(db_, limit.c_str(), text, number);
    walPages_ = 0;
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<ProgressStore*>(self)->walPages_ = pages;
            return SQLITE_OK;
        },
        this);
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
    // A log left by a killed run (or one that filled the disk) goes into the file now, and its
    // space is given back. Failing here only leaves it for a later commit.
    if (wal) {
        Checkpoint();
    }
    return probe;
}

bool ProgressStore::Checkpoint() {
    int logPages = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied) != SQLITE_OK) {
        return false;
    }
    walPages_ = 0;
    return true;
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
        const int32_t fileOrders = OrdersServed(rows, progressKey_);
        const int32_t ourOrders = OrdersServed(values_, progressKey_);
        const std::string readAgain = "ProgressStore: " + Quoted(file_.empty() ? wanted_ : file_) + " can be read again; ";
        if (ourOrders > fileOrders || rows.empty()) {
            Log(readAgain + "this run's progress (" + std::to_string(ourOrders) + " orders) is more than its (" +
                std::to_string(fileOrders) + ") and is saved over it; its other values are kept");
        }
        if (ourOrders <= fileOrders && !rows.empty()) {
            int replaced = 0;
            for (auto& [key, value] : rows) {
                replaced += dirty_.erase(key) > 0 ? 1 : 0;
                beforeHold_.erase(key);
                values_[key] = std::move(value);
            }
            Log(readAgain + "its progress (" +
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
        // Only a file that is surely not there has nothing to read. A folder this user may not
        // look into answers "permission denied" instead, and whatever it holds is unknown.
        // (status sets the error for a missing file too, so the type tells the two apart.)
        const auto there = fs::status(file, error);
        if (!read && there.type() == fs::file_type::none) {
            why += "; cannot look into its folder: " + error.message();
        } else if (!read && there.type() == fs::file_type::not_found) {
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
        MarkUnsaved(key);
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
    const int32_t ours = OrdersServed(values_, progressKey_);
    int32_t best = ours;
    Rows bestRows;
    fs::path bestPath;
    for (const auto& [number, path] : asides) {
        Salvage salvage;
        SalvageFile(path, true, salvage);
        if (OrdersServed(salvage.values, progressKey_) > best) {
            best = OrdersServed(salvage.values, progressKey_);
            bestRows = std::move(salvage.values);
            bestPath = path;
        }
    }
    if (bestRows.empty()) {
        return 0;
    }
    const int restored = static_cast<int>(bestRows.size());
    for (auto& [key, value] : bestRows) {
        values_[key] = std::move(value);
        MarkUnsaved(key);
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

void ProgressStore::MarkUnsaved(const std::string& key) {
    dirty_.insert(key);
    if (holding_) {
        beforeHold_[key] = values_.find(key)->second;  // not the order's: saved without waiting for it
    }
}

bool ProgressStore::WriteChanges() {
    // While an order is held, only what was waiting from before it is written, as it was then.
    const bool held = holding_;
    if (dirty_.empty() || db_ == nullptr || (held && beforeHold_.empty())) {
        return dirty_.empty();
    }
    auto fail = [this](const std::string& what) {
        const int code = sqlite3_extended_errcode(db_);
        const std::string reason = what + ": " + sqlite3_errmsg(db_);
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (lastCommitError_.empty()) {
            notice_ = kNoticeCannotSave;  // saving worked until now: the grown-up hears of it
        }
        if (reason != lastCommitError_) {
            Log("ProgressStore: cannot save " + std::to_string(dirty_.size()) + " changes to " + Quoted(file_) +
                " (" + reason + "); they are kept and retried");
            lastCommitError_ = reason;
        }
        retryIn_ = kRetryEveryCommits;
        const bool firstFull = !diskFull_ && (code & 0xff) == SQLITE_FULL;
        diskFull_ = (code & 0xff) == SQLITE_FULL;
        if (firstFull && Checkpoint()) {
            return WriteChanges();  // the log's space was given back: once more at once
        }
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

    // While the disk is full, the log may be what holds the space: moving it into the file first
    // gives that back, so saving comes back as soon as the disk has a little room.
    if (diskFull_) {
        Checkpoint();
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot begin");
    }
    Rows now;
    if (!held) {
        for (const std::string& key : dirty_) {
            now.emplace(key, values_.find(key)->second);
        }
    }
    for (const auto& [key, value] : held ? beforeHold_ : now) {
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
    if (held) {
        for (const auto& [key, value] : beforeHold_) {
            if (SameValue(values_.find(key)->second, value)) {
                dirty_.erase(key);
            }
        }
    } else {
        dirty_.clear();
    }
    beforeHold_.clear();
    retryIn_ = 0;
    diskFull_ = false;
    if (walPages_ >= kCheckpointPages) {
        Checkpoint();
    }
    if (!lastCommitError_.empty()) {
        Log("ProgressStore: saving to " + Quoted(file_) + " works again");
        lastCommitError_.clear();
    }
    return dirty_.empty();
}

void ProgressStore::BeginHold() {
    if (holding_) {
        return;
    }
    // Changes still waiting from before (saving failed, or the file is out of reach) are not the
    // order's: they keep being retried as they stand now.
    holding_ = true;
    for (const std::string& key : dirty_) {
        beforeHold_[key] = values_.find(key)->second;
    }
}

void ProgressStore::SaveOutsideHold(std::string_view key) {
    const auto found = values_.find(key);
    if (!holding_ || found == values_.end() || !dirty_.contains(key)) {
        return;
    }
    beforeHold_[found->first] = found->second;
}

void ProgressStore::EndHold() {
    holding_ = false;
    beforeHold_.clear();  // everything waiting is written together now
}

bool ProgressStore::Commit() {
    if (holding_ && beforeHold_.empty()) {
        return dirty_.empty();
    }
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
    if (holding_ && beforeHold_.empty()) {
        return dirty_.empty();
    }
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
    EndHold();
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

std::string ProgressStore::TakeNotice() {
    return std::exchange(notice_, std::string());
}

}  // namespace cs
