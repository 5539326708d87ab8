// Local reminder notifications. Scheduled reminders are kept in the player's progress database
// (a table of their own beside the store's), so they survive restarts; when one is due and the
// desktop has a notification service (notify-send), the window run shows it there, once. The
// headless driver lists what is scheduled instead. Icons are named, as on phones ("icon_0");
// the desktop shows the game's sprite of that name when there is one. notify-send is started
// without a shell (ChildProcess.h), with "--" before the title and body, and a stored icon name
// must be a plain file name inside the icon folder: anything else is shown without an icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace cs {

struct ScheduledNotification {
    int64_t id = 0;
    std::string title;
    std::string body;
    int64_t dueUtcTicks = 0;
    std::string smallIcon;
    std::string largeIcon;
    std::string data;  // handed back to the game when it is opened from the notification
    bool delivered = false;
};

class Notifications {
public:
    Notifications() = default;
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // Uses the table in this database file (empty path: memory only). False, with a log line,
    // when the file cannot be used; reminders then live for this run only.
    bool Open(const std::filesystem::path& file);
    // Initialises the facility; cancelPending drops every reminder not yet delivered.
    void Initialize(bool cancelPending);
    bool IsInitialized() const { return initialized_; }
    void Schedule(const std::string& title, const std::string& body, int64_t dueUtcTicks, const std::string& smallIcon,
                  const std::string& largeIcon, const std::string& data);
    const std::vector<ScheduledNotification>& All() const { return items_; }
    // Shows every due reminder on the desktop (window runs only). Returns how many were shown.
    int DeliverDue(int64_t nowUtcTicks, const std::filesystem::path& iconDir);
    // Whether a stored icon name names a file inside the icon folder: not empty, no separator,
    // not "." or "..", no NUL. A name from the database is data and may say anything.
    static bool IsPlainIconName(const std::string& name);

private:
    void Save(ScheduledNotification& n);
    sqlite3* db_ = nullptr;
    std::vector<ScheduledNotification> items_;
    bool initialized_ = false;
    bool serviceMissingLogged_ = false;
    int64_t nextMemoryId_ = 1;
};

}  // namespace cs
