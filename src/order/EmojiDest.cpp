// The emoji's own clean-up; see EmojiDest.h.
#include "order/EmojiDest.h"

#include "order/EmojiObj.h"
#include "platform/engine/Engine.h"

namespace cs {

Sequence EmojiDest::ShrinkAway() {
    co_await Wait(1.0f);
    Tweens::Scale(node, 0.0f, 0.5f);
    if (EmojiObj::instance) EmojiObj::instance->WaitTime = true;
    co_await Wait(0.25f);
    Destroy(node);
}

}  // namespace cs

using cs::EmojiDest;
CS_REGISTER_COMPONENT(EmojiDest)
