// The cake menu: a sheet that springs in over its backdrop with one picture for each cake of the
// series and, under it, the hearts earned on that cake ("CakeHeart" + the cake's number, 0 to 3).
// Cakes not played yet show as silhouettes. The oven screen opens it together with the shared
// backdrop; the order check opens it on its own (its menu button switches the backdrop on with it).
// The list scrolls when the cakes do not fit (a ScrollView in the sheet); opened, it shows the
// newest cake played.
//
// Cake entry layout (each entry of AllCakes): children 0, 1 and 2 are heart slots, each with a
// first child, the filled heart, shown by a scale of (1, 1, 1); child 3 is the cake's picture,
// child 4 its number and child 5 its silhouette.
// Limits: at most 106 cakes (0 to 105) are visited, and no more than AllCakes holds; a stored
// count outside 0..3 shows what three hearts can show. Closing always leaves the screen usable:
// the backdrop goes when the oven screen opened the menu, as designed, and also when nothing else
// is open in it (the order check switched it on only to show the menu).
// Depends on MainController (sound bank), the serving helpers and the engine's tweens.
#pragma once

#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/ScrollView.h"

namespace cs {

class CakeMenuObj : public Behaviour {
public:
    static constexpr int kMaxCakes = 106;

    Node* Moveable_Bg = nullptr;          // the sliding sheet
    Node* CrossBtn = nullptr;             // close button, grows in after the sheet
    Node* HeatBar = nullptr;              // hearts counter; child 0 holds the count text
    Node* MainPanel = nullptr;            // the shared backdrop the menu sits in
    Text* HeartBarText = nullptr;         // taken from child 0 of HeatBar
    std::vector<Node*> AllCakes;          // one entry per cake, in cake-number order
    Node* OvenHandlerObj = nullptr;       // the oven screen's root: active when it opened the menu
    ScrollView* List = nullptr;           // the scrolling list of entries (optional)

    void OnEnable() override;
    void CrossBtnClick();

    // Whether cake `number` was played: an order behind the current one, or hearts stored for it.
    static bool Played(int number);
    // The hearts shown for cake `number`: its stored count, kept within 0..3.
    static int HeartsShown(int number);

    static void Describe(FieldSet<CakeMenuObj>& f) {
        f.Bind("Moveable_Bg", &CakeMenuObj::Moveable_Bg).Required();
        f.Bind("CrossBtn", &CakeMenuObj::CrossBtn);
        f.Bind("HeatBar", &CakeMenuObj::HeatBar);
        f.Bind("MainPanel", &CakeMenuObj::MainPanel);
        f.State("HeartBarText", &CakeMenuObj::HeartBarText);
        f.Bind("AllCakes", &CakeMenuObj::AllCakes);
        f.Bind("OvenHandlerObj", &CakeMenuObj::OvenHandlerObj);
        f.Bind("List", &CakeMenuObj::List);
        f.Method("CrossBtnClick", &CakeMenuObj::CrossBtnClick);
    }

private:
    Sequence EntryAnimation();
    void ShowCake(Node* entry, int number);
    bool closing_ = false;
};

}  // namespace cs
