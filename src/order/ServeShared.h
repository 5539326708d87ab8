// Small pieces the serving screens share (the eating cake, the order-complete popup, the order
// check, the ingredient unlock and the ingredient list): the shared sound bank, the hearts
// counter text, the next customer's face, the popups' own backdrops and where a world point lies
// for a UI object. Everything tolerates a missing MainController or a missing field: a screen
// set up without one shows less, it does not stop.
// Depends on MainController (sound bank, customer catalogue) and the engine's public headers.
#pragma once

#include <functional>

#include "app/MainController.h"
#include "app/PopupLooks.h"
#include "platform/engine/Components.h"
#include "platform/engine/Tween.h"

namespace cs::serve {

// Plays one sound of the shared bank, e.g. PlayShared(&MainController::sheetDown).
void PlayShared(SoundSource* MainController::*sound);
// Starts `sound` of the shared bank after `seconds` (scaled), as a sequence of `owner`.
void PlaySharedAfter(Behaviour& owner, SoundSource* MainController::*sound, float seconds);

// The text of child 0 of a hearts counter ("HeatBar"), or nullptr.
Text* CounterText(Node* heatBar);
// Shows the hearts balance in the label as a counter shows it (Hearts::Shown: never below 0).
void ShowHearts(Text* label);

// Shows face `face` (0 neutral, 1 happy, 2 sad) of the order's customer ("CustPref") in `image`.
// A stored index outside the catalogue, or a customer without that face, leaves the image as it
// is, with a log line.
void ShowCustomerFace(Image* image, int face);

// Fades the Image on the popup's own node (its backdrop).
void FadeBackdrop(Node* popup, float alpha, float seconds);
// The popup's backdrop as its look says (app/PopupLooks.h): coming in as it opens, going as it
// closes by its cross, and gone as it hands over to the next popup.
void ShowBackdrop(Node* popup, const PopupLook& look);
void HideBackdrop(Node* popup, const PopupLook& look);
void HandOverBackdrop(Node* popup, const PopupLook& look);
// Closes a popup the usual way: its backdrop goes (HideBackdrop), `sheetUp` plays, the sheet
// slides out of sight as the look says, then the popup and its container switch off (at once
// without a sheet) and `closed` runs.
void SlideOut(Node* popup, Node* sheet, Node* container, const PopupLook& look, std::function<void()> closed = {});

// The position a node takes to stand at a world point: the point itself for world objects, the
// point's place on the screen (through the main camera) for UI objects.
Vec3 PlaceOfWorldPoint(const Node* node, Vec2 world, float z);
// A length in world units as the node's own position units: canvas pixels for UI objects.
float WorldLengthFor(const Node* node, float worldUnits);

inline void SetActive(Node* n, bool active) {
    if (n) n->SetActive(active);
}

}  // namespace cs::serve
