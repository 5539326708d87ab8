// On a particle-like copy (a puff, a sparkle): when enabled it grows to 1.5 over 0.4 s, its
// picture fades out over 0.3 s after a 0.4 s delay, and the object is removed when the fade ends.
// Without a picture it is removed at the same moment.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class ParDest : public Behaviour {
public:
    void OnEnable() override;

private:
    Sequence RemoveLater();
};

}  // namespace cs
