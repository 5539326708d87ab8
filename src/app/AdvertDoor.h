// The advert door: what the game's lowest floor asks of the advert layer (the banner, an
// interstitial at a placement, the analytics start, the addresses of the configuration). The
// advert configuration holder (ads/AssignAdIds_ZK) opens it when it becomes the holder of the run
// and closes it when it goes, so the main controller, the start-up screens and the reminders use
// adverts without standing on the advert floor. With no holder in the scene the door is shut
// (`Adverts()` is null) and those calls do nothing.
// Depends on the engine's fields (the placement's names in scene files).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Fields.h"

namespace cs {

// Where an interstitial is requested from.
enum class Adspref { Menu, Selection, GameEnd, GamePause, JustStatic, Ingame };
template <> struct EnumTable<Adspref> {
    static const std::vector<std::pair<std::string, Adspref>>& Entries();
};
const char* AdsprefName(Adspref placement);

// Showing the privacy notice counts as consent to personalised adverts for the moment; the
// advert start-up clears it again.
inline bool PersonalisedAdsConsent = false;

class AdvertDoor {
public:
    virtual ~AdvertDoor() = default;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // The configured banner is meant to show (not switched to "hideBanner").
    virtual bool BannerWanted() const = 0;
    virtual void CallingAdsThroughAssignIds(Adspref placement, bool oneToOne) = 0;
    virtual void StartAnalytics() = 0;
    // A device under 2101 MB of memory: no retention report, remote update or reminders.
    virtual bool LowEndDevice() const = 0;
    virtual const std::string& PrivacyPolicyPage() const = 0;
    virtual const std::string& RatePage() const = 0;
};

// The open door, or null.
AdvertDoor* Adverts();
// The holder of the run opens the door; closing is ignored unless `door` is the open one.
void OpenAdvertDoor(AdvertDoor* door);
void CloseAdvertDoor(AdvertDoor* door);

}  // namespace cs
