// The advert configuration holder, as far as the game screens reach it today: banner calls,
// interstitial placement requests and level events. Until the advert layer is built these are
// recorded (the driver's `ads` and `events`) and do nothing else. One instance lives across scene
// loads; a second one, in a scene loaded later, removes itself.
#pragma once

#include <string>

#include "platform/engine/Components.h"

namespace cs {

// Where an interstitial is requested from.
enum class Adspref { Menu, Selection, GameEnd, GamePause, JustStatic, Ingame };
template <> struct EnumTable<Adspref> {
    static const std::vector<std::pair<std::string, Adspref>>& Entries();
};
const char* AdsprefName(Adspref placement);

enum class ShowBannerEnum { hideBanner, showBanner };
template <> struct EnumTable<ShowBannerEnum> {
    static const std::vector<std::pair<std::string, ShowBannerEnum>>& Entries();
};

class AssignAdIds_ZK : public Behaviour {
public:
    // The holder of the run: the first one created; it is kept across scene loads.
    static inline AssignAdIds_ZK* instance = nullptr;

    bool SetLowEndDevices = true;
    ShowBannerEnum showBanner = ShowBannerEnum::showBanner;
    std::string privacypolicy;  // https address of the privacy policy
    std::string rates_us;       // https address of this game's store page

    void Awake() override;
    void OnDestroy() override;

    void ShowBanner();
    void HideBanner();
    void CallingAdsThroughAssignIds(Adspref placement, bool oneToOne);
    void ReportEventAM(const std::string& LevelNum, const std::string& status);
    // The start of the analytics service at a game-scene load.
    void StartAnalytics();

    static void Describe(FieldSet<AssignAdIds_ZK>& f) {
        f.Bind("SetLowEndDevices", &AssignAdIds_ZK::SetLowEndDevices);
        f.Bind("showBanner", &AssignAdIds_ZK::showBanner);
        f.Bind("privacypolicy", &AssignAdIds_ZK::privacypolicy);
        f.Bind("rates_us", &AssignAdIds_ZK::rates_us);
    }
};

// The holder of the running game; null only in a scene set up without one.
AssignAdIds_ZK* AdIds();

}  // namespace cs
