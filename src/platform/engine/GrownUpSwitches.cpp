// The grown-up's switches; see GrownUpSwitches.h.
#include "platform/engine/GrownUpSwitches.h"

#include <string>

#include "platform/engine/Engine.h"

namespace cs {

namespace {
// Answers whether a switch is on by finding its row in one table and using that row's keys to ask
// the two configurations and the store. The rows must stay in the enum's order, since RowOf uses
// the enum's value as the index.
constexpr GrownUpSwitchRow kRows[] = {
    {GrownUpSwitch::Adverts, kAdvertsPrefKey, "adverts"},
    {GrownUpSwitch::Promotion, kPromotionPrefKey, "promotion"},
    {GrownUpSwitch::Reminders, kRemindersPrefKey, "reminders"},
};
// Picked out row by row, so a fourth switch needs its entry here too, or GrownUpSwitchConfigKeys
// leaves it out.
constexpr std::string_view kConfigKeys[] = {kRows[0].configKey, kRows[1].configKey, kRows[2].configKey};
}  // namespace

std::span<const std::string_view> GrownUpSwitchConfigKeys() { return kConfigKeys; }

const GrownUpSwitchRow& RowOf(GrownUpSwitch which) { return kRows[static_cast<int>(which)]; }

bool PackagerTurnedOff(GrownUpSwitch which) { return Game().PackagerConfig().Text(RowOf(which).configKey) == "off"; }

bool AdministratorTurnedOff(GrownUpSwitch which) { return Game().AdministratorConfig().TurnedOff(RowOf(which).configKey); }

bool InstallationTurnedOff(GrownUpSwitch which) { return PackagerTurnedOff(which) || AdministratorTurnedOff(which); }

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

// Any one "off" wins: after SetGrownUpSwitch(which, true) this is still false while
// InstallationTurnedOff(which) holds.
bool IsSwitchedOn(GrownUpSwitch which) { return !InstallationTurnedOff(which) && !GrownUpTurnedOff(which); }

void SetGrownUpSwitch(GrownUpSwitch which, bool on) {
    // Inverted, so that a key never stored and a stored 0 both read as on in GrownUpTurnedOff.
    Store().SetInt(RowOf(which).storeKey, on ? 0 : 1);
    Store().SaveOutsideHold(RowOf(which).storeKey);  // a grown-up's choice is kept even if the order is not
}

}  // namespace cs
