// A coverage point of a painting step. Every physics step while the brush's "Brushing" collider
// overlaps it with the finger down, it counts once: it leaves a sprite mask piece under the brush
// (so the cream, drawn only inside masks, shows there), raises the controller's MaskCount and the
// fill bar, shows the next button within a fixed range of counts, and deactivates itself. When
// nearly every point has been counted, or every point left is a hole inside paint (too small a
// spot for a child to find), the step completes by itself: the whole sprite shows, the fill bar
// is full, the masks and points go, and the controller advances; a base cream completed so is a
// perfect cream.
//
// One implementation serves the ten coverage classes of Families.h; each one's CoveragePolicy
// holds its thresholds, its mask scale and which sprites it unmasks.
// Depends on the engine's public headers, StepController, MainController (the cream sound, the
// tick images) and GameManager.
#pragma once

#include <array>

#include "platform/engine/Components.h"

namespace cs {

class StepController;
class CoveragePoint;

// A sprite field of a coverage point, by name.
struct SpriteField {
    const char* name = nullptr;
    SpriteRenderer* CoveragePoint::*member = nullptr;
};

struct CoveragePolicy {
    StepController* (*controller)() = nullptr;
    int step = 0;                 // the controller's count while this step paints
    bool baseCream = true;        // removes the trigger shapes, shows FrontIcing, sets perfectCream
    float maskScale = 0.35f;
    int fillOver = 0;             // the fill is MaskCount / this; 0: the number of points
    int nextFrom = 16;            // the next button shows for counts nextFrom..nextTo
    int nextTo = 19;
    int tick = 0;                 // MainController.Ticks index faded in with the happy face; -1: neither
    int completeAt = -5;          // completes at this count ...
    bool relativeToPoints = true; // ... counted from the number of points
    bool sound = true;            // plays CreamSound while counting
    // Points nearer each other than this, in the points' own space, are neighbours (the screens'
    // grids are 0.43 to 0.9 apart, so a point's neighbours are the points round it). A point left
    // unpainted whose neighbours are all painted is a hole inside paint, a spot too small for a
    // child to find: once at least nextFrom points are painted and every point left is such a
    // hole, the step completes by itself, as at completeAt. 0: only completeAt.
    float neighbourReach = 0.95f;
    std::array<SpriteField, 2> unmasks{};
};

class CoveragePoint : public Behaviour {
public:
    explicit CoveragePoint(const CoveragePolicy& policy) : policy_(policy) {}

    Node* MaskParent = nullptr;
    Node* MaksCols = nullptr;
    Node* MaskPiece = nullptr;
    SpriteRenderer* Icing = nullptr;
    SpriteRenderer* Icing1 = nullptr;
    SpriteRenderer* Icing2 = nullptr;
    SpriteRenderer* FrontIcing = nullptr;
    SpriteRenderer* FrontIcing1 = nullptr;
    SpriteRenderer* FrontIcing2 = nullptr;
    Vec3 Pos{};
    Node* oo = nullptr;

    void OnTriggerStay(Collider2D& other) override;

    // The count at which a step of n points completes by itself.
    static int CompletionCount(const CoveragePolicy& p, int points);

    template <class F> static void DescribeShared(F& f, const CoveragePolicy& p) {
        f.Bind("MaskParent", &CoveragePoint::MaskParent).Required();
        f.Bind("MaksCols", &CoveragePoint::MaksCols).Required();
        f.Bind("MaskPiece", &CoveragePoint::MaskPiece).Required();
        for (const SpriteField& s : p.unmasks)
            if (s.name) f.Bind(s.name, s.member);
        if (p.baseCream) f.Bind("FrontIcing", &CoveragePoint::FrontIcing);
        f.State("Pos", &CoveragePoint::Pos);
        f.State("oo", &CoveragePoint::oo);
    }

    // Every point of `points` still unpainted has neighbours (nearer than `reach`), all painted.
    static bool NothingLeftToFind(const Node* points, float reach);

private:
    void Complete(StepController& c);

    const CoveragePolicy& policy_;
};

}  // namespace cs
