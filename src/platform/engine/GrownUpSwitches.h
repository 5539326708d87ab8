// The grown-up's switches: adverts, the promotion of other games, and reminder notifications.
// Each is on unless someone turned it off, and two people may: a grown-up, behind the gate of the
// settings panel, whose choice is an integer in the store like the other settings (0, the
// default, on; 1 off), the packager, whose "off" in content/config.json ("adverts",
// "promotion", "reminders") holds for every player of that installation, and the family's
// administrator, whose "off" under the same keys in /etc/cakeshop/config.json holds for every
// player of the computer (SystemSwitches.h). Neither of the last two can be undone from inside the
// game, and an "on" in either cannot undo the other's "off". What each switch stops is up to the rooms that obey it: the house network shows
// no advert, the promotion fetches and shows nothing, no reminder is scheduled (docs/rewards.md).
// Read on every call, so a change applies at once. Depends on the engine's store and the
// packager's configuration; single-threaded.
#pragma once

#include <span>
#include <string_view>

namespace cs {

enum class GrownUpSwitch { Adverts, Promotion, Reminders };

// The store keys (0 or absent: on; any other number: off).
inline constexpr std::string_view kAdvertsPrefKey = "AdvertsPref";
inline constexpr std::string_view kPromotionPrefKey = "PromotionPref";
inline constexpr std::string_view kRemindersPrefKey = "RemindersPref";

struct GrownUpSwitchRow {
    GrownUpSwitch which;
    std::string_view storeKey;
    std::string_view configKey;  // in content/config.json and /etc; the text "off" turns it off
};

const GrownUpSwitchRow& RowOf(GrownUpSwitch which);

// The three configKeys, in the order of the switches.
std::span<const std::string_view> GrownUpSwitchConfigKeys();

// Whether content/config.json says "off" for it.
bool PackagerTurnedOff(GrownUpSwitch which);
// Whether /etc/cakeshop/config.json says "off" for it.
bool AdministratorTurnedOff(GrownUpSwitch which);
// Off for every player, by the packager or the administrator: the panel shows it locked.
bool InstallationTurnedOff(GrownUpSwitch which);
// Whether the grown-up turned it off in the settings panel.
bool GrownUpTurnedOff(GrownUpSwitch which);
// On unless the packager, the administrator or the grown-up turned it off.
bool IsSwitchedOn(GrownUpSwitch which);
// The grown-up's choice, stored at once (0 on, 1 off).
void SetGrownUpSwitch(GrownUpSwitch which, bool on);

}  // namespace cs
