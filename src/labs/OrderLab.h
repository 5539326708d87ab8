// The serving lab (content/scenes/OrderLab.json, not part of the game's build list): opens one of
// the serving screens at start, chosen by the store text "LabScreen": "eat" (the eating cake with
// the order-complete popup, as a finished decoration does), "check" (the order check), "unlock"
// (the ingredient unlock) or "list" (the ingredient list). The order's flags come from the store
// too: "LabBake", "LabCream" and "LabCreamBool" (non-zero sets perfectBake, perfectCream and
// CreamBool); an unlocked oven or plate is the game's own "OvenUsePref" / "PlateUsePref".
//
// For scripts it also stands in for what later pieces of the game will do: NextOrder_Click loads
// the lab again (so orders can follow one another in it), SkipReward does what the rewarded skip
// will do (one step of "CakeNum" while it is 24 or less, then SkipIngreLock_Obj::SkipCalculate),
// and BonusReward what the bonus video's reward will do (pay the counted bonus, switch the video
// button off, start the bonus flight).
// Depends on MainController, GameManager and the serving screens.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class OrderLabObj : public Behaviour {
public:
    Node* MainPanel = nullptr;
    Node* EatingCake = nullptr;
    Node* OrderComPop = nullptr;
    Node* OrderCheckPop = nullptr;
    Node* NewIngreLockPop = nullptr;
    Node* AllIngreListPop = nullptr;

    void Start() override;

    void NextOrder_Click();
    void SkipReward();
    void BonusReward();

    static void Describe(FieldSet<OrderLabObj>& f) {
        f.Bind("MainPanel", &OrderLabObj::MainPanel).Required();
        f.Bind("EatingCake", &OrderLabObj::EatingCake).Required();
        f.Bind("OrderComPop", &OrderLabObj::OrderComPop).Required();
        f.Bind("OrderCheckPop", &OrderLabObj::OrderCheckPop).Required();
        f.Bind("NewIngreLockPop", &OrderLabObj::NewIngreLockPop).Required();
        f.Bind("AllIngreListPop", &OrderLabObj::AllIngreListPop).Required();
        f.Method("NextOrder_Click", &OrderLabObj::NextOrder_Click);
        f.Method("SkipReward", &OrderLabObj::SkipReward);
        f.Method("BonusReward", &OrderLabObj::BonusReward);
    }
};

}  // namespace cs
