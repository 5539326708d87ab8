// The hint marker's timer; see indiOff.h.
#include "order/indiOff.h"

#include "platform/engine/Engine.h"

namespace cs {

Sequence indiOff::HideLater() {
    co_await Wait(1.6f);
    node->SetActive(false);
}

}  // namespace cs

using cs::indiOff;
CS_REGISTER_COMPONENT(indiOff)
