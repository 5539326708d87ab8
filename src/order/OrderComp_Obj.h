// The order-complete popup, open together with the eating cake. On opening it stores the hearts
// the order earned under "CakeHeart" + "CakeNum" (1, one more for a perfect bake, one more for a
// perfect cream with the ordered top layer) and fills the customer's thought bubble with what
// pleased them; its card drops in. After the third bite (NextWork) the bubble and the hearts
// counter grow, the heart slots fill one by one, the customer's face follows the hearts (1 sad,
// 2 neutral, 3 happy), each heart flies to the counter and pays 1 to "HeartsCollect", and two
// seconds later the order check opens in its place.
//
// Limits: a stored heart count beyond the three slots fills and pays only the slots there are.
// ShareScreen asks the screenshot sharer (GeneralScript) for a picture of the screen.
// Depends on GameManager (the order's flags), MainController (catalogue, sound bank), the store
// and the engine's tweens.
#pragma once

#include <string>
#include <vector>

#include "app/StoreKeys.h"
#include "platform/engine/Components.h"

namespace cs {

class OrderComp_Obj : public Behaviour {
public:
    Node* OrderPopComp = nullptr;           // the card that drops in
    Node* ContinueBtn = nullptr;
    Node* RetryBtn = nullptr;
    std::vector<SpriteRef> Think1Imgs;      // bubble pictures for the bake (and for no extra)
    std::vector<SpriteRef> Think2Imgs;      // bubble pictures for the cream
    Node* ThinkObj = nullptr;               // the thought bubble (an image), grown from scale 0
    Node* HeartsObj = nullptr;              // the row of heart slots
    Node* OrderCheckPop = nullptr;          // opened when the hearts have flown
    std::vector<Image*> AllHearts;          // the three slots, filled by fill amount
    Image* CustImg = nullptr;               // the customer portrait
    std::vector<Node*> HeartIns;            // three flying hearts, one per slot
    Node* HeartBar = nullptr;               // where the flying hearts go
    std::vector<float> roVal;               // two end angles of a flying heart's spin
    Node* _HeartBar = nullptr;              // the hearts counter, flipped into view
    Text* HeartBarText = nullptr;           // the counter's text
    Node* ShareBtn = nullptr;

    void OnEnable() override;
    void FixedUpdate() override;

    // Starts the heart sequence (the eating cake calls it after the third bite).
    void StartNextWork();
    void ShareScreen();

    // The hearts an order earns on completion.
    static int CompletionHearts(bool perfectBake, bool perfectCream, bool creamBool);
    // The face for h hearts: 2 (sad) for 1, 0 (neutral) for 2, 1 (happy) for 3, -1 otherwise.
    static int FaceForHearts(int hearts);
    // "CakeHeart" followed by the order number.
    static std::string HeartKey(int cakeNum) { return keys::CakeHeartOf(cakeNum); }

    static void Describe(FieldSet<OrderComp_Obj>& f) {
        f.Bind("OrderPopComp", &OrderComp_Obj::OrderPopComp);
        f.Bind("ContinueBtn", &OrderComp_Obj::ContinueBtn);
        f.Bind("RetryBtn", &OrderComp_Obj::RetryBtn);
        f.Bind("Think1Imgs", &OrderComp_Obj::Think1Imgs);
        f.Bind("Think2Imgs", &OrderComp_Obj::Think2Imgs);
        f.Bind("ThinkObj", &OrderComp_Obj::ThinkObj);
        f.Bind("HeartsObj", &OrderComp_Obj::HeartsObj);
        f.Bind("OrderCheckPop", &OrderComp_Obj::OrderCheckPop).Required();
        f.Bind("AllHearts", &OrderComp_Obj::AllHearts);
        f.Bind("CustImg", &OrderComp_Obj::CustImg);
        f.Bind("HeartIns", &OrderComp_Obj::HeartIns);
        f.Bind("HeartBar", &OrderComp_Obj::HeartBar);
        f.Bind("roVal", &OrderComp_Obj::roVal);
        f.Bind("_HeartBar", &OrderComp_Obj::_HeartBar);
        f.Bind("HeartBarText", &OrderComp_Obj::HeartBarText);
        f.Bind("ShareBtn", &OrderComp_Obj::ShareBtn);
        f.Method("ShareScreen", &OrderComp_Obj::ShareScreen);
    }

private:
    Sequence NextWork();
    Sequence StartWithoutEating();
    bool workStarted_ = false;
    void ShowThought(const std::vector<SpriteRef>& pictures);
    int Hearts() const;
};

}  // namespace cs
