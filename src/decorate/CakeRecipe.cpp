// The recipe of one authored cake; see CakeRecipe.h.
#include "decorate/CakeRecipe.h"

#include "decorate/DragItem.h"
#include "decorate/StepController.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Physics2D.h"
#include "platform/services/Services.h"

namespace cs {

namespace {

// Copies one recipe's art and colours onto the nodes that show them: first the cake, then the
// tray, then the order card. The small setters ignore a missing node and unset art, which is how
// an empty field keeps the template's look and how one recipe fits screens with fewer parts. Later
// steps read what earlier ones left: layer creams are matched by the sprites just put on the
// layers, and the card shows a topping noted while the tray was dressed.
void SetSprite(SpriteRenderer* sprite, const SpriteRef& art) {
    if (sprite && art) sprite->sprite = art;
}

void SetSprite(Node* node, const SpriteRef& art) {
    if (node) SetSprite(node->Get<SpriteRenderer>(), art);
}

// Every sprite of a topping's target on the cake: its pieces, or its chocolate cubes.
void SetSpritesBelow(Node* node, const SpriteRef& art) {
    // Recurses through all depths, but leaves the starting node's own sprite alone.
    if (!node) return;
    for (const auto& child : node->Children()) {
        SetSprite(child.get(), art);
        SetSpritesBelow(child.get(), art);
    }
}

void SetImage(Node* card, const char* name, const SpriteRef& art) {
    if (!card || !art) return;  // the images may sit in groups of the card
    if (Node* n = card->FindInChildren(name))
        if (auto* image = n->Get<Image>()) image->sprite = art;
}

void SetBrush(Node* brush, const SpriteRef& art, Color sparkles) {
    if (!brush) return;
    SetSprite(brush, art);
    // Art and sparkles are independent, so a recipe can change one and keep the other.
    if (sparkles.a > 0.0f)
        if (Node* p = brush->Find("Particles"))
            if (auto* particles = p->Get<ParticleSystem>()) particles->startColor = sparkles;
}

// An index past the end gives null, which the setters skip, so a screen may have a shorter list.
Node* At(const std::vector<Node*>& list, size_t index) { return index < list.size() ? list[index] : nullptr; }

}  // namespace

void CakeRecipe::Awake() {
    StepController* screen = node->Get<StepController>();
    if (!screen) {
        Log("CakeRecipe: '" + node->name + "' has no step controller; the recipe is not applied");
        return;
    }
    // The tray must come before the card, because DressTray sets cardTopping_ and DressCard reads
    // it.
    DressCake(*screen);
    DressTray(*screen);
    DressCard();
}

void CakeRecipe::DressCake(StepController& screen) {
    Node* cake = screen.MyCake;
    if (!cake) return;
    // Both parts must be above 0, or the scale stays untouched: {1.2, 0} changes nothing. The
    // default {1, 1} does apply and sets x and y to 1. The z scale is kept.
    if (Shape.x > 0.0f && Shape.y > 0.0f) cake->SetLocalScale({Shape.x, Shape.y, cake->LocalScale().z});
    SetSprite(screen.CakeCream, Cream);
    SetSprite(screen.CakeCream2, Cream);
    SetSprite(screen.FrontIcing, Icing);
    SetSprite(screen.FrontIcing2, Icing);
    // The free-painting screen paints its cream and icing onto surfaces over the same sprites.
    if (screen.BaseLayer) SetSprite(screen.BaseLayer->node, Cream);
    if (screen.FaceCream) SetSprite(screen.FaceCream->node, Icing);
    SetSprite(cake->Find("PBaseBrush"), Cream);
    SetSprite(cake->Find("PCreamBrush"), Icing);
    SetSprite(At(screen.TopLayer, 0), TopLayer);
    SetSprite(At(screen.TopLayer, 1), Decoy);
    // Has to follow the two top-layer sprites above, since it finds each layer's cream by the art
    // the layer now wears.
    DressLayerCreams(screen);
    SetSprite(cake->Find("PTopItem"), TopLayer);
    SetSprite(cake->Find("PTopItem2"), Decoy);
    SetBrush(At(screen.DraggableObs, 0), CreamBrushArt, CreamColor);
    SetBrush(At(screen.DraggableObs, 1), IcingBrushArt, IcingColor);
}

void CakeRecipe::DressLayerCreams(StepController& screen) {
    for (size_t i = 0; i < screen.TopLayer.size(); ++i) {
        Node* layer = screen.TopLayer[i];
        auto* art = layer ? layer->Get<SpriteRenderer>() : nullptr;
        if (!art || !art->sprite) continue;
        const RecipeLayerCream* cream = nullptr;
        // Does not stop at a match, so if two entries name the same art the later one wins.
        for (const RecipeLayerCream& entry : LayerCreams)
            if (entry.Layer == art->sprite) cream = &entry;
        if (!cream) {
            // An empty table means the recipe sets no layer creams, so only a table that lacks
            // this art is worth a log line.
            if (!LayerCreams.empty())
                Log("CakeRecipe: '" + node->name + "' has no cream for the top layer '" + art->sprite.Name() + "'");
            continue;
        }
        SetSprite(layer->Find("Drip"), cream->Drip);
        if (cream->Pour.a > 0.0f) {
            // Grows the list just far enough for index i and fills the new slots with this colour.
            // With an empty list and i = 1 it becomes two long, and slot 0 gets layer 1's colour
            // too.
            if (screen.SplashColors.size() <= i) screen.SplashColors.resize(i + 1, cream->Pour);
            screen.SplashColors[i] = cream->Pour;
        }
    }
}

void CakeRecipe::DressTray(StepController& screen) {
    if (screen.Cont1) {
        SetSprite(screen.Cont1->Find("TopItem"), TopLayer);
        SetSprite(screen.Cont1->Find("TopItem2"), Decoy);
    }
    Node* cake = screen.MyCake;
    Node* world = cake ? cake->Parent() : nullptr;
    // The slot name leads to the other places by pattern: slot "A" dresses item "A" in Cont2, the
    // sprites below "AObj" and the ghost "PA" on the cake, and those below "AObj2" beside the
    // cake.
    for (const RecipeTopping& topping : Toppings) {
        Node* item = screen.Cont2 ? screen.Cont2->Find(topping.Slot) : nullptr;
        if (!item) {
            Log("CakeRecipe: '" + node->name + "' has no topping '" + topping.Slot + "' to dress");
            continue;
        }
        if (!topping.Sprite) {
            Log("CakeRecipe: '" + node->name + "' names no art for its topping '" + topping.Slot + "'");
            continue;
        }
        // The first topping that has both an item and art, which need not be the first one listed.
        if (!cardTopping_) cardTopping_ = topping.Sprite;
        SetSprite(item, topping.Sprite);
        // Fits the touch box to the new art at 100 art units to one unit of the box: 250 by 120
        // becomes 2.5 by 1.2.
        if (auto* box = item->Get<BoxCollider2D>(); box && topping.Sprite.asset->width > 0.0f)
            box->size = {topping.Sprite.asset->width / 100.0f, topping.Sprite.asset->height / 100.0f};
        if (cake) {
            SetSpritesBelow(cake->Find(topping.Slot + "Obj"), topping.Sprite);
            SetSprite(cake->Find("P" + topping.Slot), topping.Sprite);
        }
        if (world) SetSpritesBelow(world->Find(topping.Slot + "Obj2"), topping.Sprite);
    }
    for (const std::string& trap : NoTraps) {
        // The name must be a known trap first, so that a wrong entry cannot switch off some other
        // item of the grid.
        Node* item = TrapBitOf(trap) != 0 && screen._Grid ? screen._Grid->FindInChildren(trap) : nullptr;
        if (!item) {
            Log("CakeRecipe: '" + node->name + "' has no trap '" + trap + "' to take away");
            continue;
        }
        item->SetActive(false);
    }
}

void CakeRecipe::DressCard() {
    if (!OrderCard) return;
    SetImage(OrderCard, "Cream", Cream);
    SetImage(OrderCard, "Cream2", Cream);
    SetImage(OrderCard, "Icing", Icing);
    SetImage(OrderCard, "Icing2", Icing);
    SetImage(OrderCard, "TopLayer", TopLayer);
    // Still empty if no topping could be dressed; the card then keeps the template's image.
    SetImage(OrderCard, "Topping", cardTopping_);
}

}  // namespace cs

using cs::CakeRecipe;
// The using line lets the macro take the bare class name here, outside the namespace.
CS_REGISTER_COMPONENT(CakeRecipe)
