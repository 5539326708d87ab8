// An object shown with a leader; see ShowWith.h.
#include "decorate/ShowWith.h"

#include "platform/engine/Engine.h"

namespace cs {

void ShowWith::Update() {
    if (shown_ || !Leader || !Target || !Leader->ActiveInHierarchy()) return;
    shown_ = true;
    Target->SetActive(true);
}

}  // namespace cs

using cs::ShowWith;
CS_REGISTER_COMPONENT(ShowWith)
