// Reminder scheduling; see SendNotificationScript.h.
#include "app/SendNotificationScript.h"

#include "app/AdvertDoor.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GrownUpSwitches.h"

namespace cs {

void SendNotificationScript::Start() {
    if (Adverts() && !Adverts()->LowEndDevice()) Game().GetNotifications().Initialize(false);
}

void SendNotificationScript::OnApplicationFocus(bool focused) {
    if (focused) return;
    // Switched off: nothing is scheduled, and nothing is marked as sent, so a grown-up who turns
    // the reminders on again gets them at the next time the game is left.
    if (!IsSwitchedOn(GrownUpSwitch::Reminders)) return;
    if (Store().GetInt(keys::NotificationSent) != 0) return;
    Store().SetInt(keys::NotificationSent, 1);  // before scheduling: at most once per installation
    Store().SaveOutsideHold(keys::NotificationSent);  // even when the order it was left in is played again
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

int SendNotificationScript::CancelPending() {
    std::vector<int64_t> pending;
    for (const ScheduledNotification& n : Game().GetNotifications().All())
        if (!n.delivered) pending.push_back(n.id);
    for (int64_t id : pending) Game().GetNotifications().Cancel(id);
    if (!pending.empty()) Log("reminders: switched off, " + std::to_string(pending.size()) + " pending cancelled");
    return static_cast<int>(pending.size());
}

}  // namespace cs

using cs::SendNotificationScript;
CS_REGISTER_COMPONENT(SendNotificationScript)
