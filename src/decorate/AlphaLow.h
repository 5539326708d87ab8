// The fading hint ghost: when enabled it waits 0.45 s, fades its sprite out over 0.2 s and
// disables itself 0.21 s later. The drag tools and brushes show a ghost at alpha 0.5 and enable
// this on it. Enabling it while it is still enabled changes nothing; its fade goes on.
// Depends on the engine's public headers.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class AlphaLow : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    Sequence FalseColor();
    SequenceHandle falseColor_;
};

}  // namespace cs
