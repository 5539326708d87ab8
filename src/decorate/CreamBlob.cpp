// A copy that removes itself; see CreamBlob.h.
#include "decorate/CreamBlob.h"

#include "platform/engine/Engine.h"

namespace cs {

void CreamBlob::Start() { StartSequence(Expire()); }

Sequence CreamBlob::Expire() {
    co_await Wait(lifetime);
    Destroy(node);
}

}  // namespace cs

using cs::CreamBlob;
CS_REGISTER_COMPONENT(CreamBlob)
