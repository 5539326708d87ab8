// UI built by code; see UiBuild.h.
#include "platform/engine/UiBuild.h"

#include "platform/engine/Engine.h"

namespace cs {

// Fills in the layout and components of UI nodes made in code. A UiRect comes from one of the two
// UiAt forms, MakeUiNode gives it to a new node, and the Add functions then hang an image or text
// on that node and return it for further changes.
UiRect UiAt(Vec2 anchor, Vec2 position, Vec2 size) {
    UiRect r;
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

UiRect UiAt(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    UiRect r;
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

Node* MakeUiNode(Engine& engine, const std::string& name, Node* parent, const UiRect& rect) {
    Node* n = engine.CreateNode(name, parent);
    n->MakeUi(rect);
    return n;
}

Image* AddUiImage(Engine& engine, Node* node, const char* sprite, Color color) {
    Image* image = node->Add<Image>();
    // With no such sprite, the image keeps its default sprite and still gets the colour.
    if (const SpriteAsset* asset = engine.GetAssets().FindSprite(sprite)) image->sprite = SpriteRef{asset};
    image->color = color;
    return image;
}

Text* AddUiText(Node* node, const std::string& text, float fontSize, Color color) {
    Text* t = node->Add<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

}  // namespace cs
