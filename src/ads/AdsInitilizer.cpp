// Advert start-up; see AdsInitilizer.h.
#include "ads/AdsInitilizer.h"

#include "ads/AssignAdIds_ZK.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

// When the memory can't be read, both flags keep their values; after Awake's reset that means both
// networks are allowed.
void raminfo::MyStart() {
    const std::optional<MemoryFacts> facts = Game().Memory().Read();
    if (!facts) {
        Log("Could not get Memory Info");
        return;
    }
    // Whole-number division rounds down: 819199 kB gives 799, which allows the second network
    // only, while 819200 kB gives 800 and allows both.
    InfoRam = std::to_string(facts->availableKb / 1024);
    CheckRamStatus(std::stoi(InfoRam));
}

void raminfo::CheckRamStatus(int megabytes) {
    if (megabytes >= 800) {
        ADs_Init = true;
        onlyQuarn = false;
    } else if (megabytes >= 350) {
        ADs_Init = true;
        onlyQuarn = true;
    } else {
        // onlyQuarn may stay stale here, as InitlizeAdNetworks reads it only when ADs_Init is
        // true.
        ADs_Init = false;
    }
}

void AdsInitilizer::Awake() {
    // A duplicate must not wipe what the surviving instance has already measured.
    if (instance != this) return;
    // The first of a run: what an earlier run in this process measured does not carry over.
    raminfo::onlyQuarn = false;
    raminfo::ADs_Init = true;
    raminfo::InfoRam.clear();
}

void AdsInitilizer::OnDestroy() {
}

void AdsInitilizer::CallAdsNow() {
    // Bound on every scene's privacy notice and run again when a returning player skips it: only
    // the first call of the run starts anything.
    if (instance && instance != this) {
        instance->CallAdsNow();
        return;
    }
    if (started_) return;
    started_ = true;
    raminfo::MyStart();
    // Sits behind the started_ test, so a repeated call leaves consent given since then untouched.
    PersonlizedAds = false;
    StartSequence(StartUp());
}

// Tests the network at about 1, 31 and 61 s and so on, and ends after the first success.
Sequence AdsInitilizer::StartUp() {
    co_await WaitRealtime(1.0f);
    while (true) {
        if (Game().Network().IsReachable()) {
            InitlizeAdNetworks();
            co_return;
        }
        co_await WaitRealtime(30.0f);
    }
}

void AdsInitilizer::InitlizeAdNetworks() {
    IntiizeLovin_ZK* mediation = IntiizeLovin_ZK::instance;
    IntitializeQuarnAds_ZK* second = IntitializeQuarnAds_ZK::instance;
    bool startMediation = false;
    bool startSecond = false;
    // Only the exact text "true" makes the memory result count. At 500 MB it starts the second
    // network alone; with other text both start, unless SetLowEndDevices holds mediation back.
    if (Game().Remote().GetString("RamAvailability") == "true") {
        if (raminfo::ADs_Init) {
            startSecond = true;
            startMediation = !raminfo::onlyQuarn;
        }
    } else {
        startSecond = true;
        // Without an id holder mediation is started.
        startMediation = !(AdIds() && AdIds()->SetLowEndDevices);
    }
    Log(std::string("Advert start-up: mediation ") + (startMediation ? "on" : "off") + ", second network " +
        (startSecond ? "on" : "off"));
    if (startMediation) {
        // A missing facade is only logged, so the other network still gets its start.
        if (mediation) mediation->CallAds();
        else Log("Advert start-up: no mediation facade in the scene");
    }
    if (startSecond) {
        if (second) second->CallAds();
        else Log("Advert start-up: no second-network facade in the scene");
    }
}

bool AdsInitilizer::PersonalisedAllowed() {
    const AssignAdIds_ZK* ids = AdIds();
    return PersonlizedAds && ids && !ids->IsForFamily;
}

}  // namespace cs

using cs::AdsInitilizer;
CS_REGISTER_COMPONENT(AdsInitilizer)
