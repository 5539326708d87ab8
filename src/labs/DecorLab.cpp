// The decorating lab; see DecorLab.h.
#include "labs/DecorLab.h"

#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// A stored number that is negative, past the end of Screens or on an empty slot is logged and
// switches nothing on. With six screens, 5 is the last one accepted and 6 is refused.
void DecorLabObj::Start() {
    const int chosen = Store().GetInt(keys::LabScreen);
    if (chosen < 0 || static_cast<size_t>(chosen) >= Screens.size() || !Screens[static_cast<size_t>(chosen)]) {
        Log("DecorLab: no screen " + std::to_string(chosen));
        return;
    }
    Screens[static_cast<size_t>(chosen)]->SetActive(true);
    if (MainController::instance) MainController::instance->_SuperMove = true;
    // Popup is checked here, before the sequence starts, because OpenPopup uses it unchecked.
    const float at = Store().GetFloat(keys::LabPopupAt);
    if (at > 0.0f && Popup) StartSequence(OpenPopup(at, Store().GetFloat(keys::LabPopupFor, 1.0f)));
}

void DecorLabObj::Choose(int screen) {
    // Stored before the load, since Start in the reloaded scene reads this key.
    Store().SetInt(keys::LabScreen, screen);
    Game().LoadScene("DecorLab");
}

Sequence DecorLabObj::OpenPopup(float at, float seconds) {
    co_await Wait(at);
    Popup->SetActive(true);
    co_await Wait(seconds);
    Popup->SetActive(false);
}

}  // namespace cs

using cs::DecorLabObj;
CS_REGISTER_COMPONENT(DecorLabObj)
