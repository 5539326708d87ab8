// On a hint marker (a pointing hand): hides its object 1.6 s (scaled) after it is shown. It can be
// shown again later, and hides itself again 1.6 s after that.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class indiOff : public Behaviour {
public:
    void OnEnable() override { StartSequence(HideLater()); }

private:
    Sequence HideLater();
};

}  // namespace cs
