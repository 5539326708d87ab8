// On a short-lived coin copy: removes its object 1.4 s (scaled) after it is enabled.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class coinDest : public Behaviour {
public:
    void OnEnable() override { StartSequence(RemoveLater()); }

private:
    Sequence RemoveLater();
};

}  // namespace cs
