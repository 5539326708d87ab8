// The customer catalogue, filled in the scene file: one entry per customer with its three faces
// (0 neutral, 1 happy, 2 sad). A customer's catalogue index is the number after the comma in the
// name of its portrait object ("Ava,3").
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/Fields.h"

namespace cs {

struct Customers {
    std::vector<SpriteRef> CustImgs;
    static void Describe(FieldSet<Customers>& f) { f.Bind("CustImgs", &Customers::CustImgs); }
};

struct CustData {
    std::vector<Customers> MyCust;
    static void Describe(FieldSet<CustData>& f) { f.Bind("MyCust", &CustData::MyCust); }
};

// The catalogue index carried by a portrait name: the second comma-separated piece as a decimal
// integer. Nothing when the name has no such piece.
std::optional<int> CustomerIndexFromName(std::string_view name);

}  // namespace cs
