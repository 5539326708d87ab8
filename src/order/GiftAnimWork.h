// The gift bar of the order check, and the idle gift icon. The bar fills by one step after each
// served order (0.25 while "CakeNum" is below 10, 0.12 after: four orders, then nine), showing
// its share as "25 %"; when it reaches 100 % it shows "100%", waits a second, opens the gift
// (GiftPopOnBtn over its backdrop) and starts again at "0%"; a gift whose video failed is kept,
// the bar full until the next served order opens it again. The share is kept under
// "GiftPercent", so a value carried across the change of step keeps its sum. As an idle icon
// (GifW false) it only plays its "Playing" animation every 3 s.
// Depends on the store, MainController (GiftPercetSound) and the engine's tweens and animator.
#pragma once

#include <string>

#include "platform/engine/Components.h"

namespace cs {

class GiftAnimWork : public InstancedBehaviour<GiftAnimWork> {
public:
    Image* MainGiftImg = nullptr;   // its fill shows the share
    Text* GiftPercent = nullptr;
    float GiftCalculate = 0.0f;     // the step per served order
    Node* MainPanel = nullptr;      // the backdrop shown with the gift
    Node* GiftBoxOnBtn = nullptr;   // the GiftPopOnBtn popup
    bool GifW = true;               // the gift bar (true) or an idle gift icon

    void OnEnable() override;
    void GiftPercent_Work();
    // A gift the bar opened went unclaimed because its video failed: the bar stays full
    // ("GiftPercent" 1), and the next served order opens the gift again instead of filling.
    void KeepGift();

    // The share as the bar shows it while filling ("36 %") and at rest ("36%").
    static std::string PercentText(float share, bool spaced);

    static void Describe(FieldSet<GiftAnimWork>& f) {
        f.Bind("MainGiftImg", &GiftAnimWork::MainGiftImg);
        f.Bind("GiftPercent", &GiftAnimWork::GiftPercent);
        f.Bind("GiftCalculate", &GiftAnimWork::GiftCalculate);
        f.Bind("MainPanel", &GiftAnimWork::MainPanel);
        f.Bind("GiftBoxOnBtn", &GiftAnimWork::GiftBoxOnBtn);
        f.Bind("GifW", &GiftAnimWork::GifW);
        f.Method("GiftPercent_Work", &GiftAnimWork::GiftPercent_Work);
    }

private:
    Sequence Work();
    Sequence IdleLoop();
};

}  // namespace cs
