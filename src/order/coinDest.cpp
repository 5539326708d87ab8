// The coin's clean-up; see coinDest.h.
#include "order/coinDest.h"

#include "platform/engine/Engine.h"

namespace cs {

Sequence coinDest::RemoveLater() {
    co_await Wait(1.4f);
    Destroy(node);
}

}  // namespace cs

using cs::coinDest;
CS_REGISTER_COMPONENT(coinDest)
