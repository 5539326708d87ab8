// The random mixer; see MixerRand.h.
#include "order/MixerRand.h"

#include "platform/engine/Engine.h"

namespace cs {

void MixerRand::OnEnable() {
    // An empty list has no valid index for the draw below.
    if (AllMixers.empty()) return;
    Node* mixer = AllMixers[static_cast<size_t>(Rand().Range(0, static_cast<int>(AllMixers.size())))];
    // A drawn null entry is not redrawn, so that enabling shows no new mixer.
    if (mixer) mixer->SetActive(true);
}

}  // namespace cs

using cs::MixerRand;
CS_REGISTER_COMPONENT(MixerRand)
