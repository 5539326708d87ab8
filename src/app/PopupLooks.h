// How the popups come and go, side by side: the alpha of each one's backdrop, how long it and the
// sheet take to come in and to go, and the eases. A row is the settings popup's look with what
// differs; each popup reads its own row (serve::ShowBackdrop, HideBackdrop, HandOverBackdrop,
// SlideOut). Where the sheet comes to rest is the popup's own.
#pragma once

#include "platform/engine/Tween.h"

namespace cs {

struct PopupLook {
    // Opening: the backdrop fades to `backdrop` over `backdropIn`; the sheet slides in over
    // `sheetIn` with `sheetInEase`.
    float backdrop = 0.9f;
    float backdropIn = 0.35f;
    float sheetIn = 0.75f;
    Ease sheetInEase = Ease::Spring;
    // Closing by its cross: the backdrop fades to `backdropLeft` over `backdropOut`, the sheet
    // slides to `sheetAway` (its anchored y) over `sheetOut` with `sheetOutEase`.
    float backdropLeft = 0.0f;
    float backdropOut = 0.4f;
    float sheetAway = 1679.0f;
    float sheetOut = 0.4f;
    Ease sheetOutEase = Ease::InBack;
    // Switching off at once (handing over to the next popup, or a close without a slide): the
    // backdrop goes to 0 in this time.
    float handOver = 0.1f;
    // A reveal inside the popup (the gift's, the unlock's): its own backdrop's alpha and times.
    float reveal = 0.8f;
    float revealIn = 0.3f;
    float revealOut = 0.1f;
};

namespace popups {

// `look` with `change` made to it.
template <typename Change>
constexpr PopupLook Like(PopupLook look, Change change) {
    change(look);
    return look;
}

// clang-format off
inline constexpr PopupLook kSettings{};
inline constexpr PopupLook kPlateOvenUnlock = kSettings;
inline constexpr PopupLook kCakeMenu = Like(kSettings, [](PopupLook& l) { l.backdrop = 0.95f; l.backdropLeft = 0.1f; });
inline constexpr PopupLook kRateUs = Like(kSettings, [](PopupLook& l) {
    l.backdropIn = 0.3f; l.sheetInEase = Ease::InOutBack;
    l.backdropLeft = 0.1f; l.backdropOut = 0.3f; l.sheetAway = -1500.0f; l.sheetOut = 0.5f; l.sheetOutEase = Ease::InOutBack; });
inline constexpr PopupLook kGift = Like(kSettings, [](PopupLook& l) {
    l.backdrop = 0.75f; l.sheetIn = 1.2f; l.backdropOut = 0.2f; l.sheetOut = 0.2f; l.sheetOutEase = kDefaultEase; });
inline constexpr PopupLook kGiftOnButton = Like(kGift, [](PopupLook& l) { l.backdrop = 1.0f; });
inline constexpr PopupLook kOrderComplete = Like(kSettings, [](PopupLook& l) { l.sheetIn = 0.5f; l.sheetInEase = Ease::OutBack; });
inline constexpr PopupLook kOrderCheck = Like(kSettings, [](PopupLook& l) { l.backdrop = 0.8f; });
inline constexpr PopupLook kNewIngredient = Like(kSettings, [](PopupLook& l) {
    l.backdrop = 1.0f; l.backdropIn = 0.02f; l.sheetOutEase = kDefaultEase; });
inline constexpr PopupLook kIngredientList = Like(kSettings, [](PopupLook& l) { l.backdrop = 1.0f; l.backdropIn = 0.02f; });
inline constexpr PopupLook kSkipCover = Like(kSettings, [](PopupLook& l) { l.backdrop = 1.0f; l.backdropIn = 0.02f; });
// clang-format on

}  // namespace popups
}  // namespace cs
