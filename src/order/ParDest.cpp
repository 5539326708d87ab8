// The puff's clean-up; see ParDest.h.
#include "order/ParDest.h"

#include "platform/engine/Engine.h"

namespace cs {

void ParDest::OnEnable() {
    Tweens::Scale(node, 1.5f, 0.4f);
    Graphic* picture = node->Get<Graphic>();
    if (!picture) {
        StartSequence(RemoveLater());
        return;
    }
    Node* self = node;
    Tweens::Fade(picture, 0.0f, 0.3f)->SetDelay(0.4f)->OnComplete([self] { Destroy(self); });
}

Sequence ParDest::RemoveLater() {
    co_await Wait(0.7f);
    Destroy(node);
}

}  // namespace cs

using cs::ParDest;
CS_REGISTER_COMPONENT(ParDest)
