// The serving lab; see OrderLab.h.
#include "labs/OrderLab.h"

#include "app/GameManager.h"
#include "app/Hearts.h"
#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "order/OrderCheck_Obj.h"
#include "order/SkipIngreLock_Obj.h"
#include "platform/engine/Engine.h"

namespace cs {

void OrderLabObj::Start() {
    // After MainController's Start (this object comes later in the lab), which clears the flags.
    GameManager& gm = GameManager::Instance();
    gm.perfectBake = Store().GetInt(keys::LabBake) != 0;
    gm.perfectCream = Store().GetInt(keys::LabCream) != 0;
    gm.CreamBool = Store().GetInt(keys::LabCreamBool) != 0;

    const std::string screen = Store().GetText(keys::LabScreen);
    Node* first = nullptr;
    if (screen == "eat") {
        // As a finished decoration does: the eating cake, the backdrop and the popup together.
        EatingCake->SetActive(true);
        first = OrderComPop;
    } else if (screen == "check") {
        first = OrderCheckPop;
    } else if (screen == "unlock") {
        first = NewIngreLockPop;
    } else if (screen == "list") {
        first = AllIngreListPop;
    } else {
        Log("OrderLab: no screen '" + screen + "' (eat, check, unlock, list)");
        return;
    }
    MainPanel->SetActive(true);
    first->SetActive(true);
}

void OrderLabObj::NextOrder_Click() { Game().LoadScene("OrderLab"); }

void OrderLabObj::SkipReward() {
    if (!SkipIngreLock_Obj::instance) {
        Log("OrderLab: no SkipIngreLock_Obj in the scene");
        return;
    }
    const int cakeNum = Store().GetInt(keys::CakeNum);
    if (cakeNum <= 24) Store().SetInt(keys::CakeNum, cakeNum + 1);
    SkipIngreLock_Obj::instance->SkipCalculate();
}

void OrderLabObj::BonusReward() {
    auto* check = OrderCheckPop->Get<OrderCheck_Obj>();
    if (!check || !OrderCheckPop->ActiveInHierarchy()) {
        Log("OrderLab: the order check is not open");
        return;
    }
    // As the video button would: it can be used once it is interactable, and only once.
    auto* button = check->VideoBtn ? check->VideoBtn->Get<Button>() : nullptr;
    if (!button || !button->interactable) {
        Log("OrderLab: the video button is not ready");
        return;
    }
    button->interactable = false;
    Hearts::Add(check->dumm);
    check->HeartIns();
}

}  // namespace cs

using cs::OrderLabObj;
CS_REGISTER_COMPONENT(OrderLabObj)
