// Shows one of several mixers at random each time its object is enabled. Mixers shown earlier
// stay as they are (the list is authored hidden). An empty list shows nothing.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class MixerRand : public Behaviour {
public:
    std::vector<Node*> AllMixers;

    void OnEnable() override;

    static void Describe(FieldSet<MixerRand>& f) { f.Bind("AllMixers", &MixerRand::AllMixers); }
};

}  // namespace cs
