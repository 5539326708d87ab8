// Advert configuration holder; see AssignAdIds_ZK.h.
#include "ads/AssignAdIds_ZK.h"

#include "platform/engine/Engine.h"

namespace cs {

const std::vector<std::pair<std::string, Adspref>>& EnumTable<Adspref>::Entries() {
    static const std::vector<std::pair<std::string, Adspref>> e = {
        {"Menu", Adspref::Menu},         {"Selection", Adspref::Selection},   {"GameEnd", Adspref::GameEnd},
        {"GamePause", Adspref::GamePause}, {"JustStatic", Adspref::JustStatic}, {"Ingame", Adspref::Ingame}};
    return e;
}

const char* AdsprefName(Adspref placement) {
    for (const auto& [name, value] : EnumTable<Adspref>::Entries())
        if (value == placement) return name.c_str();
    return "?";
}

const std::vector<std::pair<std::string, ShowBannerEnum>>& EnumTable<ShowBannerEnum>::Entries() {
    static const std::vector<std::pair<std::string, ShowBannerEnum>> e = {
        {"hideBanner", ShowBannerEnum::hideBanner}, {"showBanner", ShowBannerEnum::showBanner}};
    return e;
}

void AssignAdIds_ZK::Awake() {
    if (instance && instance != this && !instance->IsDestroyed()) {
        node->SetActive(false);  // a later copy steps aside
        Game().Destroy(node);
        return;
    }
    instance = this;
    if (!node->Parent()) Game().KeepAcrossLoads(node);
}

void AssignAdIds_ZK::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AssignAdIds_ZK::ShowBanner() { GameServices().Record(Channel::Ads, "ShowBanner", {{"call", std::string("ShowBanner")}}); }

void AssignAdIds_ZK::HideBanner() { GameServices().Record(Channel::Ads, "HideBanner", {{"call", std::string("HideBanner")}}); }

void AssignAdIds_ZK::CallingAdsThroughAssignIds(Adspref placement, bool oneToOne) {
    GameServices().Record(Channel::Ads, std::string("Interstitial ") + AdsprefName(placement),
                          {{"call", std::string("CallingAdsThroughAssignIds")},
                           {"placement", std::string(AdsprefName(placement))},
                           {"oneToOne", oneToOne}});
}

void AssignAdIds_ZK::ReportEventAM(const std::string& LevelNum, const std::string& status) {
    GameServices().Record(Channel::Events, LevelNum + " " + status,
                          {{"event", std::string("level")}, {"level", LevelNum}, {"status", status}});
}

void AssignAdIds_ZK::StartAnalytics() {
    GameServices().Record(Channel::Events, "analytics start", {{"event", std::string("analytics start")}});
}

AssignAdIds_ZK* AdIds() { return AssignAdIds_ZK::instance; }

}  // namespace cs

using cs::AssignAdIds_ZK;
CS_REGISTER_COMPONENT(AssignAdIds_ZK)
