// The way on from an order's end screens in the game scene, so that an order can always be
// finished. The order check, the ingredient unlock and the ingredient list each close with a
// cross; closed, they used to leave an empty kitchen with nothing to press. After such a close the
// reopen button grows in, and it (or the back key) brings the closed popup back over its backdrop.
// A failed decoration shows the shared retry button under the same backdrop; the back key takes
// it too. Before either, the back key (Escape on a desktop) closes the topmost open popup of the
// scene's canvas by that popup's own close button, as a player expects.
//
// The popups reach it through `instance` (OfferReopen), after their sheet has slid away. A scene
// without one (the lab scenes) keeps the plain close. Reopening is safe for each popup: each shows
// again what it showed and never settles an order twice.
// Depends on the engine's public headers, the store-free serving helpers and the scene loader.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class OrderResume : public InstancedBehaviour<OrderResume> {
public:
    Node* MainPanel = nullptr;  // the order-loop backdrop the popups live in
    Node* ReopenBtn = nullptr;  // hidden (scale 0) until a popup was closed
    Node* RetBtn = nullptr;     // the shared retry button of a failed decoration
    Node* Popups = nullptr;     // where the popups live (the scene's canvas); their close buttons are named "Close"

    void Update() override;

    // Called by a popup closed with its cross, once it is out of sight.
    static void OfferReopen(Node* popup);
    // Bound to ReopenBtn.
    void Reopen();
    // Bound to RetBtn: the same order again (the failure ending already asked for its advert).
    void Retry();
    // The close button of the topmost open popup under `root` (children draw above their parent,
    // later siblings above earlier ones), shown, grown in and usable; nullptr when none is open.
    static Button* TopmostClose(Node* root);

    static void Describe(FieldSet<OrderResume>& f) {
        f.Bind("MainPanel", &OrderResume::MainPanel).Required();
        f.Bind("ReopenBtn", &OrderResume::ReopenBtn).Required();
        f.Bind("RetBtn", &OrderResume::RetBtn);
        f.Bind("Popups", &OrderResume::Popups);
        f.State("closed", &OrderResume::closed_);
        f.Method("Reopen", &OrderResume::Reopen);
        f.Method("Retry", &OrderResume::Retry);
    }

private:
    void Offer(Node* popup);

    Node* closed_ = nullptr;  // the popup the reopen button brings back
    bool leaving_ = false;
};

}  // namespace cs
