// The random cake's design; see RandomCake.h. DressDesign reads as the screen is dressed: the
// colours, the order card, the reference pictures and brushes, the native sizes, the cake, the
// hint ghosts, the tray and the splash tints.
#include "decorate/RandomCake.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "decorate/ColDetect.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"
#include "platform/services/Services.h"

namespace cs {

namespace {

// A choice's picture number; one beyond its list is a picture of its own, told apart from every
// listed one and from the other tier's.
int LookOf(const std::vector<int>& looks, int tier, int index) {
    if (index >= 0 && static_cast<size_t>(index) < looks.size()) return looks[static_cast<size_t>(index)];
    return -1 - 2 * index - tier;
}

// Redraws `decoy` from [0, count) while it looks like a topper on the card. When no choice can
// keep off the card, it only has to differ from `ordered`. False then.
bool RedrawOffTheCard(Random& random, int count, int& decoy, int ordered, const std::vector<int>& looks, int tier,
                      const std::vector<int>& card) {
    const auto onCard = [&](int index) {
        return std::find(card.begin(), card.end(), LookOf(looks, tier, index)) != card.end();
    };
    bool anyOff = false;
    for (int i = 0; i < count && !anyOff; ++i) anyOff = !onCard(i);
    if (anyOff) {
        while (onCard(decoy)) decoy = random.Range(0, count);
        return true;
    }
    while (decoy == ordered) decoy = random.Range(0, count);
    return false;
}

}  // namespace

RandomCakeDraw DrawRandomCake(Random& random, const RandomCakeSizes& sizes, bool twoTier, const RandomCakeLooks& looks) {
    RandomCakeDraw d;
    d.BaseCream_Num = random.Range(0, sizes.baseCream);
    d.FrontCream_Num = random.Range(0, sizes.frontCream);
    d.TopLayer_Num = random.Range(0, sizes.topLayer);
    d.Top1Layer_Num = random.Range(0, sizes.top1Layer);
    d.Toppings_Num = random.Range(0, sizes.toppings);
    d.Deco1_Num = random.Range(0, sizes.deco1);
    d.Deco2_Num = random.Range(0, sizes.deco2);
    d.Choco_Num = random.Range(0, sizes.choco);
    d.TopLayer2_Num = random.Range(0, sizes.topLayer);
    if (twoTier) d.Top1Layer2_Num = random.Range(0, sizes.top1Layer);

    // What the card shows of the top layers: the ordered topper of each tier.
    std::vector<int> card = {LookOf(looks.topLayer, 0, d.TopLayer_Num)};
    if (twoTier) card.push_back(LookOf(looks.top1Layer, 1, d.Top1Layer_Num));

    // The decoy must differ from the ordered layer. With fewer than two layers no redraw can do
    // that, and the loop would never end.
    if (sizes.topLayer < 2) {
        d.decoyRepeats = true;
    } else {
        d.decoyOnCard = !RedrawOffTheCard(random, sizes.topLayer, d.TopLayer2_Num, d.TopLayer_Num, looks.topLayer, 0, card);
    }
    if (twoTier) {
        if (sizes.top1Layer < 2) {
            d.top1DecoyRepeats = true;
        } else {
            d.top1DecoyOnCard =
                !RedrawOffTheCard(random, sizes.top1Layer, d.Top1Layer2_Num, d.Top1Layer_Num, looks.top1Layer, 1, card);
        }
    }
    return d;
}

namespace {

// The entry of an array that a drawn index picks.
template <class T> struct Choice {
    const std::vector<T>& list;
    const char* name;
    int index;
};

// What the screen's content lacks, gathered while dressing and logged at the end, one line per
// kind, so that a half-wired screen says everything it misses at once.
class ContentFaults {
public:
    explicit ContentFaults(std::string screen) : screen_(std::move(screen)) {}

    // The picked entry; null (and noted) when its array is empty, too short for the index, or
    // the entry itself is unset.
    template <class T> const T* Entry(const Choice<T>& choice) {
        if (choice.list.empty()) {
            Note(empty_, choice.name);
            return nullptr;
        }
        const std::string entry = std::string(choice.name) + "[" + std::to_string(choice.index) + "]";
        if (choice.index < 0 || static_cast<size_t>(choice.index) >= choice.list.size()) {
            Note(outOfRange_, entry);
            return nullptr;
        }
        const T& value = choice.list[static_cast<size_t>(choice.index)];
        if constexpr (std::is_same_v<T, SpriteRef>) {
            if (!value) {
                Note(unset_, entry);
                return nullptr;
            }
        }
        return &value;
    }

    // The target; null (and noted) when the screen does not set it.
    template <class T> T* Target(T* target, const std::string& name) {
        if (!target) Unset(name);
        return target;
    }
    void Unset(const std::string& name) { Note(unset_, name); }

    void Report() const {
        Line(empty_, "empty ", ": nothing is taken from them");
        Line(outOfRange_, "no entries ", ": shorter than the arrays they share an index with; skipped");
        Line(unset_, "unset ", ": left as authored");
    }

private:
    static void Note(std::vector<std::string>& list, const std::string& name) {
        for (const std::string& n : list)
            if (n == name) return;
        list.push_back(name);
    }
    void Line(const std::vector<std::string>& names, const char* what, const char* outcome) const {
        if (names.empty()) return;
        std::string text = "RandCakeObj on " + screen_ + ": " + what;
        for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
        Log(text + outcome);
    }

    std::string screen_;
    std::vector<std::string> empty_;
    std::vector<std::string> outOfRange_;
    std::vector<std::string> unset_;
};

}  // namespace

RandomCakeSizes RandCakeObj::Sizes() const {
    const auto n = [](const std::vector<SpriteRef>& list) { return static_cast<int>(list.size()); };
    return {.baseCream = n(BaseCreamImgs),
            .frontCream = n(FrontCreamImgs),
            .topLayer = n(TopLayerImgs),
            .top1Layer = n(Top1LayerImgs),
            .toppings = n(ToppingImgs),
            .deco1 = n(Deco1Imgs),
            .deco2 = n(Deco2Imgs),
            .choco = n(ChocoImgs)};
}

RandomCakeLooks RandCakeObj::Looks() const {
    // One number per picture, shared by both tiers' lists; an unset entry looks like no other.
    std::map<const SpriteAsset*, int> numbers;
    int next = 0;
    const auto number = [&](const std::vector<SpriteRef>& toppers, size_t count) {
        std::vector<int> out;
        for (size_t i = 0; i < count && i < toppers.size(); ++i) {
            const SpriteAsset* picture = toppers[i].asset;
            if (!picture) {
                out.push_back(next++);
                continue;
            }
            const auto [at, added] = numbers.emplace(picture, next);
            if (added) ++next;
            out.push_back(at->second);
        }
        return out;
    };
    RandomCakeLooks looks;
    looks.topLayer = number(TopLayerChildImgs, TopLayerImgs.size());
    looks.top1Layer = number(Top1LayerChildImgs, Top1LayerImgs.size());
    return looks;
}

void RandCakeObj::Awake() {
    StepController::Awake();

    const RandomCakeDraw draw = DrawRandomCake(Rand(), Sizes(), TwoTier(), Looks());
    BaseCream_Num = draw.BaseCream_Num;
    FrontCream_Num = draw.FrontCream_Num;
    TopLayer_Num = draw.TopLayer_Num;
    Top1Layer_Num = draw.Top1Layer_Num;
    TopLayer2_Num = draw.TopLayer2_Num;
    Top1Layer2_Num = draw.Top1Layer2_Num;
    Toppings_Num = draw.Toppings_Num;
    Deco1_Num = draw.Deco1_Num;
    Deco2_Num = draw.Deco2_Num;
    Choco_Num = draw.Choco_Num;
    const std::string screen = node->Path();
    if (draw.decoyRepeats)
        Log("RandCakeObj: the decoy needs two top layers; TopLayerImgs of " + screen + " holds " +
            std::to_string(TopLayerImgs.size()) + ", so TopItem2 repeats TopItem");
    if (draw.top1DecoyRepeats)
        Log("RandCakeObj: the decoy needs two top layers; Top1LayerImgs of " + screen + " holds " +
            std::to_string(Top1LayerImgs.size()) + ", so the second tier's decoy repeats its order");
    if (draw.decoyOnCard || draw.top1DecoyOnCard)
        Log("RandCakeObj: too few toppers on " + screen + " to keep the " +
            (draw.decoyOnCard && draw.top1DecoyOnCard ? "decoys" : draw.decoyOnCard ? "decoy" : "second tier's decoy") +
            " off the order card; it only differs from its own tier's order");

    DressDesign();
}

void RandCakeObj::DressDesign() {
    ContentFaults faults(node->Path());
    const bool twoTier = TwoTier();

    const Choice<SpriteRef> baseCream{BaseCreamImgs, "BaseCreamImgs", BaseCream_Num};
    const Choice<SpriteRef> creamBrush{CreamBrushes, "CreamBrushes", BaseCream_Num};
    const Choice<SpriteRef> frontCream{FrontCreamImgs, "FrontCreamImgs", FrontCream_Num};
    const Choice<SpriteRef> frontBrush{FrontCreamBrushes, "FrontCreamBrushes", FrontCream_Num};
    const Choice<SpriteRef> topLayer{TopLayerImgs, "TopLayerImgs", TopLayer_Num};
    const Choice<SpriteRef> topLayerChild{TopLayerChildImgs, "TopLayerChildImgs", TopLayer_Num};
    const Choice<SpriteRef> decoy{TopLayerImgs, "TopLayerImgs", TopLayer2_Num};
    const Choice<SpriteRef> decoyChild{TopLayerChildImgs, "TopLayerChildImgs", TopLayer2_Num};
    const Choice<SpriteRef> top1Layer{Top1LayerImgs, "Top1LayerImgs", Top1Layer_Num};
    const Choice<SpriteRef> top1LayerChild{Top1LayerChildImgs, "Top1LayerChildImgs", Top1Layer_Num};
    const Choice<SpriteRef> top1Decoy{Top1LayerImgs, "Top1LayerImgs", Top1Layer2_Num};
    const Choice<SpriteRef> top1DecoyChild{Top1LayerChildImgs, "Top1LayerChildImgs", Top1Layer2_Num};
    const Choice<SpriteRef> topping{ToppingImgs, "ToppingImgs", Toppings_Num};
    const Choice<SpriteRef> deco1{Deco1Imgs, "Deco1Imgs", Deco1_Num};
    const Choice<SpriteRef> deco2{Deco2Imgs, "Deco2Imgs", Deco2_Num};
    const Choice<SpriteRef> choco{ChocoImgs, "ChocoImgs", Choco_Num};
    const Choice<SpriteRef> fullChoco{FullChocoCube_Sp, "FullChocoCube_Sp", Choco_Num};

    // An image or a sprite takes the picked entry; either missing, it keeps what it shows.
    const auto put = [&faults](auto* target, const std::string& name, const Choice<SpriteRef>& from) {
        const SpriteRef* sprite = faults.Entry(from);
        if (faults.Target(target, name) && sprite) target->sprite = *sprite;
    };

    // The colours: the cream blobs left by the base-cream brush, the icing brush's particles.
    {
        const Color* cream = faults.Entry(Choice<Color>{CreamBaseColors, "CreamBaseColors", BaseCream_Num});
        ColDetect* blobs = CakeCream_Sp ? CakeCream_Sp->node->Get<ColDetect>() : nullptr;
        if (faults.Target(blobs, "ColDetect on CakeCream_Sp") && cream) blobs->SetColor = *cream;
        const Color* icing = faults.Entry(Choice<Color>{CreamFrontColors, "CreamFrontColors", FrontCream_Num});
        Node* tip = DraggableCreamBrush ? DraggableCreamBrush->node->Child(0) : nullptr;
        ParticleSystem* particles = tip ? tip->Get<ParticleSystem>() : nullptr;
        if (faults.Target(particles, "ParticleSystem on DraggableCreamBrush's first child") && icing)
            particles->SetStartColor(*icing);
    }

    // The order card; the topping's picture sits differently for each topping.
    put(MatchBaseCream, "MatchBaseCream", baseCream);
    if (twoTier) put(Match2BaseCream, "Match2BaseCream", baseCream);
    put(MatchFrontCream, "MatchFrontCream", frontCream);
    if (twoTier) put(Match2FrontCream, "Match2FrontCream", frontCream);
    put(MatchTopLayer, "MatchTopLayer", topLayerChild);
    if (twoTier) put(Match2TopLayer, "Match2TopLayer", top1LayerChild);
    put(MatchToppings, "MatchToppings", topping);
    if (MatchToppings && !ToppingImgs.empty() && Toppings_Num >= 0 &&
        static_cast<size_t>(Toppings_Num) < std::size(kMatchToppingsPositions))
        MatchToppings->node->SetAnchoredPosition(kMatchToppingsPositions[Toppings_Num]);
    put(MatchDeco, "MatchDeco", deco1);
    put(MatchDco2, "MatchDco2", deco2);
    put(MatchChocoCube, "MatchChocoCube", fullChoco);

    // The reference pictures and the brushes.
    put(RefBaseCream, "RefBaseCream", creamBrush);
    put(DraggableBaseBrush, "DraggableBaseBrush", creamBrush);
    put(RefFrontCream, "RefFrontCream", frontBrush);
    put(DraggableCreamBrush, "DraggableCreamBrush", frontBrush);
    put(RefTopLayer, "RefTopLayer", topLayerChild);
    put(RefToppings, "RefToppings", topping);

    // Every picture of the card and the references at its sprite's own size.
    for (Image* image : {MatchBaseCream, twoTier ? Match2BaseCream : nullptr, MatchFrontCream,
                         twoTier ? Match2FrontCream : nullptr, MatchTopLayer, twoTier ? Match2TopLayer : nullptr,
                         MatchToppings, MatchDeco, MatchDco2, MatchChocoCube, RefBaseCream, RefFrontCream,
                         RefTopLayer, RefToppings})
        if (image) image->SetNativeSize();

    // The cake: the cream and icing the brushes reveal, both top-layer choices, the second tier,
    // the topping, the decorations and every chocolate cube.
    put(CakeCream_Sp, "CakeCream_Sp", baseCream);
    put(FrontIcing_Sp, "FrontIcing_Sp", frontCream);
    put(TopLayer_Sp, "TopLayer_Sp", topLayer);
    put(TopLayerChild_Sp, "TopLayerChild_Sp", topLayerChild);
    put(TopLayer2_Sp, "TopLayer2_Sp", decoy);
    put(TopLayer2Child_Sp, "TopLayer2Child_Sp", decoyChild);
    if (twoTier) {
        // The second tier shares the first one's cream and icing, as the card shows it: the
        // step controller's second-tier pair.
        put(CakeCream2, "CakeCream2", baseCream);
        put(FrontIcing2, "FrontIcing2", frontCream);
        put(Top1Layer_Sp, "Top1Layer_Sp", top1Layer);
        put(Top1LayerChild_Sp, "Top1LayerChild_Sp", top1LayerChild);
        put(Top2Layer2_Sp, "Top2Layer2_Sp", top1Decoy);
        put(Top2Layer2Child_Sp, "Top2Layer2Child_Sp", top1DecoyChild);
    }
    put(Toppings_Sp, "Toppings_Sp", topping);
    put(Deco1_Sp, "Deco1_Sp", deco1);
    put(Deco2_Sp, "Deco2_Sp", deco2);
    if (ChocoCube_Sp.empty()) faults.Unset("ChocoCube_Sp");
    for (size_t i = 0; i < ChocoCube_Sp.size(); ++i)
        put(ChocoCube_Sp[i], "ChocoCube_Sp[" + std::to_string(i) + "]", choco);

    // The hint ghosts of the brushes and the tray items.
    put(PBaseBrushImg, "PBaseBrushImg", baseCream);
    put(PCreamBrushImg, "PCreamBrushImg", frontCream);
    put(PTopItemImg, "PTopItemImg", topLayerChild);
    put(PSticksImg, "PSticksImg", topping);
    put(PTopItem2Img, "PTopItem2Img", decoyChild);
    put(PChocoCubeImg, "PChocoCubeImg", fullChoco);

    // The tray: the ordered top layer, the decoy, the chocolate cubes and the sticks.
    put(GridTopItem, "GridTopItem", topLayerChild);
    put(GridTopItem2, "GridTopItem2", decoyChild);
    put(GridChocoCube, "GridChocoCube", fullChoco);
    put(GridSticks, "GridSticks", topping);

    // Each layer that pours lands topped with its own cream.
    if (!TopDripImgs.empty()) {
        const auto drip = [&faults](SpriteRenderer* layer, const Choice<SpriteRef>& from) {
            Node* dripNode = layer ? layer->node->Find("Drip") : nullptr;
            auto* art = dripNode ? dripNode->Get<SpriteRenderer>() : nullptr;
            const SpriteRef* sprite = faults.Entry(from);
            if (art && sprite) art->sprite = *sprite;
        };
        drip(TopLayer_Sp, Choice<SpriteRef>{TopDripImgs, "TopDripImgs", TopLayer_Num});
        drip(TopLayer2_Sp, Choice<SpriteRef>{TopDripImgs, "TopDripImgs", TopLayer2_Num});
    }

    // The pouring splash takes the colour of the top layer chosen: [0] TopItem, [1] TopItem2.
    const Color* orderedTint = faults.Entry(Choice<Color>{TopColors, "TopColors", TopLayer_Num});
    const Color* decoyTint = faults.Entry(Choice<Color>{TopColors, "TopColors", TopLayer2_Num});
    if (orderedTint || decoyTint) {
        if (SplashColors.size() < 2) SplashColors.resize(2);
        if (orderedTint) SplashColors[0] = *orderedTint;
        if (decoyTint) SplashColors[1] = *decoyTint;
    }

    faults.Report();
}

void RandCakeObj::Describe(FieldSet<RandCakeObj>& f) {
    f.Bind("Match2BaseCream", &RandCakeObj::Match2BaseCream);
    f.Bind("Match2FrontCream", &RandCakeObj::Match2FrontCream);
    f.Bind("Match2TopLayer", &RandCakeObj::Match2TopLayer);
    f.Bind("MatchBaseCream", &RandCakeObj::MatchBaseCream);
    f.Bind("MatchFrontCream", &RandCakeObj::MatchFrontCream);
    f.Bind("MatchTopLayer", &RandCakeObj::MatchTopLayer);
    f.Bind("MatchToppings", &RandCakeObj::MatchToppings);
    f.Bind("MatchDeco", &RandCakeObj::MatchDeco);
    f.Bind("MatchDco2", &RandCakeObj::MatchDco2);
    f.Bind("MatchChocoCube", &RandCakeObj::MatchChocoCube);
    f.Bind("RefBaseCream", &RandCakeObj::RefBaseCream);
    f.Bind("RefFrontCream", &RandCakeObj::RefFrontCream);
    f.Bind("RefTopLayer", &RandCakeObj::RefTopLayer);
    f.Bind("RefToppings", &RandCakeObj::RefToppings);
    f.Bind("CakeCream_Sp", &RandCakeObj::CakeCream_Sp);
    f.Bind("FrontIcing_Sp", &RandCakeObj::FrontIcing_Sp);
    f.Bind("TopLayer_Sp", &RandCakeObj::TopLayer_Sp);
    f.Bind("TopLayerChild_Sp", &RandCakeObj::TopLayerChild_Sp);
    f.Bind("TopLayer2_Sp", &RandCakeObj::TopLayer2_Sp);
    f.Bind("TopLayer2Child_Sp", &RandCakeObj::TopLayer2Child_Sp);
    f.Bind("Toppings_Sp", &RandCakeObj::Toppings_Sp);
    f.Bind("Deco1_Sp", &RandCakeObj::Deco1_Sp);
    f.Bind("Deco2_Sp", &RandCakeObj::Deco2_Sp);
    f.Bind("Top1Layer_Sp", &RandCakeObj::Top1Layer_Sp);
    f.Bind("Top1LayerChild_Sp", &RandCakeObj::Top1LayerChild_Sp);
    f.Bind("Top2Layer2_Sp", &RandCakeObj::Top2Layer2_Sp);
    f.Bind("Top2Layer2Child_Sp", &RandCakeObj::Top2Layer2Child_Sp);
    f.Bind("ChocoCube_Sp", &RandCakeObj::ChocoCube_Sp);
    f.Bind("GridTopItem", &RandCakeObj::GridTopItem);
    f.Bind("GridTopItem2", &RandCakeObj::GridTopItem2);
    f.Bind("GridChocoCube", &RandCakeObj::GridChocoCube);
    f.Bind("GridSticks", &RandCakeObj::GridSticks);
    f.Bind("DraggableBaseBrush", &RandCakeObj::DraggableBaseBrush);
    f.Bind("DraggableCreamBrush", &RandCakeObj::DraggableCreamBrush);
    f.Bind("BaseCreamImgs", &RandCakeObj::BaseCreamImgs);
    f.Bind("FrontCreamImgs", &RandCakeObj::FrontCreamImgs);
    f.Bind("TopLayerImgs", &RandCakeObj::TopLayerImgs);
    f.Bind("TopLayerChildImgs", &RandCakeObj::TopLayerChildImgs);
    f.Bind("Top1LayerImgs", &RandCakeObj::Top1LayerImgs);
    f.Bind("Top1LayerChildImgs", &RandCakeObj::Top1LayerChildImgs);
    f.Bind("ToppingImgs", &RandCakeObj::ToppingImgs);
    f.Bind("Deco1Imgs", &RandCakeObj::Deco1Imgs);
    f.Bind("Deco2Imgs", &RandCakeObj::Deco2Imgs);
    f.Bind("ChocoImgs", &RandCakeObj::ChocoImgs);
    f.Bind("FullChocoCube_Sp", &RandCakeObj::FullChocoCube_Sp);
    f.Bind("CreamBrushes", &RandCakeObj::CreamBrushes);
    f.Bind("FrontCreamBrushes", &RandCakeObj::FrontCreamBrushes);
    f.State("BaseCream_Num", &RandCakeObj::BaseCream_Num);
    f.State("FrontCream_Num", &RandCakeObj::FrontCream_Num);
    f.State("TopLayer_Num", &RandCakeObj::TopLayer_Num);
    f.State("Top1Layer_Num", &RandCakeObj::Top1Layer_Num);
    f.State("TopLayer2_Num", &RandCakeObj::TopLayer2_Num);
    f.State("Top1Layer2_Num", &RandCakeObj::Top1Layer2_Num);
    f.State("Toppings_Num", &RandCakeObj::Toppings_Num);
    f.State("Deco1_Num", &RandCakeObj::Deco1_Num);
    f.State("Deco2_Num", &RandCakeObj::Deco2_Num);
    f.State("Choco_Num", &RandCakeObj::Choco_Num);
    f.Bind("PBaseBrushImg", &RandCakeObj::PBaseBrushImg);
    f.Bind("PCreamBrushImg", &RandCakeObj::PCreamBrushImg);
    f.Bind("PTopItemImg", &RandCakeObj::PTopItemImg);
    f.Bind("PSticksImg", &RandCakeObj::PSticksImg);
    f.Bind("PTopItem2Img", &RandCakeObj::PTopItem2Img);
    f.Bind("PChocoCubeImg", &RandCakeObj::PChocoCubeImg);
    f.Bind("CreamBaseColors", &RandCakeObj::CreamBaseColors);
    f.Bind("CreamFrontColors", &RandCakeObj::CreamFrontColors);
    f.Bind("TopColors", &RandCakeObj::TopColors);
    StepController::DescribeShared(f, kPolicy);
    // Ours, after the shared fields: the drip each top-layer choice wears.
    f.Bind("TopDripImgs", &RandCakeObj::TopDripImgs);
}

}  // namespace cs
