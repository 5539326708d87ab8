// The skip: when the player skips an order by watching a rewarded video, SkipCalculate does the
// ingredient bookkeeping of a served order without the unlock popup's animation (the bar step of
// the schedule, a full bar's unlock, the counter's step; no clamping of the bar), throws away the
// gift bar's progress ("GiftPercent" = 0) and starts the next order at once by loading "Cake1".
// The video's reward calls it through `instance`, after the reward has itself moved "CakeNum" on
// by one while it was 24 or less.
//
// Sits on a full-screen cover image, which fades in while the next order loads. A second call
// while one skip is underway is ignored, so one reward never skips twice.
// Depends on the schedule, MainController (the next customer), the store and the scene loader.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class SkipIngreLock_Obj : public InstancedBehaviour<SkipIngreLock_Obj> {
public:
    void SkipCalculate();

    static void Describe(FieldSet<SkipIngreLock_Obj>& f) { f.Method("SkipCalculate", &SkipIngreLock_Obj::SkipCalculate); }

private:
    Sequence SkipSequence(int n);
    static void Finish();
    bool skipping_ = false;
};

}  // namespace cs
