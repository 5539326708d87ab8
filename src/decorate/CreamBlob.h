// A copied template that removes itself: the cream blobs of ColDetect go after `lifetime` seconds.
// Depends on the engine's public headers.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class CreamBlob : public Behaviour {
public:
    float lifetime = 2.0f;

    void Start() override;

    static void Describe(FieldSet<CreamBlob>& f) { f.Bind("lifetime", &CreamBlob::lifetime); }

private:
    Sequence Expire();
};

}  // namespace cs
