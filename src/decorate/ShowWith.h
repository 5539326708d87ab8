// Shows `Target` the first time `Leader` is shown, and leaves it shown after: the two-tier cake's
// traps wait, hidden, until the toppings come. They sit outside the toppings' container, which the
// failure ending hides at once, so a dropped trap stays on screen while it plays. Put it on an
// object that is on while the leader may come (the tray). Checked every frame; one flag once done.
// Depends on the engine's public headers.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class ShowWith : public Behaviour {
public:
    Node* Leader = nullptr;
    Node* Target = nullptr;

    void Update() override;

    static void Describe(FieldSet<ShowWith>& f) {
        f.Bind("Leader", &ShowWith::Leader).Required();
        f.Bind("Target", &ShowWith::Target).Required();
    }

private:
    bool shown_ = false;
};

}  // namespace cs
