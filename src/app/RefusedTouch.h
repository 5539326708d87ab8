// The game's "no": a control that cannot do what the child asks of it shakes its head with a
// small sound (the SoundOff clip of a SoundSource on its own object) and a short buzz, so the
// child sees that the touch was heard and why nothing changed. One answer for every such control:
// the background button and the random-unlock buttons without enough hearts, the oven's Skip once
// the bake has ended or when no video can be had, the heart badge of the decoration screens.
//
// Bound in the scene data: a PointerTrigger's onDown calls RefuseIfOff (a switched-off button) or
// Refuse (a badge that never does anything else); a rewarded-video button's OnNoVideo calls
// Refuse. Depends on the tweens, the object's SoundSource and the vibrator.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class RefusedTouch : public Behaviour {
public:
    // Shakes, sounds and buzzes, whatever the object is.
    void Refuse();
    // Refuses only while the object's button is switched off: a touch on a usable one is its click.
    void RefuseIfOff();

    static void Describe(FieldSet<RefusedTouch>& f) {
        f.Method("Refuse", &RefusedTouch::Refuse);
        f.Method("RefuseIfOff", &RefusedTouch::RefuseIfOff);
    }
};

}  // namespace cs
