// The order check, opened by the order-complete popup: its sheet springs in, a tick grows for each
// extra of the order (perfect bake, perfect cream, an unlocked oven, an unlocked plate; each worth
// 2 bonus hearts), the bonus counts up on the video button (1 when there is no extra), and
// Continue (to the ingredient unlock), Retry (the same order again) and the menu button grow in.
// Leaving by Continue or Retry paces the adverts: none while "GiftPref" is 2, else the static
// placement for a player's first orders and the menu placement after.
//
// After the ticks the gift bar (GiftAnimWork) takes its step and its box `_GiftBox` pulses.
// The video button's rewarded video pays the bonus; its reward then switches the button off and
// starts HeartIns, the bonus flight.
// Depends on GameManager (the order's flags), MainController (sound bank, Ad_StaticBool), the
// advert holder, the store and the engine's tweens and vibrator.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class GameManager;

class OrderCheck_Obj : public Behaviour {
public:
    Node* Moveable_Bg = nullptr;        // the sheet that springs in and slides out
    Node* RetryBtn = nullptr;           // scaled from 0
    Node* ContiBtn = nullptr;           // scaled from 0
    Node* HeatBar = nullptr;            // hearts counter; child 0 holds the text
    Node* MainPanel = nullptr;          // the order-loop backdrop
    Node* NewIngreLockPop = nullptr;    // the ingredient unlock, after Continue
    Node* MenuPop = nullptr;            // the cake menu
    Text* HeartBarText = nullptr;       // found as the text of HeatBar's child 0
    Node* VideoBtn = nullptr;           // the bonus video button
    Node* Menubtn = nullptr;
    Node* BakeTick = nullptr;           // the four ticks, authored at scale 0
    Node* CreamTick = nullptr;
    Node* OvenTick = nullptr;
    Node* PlateTick = nullptr;
    int CountText = 0;                  // bonus hearts offered
    Text* HeartCountText = nullptr;     // the bonus caption, "x" and the count
    float val = 0.0f;                   // running delay of the ticks
    int dumm = 0;                       // bonus counted up so far
    Node* HeartToIns = nullptr;         // heart template of the bonus flight
    Node* _GiftBox = nullptr;           // the gift bar's place: its box pulses as the bar would fill
    int co = 0;                         // hearts sent in the bonus flight
    Node* obb = nullptr;                // the heart in flight

    void OnEnable() override;
    void FixedUpdate() override;

    void Contnue_Click();
    void Retry_Click();
    void MenuBtn_Click();
    void CrossBtnClick();
    // The bonus flight: `dumm` hearts from the video button to the counter (the reward has paid).
    void HeartIns();

    // The bonus the check offers for the order's flags: 2 per extra, 1 when there is none.
    static int BonusFor(const GameManager& flags);
    // The advert pacing of leaving the check (Continue and Retry).
    static void PaceAdverts();

    static void Describe(FieldSet<OrderCheck_Obj>& f) {
        f.Bind("Moveable_Bg", &OrderCheck_Obj::Moveable_Bg);
        f.Bind("RetryBtn", &OrderCheck_Obj::RetryBtn);
        f.Bind("ContiBtn", &OrderCheck_Obj::ContiBtn);
        f.Bind("HeatBar", &OrderCheck_Obj::HeatBar);
        f.Bind("MainPanel", &OrderCheck_Obj::MainPanel).Required();
        f.Bind("NewIngreLockPop", &OrderCheck_Obj::NewIngreLockPop).Required();
        f.Bind("MenuPop", &OrderCheck_Obj::MenuPop);
        f.State("HeartBarText", &OrderCheck_Obj::HeartBarText);
        f.Bind("VideoBtn", &OrderCheck_Obj::VideoBtn);
        f.Bind("Menubtn", &OrderCheck_Obj::Menubtn);
        f.Bind("BakeTick", &OrderCheck_Obj::BakeTick);
        f.Bind("CreamTick", &OrderCheck_Obj::CreamTick);
        f.Bind("OvenTick", &OrderCheck_Obj::OvenTick);
        f.Bind("PlateTick", &OrderCheck_Obj::PlateTick);
        f.State("CountText", &OrderCheck_Obj::CountText);
        f.Bind("HeartCountText", &OrderCheck_Obj::HeartCountText);
        f.State("val", &OrderCheck_Obj::val);
        f.State("dumm", &OrderCheck_Obj::dumm);
        f.Bind("HeartToIns", &OrderCheck_Obj::HeartToIns);
        f.Bind("_GiftBox", &OrderCheck_Obj::_GiftBox);
        f.State("co", &OrderCheck_Obj::co);
        f.State("obb", &OrderCheck_Obj::obb);
        f.Method("Contnue_Click", &OrderCheck_Obj::Contnue_Click);
        f.Method("Retry_Click", &OrderCheck_Obj::Retry_Click);
        f.Method("MenuBtn_Click", &OrderCheck_Obj::MenuBtn_Click);
        f.Method("CrossBtnClick", &OrderCheck_Obj::CrossBtnClick);
        f.Method("HeartIns", &OrderCheck_Obj::HeartIns);
    }

private:
    Sequence ReopenedSequence();
    void ShowWayOn();
    bool opened_ = false;  // opened before in this order
    Sequence CheckSequence();
    Sequence BonusFlight();
};

}  // namespace cs
