// Local reminder notifications. Scheduled reminders are kept in the player's progress database
// (a table of their own beside the store's), so they survive restarts; when one is due and the
// desktop has a notification service (notify-send), the window run shows it there, once. The
// headless driver lists what is scheduled instead. Icons are named, as on phones ("icon_0");
// the desktop shows the game's sprite of that name when there is one. notify-send is started
// without a shell (ChildProcess.h), with "--" before the title and body, and a stored icon name
// must be a plain file name inside the icon folder: anything else is shown without an icon.
//
// Where the desktop session has a user service manager (systemd-run --user), the window run also
// hands each pending reminder to a transient user timer that runs notify-send at the due time, so
// the reminder arrives while the game is closed. The timer's unit name is kept with the reminder;
// cancelling or rescheduling stops it (systemctl --user stop), and a reminder whose timer came due
// counts as delivered, so the window never shows it twice. Transient timers end with the desktop
// session: each window run makes its pending reminders' timers afresh. Both helpers are started
// from an argument vector, never a shell; headless runs neither make nor stop timers.
//
// A helper's word is what counts: a reminder is delivered only once notify-send exited 0, and a
// timer's name is kept only once systemd-run did. Neither is waited for in a frame: their answers
// are collected on later frames (CollectHelpers, which DeliverDue calls first). notify-send that
// fails (no session bus) leaves the reminder for the next run; systemd-run that fails (no user
// manager) leaves it to the window, as without timers.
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
    std::string timerUnit;  // the user timer that shows it ("" when none was made)
};

// What the window run knows when it turns the user timers on.
struct ReminderTimerSetup {
    std::filesystem::path iconDir;  // the icons notify-send is given (made absolute)
    int64_t nowUtcTicks = 0;        // the run's start: due reminders are not given timers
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
    // Moves a pending reminder to another time; its old timer is stopped and, with timers on, a
    // new one made. False when no pending reminder has that id.
    bool Reschedule(int64_t id, int64_t dueUtcTicks);
    // Drops a pending reminder and stops its timer. False when no pending reminder has that id.
    bool Cancel(int64_t id);
    // Turns on the user timers for the rest of this run. Pending reminders due later get a fresh
    // timer (any older one is stopped first); those already due whose timer was made in an
    // earlier run count as delivered by it.
    void UseUserTimers(const ReminderTimerSetup& setup);
    bool UsesUserTimers() const { return timers_; }
    // Whether this session can run user timers: systemd-run is on PATH and the user manager's
    // socket ($XDG_RUNTIME_DIR/systemd/private) is there.
    static bool UserTimersAvailable();
    const std::vector<ScheduledNotification>& All() const { return items_; }
    // Hands every due reminder to the desktop (window runs only). Returns how many were handed
    // over; each counts as delivered once notify-send says it showed it.
    int DeliverDue(int64_t nowUtcTicks, const std::filesystem::path& iconDir);
    // Takes the answers of the helpers that have finished: delivered reminders and made timers are
    // saved as such, failures kept for later. Returns how many helpers are still to answer.
    size_t CollectHelpers();
    // Whether a stored icon name names a file inside the icon folder: not empty, no separator,
    // not "." or "..", no NUL. A name from the database is data and may say anything.
    static bool IsPlainIconName(const std::string& name);

private:
    void Save(ScheduledNotification& n);
    std::vector<std::string> NotifySendArgs(const ScheduledNotification& n, const std::filesystem::path& iconDir);
    void MakeTimer(ScheduledNotification& n);
    void StopTimer(ScheduledNotification& n);
    ScheduledNotification* FindPending(int64_t id);
    // A helper started for a reminder, whose answer is still to come.
    struct Asked {
        long helper = -1;
        int64_t id = 0;          // the reminder
        std::string unit;        // a timer being made; empty: the reminder being shown
    };
    std::vector<Asked> asked_;
    std::vector<int64_t> failedThisRun_;  // shown without success: kept for the next run
    bool timerFailureLogged_ = false;
    bool showFailureLogged_ = false;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    bool timers_ = false;
    std::filesystem::path timerIconDir_;
    std::string timerPrefix_;  // this store's timers: "cakeshop-reminder-<hash of the file>-<run start>"
    int64_t timersMade_ = 0;
    std::vector<ScheduledNotification> items_;
    bool initialized_ = false;
    bool serviceMissingLogged_ = false;
    int64_t nextMemoryId_ = 1;
};

}  // namespace cs
