// Plain popup and customer portrait; see SimplePopup.h.
#include "app/SimplePopup.h"

#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// Springs a popup's sheet up to full size each time its node is enabled, and on closing hides the
// node together with its backdrop. The portrait half picks a customer and a face from the
// controller's catalogue and puts that sprite on the image of its own node.
void SimplePopup::OnEnable() {
    if (!Sheet) return;
    Sheet->SetLocalScale({0.6f, 0.6f, 1.0f});
    ArgTweens::ScaleTo(Sheet, {{"x", 1.0f}, {"y", 1.0f}, {"time", 0.4f}, {"easetype", std::string("spring")}});
    if (MainController::instance && MainController::instance->sheetDown) MainController::instance->sheetDown->Play();
}

void SimplePopup::Close() {
    if (MainController::instance && MainController::instance->sheetUp) MainController::instance->sheetUp->Play();
    node->SetActive(false);
    if (Backdrop) Backdrop->SetActive(false);
}

void CustomerPortrait::Start() { Show(); }

void CustomerPortrait::Show() {
    const MainController* mc = MainController::instance;
    auto* image = node->Get<Image>();
    if (!mc || !image) return;
    // An index of 0 or more wins; the default of -1 falls back to the customer stored for the
    // order.
    const int who = index >= 0 ? index : Store().GetInt(keys::CustPref);
    const auto& catalogue = mc->Cus.MyCust;
    if (who < 0 || static_cast<size_t>(who) >= catalogue.size()) {
        Log("no customer " + std::to_string(who) + " in the catalogue");
        return;
    }
    const auto& faces = catalogue[static_cast<size_t>(who)].CustImgs;
    // A face outside this customer's list leaves the image as it was, without a log line.
    if (face >= 0 && static_cast<size_t>(face) < faces.size()) image->sprite = faces[static_cast<size_t>(face)];
}

}  // namespace cs

using cs::CustomerPortrait;
using cs::SimplePopup;
CS_REGISTER_COMPONENT(SimplePopup)
CS_REGISTER_COMPONENT(CustomerPortrait)
