// The six decoration families and their tools, by the names the screens use. Each class is the
// shared behaviour (StepController, DragItem, PaintBrush, CoveragePoint) with one row of the
// policy tables in Families.cpp, where the differences stand side by side:
//
//   controller          drag tool          brush               base cream           front icing
//   Cake1Obj            Cake1Drag          Cake1Paint          Cream1Mask           FrontIcing1Mask
//   UnicornCake1Obj     UnicornCake1Drag   UnicornCake1Paint   UnicornCream1Mask    UnicornFrontIcing1Mask
//   RandCakeObj         RandCakeDrag       RandCakePaint       RandCreamMask        RandFrontIcingMask1
//   Cake0Obj            Cake0Drag          Cake0Paint          Cream0Mask           FrontIcing0Mask
//   DoubleCakeObj       DoubleCakeDrag *   DoubleCakePaint *   DoubleCreamMask *    DoubleFrontIcingMask *
//   CakeSampleObj       CakeSampleDrag     CakeSamplePaint     (free-draw surfaces)
//
// * The double-cake tools report to Cake1Obj: the double-cake screen is a Cake1Obj with a second
//   tier (CakeCream2, FrontIcing2). No tool reports to DoubleCakeObj.
// RandCakeObj adds the random design to the shared behaviour and has a file of its own,
// RandomCake.h; its policy row stays in Families.cpp with the others.
// Depends on the four shared behaviours and RandomCake.h.
#pragma once

#include "decorate/CoveragePoint.h"
#include "decorate/DecorShared.h"
#include "decorate/DragItem.h"
#include "decorate/PaintBrush.h"
#include "decorate/RandomCake.h"
#include "decorate/StepController.h"

namespace cs {

// One family member: the shared behaviour with its class's policy.
template <class Self, class Base> class FamilyOf : public Base {
public:
    FamilyOf() : Base(Self::kPolicy) {}
    static void Describe(FieldSet<Self>& f) { Base::DescribeShared(f, Self::kPolicy); }
};

template <class Self> using ControllerOf = InstancedAs<Self, FamilyOf<Self, StepController>>;

#define CS_DECOR_CONTROLLER(Name) \
    class Name final : public ControllerOf<Name> { \
    public: \
        static const ControllerPolicy kPolicy; \
    }
#define CS_DECOR_MEMBER(Name, Base, Policy) \
    class Name final : public FamilyOf<Name, Base> { \
    public: \
        static const Policy kPolicy; \
    }

CS_DECOR_CONTROLLER(Cake1Obj);
CS_DECOR_CONTROLLER(UnicornCake1Obj);
CS_DECOR_CONTROLLER(Cake0Obj);
CS_DECOR_CONTROLLER(DoubleCakeObj);
CS_DECOR_CONTROLLER(CakeSampleObj);

CS_DECOR_MEMBER(Cake1Drag, DragItem, DragPolicy);
CS_DECOR_MEMBER(UnicornCake1Drag, DragItem, DragPolicy);
CS_DECOR_MEMBER(RandCakeDrag, DragItem, DragPolicy);
CS_DECOR_MEMBER(DoubleCakeDrag, DragItem, DragPolicy);
CS_DECOR_MEMBER(Cake0Drag, DragItem, DragPolicy);
CS_DECOR_MEMBER(CakeSampleDrag, DragItem, DragPolicy);

CS_DECOR_MEMBER(Cake1Paint, PaintBrush, PaintPolicy);
CS_DECOR_MEMBER(UnicornCake1Paint, PaintBrush, PaintPolicy);
CS_DECOR_MEMBER(RandCakePaint, PaintBrush, PaintPolicy);
CS_DECOR_MEMBER(DoubleCakePaint, PaintBrush, PaintPolicy);
CS_DECOR_MEMBER(Cake0Paint, PaintBrush, PaintPolicy);
CS_DECOR_MEMBER(CakeSamplePaint, PaintBrush, PaintPolicy);

CS_DECOR_MEMBER(Cream1Mask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(UnicornCream1Mask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(RandCreamMask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(DoubleCreamMask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(Cream0Mask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(FrontIcing1Mask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(UnicornFrontIcing1Mask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(RandFrontIcingMask1, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(DoubleFrontIcingMask, CoveragePoint, CoveragePolicy);
CS_DECOR_MEMBER(FrontIcing0Mask, CoveragePoint, CoveragePolicy);

#undef CS_DECOR_CONTROLLER
#undef CS_DECOR_MEMBER

}  // namespace cs
