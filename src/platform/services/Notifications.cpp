// Local reminders kept beside the progress store; see Notifications.h.
#include "platform/services/Notifications.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "platform/services/ChildProcess.h"
#include "platform/services/Services.h"
#include "platform/services/WallClock.h"

namespace cs {

Notifications::~Notifications() {
    // A timer being made as the game closes: its answer is worth a short wait, or the next run
    // would not know the timer and show the reminder a second time.
    for (int waited = 0; !asked_.empty() && waited < 200; ++waited) {
        if (CollectHelpers() == 0) break;
        ::usleep(5000);
    }
    if (db_) sqlite3_close(db_);
}

// Loads the stored rows into items_, which every later lookup scans; after this the table is only
// written to. A null db_ is the mark of memory-only mode that Initialize, Save and Cancel test, so
// both failing returns reset it to null.
bool Notifications::Open(const std::filesystem::path& file) {
    file_ = file;
    if (file.empty()) return true;
    if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log("reminders: cannot open " + file.string() + "; they last for this run only");
        // SQLite usually hands back a handle even when opening fails, and that handle must be
        // closed too; closing null does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A lock held by another connection is waited for up to 250 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 250);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, title TEXT, body TEXT, due INTEGER, "
        "small_icon TEXT, large_icon TEXT, data TEXT, delivered INTEGER, timer TEXT)";
    bool ok = sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    // A table from before the user timers lacks their column.
    sqlite3_stmt* probe = nullptr;
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, so the column is tested by
    // compiling a query that names it; the query is never stepped. Rows that predate the column
    // then hold NULL in it, which loads as an empty timer name.
    if (ok && sqlite3_prepare_v2(db_, "SELECT timer FROM notifications LIMIT 0", -1, &probe, nullptr) != SQLITE_OK)
        ok = sqlite3_exec(db_, "ALTER TABLE notifications ADD COLUMN timer TEXT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!ok) {
        // The error text belongs to the connection, so it has to be read before the close.
        Log(std::string("reminders: ") + sqlite3_errmsg(db_) + "; they last for this run only");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id, title, body, due, small_icon, large_icon, data, delivered, timer FROM notifications ORDER BY id",
                       -1, &st, nullptr);
    // A NULL column comes back as a null pointer, which std::string must not be built from. The
    // copy is needed because SQLite's buffer lasts only until the next step or finalize.
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        ScheduledNotification n;
        n.id = sqlite3_column_int64(st, 0);
        n.title = text(1);
        n.body = text(2);
        n.dueUtcTicks = sqlite3_column_int64(st, 3);
        n.smallIcon = text(4);
        n.largeIcon = text(5);
        n.data = text(6);
        n.delivered = sqlite3_column_int(st, 7) != 0;
        n.timerUnit = text(8);
        items_.push_back(std::move(n));
    }
    sqlite3_finalize(st);
    return true;
}

// Timers are stopped before the entries are erased, because the entry holds the unit name needed
// to stop them. Delivered reminders stay in the list and in the table.
void Notifications::Initialize(bool cancelPending) {
    initialized_ = true;
    if (!cancelPending) return;
    for (ScheduledNotification& n : items_)
        if (!n.delivered) StopTimer(n);
    std::erase_if(items_, [](const ScheduledNotification& n) { return !n.delivered; });
    if (db_) sqlite3_exec(db_, "DELETE FROM notifications WHERE delivered = 0", nullptr, nullptr, nullptr);
}

void Notifications::Save(ScheduledNotification& n) {
    if (!db_) {
        if (n.id == 0) n.id = nextMemoryId_++;
        return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT OR REPLACE INTO notifications(id, title, body, due, small_icon, large_icon, data, delivered, timer) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       -1, &st, nullptr);
    if (n.id) sqlite3_bind_int64(st, 1, n.id);
    else sqlite3_bind_null(st, 1);
    sqlite3_bind_text(st, 2, n.title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, n.body.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, n.dueUtcTicks);
    sqlite3_bind_text(st, 5, n.smallIcon.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, n.largeIcon.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, n.data.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 8, n.delivered ? 1 : 0);
    sqlite3_bind_text(st, 9, n.timerUnit.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) Log(std::string("reminders: could not save: ") + sqlite3_errmsg(db_));
    else if (!n.id) n.id = sqlite3_last_insert_rowid(db_);
    sqlite3_finalize(st);
}

void Notifications::Schedule(const std::string& title, const std::string& body, int64_t dueUtcTicks,
                             const std::string& smallIcon, const std::string& largeIcon, const std::string& data) {
    ScheduledNotification n{0, title, body, dueUtcTicks, smallIcon, largeIcon, data, false, {}};
    Save(n);
    // The second save stores the unit name, so that a later run can stop the timer. If no timer
    // could be started the name stays empty, and DeliverDue shows the reminder instead.
    if (timers_) {
        MakeTimer(n);  // named after the id the first save gave it
        Save(n);
    }
    GameServices().Record(Channel::Notifications, title, {{"title", title}, {"body", body}, {"due", dueUtcTicks}});
    items_.push_back(std::move(n));
}

// DeliverDue and MakeTimer both build their command here, so a reminder looks the same whichever
// of them shows it.
std::vector<std::string> Notifications::NotifySendArgs(const ScheduledNotification& n, const std::filesystem::path& iconDir) {
    // An argument vector, and "--" before the texts: a stored title is never a shell word nor
    // one of notify-send's options ("--help" is a title like any other).
    std::vector<std::string> argv = {"notify-send", "--app-name=Cake Shop"};
    // With largeIcon "icon_0" the argument ends in icon_0.svg inside iconDir. A rejected name
    // costs only the icon, and an empty one is skipped without a log line.
    if (IsPlainIconName(n.largeIcon)) argv.push_back("--icon=" + (iconDir / (n.largeIcon + ".svg")).string());
    else if (!n.largeIcon.empty()) Log("reminders: icon name '" + n.largeIcon + "' is not a plain file name; shown without it");
    argv.insert(argv.end(), {"--", n.title, n.body});
    return argv;
}

int Notifications::DeliverDue(int64_t nowUtcTicks, const std::filesystem::path& iconDir) {
    CollectHelpers();
    int shown = 0;
    for (ScheduledNotification& n : items_) {
        if (n.delivered || n.dueUtcTicks > nowUtcTicks) continue;
        const bool waiting = std::any_of(asked_.begin(), asked_.end(), [&](const Asked& a) { return a.id == n.id; });
        if (waiting || std::find(failedThisRun_.begin(), failedThisRun_.end(), n.id) != failedThisRun_.end()) continue;
        if (!n.timerUnit.empty()) {
            // Its timer shows it on the desktop at this moment; showing it here too would be twice.
            n.delivered = true;
            Save(n);
            continue;
        }
        const long helper = StartWatchedHelper(NotifySendArgs(n, iconDir));
        if (helper < 0) {
            if (!serviceMissingLogged_) Log("reminders: no desktop notification service (notify-send); kept for later");
            serviceMissingLogged_ = true;
            return shown;
        }
        asked_.push_back({helper, n.id, {}});
        ++shown;
    }
    return shown;
}

size_t Notifications::CollectHelpers() {
    std::erase_if(asked_, [this](const Asked& a) {
        const std::optional<int> result = TakeHelperResult(a.helper);
        if (!result) return false;
        ScheduledNotification* n = FindPending(a.id);
        if (a.unit.empty()) {
            if (n && *result == 0) {
                n->delivered = true;
                Save(*n);
            } else if (n) {
                if (!showFailureLogged_)
                    Log("reminders: notify-send could not show '" + n->title + "' (exit " + std::to_string(*result) +
                        "); kept for the next run");
                showFailureLogged_ = true;
                failedThisRun_.push_back(a.id);
            }
            return true;
        }
        // A timer: kept with its reminder only when systemd-run made it, and only when the reminder
        // still wants it (StopTimer marks one it moved or cancelled meanwhile); one made but no longer
        // wanted is stopped.
        if (*result != 0) {
            if (!timerFailureLogged_)
                Log("reminders: systemd-run could not make a timer (exit " + std::to_string(*result) +
                    "); reminders are shown while the game runs");
            timerFailureLogged_ = true;
            timers_ = false;
        } else if (n && n->timerUnit.empty()) {
            n->timerUnit = a.unit;
            Save(*n);
        } else {
            SpawnHelper({"systemctl", "--user", "--quiet", "stop", a.unit + ".timer"});
        }
        return true;
    });
    return asked_.size();
}

// The pointer refers into items_, so it is valid only until the vector grows or loses an element.
// Delivered and unknown ids both give null.
ScheduledNotification* Notifications::FindPending(int64_t id) {
    for (ScheduledNotification& n : items_)
        if (n.id == id && !n.delivered) return &n;
    return nullptr;
}

// The old timer must be stopped before MakeTimer replaces timerUnit, or its name would be lost.
// Saving last stores the new time and unit name together; with timers off the name is stored empty
// and DeliverDue takes over.
bool Notifications::Reschedule(int64_t id, int64_t dueUtcTicks) {
    ScheduledNotification* n = FindPending(id);
    if (!n) return false;
    StopTimer(*n);
    n->dueUtcTicks = dueUtcTicks;
    if (timers_) MakeTimer(*n);
    Save(*n);
    return true;
}

// A failed delete is logged, but the reminder still leaves items_. The erase comes last because it
// invalidates n.
bool Notifications::Cancel(int64_t id) {
    ScheduledNotification* n = FindPending(id);
    if (!n) return false;
    StopTimer(*n);
    if (db_) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "DELETE FROM notifications WHERE id = ?1", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) != SQLITE_DONE) Log(std::string("reminders: could not cancel: ") + sqlite3_errmsg(db_));
        sqlite3_finalize(st);
    }
    std::erase_if(items_, [id](const ScheduledNotification& m) { return m.id == id; });
    return true;
}

// Call this after Open: the prefix is derived from file_, and the loop works on the reminders Open
// loaded.
void Notifications::UseUserTimers(const ReminderTimerSetup& setup) {
    std::error_code ec;
    // A command run by the user's service manager does not start in the game's working directory,
    // so a relative icon path would not resolve there.
    timerIconDir_ = std::filesystem::absolute(setup.iconDir, ec);
    if (ec) timerIconDir_ = setup.iconDir;
    // One player's timers are told from another's (two data folders on one desktop) by a hash of
    // the store's path, and one run's from the next by its start, so a fresh timer never meets
    // the name of one that is still being stopped.
    uint32_t hash = 2166136261u;
    // This is 32-bit FNV-1a, relying on unsigned wrap-around. The cast to uint8_t keeps bytes
    // above 127 from being sign-extended into the upper bits.
    for (const char c : std::filesystem::absolute(file_, ec).string()) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // Eight zero-padded hex digits and the terminator: a hash of 0x1a2b is written as 00001a2b.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    timerPrefix_ = "cakeshop-reminder-" + std::string(hex) + "-" + std::to_string(setup.nowUtcTicks / kTicksPerSecond);
    timers_ = true;
    for (ScheduledNotification& n : items_) {
        if (n.delivered) continue;
        if (n.dueUtcTicks <= setup.nowUtcTicks) {
            // A timer from an earlier run came due while the game was closed: the desktop showed it.
            if (!n.timerUnit.empty()) {
                n.delivered = true;
                Save(n);
            }
            // An overdue reminder without a timer stays pending, so the next DeliverDue shows it.
            continue;
        }
        if (!timers_) break;  // systemd-run went missing: the rest wait for the window
        // If MakeTimer fails, the save still records the emptied unit name, so the reminder is not
        // mistaken for one that a timer will show.
        StopTimer(n);
        MakeTimer(n);
        Save(n);
    }
}

void Notifications::MakeTimer(ScheduledNotification& n) {
    // The calendar time in UTC, so the desktop's time zone and daylight saving cannot move it.
    std::string when = FormatIsoLocal(WallInstant{n.dueUtcTicks, 0});
    if (const size_t t = when.find('T'); t != std::string::npos) when[t] = ' ';
    const std::string unit = timerPrefix_ + "-" + std::to_string(n.id) + "-" + std::to_string(++timersMade_);
    std::vector<std::string> argv = {"systemd-run", "--user", "--unit=" + unit, "--description=Cake Shop reminder",
                                     "--on-calendar=" + when + " UTC", "--timer-property=AccuracySec=1s", "--collect",
                                     "--quiet", "--"};
    const std::vector<std::string> show = NotifySendArgs(n, timerIconDir_);
    argv.insert(argv.end(), show.begin(), show.end());
    const long helper = StartWatchedHelper(argv);
    if (helper < 0) {
        Log("reminders: systemd-run could not be started; reminders are shown while the game runs");
        timers_ = false;
        return;
    }
    asked_.push_back({helper, n.id, unit});  // its name is kept once systemd-run says it made it
}

void Notifications::StopTimer(ScheduledNotification& n) {
    // A timer still being made is no longer wanted: it is stopped once made (CollectHelpers).
    for (Asked& a : asked_)
        if (a.id == n.id && !a.unit.empty()) a.id = -a.id - 1;
    if (n.timerUnit.empty()) return;
    // Stopping a timer that has already gone (the session ended) fails harmlessly. A run without
    // timers (headless) starts nothing and only forgets it: the window shows the reminder itself.
    if (timers_) SpawnHelper({"systemctl", "--user", "--quiet", "stop", n.timerUnit + ".timer"});
    n.timerUnit.clear();
}

bool Notifications::UserTimersAvailable() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception.
    if (!runtime || *runtime != '/' || !std::filesystem::exists(std::filesystem::path(runtime) / "systemd" / "private", ec))
        return false;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty PATH entry conventionally means the current directory and is passed over:
        // "/usr/bin::/bin" tests just /usr/bin and /bin.
        if (dir.empty()) continue;
        if (::access((std::filesystem::path(dir) / "systemd-run").c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool Notifications::IsPlainIconName(const std::string& name) {
    // With ".svg" added, a name of 200 bytes comes to 204, within the usual Linux limit of 255.
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    // The length 3 is given because the set ends in a NUL character, which a plain literal would
    // treat as its end.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace cs
