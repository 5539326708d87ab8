// The process-wide order flags; see GameManager.h. The driver can read them as
// `field GameManager.perfectBake`.
#include "app/GameManager.h"

#include "platform/driver/Driver.h"

namespace cs {

GameManager::GameManager() {
    RegisterInspectable("GameManager", [this] {
        return Json{{"perfectBake", perfectBake},
                    {"perfectCream", perfectCream},
                    {"UnlockOven", UnlockOven},
                    {"UnlockPlate", UnlockPlate},
                    {"CreamBool", CreamBool}};
    });
}

GameManager& GameManager::Instance() {
    static GameManager manager;
    return manager;
}

namespace {
// Exists from the start, so the inspector finds it before any screen touched it.
const bool g_created = (GameManager::Instance(), true);
}  // namespace

}  // namespace cs
