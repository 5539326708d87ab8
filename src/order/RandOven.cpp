// The random oven picture; see RandOven.h.
#include "order/RandOven.h"

#include "platform/engine/Engine.h"

namespace cs {

void RandOven::OnEnable() {
    if (!OvenObj || OvenSP.empty()) return;
    OvenObj->sprite = OvenSP[static_cast<size_t>(Rand().Range(0, static_cast<int>(OvenSP.size())))];
}

}  // namespace cs

using cs::RandOven;
CS_REGISTER_COMPONENT(RandOven)
