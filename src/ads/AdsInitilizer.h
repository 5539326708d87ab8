// Advert start-up, once per app run: `CallAdsNow()` (bound to the privacy notice's accept
// actions) measures the free memory, clears the personalised-adverts consent and, a second later
// and then every 30 s while the device stays offline, starts the advert networks the memory and
// the remote "RamAvailability" switch allow: the mediation SDK first, then the second network.
// Lives on the advert configuration object (kept across loads), so the offline loop outlives the
// start-up scene.
#pragma once

#include <string>

#include "app/AdvertDoor.h"
#include "platform/engine/Components.h"

namespace cs {

// The memory probe of advert start-up.
struct raminfo {
    static inline bool onlyQuarn = false;  // start only the second network
    static inline bool ADs_Init = true;    // start adverts at all
    static inline std::string InfoRam;     // last measured free memory, whole megabytes
    static void MyStart();
    // 800 MB or more: everything; 350 to 799: the second network only; below 350: nothing.
    static void CheckRamStatus(int megabytes);
};

class AdsInitilizer : public InstancedBehaviour<AdsInitilizer, InstanceWins::First> {
public:
    // Consent to personalised adverts; the privacy notice sets it as it shows.
    // The consent the privacy notice gave (app/AdvertDoor.h).
    static inline bool& PersonlizedAds = PersonalisedAdsConsent;
    // What the SDKs are told: the consent, except in a family build (`IsForFamily`, or no holder
    // to say otherwise), whose adverts are never personalised, however often the notice shows.
    static bool PersonalisedAllowed();

    void Awake() override;
    void OnDestroy() override;
    void CallAdsNow();
    void InitlizeAdNetworks();

    static void Describe(FieldSet<AdsInitilizer>& f) {
        f.Method("CallAdsNow", &AdsInitilizer::CallAdsNow);
        f.Method("InitlizeAdNetworks", &AdsInitilizer::InitlizeAdNetworks);
    }

private:
    Sequence StartUp();
    bool started_ = false;
};

}  // namespace cs
