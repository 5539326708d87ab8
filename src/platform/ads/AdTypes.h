// What both advert SDK interfaces share: where on the screen a banner sits. Kept apart so a
// facade of either network can name a position without knowing the other network.
#pragma once

namespace cs::ads {

// Banner placement on the screen; the numbers are those the advert configuration stores.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

}  // namespace cs::ads
