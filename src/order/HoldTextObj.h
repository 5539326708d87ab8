// On each of the oven's two hint texts ("Hold me!", "Let go!"): when the oven shows it, it buzzes
// briefly, fades in, stays 1.6 s, fades out and hides itself, re-arming the oven's hint flags, so
// a hint repeats about every 2 s while its condition holds and until the bake ends.
#pragma once

#include "platform/Components.h"

namespace cs {

class OvenObj;

class HoldTextObj : public Behaviour {
public:
    OvenObj* Instance = nullptr;  // the oven whose hint flags it re-arms

    void OnEnable() override;

    static void Describe(FieldSet<HoldTextObj>& f) { f.Bind("Instance", &HoldTextObj::Instance); }

private:
    Sequence FadeOutLater();
    void Rearm();
};

}  // namespace cs
