// The showcase scene's behaviour, shown while the game has no scenes of its own: the bar fills
// in a loop, the big button counts cakes on the label and bounces the cake, a touch on the cake
// bounces it too, and the cake leans a little towards the pointer. Sits on the cake's node (the
// node with the cake's collider). Uses only the engine's public headers.
#pragma once

#include "platform/engine/Engine.h"

namespace cs {

class ShowcaseObj : public Behaviour {
public:
    Text* Label = nullptr;     // counts the cakes
    Image* Bar = nullptr;      // a filled image; fills from empty to full, again and again
    float FillSeconds = 2.0f;  // one fill of the bar
    float MaxLean = 8.0f;      // degrees the cake leans towards the pointer
    int Baked = 0;

    void Start() override;
    void Update() override;
    void OnPointerDown(const PointerEvent&) override { Bounce(); }
    // The big button.
    void Bake();

    static void Describe(FieldSet<ShowcaseObj>& f) {
        f.Bind("Label", &ShowcaseObj::Label).Required();
        f.Bind("Bar", &ShowcaseObj::Bar).Required();
        f.Bind("FillSeconds", &ShowcaseObj::FillSeconds);
        f.Bind("MaxLean", &ShowcaseObj::MaxLean);
        f.State("Baked", &ShowcaseObj::Baked);
        f.Method("Bake", &ShowcaseObj::Bake);
    }

private:
    void Bounce();
    Vec3 restScale_{1.0f, 1.0f, 1.0f};
};

}  // namespace cs
