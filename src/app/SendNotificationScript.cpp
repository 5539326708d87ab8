// Reminder scheduling; see SendNotificationScript.h.
#include "app/SendNotificationScript.h"

#include "ads/AssignAdIds_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

// Losing focus for the first time queues every reminder in Data, and a stored flag keeps later
// losses from queuing them again. Start initializes notifications beforehand, but only when the
// advert settings exist and SetLowEndDevices is off.
void SendNotificationScript::Start() {
    if (AdIds() && !AdIds()->SetLowEndDevices) Game().GetNotifications().Initialize(false);
}

void SendNotificationScript::OnApplicationFocus(bool focused) {
    if (focused) return;
    if (Store().GetInt("NotificationSent") != 0) return;
    Store().SetInt("NotificationSent", 1);  // before scheduling: at most once per installation
    ScheduleAll();
}

void SendNotificationScript::ScheduleAll() {
    // Read once, so all delays count from the same instant; 1 hour 30 minutes becomes 5400
    // seconds, then ticks.
    const int64_t now = Game().Clock().Now().utcTicks;
    for (const NotificationData& d : Data)
        Game().GetNotifications().Schedule(d.Title, d.Discription, now + d.NotificationTime.TotalSeconds() * kTicksPerSecond,
                                           "icon_0", "icon_1", "Opened from Minimized Notification");
}

}  // namespace cs

using cs::SendNotificationScript;
CS_REGISTER_COMPONENT(SendNotificationScript)
