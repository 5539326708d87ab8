// On each of the oven's two hint texts ("Hold me!", "Let go!"): when the oven shows it, it buzzes
// briefly, fades in, stays 1.6 s, fades out and hides itself, re-arming the oven's hint flags, so
// a hint repeats about every 2 s while its condition holds and until the bake ends. A hint whose
// advice the child already took (the button pressed on "Hold me!", let go on "Let go!") goes at
// once, re-arming as its fade would have.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class OvenObj;

class HoldTextObj : public Behaviour {
public:
    OvenObj* Instance = nullptr;  // the oven whose hint flags it re-arms

    void OnEnable() override;
    // Hides a shown hint at once and re-arms the oven's flags; nothing when it is not shown.
    void Dismiss();

    static void Describe(FieldSet<HoldTextObj>& f) { f.Bind("Instance", &HoldTextObj::Instance); }

private:
    Sequence FadeOutLater();
    void Rearm();
};

}  // namespace cs
