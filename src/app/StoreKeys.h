// Every key the game keeps in the progress store, in one place. The texts are what stored files,
// driver scripts and earlier versions of the game hold: they never change. A constant is named as
// its key where the key is a plain name ("_FirstTime" is FirstTime). Keys made of an object's name
// (an unlocked customer, oven or plate) come from the scene, not from here.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/GameKeys.h"

namespace cs::keys {

// ---- the player's progress
inline constexpr std::string_view CakeNum = "CakeNum";              // orders served; the next order's number
inline constexpr std::string_view CakeHeart = "CakeHeart";          // + an order's number: the hearts it earned (0 to 3)
// The key of the hearts order `order` earned.
inline std::string CakeHeartOf(int order) { return std::string(CakeHeart) + std::to_string(order); }
inline constexpr std::string_view HeartsCollect = "HeartsCollect";  // the hearts balance (app/Hearts.h only)
inline constexpr std::string_view IngreToUnlock = "IngreToUnlock";  // ingredients unlocked
inline constexpr std::string_view BarValPref = "BarValPref";        // the next ingredient's bar, 0 to 1
inline constexpr std::string_view GiftPercent = "GiftPercent";      // the gift's bar, 0 to 1
inline constexpr std::string_view GiftPref = "GiftPref";            // game-scene loads, paces the gift and rating offers
inline constexpr std::string_view CustPref = "CustPref";            // the order's customer
inline constexpr std::string_view BgPref = "BgPref";                // the kitchen chosen
inline constexpr std::string_view OvenUsePref = "OvenUsePref";      // the oven in use
inline constexpr std::string_view PlateUsePref = "PlateUsePref";    // the plate in use

// ---- counters and marks of the game's own
inline constexpr std::string_view oneTime = "oneTime";          // game-scene loads
inline constexpr std::string_view OnlyOneTime = "OnlyOneTime";  // game-scene loads started (the first offers)
inline constexpr std::string_view FirstTime = "_FirstTime";     // the first customer was chosen
inline constexpr std::string_view RateClick = "RateClick";      // the store page was opened to rate
inline constexpr std::string_view StartHour = "StartHour";      // when the gift period started (ticks)
inline constexpr std::string_view StartDate = "StartDate";      // the first day played (ticks)
inline constexpr std::string_view NotificationSent = "NotificationSent";  // the reminders are scheduled
inline constexpr std::string_view PrivacyPolicy = "PrivacyPolicy";        // the privacy notice accepted

// ---- the player's settings (0 on, 1 off)
inline constexpr std::string_view SoundPref = "SoundPref";
inline constexpr std::string_view VibrationPref = "VibrationPref";

// ---- adverts: the remote switches as last delivered, the units in use, the banners shown
inline constexpr std::string_view updateCounter = "updateCounter";
inline constexpr std::string_view show_banner = "show_banner";
inline constexpr std::string_view banner_type = "banner_type";
inline constexpr std::string_view Show_ZK = "Show_ZK";
inline constexpr std::string_view quarnBanner = "quarnBanner";
inline constexpr std::string_view LovinID = "LovinID";
inline constexpr std::string_view BannerID = "BannerID";
inline constexpr std::string_view InterstitialID = "InterstitialID";
inline constexpr std::string_view RewardedAdID = "RewardedAdID";
inline constexpr std::string_view AppopenID = "AppopenID";
inline constexpr std::string_view BigbannerAdID = "BigbannerAdID";
inline constexpr std::string_view BannerStatus = "BannerStatus";
inline constexpr std::string_view BigBannerStatus = "BigBannerStatus";
inline constexpr std::string_view Score = "Score";  // the advert test console's counter

// ---- the labs' choices (OrderLab, DecorLab)
inline constexpr std::string_view LabBake = "LabBake";
inline constexpr std::string_view LabCream = "LabCream";
inline constexpr std::string_view LabCreamBool = "LabCreamBool";
inline constexpr std::string_view LabScreen = "LabScreen";
inline constexpr std::string_view LabPopupAt = "LabPopupAt";
inline constexpr std::string_view LabPopupFor = "LabPopupFor";

}  // namespace cs::keys

namespace cs {
// The keys the platform acts on, as the game hands them to it at start-up (GameKeys.h): the orders
// served measure the player's progress, and the vibration switch.
inline GameKeys GameStoreKeys() { return {std::string(keys::CakeNum), std::string(keys::VibrationPref)}; }
}  // namespace cs
