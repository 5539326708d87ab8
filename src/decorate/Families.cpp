// The policy tables of the decoration families; see Families.h. In each table the first row,
// the Cake1 family, is the flow as designed (the defaults of the policy struct); every other row
// lists only where it differs, so the rows read as the differences between the screens.
#include "decorate/Families.h"

#include "platform/render/PaintSurface.h"

namespace cs {

namespace {
template <class T> StepController* InstanceOf() { return T::instance; }
}  // namespace

// Rows written "as X, but" say so and list only what they change.

// ---------------------------------------------------------------- step controllers

const ControllerPolicy Cake1Obj::kPolicy{};

const ControllerPolicy UnicornCake1Obj::kPolicy{
    .failReports = false,
    .splashHidesPanelAndFoils = false,
    .confettiHidesLeftPanel = false,
};

const ControllerPolicy RandCakeObj::kPolicy{
    .showsHearts = true,
    .rearmsStars = false,
    .toppingCountsAtEnd = true,
    .failSadFace = false,
    .failReports = false,
    .failHidesAtOnce = false,
    .failHidesCont2Items = true,
    .failSlidesLeftBtns = true,
    .confettiStopsSpark = true,
};

namespace {
constexpr ControllerPolicy Cake0Row() {
    return {
        .draggingAtBegin = false,
        .showsHearts = true,
        .hidesNextOnAdvance = false,
        .rearmsStars = false,
        .pulsesGiftButton = false,
        .unmasksSecondTier = false,
        .topLayerMayBounce = false,
        .topLayerChild1 = false,
        .toppingHoldsDragging = false,
        .toppingCountsAtEnd = true,
        .toppingCelebrates = false,
        .toppingSecondTarget = false,
        .toppingFoot = false,
        .toppingFoot2 = false,
        .toppingCubeSound = false,
        .toppingPopInEvery = 0.19f,
        .failStart = FailStart::AtOnce,
        .splashHidesPanelAndFoils = false,
        .confettiCelebrates = false,
        .confettiHidesLeftPanel = false,
        .confettiHidesSplashBtn = true,
    };
}

// As Cake0Obj, with the top layer as designed (without child 1) and its own toppings.
constexpr ControllerPolicy DoubleCakeRow() {
    ControllerPolicy p = Cake0Row();
    p.topLayerMayBounce = true;
    p.toppingCelebrates = true;
    p.toppingFoot = true;
    p.toppingCubeSound = true;
    p.toppingPopInEvery = 0.15f;
    return p;
}

// As Cake0Obj, painting free-hand, with hearts for every step and four toppings that the drag
// tools count.
constexpr ControllerPolicy CakeSampleRow() {
    ControllerPolicy p = Cake0Row();
    p.setsPlate = false;
    p.resetsAllAtBegin = false;
    p.backKeyReloads = true;
    p.guardsRolling = false;
    p.ownParticles = true;
    p.heartsPerAdvance = 2;
    p.paintsFreely = true;
    p.toolsCountToppings = true;
    p.toppingsToFinish = 4;
    p.failSlidesBars = false;
    p.failVibrates = false;
    p.splashHidesCake = false;
    p.confettiShowsEatingCake = false;
    p.confettiHearts = 10;
    return p;
}
}  // namespace

const ControllerPolicy Cake0Obj::kPolicy = Cake0Row();
const ControllerPolicy DoubleCakeObj::kPolicy = DoubleCakeRow();
const ControllerPolicy CakeSampleObj::kPolicy = CakeSampleRow();

// ---------------------------------------------------------------- drag tools

const DragPolicy Cake1Drag::kPolicy{.controller = InstanceOf<Cake1Obj>};

const DragPolicy UnicornCake1Drag::kPolicy{
    .controller = InstanceOf<UnicornCake1Obj>,
    .gate = DragGate::DraggingOnly,
};

const DragPolicy RandCakeDrag::kPolicy{
    .controller = InstanceOf<RandCakeObj>,
    .trapsHeld = kMixer | kMixerBomb,
};

namespace {
constexpr DragPolicy DoubleCakeDragRow() {
    return {
        .controller = InstanceOf<Cake1Obj>,
        .gate = DragGate::None,
        .trapsTaken = kMixer | kMixerBomb,
        .trapsHeld = kMixer | kMixerBomb,
        .heldTrapStartsFirstChild = true,
        .ghostFirstChild = false,
        .setsCreamBool = false,
        .trapDrop = TrapDrop::JumpInPlace,
        .trapJumpTo = {-3.36f, 9.43f, 0.0f},
    };
}

// As DoubleCakeDrag, for its own controller, with the mixer as the only trap, which fails at once.
constexpr DragPolicy Cake0DragRow() {
    DragPolicy p = DoubleCakeDragRow();
    p.controller = InstanceOf<Cake0Obj>;
    p.trapsTaken = kMixer;
    p.trapsHeld = kMixer;
    p.trapDrop = TrapDrop::AtOnce;
    return p;
}

// As Cake0Drag, on the free-draw surfaces: the top layer counts as a footer, the toppings are
// shown and counted here, and the drop point is the base surface.
constexpr DragPolicy CakeSampleDragRow() {
    DragPolicy p = Cake0DragRow();
    p.controller = InstanceOf<CakeSampleObj>;
    p.topLayerDrop = TopLayerDrop::CountAsFooter;
    p.toolsShowToppings = true;
    p.dropOnBaseLayer = true;
    p.releaseSwitchesOffSurfaces = true;
    return p;
}
}  // namespace

const DragPolicy DoubleCakeDrag::kPolicy = DoubleCakeDragRow();
const DragPolicy Cake0Drag::kPolicy = Cake0DragRow();
const DragPolicy CakeSampleDrag::kPolicy = CakeSampleDragRow();

// ---------------------------------------------------------------- brushes

namespace {
// Without the popup gate, the ghost's first child and the cream sound stop.
constexpr PaintPolicy PlainBrush(StepController* (*controller)(), bool paintsFreely = false) {
    return {.controller = controller, .superMoveGate = false, .ghostFirstChild = false, .stopsCreamSound = false, .paintsFreely = paintsFreely};
}
}  // namespace

const PaintPolicy Cake1Paint::kPolicy{.controller = InstanceOf<Cake1Obj>};

const PaintPolicy UnicornCake1Paint::kPolicy{
    .controller = InstanceOf<UnicornCake1Obj>,
    .superMoveGate = false,
};

const PaintPolicy RandCakePaint::kPolicy{
    .controller = InstanceOf<RandCakeObj>,
    .stopsCreamSound = false,
};

const PaintPolicy DoubleCakePaint::kPolicy = PlainBrush(InstanceOf<Cake1Obj>);
const PaintPolicy Cake0Paint::kPolicy = PlainBrush(InstanceOf<Cake0Obj>);
// The free-painting screen finishes a step by itself at 94 % painted: what is left is slivers
// along the edges that a child cannot find (docs/decorating.md).
const PaintPolicy CakeSamplePaint::kPolicy = [] {
    PaintPolicy p = PlainBrush(InstanceOf<CakeSampleObj>, true);
    p.finishesAt = 94.0f;
    return p;
}();

// ---------------------------------------------------------------- coverage points

namespace {
constexpr SpriteField kIcing{"Icing", &CoveragePoint::Icing};
constexpr SpriteField kIcing1{"Icing1", &CoveragePoint::Icing1};
constexpr SpriteField kIcing2{"Icing2", &CoveragePoint::Icing2};
constexpr SpriteField kFrontIcing{"FrontIcing", &CoveragePoint::FrontIcing};
constexpr SpriteField kFrontIcing1{"FrontIcing1", &CoveragePoint::FrontIcing1};
constexpr SpriteField kFrontIcing2{"FrontIcing2", &CoveragePoint::FrontIcing2};

// Base cream as designed: the next button from 16 to 19 points, complete at n - 5.
constexpr CoveragePolicy BaseCreamRow(StepController* (*controller)(), bool sound = true) {
    return {.controller = controller, .sound = sound, .unmasks = {kIcing}};
}

// Front icing as designed: the next button from 9 to 10 points, complete at n - 1.
constexpr CoveragePolicy FrontIcingRow(StepController* (*controller)(), bool sound = true) {
    return {.controller = controller, .step = 1, .baseCream = false, .nextFrom = 9, .nextTo = 10, .tick = 1,
            .completeAt = -1, .sound = sound, .unmasks = {kFrontIcing}};
}
}  // namespace

const CoveragePolicy Cream1Mask::kPolicy = BaseCreamRow(InstanceOf<Cake1Obj>);
const CoveragePolicy UnicornCream1Mask::kPolicy = BaseCreamRow(InstanceOf<UnicornCake1Obj>);
const CoveragePolicy RandCreamMask::kPolicy = BaseCreamRow(InstanceOf<RandCakeObj>, false);

const CoveragePolicy DoubleCreamMask::kPolicy{
    .controller = InstanceOf<Cake1Obj>,
    .maskScale = 0.4f,
    .fillOver = 59,
    .nextFrom = 36,
    .nextTo = 44,
    .completeAt = 53,
    .relativeToPoints = false,
    .unmasks = {kIcing1, kIcing2},
};

const CoveragePolicy Cream0Mask::kPolicy{
    .controller = InstanceOf<Cake0Obj>,
    .fillOver = 40,
    .tick = -1,
    .completeAt = 41,
    .relativeToPoints = false,
    .sound = false,
    .unmasks = {kIcing},
};

const CoveragePolicy FrontIcing1Mask::kPolicy = FrontIcingRow(InstanceOf<Cake1Obj>);
const CoveragePolicy UnicornFrontIcing1Mask::kPolicy = FrontIcingRow(InstanceOf<UnicornCake1Obj>);
const CoveragePolicy RandFrontIcingMask1::kPolicy = FrontIcingRow(InstanceOf<RandCakeObj>, false);

const CoveragePolicy DoubleFrontIcingMask::kPolicy{
    .controller = InstanceOf<Cake1Obj>,
    .step = 1,
    .baseCream = false,
    .maskScale = 0.45f,
    .nextFrom = 13,
    .nextTo = 17,
    .tick = 1,
    .completeAt = 23,
    .relativeToPoints = false,
    .unmasks = {kFrontIcing1, kFrontIcing2},
};

const CoveragePolicy FrontIcing0Mask::kPolicy{
    .controller = InstanceOf<Cake0Obj>,
    .step = 1,
    .baseCream = false,
    .fillOver = 21,
    .nextFrom = 11,
    .nextTo = 14,
    .tick = -1,
    .completeAt = 22,
    .relativeToPoints = false,
    .sound = false,
    .unmasks = {kFrontIcing},
};

}  // namespace cs

// The free-draw surface is an engine component that only the sample screen uses; registering it
// with the game keeps it in the build whatever the linker drops from the engine library.
using cs::PaintSurface;
CS_REGISTER_COMPONENT(PaintSurface)

using namespace cs;
CS_REGISTER_COMPONENT(Cake1Obj)
CS_REGISTER_COMPONENT(UnicornCake1Obj)
CS_REGISTER_COMPONENT(RandCakeObj)
CS_REGISTER_COMPONENT(Cake0Obj)
CS_REGISTER_COMPONENT(DoubleCakeObj)
CS_REGISTER_COMPONENT(CakeSampleObj)
CS_REGISTER_COMPONENT(Cake1Drag)
CS_REGISTER_COMPONENT(UnicornCake1Drag)
CS_REGISTER_COMPONENT(RandCakeDrag)
CS_REGISTER_COMPONENT(DoubleCakeDrag)
CS_REGISTER_COMPONENT(Cake0Drag)
CS_REGISTER_COMPONENT(CakeSampleDrag)
CS_REGISTER_COMPONENT(Cake1Paint)
CS_REGISTER_COMPONENT(UnicornCake1Paint)
CS_REGISTER_COMPONENT(RandCakePaint)
CS_REGISTER_COMPONENT(DoubleCakePaint)
CS_REGISTER_COMPONENT(Cake0Paint)
CS_REGISTER_COMPONENT(CakeSamplePaint)
CS_REGISTER_COMPONENT(Cream1Mask)
CS_REGISTER_COMPONENT(UnicornCream1Mask)
CS_REGISTER_COMPONENT(RandCreamMask)
CS_REGISTER_COMPONENT(DoubleCreamMask)
CS_REGISTER_COMPONENT(Cream0Mask)
CS_REGISTER_COMPONENT(FrontIcing1Mask)
CS_REGISTER_COMPONENT(UnicornFrontIcing1Mask)
CS_REGISTER_COMPONENT(RandFrontIcingMask1)
CS_REGISTER_COMPONENT(DoubleFrontIcingMask)
CS_REGISTER_COMPONENT(FrontIcing0Mask)
