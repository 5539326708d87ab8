// The ingredient list, opened by Collect on the unlock popup: a sheet that drops in over an opaque
// backdrop with every ingredient of the game, the ones owned shown and the rest as silhouettes.
// The bar of owned ingredients (out of 20) fills up to the new count, the newest ingredient's
// silhouette blinks and then its picture appears, and the next-order button shows. It also picks
// the next order's customer and shows them, and reports the order as complete.
//
// Limits: the count comes from "IngreToUnlock"; a stored count outside 1..20 (an edited save)
// shows what the 20 pictures can show and blinks no silhouette. CollectBtnClick adds 1 to
// "CakeNum" and must stay unbound: the unlock popup already advanced the counter for this order.
// Depends on MainController (next customer, sound bank), the advert holder (level events), the
// store and the engine's tweens.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class AllIngreList_Obj : public Behaviour {
public:
    Node* Moveable_Bg = nullptr;            // the sheet that drops in and slides out
    Node* NextOrderBtn = nullptr;           // hidden when the sheet closes
    Node* HeatBar = nullptr;                // the hearts counter; child 0 carries the text
    Node* MainPanel = nullptr;              // the order-loop backdrop
    Node* Btn = nullptr;                    // shown when the reveal is over
    Text* HeartBarText = nullptr;           // found as the text of HeatBar's child 0
    std::vector<Node*> AllIngre;            // the 20 ingredient pictures, in unlock order
    std::vector<Node*> AllShadowIngre;      // their silhouettes, same order
    Image* FillBar = nullptr;               // owned ingredients out of 20
    Image* CustImg = nullptr;               // the next order's customer
    Text* BarVal = nullptr;                 // "N/20"
    float val = 0.0f;                       // the bar's target, owned / 20

    void OnEnable() override;

    void CollectBtnClick();
    void CrossBtnClick();

    static void Describe(FieldSet<AllIngreList_Obj>& f) {
        f.Bind("Moveable_Bg", &AllIngreList_Obj::Moveable_Bg);
        f.Bind("NextOrderBtn", &AllIngreList_Obj::NextOrderBtn);
        f.Bind("HeatBar", &AllIngreList_Obj::HeatBar);
        f.Bind("MainPanel", &AllIngreList_Obj::MainPanel).Required();
        f.Bind("Btn", &AllIngreList_Obj::Btn);
        f.State("HeartBarText", &AllIngreList_Obj::HeartBarText);
        f.Bind("AllIngre", &AllIngreList_Obj::AllIngre);
        f.Bind("AllShadowIngre", &AllIngreList_Obj::AllShadowIngre);
        f.Bind("FillBar", &AllIngreList_Obj::FillBar);
        f.Bind("CustImg", &AllIngreList_Obj::CustImg);
        f.Bind("BarVal", &AllIngreList_Obj::BarVal);
        f.State("val", &AllIngreList_Obj::val);
        f.Method("CollectBtnClick", &AllIngreList_Obj::CollectBtnClick);
        f.Method("CrossBtnClick", &AllIngreList_Obj::CrossBtnClick);
    }

private:
    Sequence RevealSequence();
    void ShowOwned(int count);
    bool opened_ = false;  // opened before in this order
};

}  // namespace cs
