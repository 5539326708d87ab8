// The painting-settings holders of the sample screen, DrawingHandler and DrawingManager: the first
// of each class created is its `instance`; a later one removes itself at once. Nothing in the game
// reads them; they keep the colours and sprites a screen's painting is set up with.
// Depends on the engine's public headers.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"

namespace cs {

// The first one created stays the instance; a later copy removes itself as it wakes.
template <class Self> class RemovedUnlessFirst : public InstancedBehaviour<Self, InstanceWins::First> {
public:
    void Awake() override {
        if (this->instance != this) Game().Destroy(this);
    }
};

class DrawingHandler final : public RemovedUnlessFirst<DrawingHandler> {
public:
    Color paintingColor{};
    static void Describe(FieldSet<DrawingHandler>& f) { f.Bind("paintingColor", &DrawingHandler::paintingColor); }
};

enum class PaintingType { ColorPainting, SpritePainting };
template <> struct EnumTable<PaintingType> {
    static const std::vector<std::pair<std::string, PaintingType>>& Entries();
};

class DrawingManager final : public RemovedUnlessFirst<DrawingManager> {
public:
    PaintingType paintingType = PaintingType::ColorPainting;
    Color resetColour{0.0f, 0.0f, 0.0f, 0.0f};
    Color brushColor{0.0f, 0.0f, 0.0f, 0.0f};
    SpriteRef resetSprite;
    SpriteRef paintingSprite;
    static void Describe(FieldSet<DrawingManager>& f) {
        f.Bind("paintingType", &DrawingManager::paintingType);
        f.Bind("resetColour", &DrawingManager::resetColour);
        f.Bind("brushColor", &DrawingManager::brushColor);
        f.Bind("resetSprite", &DrawingManager::resetSprite);
        f.Bind("paintingSprite", &DrawingManager::paintingSprite);
    }
};

}  // namespace cs
