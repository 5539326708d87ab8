// The ingredient-unlock popup, the last stop of every served order and the place where the order
// counter "CakeNum" advances. Its sheet springs in over an opaque backdrop with the next order's
// customer (chosen here) and the picture of the ingredient group being earned; the bar moves by
// this order's step of the schedule (IngredientSchedule.h) while its percent text follows, and
// then either a full bar empties, unlocks the group ("IngreToUnlock") and offers Collect (the
// ingredient list), or Next order is offered. From the 30th order on the bar and picture are gone,
// a caption says every ingredient is there, and the counter climbs to 106 and stays.
//
// Closing the sheet before the order was settled settles it at once, so the bar never moves
// twice nor the counter not at all for one served order.
// Depends on the schedule, MainController (next customer, sound bank), the store and the
// engine's tweens, sounds and vibrator.
#pragma once

#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"

namespace cs {

class NewIngreLock_Obj : public Behaviour {
public:
    Node* Moveable_Bg = nullptr;        // the sheet that springs in and slides out
    Node* NextOrderBtn = nullptr;       // shown when no group was unlocked
    Node* CollectBtn = nullptr;         // shown when a group was unlocked
    Node* HeatBar = nullptr;            // hearts counter; child 0 holds the text
    Node* MainPanel = nullptr;          // the order-loop backdrop
    Text* HeartBarText = nullptr;       // found as the text of HeatBar's child 0
    std::vector<SpriteRef> AllIngre;    // the 9 group pictures, in unlock order
    Image* FillBar = nullptr;           // the progress bar
    Text* BarVal = nullptr;             // progress in percent
    Image* IngreSp = nullptr;           // the picture of the group being earned
    Node* AllIngreList = nullptr;       // the ingredient list popup
    Image* CustImg = nullptr;           // the next order's customer
    SoundSource* BarFillSound = nullptr;
    Node* IngreObj = nullptr;           // the group picture and the bar, hidden once all are earned
    Node* Bar = nullptr;
    Node* CompText = nullptr;           // the caption once all groups are earned

    void OnEnable() override;

    void CollectBtnClick();
    void CrossBtnClick();

    static void Describe(FieldSet<NewIngreLock_Obj>& f) {
        f.Bind("Moveable_Bg", &NewIngreLock_Obj::Moveable_Bg);
        f.Bind("NextOrderBtn", &NewIngreLock_Obj::NextOrderBtn);
        f.Bind("CollectBtn", &NewIngreLock_Obj::CollectBtn);
        f.Bind("HeatBar", &NewIngreLock_Obj::HeatBar);
        f.Bind("MainPanel", &NewIngreLock_Obj::MainPanel).Required();
        f.State("HeartBarText", &NewIngreLock_Obj::HeartBarText);
        f.Bind("AllIngre", &NewIngreLock_Obj::AllIngre);
        f.Bind("FillBar", &NewIngreLock_Obj::FillBar);
        f.Bind("BarVal", &NewIngreLock_Obj::BarVal);
        f.Bind("IngreSp", &NewIngreLock_Obj::IngreSp);
        f.Bind("AllIngreList", &NewIngreLock_Obj::AllIngreList).Required();
        f.Bind("CustImg", &NewIngreLock_Obj::CustImg);
        f.Bind("BarFillSound", &NewIngreLock_Obj::BarFillSound);
        f.Bind("IngreObj", &NewIngreLock_Obj::IngreObj);
        f.Bind("Bar", &NewIngreLock_Obj::Bar);
        f.Bind("CompText", &NewIngreLock_Obj::CompText);
        f.Method("CollectBtnClick", &NewIngreLock_Obj::CollectBtnClick);
        f.Method("CrossBtnClick", &NewIngreLock_Obj::CrossBtnClick);
    }

private:
    Sequence ProgressSequence();
    // Moves the bar by this order's step, once per order.
    void AdvanceOnce();
    // Writes the order's outcome to the store, once per order (the scene is loaded afresh for each);
    // true when a group was unlocked.
    bool SettleOnce();
    // An opening after the order was settled: the sheet comes back with its way on.
    Sequence ReopenedSequence();
    void ShowPercent(float value);

    int n_ = 0;                  // "CakeNum" when the popup opened
    bool advanced_ = false;
    bool settled_ = false;
    bool unlocked_ = false;
    SequenceHandle progress_;
};

}  // namespace cs
