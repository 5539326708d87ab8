// On each emoji copy: one second after it appears it shrinks away, re-opens EmojiObj's gate for
// the next emoji, and is removed 0.25 s later.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class EmojiDest : public Behaviour {
public:
    void Start() override { StartSequence(ShrinkAway()); }

private:
    Sequence ShrinkAway();
};

}  // namespace cs
