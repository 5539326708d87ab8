// Advert configuration holder; see AssignAdIds_ZK.h.
#include "ads/AssignAdIds_ZK.h"

#include <charconv>

#include "ads/AdGuard.h"
#include "ads/AdsCaller_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// Holds the advert configuration of the run and turns the game's banner, placement and analytics
// calls into calls on the services behind it. Awake keeps the first instance, opens the advert
// door and settles the mediation key, the low-end flag and the store page; on devices not flagged
// low-end it also starts the retention report and a delayed remote update. Remote values go to the
// progress store, not into the fields, so they count only where the store is read. The banner
// methods settle the screen band and then act on the second network's static `bannerView`.
const std::vector<std::pair<std::string, ads::AdPosition>>& EnumTable<ads::AdPosition>::Entries() {
    using P = ads::AdPosition;
    static const std::vector<std::pair<std::string, P>> e = {
        {"Top", P::Top},           {"Bottom", P::Bottom},           {"TopLeft", P::TopLeft}, {"TopRight", P::TopRight},
        {"BottomLeft", P::BottomLeft}, {"BottomRight", P::BottomRight}, {"Center", P::Center}};
    return e;
}

const std::vector<std::pair<std::string, BannerType>>& EnumTable<BannerType>::Entries() {
    static const std::vector<std::pair<std::string, BannerType>> e = {{"Simple_Banner", BannerType::Simple_Banner},
                                                                      {"Smart_Banner", BannerType::Smart_Banner},
                                                                      {"Adaptive_Banner", BannerType::Adaptive_Banner}};
    return e;
}

const std::vector<std::pair<std::string, ShowBannerEnum>>& EnumTable<ShowBannerEnum>::Entries() {
    static const std::vector<std::pair<std::string, ShowBannerEnum>> e = {
        {"hideBanner", ShowBannerEnum::hideBanner}, {"showBanner", ShowBannerEnum::showBanner}};
    return e;
}

namespace {

// The devices that get the retention report and the remote update: 2101 MB of memory or more.
constexpr int64_t kFullDeviceTotalMb = 2101;

// A day and a half comes out as "1.5" and zero as "0": to_chars picks the shortest digits that
// read back as the same double.
std::string DaysText(double days) {
    // Fixed notation, never an exponent ("0.0005"); the buffer holds the longest double.
    char buf[1100];
    const auto r = std::to_chars(buf, buf + sizeof buf, days, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the text ends at r.ptr.
    return std::string(buf, r.ptr);
}

}  // namespace

// Only configured members are bound; `_lovinid`, `oldDate` and `currentDate` are worked out at run
// time and stay out. Two bound values can still change in Awake: `SetLowEndDevices` and
// `rates_us`.
void AssignAdIds_ZK::Describe(FieldSet<AssignAdIds_ZK>& f) {
    f.Bind("TestingInEditor", &AssignAdIds_ZK::TestingInEditor);
    f.Bind("IsForFamily", &AssignAdIds_ZK::IsForFamily);
    f.Bind("QuarnTestIds", &AssignAdIds_ZK::QuarnTestIds);
    f.Bind("SetLowEndDevices", &AssignAdIds_ZK::SetLowEndDevices);
    f.Bind("adCaller", &AssignAdIds_ZK::adCaller);
    f.Bind("quarnAppID", &AssignAdIds_ZK::quarnAppID);
    f.Bind("quarnBanner", &AssignAdIds_ZK::quarnBanner);
    f.Bind("quarnInterstial", &AssignAdIds_ZK::quarnInterstial);
    f.Bind("quarnRewarded", &AssignAdIds_ZK::quarnRewarded);
    f.Bind("quarnAppOpen", &AssignAdIds_ZK::quarnAppOpen);
    f.Bind("quarnBigBanner", &AssignAdIds_ZK::quarnBigBanner);
    f.Bind("AppOpenIDs", &AssignAdIds_ZK::AppOpenIDs);
    f.Bind("BannerIds", &AssignAdIds_ZK::BannerIds);
    f.Bind("InterIDs", &AssignAdIds_ZK::InterIDs);
    f.Bind("RewardedIDs", &AssignAdIds_ZK::RewardedIDs);
    f.Bind("BigBannerIDs", &AssignAdIds_ZK::BigBannerIDs);
    f.Bind("adsPosition", &AssignAdIds_ZK::adsPosition);
    f.Bind("bannerType", &AssignAdIds_ZK::bannerType);
    f.Bind("showBanner", &AssignAdIds_ZK::showBanner);
    f.Bind("wantToSkipFirstAd", &AssignAdIds_ZK::wantToSkipFirstAd);
    f.Bind("LovinID", &AssignAdIds_ZK::LovinID);
    f.Bind("BannerAdUnitId", &AssignAdIds_ZK::BannerAdUnitId);
    f.Bind("LovinInter", &AssignAdIds_ZK::LovinInter);
    f.Bind("LovinRewarded", &AssignAdIds_ZK::LovinRewarded);
    f.Bind("moreGames", &AssignAdIds_ZK::moreGames);
    f.Bind("ratesusIOS", &AssignAdIds_ZK::ratesusIOS);
    f.Bind("ratesusAndroid", &AssignAdIds_ZK::ratesusAndroid);
    f.Bind("privacypolicy", &AssignAdIds_ZK::privacypolicy);
    f.Bind("rates_us", &AssignAdIds_ZK::rates_us);
    f.Bind("storePagePrefix", &AssignAdIds_ZK::storePagePrefix);
    f.Bind("packageName", &AssignAdIds_ZK::packageName);
    f.Bind("gifAdsDropboxLink", &AssignAdIds_ZK::gifAdsDropboxLink);
    f.Bind("textToShare", &AssignAdIds_ZK::textToShare);
    f.Method("ShowMyBanner", &AssignAdIds_ZK::ShowMyBanner);
    f.Method("RequestBanner", &AssignAdIds_ZK::RequestBanner);
    f.Method("DestoryBanner", &AssignAdIds_ZK::DestoryBanner);
}

void AssignAdIds_ZK::Awake() {
    if (instance != this) {
        // A later copy steps aside: switched off before anything else on it wakes, it stays until
        // its scene goes, so that what the scene binds to "AdConfig" still lands (the privacy
        // notice's accept action after the back key reloaded the title: AdsInitilizer.CallAdsNow
        // on the copy hands the call to the kept one, and the adverts start).
        node->SetActive(false);
        return;
    }
    OpenAdvertDoor(this);
    // The screen is kept from dimming by the window itself (SDL holds the screen saver off while
    // it shows), so there is nothing to ask for here.
    if (!node->Parent()) Game().KeepAcrossLoads(node);
    // The stored key beats the field. RemoteUpdate writes its key about three seconds later, so a
    // new remote key reaches `_lovinid` when a holder next wakes, not in this run of Awake.
    _lovinid = Store().GetText(keys::LovinID, LovinID);
    const std::optional<MemoryFacts> memory = Game().Memory().Read();
    // Whole megabytes, rounded down: 2151424 KB gives 2101 and clears the flag, 2151423 KB gives
    // 2100 and does not. Without a memory reading the configured flag stands.
    if (memory && memory->totalKb / 1024 >= kFullDeviceTotalMb) SetLowEndDevices = false;
    if (!SetLowEndDevices) {
        SendRetentionAnalytics();
        StartSequence(RemoteUpdate());
    }
    // With both parts empty the configured `rates_us` is kept; otherwise it is overwritten by
    // prefix plus package name.
    if (!storePagePrefix.empty() || !packageName.empty()) rates_us = StorePageFor(packageName);
}

void AssignAdIds_ZK::OnDestroy() {
    CloseAdvertDoor(this);
}

Sequence AssignAdIds_ZK::RemoteUpdate() {
    co_await WaitRealtime(3.0f);
    UpdateAdIds();
}

// Takes over remote values once per counter: with 4 stored, a remote 4 changes nothing, while a
// remote 5 is stored and the values are copied. A missing remote counter reads as 0, which cannot
// beat the stored default of 0.
void AssignAdIds_ZK::UpdateAdIds() {
    const RemoteSettings& remote = Game().Remote();
    ProgressStore& store = Store();
    const int counter = remote.GetInt("updateCounter", 0);
    if (counter <= store.GetInt(keys::updateCounter, 0)) return;
    store.SetInt(keys::updateCounter, counter);
    // A key absent from the remote settings is stored with this build's configured value, or 0 for
    // Show_ZK, replacing whatever an earlier update had stored.
    store.SetInt(keys::show_banner, remote.GetInt("show_banner", static_cast<int>(showBanner)));
    store.SetInt(keys::banner_type, remote.GetInt("banner_type", static_cast<int>(bannerType)));
    store.SetInt(keys::Show_ZK, remote.GetInt("Show_ZK", 0));
    store.SetText(keys::quarnBanner, remote.GetString("quarnBanner", quarnBanner));
    store.SetText(keys::LovinID, remote.GetString("LovinID", LovinID));
    Log("Advert identifiers updated to remote counter " + std::to_string(counter));
}

// ---- banner operations: the second network's banner view ----

ads::BannerSize BannerSizeOf(BannerType type) {
    if (type == BannerType::Simple_Banner) return ads::BannerSize::Standard;
    if (type == BannerType::Adaptive_Banner) return ads::BannerSize::AdaptiveFullWidth;
    return ads::BannerSize::Smart;
}

void KeepBannerBand(ads::AdPosition position, ads::BannerSize size, bool shown) {
    using P = ads::AdPosition;
    // A centred banner returns before the engine is called, so a band reserved earlier stays as it
    // is.
    if (position == P::Center) return;
    const bool bottom = position == P::Bottom || position == P::BottomLeft || position == P::BottomRight;
    // Whatever is not a bottom position counts as top here, and a height of 0 gives the band back.
    // Only the reference height matters, not the width.
    Game().ReserveScreenBand(bottom ? Engine::ScreenEdge::Bottom : Engine::ScreenEdge::Top,
                             shown ? ads::BannerReferenceSize(size).y : 0.0f);
}

namespace {
// The band of the configured banner follows what the game asks of it, not whether an advert has
// loaded yet: the screens are laid out once, and do not jump under a child's finger when a
// banner arrives (offline, the band stays empty).
void KeepConfiguredBand(const AssignAdIds_ZK& ids, bool shown) {
    KeepBannerBand(ids.adsPosition, BannerSizeOf(ids.bannerType), shown);
}
}  // namespace

// Shows the existing view, or asks for one when there is none. With the configured switch off, an
// existing view is destroyed instead.
void AssignAdIds_ZK::ShowBanner() {
    GameServices().Record(Channel::Ads, "ShowBanner", {{"call", std::string("ShowBanner")}});
    // Done before the check for the second network, so the screens are laid out the same whether
    // or not its object exists.
    KeepConfiguredBand(*this, showBanner == ShowBannerEnum::showBanner);
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (!quarn) return;
    Guarded("ShowBanner", [&] {
        if (IntitializeQuarnAds_ZK::bannerView) {
            if (showBanner == ShowBannerEnum::showBanner) quarn->ShowBanner();
            else quarn->DestoryBanner();
        } else {
            quarn->RequestBanner();
        }
    });
}

void AssignAdIds_ZK::HideBanner() {
    GameServices().Record(Channel::Ads, "HideBanner", {{"call", std::string("HideBanner")}});
    // The band goes back even when there is no view to hide, because ShowBanner may have reserved
    // it before an advert arrived.
    KeepConfiguredBand(*this, false);
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (!quarn || !IntitializeQuarnAds_ZK::bannerView) return;
    Guarded("HideBanner", [&] {
        // A wanted banner is only hidden, so that ShowBanner can bring the same view back; an
        // unwanted one is destroyed.
        if (showBanner == ShowBannerEnum::showBanner) quarn->HideBanner();
        else quarn->DestoryBanner();
    });
}

void AssignAdIds_ZK::RequestBanner() {
    // With the switch off the band is left untouched here, neither reserved nor given back.
    if (showBanner == ShowBannerEnum::showBanner) KeepConfiguredBand(*this, true);
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (!quarn || showBanner != ShowBannerEnum::showBanner) return;
    Guarded("RequestBanner", [&] {
        if (IntitializeQuarnAds_ZK::bannerView) quarn->ShowBanner();
        else quarn->RequestBanner();
    });
}

// Ignores both the configured switch and a view already there: the band is reserved, and a new
// request goes out at each call if the second network's object exists.
void AssignAdIds_ZK::ShowMyBanner() {
    KeepConfiguredBand(*this, true);
    if (IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance) Guarded("ShowMyBanner", [&] { quarn->RequestBanner(); });
}

void AssignAdIds_ZK::DestoryBanner() {
    KeepConfiguredBand(*this, false);
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && IntitializeQuarnAds_ZK::bannerView) Guarded("DestoryBanner", [&] { quarn->DestoryBanner(); });
}

// ---- placements ----

void AssignAdIds_ZK::CallInterstitialAd(Adspref adspref, bool) { CallingAdsThroughAssignIds(adspref, false); }

void AssignAdIds_ZK::CallingAdsThroughAssignIds(Adspref placement, bool oneToOne) {
    // The request entry every placement leaves, filled or not.
    GameServices().Record(Channel::Ads, std::string("Interstitial ") + AdsprefName(placement),
                          {{"call", std::string("CallingAdsThroughAssignIds")},
                           {"placement", std::string(AdsprefName(placement))},
                           {"oneToOne", oneToOne}});
    // The caller is a configured reference and may be null; the request is then logged and goes no
    // further.
    if (adCaller) Guarded("CallingAdsThroughAssignIds", [&] { adCaller->CallingAdsThroughAssignIds(placement, oneToOne); });
    else Log("CallingAdsThroughAssignIds: no advert caller on the configuration holder");
}

// ---- analytics ----

void AssignAdIds_ZK::ReportEventAM(const std::string& LevelNum, const std::string& status) {
    LogDebug(LevelNum + status);
    if (ProductAnalytics* product = Game().Analytics().product) product->ReportEvent("Crumbelle Data1", {{LevelNum, status}});
}

// Reports the days since the first recorded start as a fraction: a stamp 36 hours old gives 129600
// / 86400 and is sent as "1.5". A first run reports "0".
void AssignAdIds_ZK::SendRetentionAnalytics() {
    ProgressStore& store = Store();
    const WallInstant now = Game().Clock().Now();
    std::optional<int64_t> first = DecodeTicksToUtc(store.GetText(keys::StartDate), now.offsetSeconds);
    if (!store.HasKey(keys::StartDate) || !first) {
        // Absent, or not a stamp we wrote (treated as absent): today is the first day.
        store.SetText(keys::StartDate, EncodeLocalTicks(now));
        first = now.utcTicks;
    }
    oldDate = WallInstant{*first, now.offsetSeconds};
    currentDate = now;
    // A clock set back to before the first day gives a negative number, which is sent as it is.
    const double days = static_cast<double>(currentDate.utcTicks - oldDate.utcTicks) / (86400.0 * kTicksPerSecond);
    SendAnalytics("Self Retention", "AssignAdIds", DaysText(days));
}

// `callingFrom` is used as the parameter's key, not its value; with no engine analytics the event
// is dropped silently.
void AssignAdIds_ZK::SendAnalytics(const std::string& eventName, const std::string& callingFrom, const std::string& anyValue) {
    if (EngineAnalytics* engine = Game().Analytics().engine) engine->CustomEvent(eventName, {{callingFrom, anyValue}});
}

void AssignAdIds_ZK::StartAnalytics() {
    if (EngineAnalytics* engine = Game().Analytics().engine) engine->Initialize();
}

AssignAdIds_ZK* AdIds() { return AssignAdIds_ZK::instance; }

}  // namespace cs

using cs::AssignAdIds_ZK;
CS_REGISTER_COMPONENT(AssignAdIds_ZK)
