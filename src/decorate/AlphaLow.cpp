// The fading hint ghost; see AlphaLow.h.
#include "decorate/AlphaLow.h"

#include "platform/engine/Engine.h"

namespace cs {

// Enabling starts the fade and keeps its handle, so that disabling can stop it midway; a fade that
// runs through ends by disabling its own component.
void AlphaLow::OnEnable() { falseColor_ = StartSequence(FalseColor()); }

void AlphaLow::OnDisable() { StopSequence(falseColor_); }

Sequence AlphaLow::FalseColor() {
    co_await Wait(0.45f);
    if (auto* g = node->Get<Graphic>()) Tweens::Fade(g, 0.0f, 0.2f);
    co_await Wait(0.21f);
    SetEnabled(false);
}

}  // namespace cs

using cs::AlphaLow;
CS_REGISTER_COMPONENT(AlphaLow)
