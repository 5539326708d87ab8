// The house advert network: both SDK faces over one core (detail/HouseCore.h). This file holds
// the names, the settings file and the network itself; the core, the advert objects and the two
// faces each have a file of their own.
#include "platform/ads/HouseNetwork.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ads/detail/HouseCore.h"
#include "platform/services/Files.h"

namespace cs::ads {

// ---- names ----

const char* HouseNetworkName(HouseNetworkId network) {
    return network == HouseNetworkId::Mediation ? "mediation" : "second";
}

const char* HouseFormatName(HouseFormat format) {
    switch (format) {
        case HouseFormat::Banner: return "banner";
        case HouseFormat::BigBanner: return "bigbanner";
        case HouseFormat::Interstitial: return "interstitial";
        case HouseFormat::Rewarded: return "rewarded";
        case HouseFormat::AppOpen: return "appopen";
    }
    return "?";
}

std::optional<HouseNetworkId> ParseHouseNetwork(const std::string& name) {
    if (name == "mediation") return HouseNetworkId::Mediation;
    if (name == "second") return HouseNetworkId::Second;
    return std::nullopt;
}

std::optional<HouseFormat> ParseHouseFormat(const std::string& name) {
    for (HouseFormat f : {HouseFormat::Banner, HouseFormat::BigBanner, HouseFormat::Interstitial, HouseFormat::Rewarded,
                          HouseFormat::AppOpen})
        if (name == HouseFormatName(f)) return f;
    return std::nullopt;
}

const char* MediationErrorCodeName(MediationErrorCode code) {
    switch (code) {
        case MediationErrorCode::Unspecified: return "Unspecified";
        case MediationErrorCode::NoFill: return "NoFill";
        case MediationErrorCode::NetworkError: return "NetworkError";
        case MediationErrorCode::NetworkTimeout: return "NetworkTimeout";
        case MediationErrorCode::NoNetwork: return "NoNetwork";
        case MediationErrorCode::AdNotReady: return "AdNotReady";
        case MediationErrorCode::AlreadyShowing: return "AlreadyShowing";
        case MediationErrorCode::InternalError: return "InternalError";
    }
    return "Unspecified";
}

namespace {

bool FormatOf(HouseNetworkId network, HouseFormat format) {
    // The mediation SDK has no big banner and no app-open advert.
    return network == HouseNetworkId::Second ||
           (format != HouseFormat::BigBanner && format != HouseFormat::AppOpen);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::string text;
    ReadWholeFile(file, text);
    return text;
}

}  // namespace

HouseSettings ParseHouseSettings(const std::string& json, std::string& error) {
    HouseSettings out;
    error.clear();
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (!root.is_object()) {
        error = "not a JSON object";
        return out;
    }
    auto number = [&](const nlohmann::json& obj, const char* key, double lo, double hi, double& into) {
        if (!obj.contains(key)) return true;
        const nlohmann::json& v = obj[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
            auto text = [](double x) {
                std::ostringstream out;
                out << x;
                return out.str();
            };
            error = std::string("'") + key + "' must be a number from " + text(lo) + " to " + text(hi);
            return false;
        }
        into = v.get<double>();
        return true;
    };
    HouseSettings parsed;
    if (!number(root, "startLatency", 0, 3600, parsed.startLatency) ||
        !number(root, "closeAfterSeconds", 0, 600, parsed.closeAfterSeconds) ||
        !number(root, "rewardedSeconds", 0.1, 600, parsed.rewardedSeconds))
        return out;
    if (root.contains("mediationLabel")) {
        if (!root["mediationLabel"].is_string()) {
            error = "'mediationLabel' must be text";
            return out;
        }
        parsed.mediationLabel = root["mediationLabel"].get<std::string>();
    }
    if (root.contains("networks")) {
        const nlohmann::json& networks = root["networks"];
        if (!networks.is_object()) {
            error = "'networks' must be an object";
            return out;
        }
        for (const auto& [networkName, formats] : networks.items()) {
            const std::optional<HouseNetworkId> network = ParseHouseNetwork(networkName);
            if (!network || !formats.is_object()) {
                error = "network '" + networkName + "': unknown, or not an object of formats";
                return out;
            }
            for (const auto& [formatName, entry] : formats.items()) {
                const std::optional<HouseFormat> format = ParseHouseFormat(formatName);
                if (!format || !FormatOf(*network, *format) || !entry.is_object()) {
                    error = networkName + "." + formatName + ": not a format of that network";
                    return out;
                }
                HouseFormatSetting s;
                const std::string where = networkName + "." + formatName + ": ";
                if (entry.contains("outcome")) {
                    const std::string o = entry["outcome"].is_string() ? entry["outcome"].get<std::string>() : "";
                    if (o == "fill") s.outcome = HouseOutcome::Fill;
                    else if (o == "empty") s.outcome = HouseOutcome::Empty;
                    else if (o == "fail") s.outcome = HouseOutcome::Fail;
                    else {
                        error = where + "'outcome' must be fill, empty or fail";
                        return out;
                    }
                }
                double code = s.code, micros = static_cast<double>(s.paidMicros);
                if (!number(entry, "code", 0, 1000, code) || !number(entry, "latency", 0, 3600, s.latency) ||
                    !number(entry, "paidMicros", 0, 1e9, micros) || !number(entry, "fillChance", 0, 1, s.fillChance)) {
                    error = where + error;
                    return out;
                }
                s.code = static_cast<int>(code);
                s.paidMicros = static_cast<int64_t>(micros);
                parsed.Of(*network, *format) = s;
            }
        }
    }
    if (root.contains("cap")) {
        const nlohmann::json& cap = root["cap"];
        if (!cap.is_object()) {
            error = "'cap' must be an object";
            return out;
        }
        for (const auto& [key, value] : cap.items())
            if (key != "_comment" && key != "firstAfterSeconds" && key != "everySeconds" && key != "gapSeconds") {
                error = "cap: unknown field '" + key + "' (firstAfterSeconds, everySeconds, gapSeconds)";
                return out;
            }
        if (!number(cap, "firstAfterSeconds", 0, 86400, parsed.cap.firstAfterSeconds) ||
            !number(cap, "everySeconds", 0, 86400, parsed.cap.everySeconds) ||
            !number(cap, "gapSeconds", 0, 86400, parsed.cap.gapSeconds)) {
            error = "cap: " + error;
            return out;
        }
    }
    return parsed;
}

struct HouseNetwork::Faces {
    std::unique_ptr<MediationSdk> mediation;
    std::unique_ptr<AdNetworkSdk> second;
};

// ---- the network ----

HouseNetwork::HouseNetwork(Engine& engine) : engine_(engine) {
    const std::filesystem::path file = engine.Config().contentDir / "ads" / "house.json";
    std::error_code ec;
    if (!engine.Config().contentDir.empty() && std::filesystem::exists(file, ec)) {
        std::string error;
        HouseSettings parsed = ParseHouseSettings(ReadFile(file), error);
        if (error.empty()) settings_ = std::move(parsed);
        else Log("content/ads/house.json: " + error + "; every advert fills, with no cap");
    }
    core_ = std::make_shared<Core>(engine, settings_);
    // The network is made at the game's first advert call: the play before it counts too.
    core_->playTime = engine.Time().unscaledTime;
    faces_ = std::make_unique<Faces>(Faces{MakeHouseMediation(*core_), MakeHouseSecond(core_)});
    engine.AddBetweenFramesHook([this](float realDt) { BetweenFrames(realDt); });
}

// The scenes are gone by now, the overlay with them; a handle the game still holds (in a static)
// sees its core expire and does nothing more.
HouseNetwork::~HouseNetwork() = default;

MediationSdk& HouseNetwork::Mediation() { return *faces_->mediation; }
AdNetworkSdk& HouseNetwork::Second() { return *faces_->second; }

void HouseNetwork::BetweenFrames(float realDt) {
    core_->now += realDt;
    // Play: the game in front, or one of our adverts over it (which takes the focus as it shows).
    if (engine_.HasFocus() || core_->showing) core_->playTime += realDt;
    core_->Tick(realDt);
    core_->Deliver();
    if (const bool on = Core::AdvertsOn(); on != core_->advertsWereOn) {
        core_->advertsWereOn = on;
        core_->overlayDirty = true;
        core_->engine.GetServices().Record(Channel::Ads, on ? "adverts on" : "adverts off");
    }
    if (core_->overlayDirty) core_->Rebuild();
    core_->RefreshLabels();
}

std::optional<HouseNetwork::FullscreenState> HouseNetwork::Showing() const {
    if (!core_->showing) return std::nullopt;
    return core_->showing->state;
}

bool HouseNetwork::Close(std::string& why) { return core_->Close(why); }

bool HouseNetwork::Click(std::string& why) {
    if (core_->showing) return core_->ClickFullscreen(why);
    for (const auto& [id, b] : core_->banners)
        if (core_->BannerVisible(b)) {
            core_->ClickBanner(id);
            return true;
        }
    why = "no advert is on the screen";
    return false;
}

bool HouseNetwork::Watch(std::string& why) {
    if (!core_->showing || core_->showing->state.format != HouseFormat::Rewarded) {
        why = "no rewarded video is showing";
        return false;
    }
    if (!core_->showing->state.rewardEarned) core_->EarnReward();
    core_->RefreshLabels();
    return true;
}

double HouseNetwork::PlayTime() const { return core_->playTime; }

std::string HouseNetwork::CapReason() const { return core_->CapReason(); }

int HouseNetwork::VisibleBanners() const {
    int n = 0;
    for (const auto& [id, b] : core_->banners) n += core_->BannerVisible(b) ? 1 : 0;
    return n;
}

bool HouseNetwork::Preview(HouseNetworkId network, HouseFormat format, std::string& why) {
    if (!FormatOf(network, format)) {
        why = std::string("the ") + HouseNetworkName(network) + " network has no " + HouseFormatName(format);
        return false;
    }
    const std::string unit = std::string("preview-") + HouseFormatName(format);
    core_->previewUnits.push_back(unit);  // for looking at: the cap lets it show
    if (network == HouseNetworkId::Mediation) {
        MediationSdk& sdk = Mediation();
        auto go = [&sdk, format, unit] {
            if (format == HouseFormat::Banner) {
                sdk.CreateBanner(unit, AdPosition::Top);
                return;
            }
            // Show as soon as the load answers: a listener of its own for the preview.
            MediationFullscreenListener l;
            l.onLoaded = [&sdk, format](const std::string& u, const ImpressionRecord&) {
                if (format == HouseFormat::Interstitial) sdk.ShowInterstitial(u);
                else sdk.ShowRewarded(u);
            };
            if (format == HouseFormat::Interstitial) {
                sdk.SetInterstitialListener(l);
                sdk.LoadInterstitial(unit);
            } else {
                sdk.SetRewardedListener(l);
                sdk.LoadRewarded(unit);
            }
        };
        if (sdk.IsInitialized()) go();
        else sdk.Initialize(go);
        return true;
    }
    AdNetworkSdk& sdk = Second();
    auto go = [this, &sdk, format, unit] {
        switch (format) {
            case HouseFormat::Banner:
            case HouseFormat::BigBanner: {
                std::shared_ptr<BannerView> view = sdk.CreateBannerView(
                    unit, format == HouseFormat::BigBanner ? BannerSize::MediumRectangle : BannerSize::Standard,
                    format == HouseFormat::BigBanner ? AdPosition::Center : AdPosition::Bottom);
                view->Load({});
                previews_.push_back(view);
                break;
            }
            case HouseFormat::Interstitial: {
                std::shared_ptr<InterstitialAd> ad = sdk.CreateInterstitial(unit);
                InterstitialAd* raw = ad.get();
                ad->OnLoaded = [raw] { raw->Show(); };
                ad->Load({});
                previews_.push_back(ad);
                break;
            }
            case HouseFormat::Rewarded: {
                std::shared_ptr<RewardedAd> ad = sdk.CreateRewarded(unit);
                RewardedAd* raw = ad.get();
                ad->OnLoaded = [raw] { raw->Show(); };
                ad->Load({});
                previews_.push_back(ad);
                break;
            }
            case HouseFormat::AppOpen:
                sdk.LoadAppOpen(unit, ScreenOrientation::Portrait, {}, [this](std::unique_ptr<AppOpenAd> ad, const std::string&) {
                    if (!ad) return;
                    std::shared_ptr<AppOpenAd> held = std::move(ad);
                    held->Show();
                    previews_.push_back(held);
                });
                break;
        }
    };
    if (sdk.IsInitialized()) go();
    else sdk.Initialize(go);
    return true;
}

HouseNetwork& House() { return Engine::Current().Facility<HouseNetwork>(); }

MediationSdk& Mediation() { return House().Mediation(); }
AdNetworkSdk& SecondNetwork() { return House().Second(); }

}  // namespace cs::ads
