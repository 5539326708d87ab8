// The store keys of the game's that the platform acts on. The platform names no key of the game's:
// the game hands these over at start-up (its main sets them in AppOptions, which gives them to
// every engine of the run, restarts included).
#pragma once

#include <string>

namespace cs {

struct GameKeys {
    // An int that measures the player's progress (the orders served): of a store file read again
    // and this run's values, or of a moved-aside file and the store, the one with more wins
    // (ProgressStore::SetProgressKey). Empty: the file read again wins, no moved-aside file does.
    std::string progress;
    // The player's vibration switch, 0 on (SettingIsOff, Vibration::Vibrate). Empty: vibration is
    // never switched off.
    std::string vibrationSetting;
};

}  // namespace cs
