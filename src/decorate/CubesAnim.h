// The cube cascade of the chocolate toppings: the cubes of the right and the left half, authored
// in their final places and inactive, drop into place one after another on both halves at once
// when the behaviour is enabled (each 0.07 s after the one before, falling 0.3 s). CubesAnim moves
// world objects by 0.5 units; CubesAnimImg does the same for UI images, by 50 UI units.
// Depends on the engine's public headers.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class CubeCascade : public Behaviour {
public:
    explicit CubeCascade(bool ui) : ui_(ui) {}

    std::vector<Node*> RightSide_Items;
    std::vector<Node*> LeftSide_Items;

    void OnEnable() override;

    template <class F> static void DescribeShared(F& f) {
        f.Bind("RightSide_Items", &CubeCascade::RightSide_Items);
        f.Bind("LeftSide_Items", &CubeCascade::LeftSide_Items);
    }

private:
    Sequence Drop(std::vector<Node*> items);
    void DropOne(Node* item) const;

    bool ui_ = false;
};

class CubesAnim final : public CubeCascade {
public:
    CubesAnim() : CubeCascade(false) {}
    static void Describe(FieldSet<CubesAnim>& f) { DescribeShared(f); }
};

class CubesAnimImg final : public CubeCascade {
public:
    CubesAnimImg() : CubeCascade(true) {}
    static void Describe(FieldSet<CubesAnimImg>& f) { DescribeShared(f); }
};

}  // namespace cs
