// The notice popup; in the game scene, the rate-us notice that MainController opens at a scene
// start when its turn comes. Its sheet slides in, its main button grows in and wobbles to draw
// the eye, the close button comes last; the close slides the sheet out downwards. The main
// button (RateUsLink) asks to open this game's store page, held by the advert configuration,
// through the address opener: https only, and behind the grown-up gate, and closes the popup.
// "RateClick" = 1 (the notice is never offered again) is stored only when the page really opened,
// after a grown-up held the gate: a child's tap that stops at the gate leaves the notice its turns.
//
// Closing while the entrance still runs slides the sheet out at once; the entrance's steps that
// fall within the half-second slide-out still run, the rest stop with the popup. Each opening
// starts from the authored places (sheet, main button, close button), so a popup closed halfway
// opens as new.
// Depends on MainController (sound bank), the advert configuration (rates_us), the address
// opener, BtnAnim (the idle squash) and the engine's tweens.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class unlockPop : public Behaviour {
public:
    Node* MainPop = nullptr;      // the shared backdrop
    Node* MoveablePop = nullptr;  // the sliding sheet (a UI object)
    Node* MainBtn = nullptr;      // the link button, with a BtnAnim (disabled until it wobbles)
    Node* CrossBtn = nullptr;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Cross_Click();
    void RateUsLink();

    static void Describe(FieldSet<unlockPop>& f) {
        f.Bind("MainPop", &unlockPop::MainPop);
        f.Bind("MoveablePop", &unlockPop::MoveablePop).Required();
        f.Bind("MainBtn", &unlockPop::MainBtn);
        f.Bind("CrossBtn", &unlockPop::CrossBtn);
        f.State("closing", &unlockPop::closing_);
        f.Method("Cross_Click", &unlockPop::Cross_Click);
        f.Method("RateUsLink", &unlockPop::RateUsLink);
    }

private:
    Sequence Entrance();
    Sequence Closing();
    void SetBtnAnim(bool enabled);
    float sheetStartY_ = 0.0f;
    Vec3 mainBtnScale_{0.0f, 0.0f, 1.0f};
    Vec3 crossBtnScale_{0.0f, 0.0f, 1.0f};
    bool closing_ = false;
};

}  // namespace cs
