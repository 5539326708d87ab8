// ScreenNotice: a short line for the grown-up at the bottom of the screen, over every scene, for a
// few seconds of real time; the engine shows the store's "cannot save" this way. It is recorded as a
// toast too, so the headless driver and the tests see it. It takes no touches, so the game underneath
// plays on. Depends on the engine's UI components (Canvas, Image, Text).
#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace cs {

class Engine;

// Shows `text` for `seconds` of real time, in the player's language: `text` is the English of a
// text marked for the catalogue (the store's notices, TrNoop).
void ShowScreenNotice(Engine& engine, const std::string& text, float seconds = 10.0f);

// A strip with a line of text over every game canvas, kept across scene loads, taking no touches:
// a root of its own (a canvas at `sortingOrder`), the strip at `stripRect` and its label, inset
// by `textInset` (negative: smaller than the strip) at `fontSize`. With `iconSize` > 0 it also has
// a picture of that size at its left end, for a child who cannot read the line: hidden until
// SetStripIcon gives it a sprite, and the label then moves over to leave it room. The notice and
// the app's toasts are such strips; the caller colours them.
struct TextStrip {
    Node* root = nullptr;
    Image* strip = nullptr;
    Text* label = nullptr;
    Image* icon = nullptr;  // null without an iconSize
    Vec2 textInset{};
    float iconSize = 0.0f;
};
TextStrip MakeTextStrip(Engine& engine, const std::string& rootName, int sortingOrder, const UiRect& stripRect, Vec2 textInset,
                        float fontSize, float iconSize = 0.0f);
// Shows `sprite` at the strip's left end with the label beside it; null hides the picture and
// centres the label on the strip again.
void SetStripIcon(const TextStrip& strip, const SpriteAsset* sprite);

}  // namespace cs
