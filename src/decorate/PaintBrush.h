// The brush of a painting step ("BaseBrush" for the base cream, "CreamBrush" for the icing). A
// press anywhere on the screen grabs it and puts its painting tip (the object tagged "Brushing")
// under the finger at once, so it paints where the child touches, not on the way from its home
// spot; while held it trails the finger smoothly (15 x the frame time per frame) with the tip as
// the point that follows, leans right when moving right and left when moving left, and jumps home
// when the finger lifts. Its first child holds its particles; an object tagged
// "Brushing" below it carries the trigger collider the coverage points (or free-draw surfaces)
// react to.
//
// One implementation serves the six paint classes of Families.h; each one's PaintPolicy names its
// controller, its input gate and what it paints on.
// Depends on the engine's public headers, StepController, MainController (the cream sound, the
// input gate) and PaintSurface.
#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Tween.h"

namespace cs {

class StepController;
class PaintSurface;

struct PaintPolicy {
    StepController* (*controller)() = nullptr;
    bool superMoveGate = true;      // presses and holds need _SuperMove
    bool ghostFirstChild = true;
    bool stopsCreamSound = true;    // at release
    bool paintsFreely = false;      // enables a free-draw surface while pressed, instead of PressBool
    // Free-draw: the step completes by itself once this share (percent) of the surface is painted,
    // as with the next button; what is left then is specks a child cannot find. 0: only the button.
    float finishesAt = 0.0f;
};

class PaintBrush : public Behaviour {
public:
    explicit PaintBrush(const PaintPolicy& policy) : policy_(policy) {}

    Vec3 offset{};
    Vec3 Pos{};
    Vec3 Cpos{};
    int Sort = 0;
    Vec3 Scal{1.0f, 1.0f, 1.0f};
    Node* PObj = nullptr;

    void Start() override;
    void Update() override;

    template <class F> static void DescribeShared(F& f, const PaintPolicy&) {
        f.PollsPointer();  // a press anywhere grabs it: it reads the pointer in Update
        f.State("offset", &PaintBrush::offset);
        f.State("Pos", &PaintBrush::Pos);
        f.State("Cpos", &PaintBrush::Cpos);
        f.State("Sort", &PaintBrush::Sort);
        f.State("Scal", &PaintBrush::Scal);
        f.State("PObj", &PaintBrush::PObj);
    }

private:
    void Press(StepController& c);
    void Hold(StepController& c);
    void Release(StepController* c);
    void StartPulse();
    void TurnTo(float degrees, float duration);
    // The free-draw surface this brush paints on: BaseLayer for "BaseBrush", FaceCream for "CreamBrush".
    PaintSurface* Surface(StepController& c) const;
    void SwitchSurface(PaintSurface* surface, bool on);
    // Paints the whole of a free-draw surface (a step that completed by itself).
    static void PaintAll(PaintSurface& surface);
    // Brush position minus its painting tip's, as the brush stands now (its lean turns the tip).
    Vec3 TipOffset() const;

    const PaintPolicy& policy_;
    TweenRef pulse_;
    TweenRef turn_;
    TweenRef jump_;
    TweenRef showNext_;
};

}  // namespace cs
