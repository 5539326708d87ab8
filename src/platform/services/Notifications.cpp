// Local reminders kept beside the progress store; see Notifications.h.
#include "platform/services/Notifications.h"

#include <sqlite3.h>

#include <string_view>

#include "platform/services/ChildProcess.h"
#include "platform/services/Services.h"

namespace cs {

Notifications::~Notifications() {
    if (db_) sqlite3_close(db_);
}

bool Notifications::Open(const std::filesystem::path& file) {
    if (file.empty()) return true;
    if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Log("reminders: cannot open " + file.string() + "; they last for this run only");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 250);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, title TEXT, body TEXT, due INTEGER, "
        "small_icon TEXT, large_icon TEXT, data TEXT, delivered INTEGER)";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log(std::string("reminders: ") + sqlite3_errmsg(db_) + "; they last for this run only");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id, title, body, due, small_icon, large_icon, data, delivered FROM notifications ORDER BY id",
                       -1, &st, nullptr);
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
        items_.push_back(std::move(n));
    }
    sqlite3_finalize(st);
    return true;
}

void Notifications::Initialize(bool cancelPending) {
    initialized_ = true;
    if (!cancelPending) return;
    std::erase_if(items_, [](const ScheduledNotification& n) { return !n.delivered; });
    if (db_) sqlite3_exec(db_, "DELETE FROM notifications WHERE delivered = 0", nullptr, nullptr, nullptr);
}

void Notifications::Save(ScheduledNotification& n) {
    if (!db_) {
        n.id = nextMemoryId_++;
        return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT OR REPLACE INTO notifications(id, title, body, due, small_icon, large_icon, data, delivered) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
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
    if (sqlite3_step(st) != SQLITE_DONE) Log(std::string("reminders: could not save: ") + sqlite3_errmsg(db_));
    else if (!n.id) n.id = sqlite3_last_insert_rowid(db_);
    sqlite3_finalize(st);
}

void Notifications::Schedule(const std::string& title, const std::string& body, int64_t dueUtcTicks,
                             const std::string& smallIcon, const std::string& largeIcon, const std::string& data) {
    ScheduledNotification n{0, title, body, dueUtcTicks, smallIcon, largeIcon, data, false};
    Save(n);
    GameServices().Record(Channel::Notifications, title, {{"title", title}, {"body", body}, {"due", dueUtcTicks}});
    items_.push_back(std::move(n));
}

int Notifications::DeliverDue(int64_t nowUtcTicks, const std::filesystem::path& iconDir) {
    int shown = 0;
    for (ScheduledNotification& n : items_) {
        if (n.delivered || n.dueUtcTicks > nowUtcTicks) continue;
        // An argument vector, and "--" before the texts: a stored title is never a shell word nor
        // one of notify-send's options ("--help" is a title like any other).
        std::vector<std::string> argv = {"notify-send", "--app-name=Cake Shop"};
        if (IsPlainIconName(n.largeIcon)) argv.push_back("--icon=" + (iconDir / (n.largeIcon + ".svg")).string());
        else if (!n.largeIcon.empty()) Log("reminders: icon name '" + n.largeIcon + "' is not a plain file name; shown without it");
        argv.insert(argv.end(), {"--", n.title, n.body});
        if (!SpawnHelper(argv)) {
            if (!serviceMissingLogged_) Log("reminders: no desktop notification service (notify-send); kept for later");
            serviceMissingLogged_ = true;
            return shown;
        }
        n.delivered = true;
        Save(n);
        ++shown;
    }
    return shown;
}

bool Notifications::IsPlainIconName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace cs
