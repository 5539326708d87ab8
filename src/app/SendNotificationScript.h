// Schedules the reminder notifications the first time the player leaves the game, unless the
// grown-up's or the packager's reminders switch is off (GrownUpSwitches.h). Switching them off in
// the settings panel also cancels the reminders still pending (CancelPending).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace cs {

struct TimeToFire {
    int Days = 0;
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    // The delay as a whole time span: counts add up without normalising (30 hours is 30 hours).
    int64_t TotalSeconds() const {
        return static_cast<int64_t>(Days) * 86400 + static_cast<int64_t>(Hours) * 3600 +
               static_cast<int64_t>(Minutes) * 60 + static_cast<int64_t>(Seconds);
    }
    static void Describe(FieldSet<TimeToFire>& f) {
        f.Bind("Days", &TimeToFire::Days);
        f.Bind("Hours", &TimeToFire::Hours);
        f.Bind("Minutes", &TimeToFire::Minutes);
        f.Bind("Seconds", &TimeToFire::Seconds);
    }
};

struct NotificationData {
    std::string Title;
    std::string Discription;
    TimeToFire NotificationTime;
    static void Describe(FieldSet<NotificationData>& f) {
        f.Bind("Title", &NotificationData::Title).Shown();
        f.Bind("Discription", &NotificationData::Discription).Shown();
        f.Bind("NotificationTime", &NotificationData::NotificationTime);
    }
};

class SendNotificationScript : public Behaviour {
public:
    std::vector<NotificationData> Data;
    void Start() override;
    void OnApplicationFocus(bool focused) override;
    // Cancels every reminder not yet delivered; returns how many.
    static int CancelPending();
    static void Describe(FieldSet<SendNotificationScript>& f) { f.Bind("Data", &SendNotificationScript::Data); }

private:
    void ScheduleAll();
};

}  // namespace cs
