// The painting-settings holders; see DrawingSettings.h.
#include "decorate/DrawingSettings.h"

namespace cs {

// Pairs each enumerator with its text name. The table is built on the first call and shared by
// reference afterwards; a new PaintingType needs a row here.
const std::vector<std::pair<std::string, PaintingType>>& EnumTable<PaintingType>::Entries() {
    static const std::vector<std::pair<std::string, PaintingType>> entries = {
        {"ColorPainting", PaintingType::ColorPainting}, {"SpritePainting", PaintingType::SpritePainting}};
    return entries;
}

}  // namespace cs

using cs::DrawingHandler;
using cs::DrawingManager;
CS_REGISTER_COMPONENT(DrawingHandler)
CS_REGISTER_COMPONENT(DrawingManager)
