// Small builders for the few screens the device room draws itself (the grown-up gate, the share
// card): a UI node at an anchor, an image on it. Only the device room includes this.
#pragma once

#include <string>

#include "platform/engine/Engine.h"

namespace cs::devicedetail {

inline Node* MakeUi(const std::string& name, Node* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    Node* n = Game().CreateNode(name, parent);
    UiRect r;
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    n->MakeUi(r);
    return n;
}

inline Image* AddImage(Node* n, const char* sprite, Color color) {
    auto* img = n->Add<Image>();
    img->sprite.asset = Game().GetAssets().FindSprite(sprite);
    img->color = color;
    return img;
}

}  // namespace cs::devicedetail
