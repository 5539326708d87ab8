// The decorating lab (content/scenes/DecorLab.json, not part of the game's build list): one of
// the decoration screens is switched on at start, chosen by the store key "LabScreen" (0 to 5,
// the order of `Screens`), with decorating input allowed, as the oven does when a bake is done.
// For input tests it can open a popup mid-play: "LabPopupAt" seconds after start (0: never),
// for "LabPopupFor" seconds. In the window, the row of numbered buttons at the top picks another
// screen (Choose).
// Depends on MainController.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class DecorLabObj : public Behaviour {
public:
    std::vector<Node*> Screens;
    Node* Popup = nullptr;

    void Start() override;
    // Stores the screen's number and loads the lab again.
    void Choose(int screen);

    static void Describe(FieldSet<DecorLabObj>& f) {
        f.Bind("Screens", &DecorLabObj::Screens);
        f.Bind("Popup", &DecorLabObj::Popup);
        f.Method("Choose", &DecorLabObj::Choose);
    }

private:
    Sequence OpenPopup(float at, float seconds);
};

}  // namespace cs
