// Cream blobs left on the cake while brushing: on every physics step that the brush's "CreamCol"
// object touches this object's trigger with the finger down, contact time adds up (twice the step);
// each time it reaches 0.32 a copy of the blob template is placed, without a parent, under the
// brush, tinted SetColor. That is a blob about every 0.16 s of contact. On the random cake it sits
// on the cream sprite, whose trigger goes when the base-cream step ends, which ends the blobs.
// Depends on the engine's public headers.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class ColDetect : public Behaviour {
public:
    Color SetColor{};
    Node* Prefa = nullptr;
    Node* oo = nullptr;
    float val = 0.0f;

    void OnTriggerStay(Collider2D& other) override;

    static void Describe(FieldSet<ColDetect>& f) {
        f.Bind("SetColor", &ColDetect::SetColor);
        f.Bind("Prefa", &ColDetect::Prefa).Required();
        f.State("oo", &ColDetect::oo);
        f.State("val", &ColDetect::val);
    }
};

}  // namespace cs
