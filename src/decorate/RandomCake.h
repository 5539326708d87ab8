// The random cake: above thirty cakes the oven opens this screen instead of an authored one. Its
// step controller, RandCakeObj, plays the shared decoration flow (its row is in Families.cpp), and
// on creation, after the background and the plate, draws a target cake and dresses the screen to
// match: the order card, the hidden cream and icing that the brushes reveal, the brushes, the hint
// ghosts, the tray (the ordered top layer as TopItem, a different one as the decoy TopItem2) and
// the splash tints. A screen is two-tier when its order card has Match2BaseCream; the second tier
// shares the cream and icing and has a top layer of its own.
//
// The draws are DrawRandomCake, a pure function of the random stream and the array lengths, so a
// seed reproduces a design. Nothing of the design is stored: every creation draws anew.
//
// Limits: bad content never stops the screen. An empty array leaves its index at 0 and assigns
// nothing; an index beyond a shorter array of the same group skips that one assignment; fewer
// than two top layers leave the decoy as drawn (it cannot differ); too few toppers to keep a decoy
// off the card leave it differing from its own tier only. Each is logged, one line per kind,
// naming the screen.
// Depends on StepController, ColDetect (the cream blobs' colour), the engine's particles and its
// random.
#pragma once

#include <vector>

#include "decorate/StepController.h"
#include "platform/services/Random.h"

namespace cs {

// How many choices each draw has: the lengths of the arrays it draws from.
struct RandomCakeSizes {
    int baseCream = 0;   // BaseCreamImgs
    int frontCream = 0;  // FrontCreamImgs
    int topLayer = 0;    // TopLayerImgs
    int top1Layer = 0;   // Top1LayerImgs
    int toppings = 0;    // ToppingImgs
    int deco1 = 0;       // Deco1Imgs
    int deco2 = 0;       // Deco2Imgs
    int choco = 0;       // ChocoImgs
};

// Which picture each top-layer choice puts on the tray and the order card (its topper): choices
// with the same number look alike, across both tiers. A choice beyond its list is a picture of its
// own; so is every choice when the lists are empty.
struct RandomCakeLooks {
    std::vector<int> topLayer;   // per TopLayerImgs entry
    std::vector<int> top1Layer;  // per Top1LayerImgs entry
};

// One drawn design; each index is in [0, its array's length), or 0 for an empty array.
struct RandomCakeDraw {
    int BaseCream_Num = 0;
    int FrontCream_Num = 0;
    int TopLayer_Num = 0;
    int Top1Layer_Num = 0;
    int TopLayer2_Num = 0;
    int Top1Layer2_Num = 0;  // two-tier screens only; 0 and not drawn on the others
    int Toppings_Num = 0;
    int Deco1_Num = 0;
    int Deco2_Num = 0;
    int Choco_Num = 0;
    // Fewer than two choices: the decoy is left as drawn, equal to the ordered layer.
    bool decoyRepeats = false;      // TopLayerImgs
    bool top1DecoyRepeats = false;  // Top1LayerImgs, two-tier only
    // Every other choice of the list looks like a topper on the card: the decoy only differs from
    // its own tier's ordered layer.
    bool decoyOnCard = false;
    bool top1DecoyOnCard = false;
};

// Draws in this order, each uniform in [0, n): base cream, front cream, top layer, second-tier top
// layer, topping, first and second decoration, chocolate, the decoy top layer and (two-tier) the
// second-tier decoy; then redraws the decoy while it looks like a topper the card shows (the
// ordered one, and on a two-tier cake the other tier's too), and the same for the second tier's
// decoy. Both tiers draw from the same toppers, so a decoy differing only from its own tier's
// order could carry the other tier's wish. An empty range draws nothing from the stream.
RandomCakeDraw DrawRandomCake(Random& random, const RandomCakeSizes& sizes, bool twoTier,
                              const RandomCakeLooks& looks = {});

class RandCakeObj final : public InstancedAs<RandCakeObj, StepController> {
public:
    static const ControllerPolicy kPolicy;  // Families.cpp

    RandCakeObj() : InstancedAs(kPolicy) {}

    // Order card, second tier: cream, icing, top layer. Match2BaseCream set = a two-tier screen.
    Image* Match2BaseCream = nullptr;
    Image* Match2FrontCream = nullptr;
    Image* Match2TopLayer = nullptr;
    // Order card: cream, icing, top layer, topping, first and second decoration, chocolate cubes.
    Image* MatchBaseCream = nullptr;
    Image* MatchFrontCream = nullptr;
    Image* MatchTopLayer = nullptr;
    Image* MatchToppings = nullptr;  // also placed by the drawn topping, see kMatchToppingsPositions
    Image* MatchDeco = nullptr;
    Image* MatchDco2 = nullptr;
    Image* MatchChocoCube = nullptr;
    // Reference pictures of the cream brush, the icing brush, the top layer and the topping.
    Image* RefBaseCream = nullptr;
    Image* RefFrontCream = nullptr;
    Image* RefTopLayer = nullptr;
    Image* RefToppings = nullptr;
    // The cake's cream (its node carries the ColDetect of the cream blobs) and icing.
    SpriteRenderer* CakeCream_Sp = nullptr;
    SpriteRenderer* FrontIcing_Sp = nullptr;
    // The top layer shown for TopItem and its child; the same for the decoy TopItem2.
    SpriteRenderer* TopLayer_Sp = nullptr;
    SpriteRenderer* TopLayerChild_Sp = nullptr;
    SpriteRenderer* TopLayer2_Sp = nullptr;
    SpriteRenderer* TopLayer2Child_Sp = nullptr;
    // The topping and the two decorations on the cake.
    SpriteRenderer* Toppings_Sp = nullptr;
    SpriteRenderer* Deco1_Sp = nullptr;
    SpriteRenderer* Deco2_Sp = nullptr;
    // Second tier: ordered top layer and child, decoy top layer and child.
    SpriteRenderer* Top1Layer_Sp = nullptr;
    SpriteRenderer* Top1LayerChild_Sp = nullptr;
    SpriteRenderer* Top2Layer2_Sp = nullptr;
    SpriteRenderer* Top2Layer2Child_Sp = nullptr;
    // Every chocolate cube on the cake.
    std::vector<SpriteRenderer*> ChocoCube_Sp;
    // The tray: ordered top layer, decoy top layer, chocolate cubes, sticks topping.
    SpriteRenderer* GridTopItem = nullptr;
    SpriteRenderer* GridTopItem2 = nullptr;
    SpriteRenderer* GridChocoCube = nullptr;
    SpriteRenderer* GridSticks = nullptr;
    // The base-cream brush and the icing brush (its first child carries the icing's particles).
    SpriteRenderer* DraggableBaseBrush = nullptr;
    SpriteRenderer* DraggableCreamBrush = nullptr;
    // The choices. Arrays that share an index have the same length: BaseCreamImgs, CreamBrushes,
    // CreamBaseColors; FrontCreamImgs, FrontCreamBrushes, CreamFrontColors; TopLayerImgs,
    // TopLayerChildImgs, TopColors; Top1LayerImgs, Top1LayerChildImgs; ChocoImgs, FullChocoCube_Sp.
    // TopLayerImgs, and on two-tier screens Top1LayerImgs, hold at least two.
    std::vector<SpriteRef> BaseCreamImgs;
    std::vector<SpriteRef> FrontCreamImgs;
    std::vector<SpriteRef> TopLayerImgs;
    std::vector<SpriteRef> TopLayerChildImgs;
    std::vector<SpriteRef> Top1LayerImgs;
    std::vector<SpriteRef> Top1LayerChildImgs;
    std::vector<SpriteRef> ToppingImgs;
    std::vector<SpriteRef> Deco1Imgs;
    std::vector<SpriteRef> Deco2Imgs;
    std::vector<SpriteRef> ChocoImgs;
    std::vector<SpriteRef> FullChocoCube_Sp;  // a full set of cubes per ChocoImgs entry
    std::vector<SpriteRef> CreamBrushes;
    std::vector<SpriteRef> FrontCreamBrushes;
    // The drawn indices (set by the code).
    int BaseCream_Num = 0;
    int FrontCream_Num = 0;
    int TopLayer_Num = 0;
    int Top1Layer_Num = 0;
    int TopLayer2_Num = 0;
    int Top1Layer2_Num = 0;
    int Toppings_Num = 0;
    int Deco1_Num = 0;
    int Deco2_Num = 0;
    int Choco_Num = 0;
    // The hint ghosts of the two brushes and the four tray items.
    SpriteRenderer* PBaseBrushImg = nullptr;
    SpriteRenderer* PCreamBrushImg = nullptr;
    SpriteRenderer* PTopItemImg = nullptr;
    SpriteRenderer* PSticksImg = nullptr;
    SpriteRenderer* PTopItem2Img = nullptr;
    SpriteRenderer* PChocoCubeImg = nullptr;
    // Colours of the cream choices (the cream blobs), the icing choices (the icing brush's
    // particles) and the top-layer choices (the pouring splash, SplashColors).
    std::vector<Color> CreamBaseColors;
    std::vector<Color> CreamFrontColors;
    std::vector<Color> TopColors;
    // The drip of each top-layer choice (same indexing as TopLayerImgs): a layer that pours lands
    // topped with its own cream, on its "Drip" child. Empty: the drips keep what they show.
    std::vector<SpriteRef> TopDripImgs;

    // MatchToppings' anchored position by Toppings_Num, in UI units; a topping beyond the table
    // keeps the authored position.
    static constexpr Vec2 kMatchToppingsPositions[] = {
        {-25.6f, 9.5f}, {1.7f, -24.3f}, {-16.7f, 0.0f}, {0.0f, -23.7f}, {0.0f, 8.6f},
        {-3.5f, -14.1f}, {-7.9f, -11.1f}, {0.0f, -15.0f}, {-1.0f, -9.1f}, {-1.0f, -9.1f},
        {3.0f, -12.1f}, {-2.0f, -16.6f}, {-2.0f, 2.3f},
    };

    bool TwoTier() const { return Match2BaseCream != nullptr; }
    RandomCakeSizes Sizes() const;
    // The toppers of both tiers' choices, numbered by picture.
    RandomCakeLooks Looks() const;

    // The shared creation (background and plate), then the design.
    void Awake() override;

    static void Describe(FieldSet<RandCakeObj>& f);

private:
    // Dresses the screen by the drawn indices.
    void DressDesign();
};

}  // namespace cs
