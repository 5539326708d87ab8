// The big banner: a medium-rectangle banner of the second network that screens switch on and off
// with a BigBannerActivator. It is requested once a second from the SDK's start until a view
// exists, hidden as soon as it loads when HideOnStart says so, and moved by re-requesting it at
// the new position. "BigBannerStatus" remembers whether it is meant to be on the screen (0) or
// not (1). Lives on the advert configuration object, kept across loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetworkSdk.h"
#include "platform/engine/Components.h"

namespace cs {

class BigBannerHandler : public InstancedBehaviour<BigBannerHandler, InstanceWins::First> {
public:
    static inline std::unique_ptr<ads::BannerView> bannerView;

    bool HideOnStart = true;
    ads::AdPosition BigBannerPosition = ads::AdPosition::Bottom;

    void Update() override;
    void OnDestroy() override;

    void InitilizeBigBanner();
    void RequestBanner();
    void ShowBigBanner();
    void ShowBigBanner(ads::AdPosition newPosition);
    void HideBigBanner();

    static void Describe(FieldSet<BigBannerHandler>& f);

private:
    Sequence BigBannerLoop();
    std::vector<std::shared_ptr<void>> retired_;
};

enum class BannerStatus { Hide = 0, Show = 1 };
template <> struct EnumTable<BannerStatus> {
    static const std::vector<std::pair<std::string, BannerStatus>>& Entries();
};

// On a screen: shows the big banner at NewBannerPosition (or hides it) when the screen opens, and
// does what `Disable` says when it closes.
class BigBannerActivator : public Behaviour {
public:
    BannerStatus Enable = BannerStatus::Show;
    BannerStatus Disable = BannerStatus::Hide;
    ads::AdPosition NewBannerPosition = ads::AdPosition::Bottom;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldSet<BigBannerActivator>& f) {
        f.Bind("Enable", &BigBannerActivator::Enable);
        f.Bind("Disable", &BigBannerActivator::Disable);
        f.Bind("NewBannerPosition", &BigBannerActivator::NewBannerPosition);
    }

private:
    void Apply(BannerStatus status);
};

}  // namespace cs
