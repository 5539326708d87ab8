// What makes one authored cake of the series different from the other screens of its family:
// the cream and icing, the ordered top layer and its decoy, the art of each topping, which traps
// are on the tray and the cake's proportions. The family's screen template carries a recipe with
// the template's own look; a screen of the series overrides only the fields that differ, and the
// recipe dresses every place that shows the same choice (the cake, the hint ghosts, the tray, the
// brushes and the order card) from one value, so that they cannot disagree.
//
// A field left empty (a sprite not named, a colour with alpha 0) keeps what the template shows.
// Limits: runs once, when the screen is first activated (Awake), before the step controller
// starts; a topping slot or trap the screen does not have is logged and skipped. The card is the
// node `OrderCard` with the images "Cream", "Icing", "TopLayer", "Topping" (the first topping the
// tray shows) and, on two-tier screens, "Cream2" and "Icing2".
// Depends on the engine's public headers and StepController (the screen's references).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class StepController;

// One topping slot of the tray (by the item's name, as the step controller knows it) and the art
// it shows on the tray, on the cake and on its hint ghost.
struct RecipeTopping {
    std::string Slot;
    SpriteRef Sprite;

    static void Describe(FieldSet<RecipeTopping>& f) {
        f.Bind("Slot", &RecipeTopping::Slot);
        f.Bind("Sprite", &RecipeTopping::Sprite);
    }
};

// The cream a top layer wears, by the layer's art: the drip poured over it (the "Drip" child of a
// layer that pours) and the pouring splash's colour. A layer lands topped with its own cream, the
// one the tray item and the order card show, whatever the cake's icing is.
struct RecipeLayerCream {
    SpriteRef Layer;
    SpriteRef Drip;
    Color Pour{0, 0, 0, 0};

    static void Describe(FieldSet<RecipeLayerCream>& f) {
        f.Bind("Layer", &RecipeLayerCream::Layer);
        f.Bind("Drip", &RecipeLayerCream::Drip);
        f.Bind("Pour", &RecipeLayerCream::Pour);
    }
};

class CakeRecipe : public Behaviour {
public:
    SpriteRef Cream;
    SpriteRef Icing;
    SpriteRef TopLayer;       // the ordered top layer: "TopItem" on the tray
    SpriteRef Decoy;          // "TopItem2"
    SpriteRef CreamBrushArt;  // the base-cream brush
    SpriteRef IcingBrushArt;  // the icing brush
    Color CreamColor{0, 0, 0, 0};  // sparkles of the base-cream brush
    Color IcingColor{0, 0, 0, 0};  // sparkles of the icing brush
    std::vector<RecipeTopping> Toppings;
    std::vector<std::string> NoTraps;  // trap items taken off the tray
    Vec2 Shape{1.0f, 1.0f};            // the cake's width and height, as a scale
    Node* OrderCard = nullptr;
    std::vector<RecipeLayerCream> LayerCreams;  // the family's table, every top-layer art

    void Awake() override;

    static void Describe(FieldSet<CakeRecipe>& f) {
        f.Bind("Cream", &CakeRecipe::Cream);
        f.Bind("Icing", &CakeRecipe::Icing);
        f.Bind("TopLayer", &CakeRecipe::TopLayer);
        f.Bind("Decoy", &CakeRecipe::Decoy);
        f.Bind("CreamBrushArt", &CakeRecipe::CreamBrushArt);
        f.Bind("IcingBrushArt", &CakeRecipe::IcingBrushArt);
        f.Bind("CreamColor", &CakeRecipe::CreamColor);
        f.Bind("IcingColor", &CakeRecipe::IcingColor);
        f.Bind("Toppings", &CakeRecipe::Toppings);
        f.Bind("NoTraps", &CakeRecipe::NoTraps);
        f.Bind("Shape", &CakeRecipe::Shape);
        f.Bind("OrderCard", &CakeRecipe::OrderCard);
        f.Bind("LayerCreams", &CakeRecipe::LayerCreams);
    }

private:
    void DressCake(StepController& screen);
    void DressTray(StepController& screen);
    void DressCard();
    void DressLayerCreams(StepController& screen);

    SpriteRef cardTopping_;  // the first topping dressed on the tray: the one the card shows
};

}  // namespace cs
