// Building UI by code, for the few screens the platform draws itself rather than reading a scene
// file: the grown-up's notice and the toasts (MakeTextStrip), the grown-up gate and the share card
// (device), the house network's adverts (ads). A node with its rectangle, an image on it, a line
// of text on it.
#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace cs {

class Engine;

// A rectangle anchored at one point of its parent, its pivot at its centre.
UiRect UiAt(Vec2 anchor, Vec2 position, Vec2 size);
// A rectangle with every part given.
UiRect UiAt(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);

// A UI node named `name` under `parent`, or a root of the active scene when `parent` is null.
Node* MakeUiNode(Engine& engine, const std::string& name, Node* parent, const UiRect& rect);
// An image of the catalogue's sprite `sprite` (none when there is no such sprite) in `color`;
// everything else as an Image starts.
Image* AddUiImage(Engine& engine, Node* node, const char* sprite, Color color);
// A line of text that takes no touches.
Text* AddUiText(Node* node, const std::string& text, float fontSize, Color color);

}  // namespace cs
