// Shows a random oven picture: each time it is enabled, its image takes one of `OvenSP` chosen
// uniformly at random. An empty list leaves the picture as it is.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class RandOven : public Behaviour {
public:
    std::vector<SpriteRef> OvenSP;
    Image* OvenObj = nullptr;  // the image to set

    void OnEnable() override;

    static void Describe(FieldSet<RandOven>& f) {
        f.Bind("OvenSP", &RandOven::OvenSP);
        f.Bind("OvenObj", &RandOven::OvenObj);
    }
};

}  // namespace cs
