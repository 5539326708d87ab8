// The interstitial placement caller: a game screen asks for an interstitial at a placement; the
// caller checks the network (CheckInternetConnectivity_ZK) and picks the network: the second
// network alone when offline by the ping, in a family build without the remote "showAds" switch,
// or when the ping is slower than 119 ms; otherwise the mediation SDK first and the second network
// after it. Nothing comes back to the screen whether or not an advert showed. An enabled caller
// that is not a splash asks once by itself (for the placement set in the scene).
#pragma once

#include <memory>

#include "ads/AssignAdIds_ZK.h"
#include "platform/engine/Components.h"

namespace cs {

class AdsCaller_ZK : public Behaviour {
public:
    Adspref AdsType = Adspref::Menu;
    bool isSplash = false;

    void OnEnable() override;
    void CallingAdsThroughAssignIds(Adspref adspref, bool tempOneToOne);
    void InternetResponce(bool resp, int pingMs);

    static void Describe(FieldSet<AdsCaller_ZK>& f) {
        f.Bind("AdsType", &AdsCaller_ZK::AdsType);
        f.Bind("isSplash", &AdsCaller_ZK::isSplash);
    }

private:
    void StartCheck();
    void StaticAd();
    void MediationAd();
    // The network check outlives a caller destroyed with its scene: its answer then finds no one
    // (expired once freed; IsDestroyed while parked until the scene unloads).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cs
