// The grown-up's switches; see GrownUpSwitches.h.
#include "platform/engine/GrownUpSwitches.h"

#include <string>

#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr GrownUpSwitchRow kRows[] = {
    {GrownUpSwitch::Adverts, kAdvertsPrefKey, "adverts"},
    {GrownUpSwitch::Promotion, kPromotionPrefKey, "promotion"},
    {GrownUpSwitch::Reminders, kRemindersPrefKey, "reminders"},
};
}  // namespace

const GrownUpSwitchRow& RowOf(GrownUpSwitch which) { return kRows[static_cast<int>(which)]; }

bool PackagerTurnedOff(GrownUpSwitch which) { return Game().PackagerConfig().Text(RowOf(which).configKey) == "off"; }

bool GrownUpTurnedOff(GrownUpSwitch which) {
    const std::optional<StoreValue> v = Store().Find(RowOf(which).storeKey);
    if (!v) return false;
    switch (v->type) {
        case StoreType::Int: return v->i != 0;
        case StoreType::Float: return v->f != 0.0f;
        case StoreType::Text: break;
    }
    return false;  // an edited store's text: the switch stays as shipped
}

bool IsSwitchedOn(GrownUpSwitch which) { return !PackagerTurnedOff(which) && !GrownUpTurnedOff(which); }

void SetGrownUpSwitch(GrownUpSwitch which, bool on) { Store().SetInt(RowOf(which).storeKey, on ? 0 : 1); }

}  // namespace cs
