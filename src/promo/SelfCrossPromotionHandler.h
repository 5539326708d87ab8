// The promotion window: one other game of the publisher, its icon and two buttons to its store
// page. The list comes from the descriptor at "crossPromoUrl" (content/config.json; empty as
// shipped, so nothing is fetched), cached with its icons in the player's data folder so the window
// works offline, and replaced only by a strictly newer version. SelfCrossPromoUtils holds the
// cache's file names and turns an icon file into a sprite; ShowCrossPromotion_ZK shows and hides
// the window. Downloads go through the engine's HTTP client, so they never hold up a frame.
// Nothing runs when the remote switch "showAds" is off or the grown-up's or packager's promotion
// switch is; without a data folder nothing is cached. The start-up and loading screens carry a
// cache-only handler, so the game scene's window (and its More games button) fill from the cache.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine/Components.h"
#include "promo/CrossPromoDescriptor.h"
#include "promo/PromoPictures.h"

namespace cs {

struct SelfCrossPromoUtils {
    static std::filesystem::path GetSettingsFilePath();  // "Tessel44_SelfCrossPromo.json"
    static bool ConfigFileExists();
    static std::filesystem::path GetImagePath(int index);  // "SelfCrossPromo_" + index + ".png"
    // The picture of an icon file as a sprite named for its index, decoded away from the frame
    // once a run (PromoPictures.h); no sprite when the file is missing or is not a PNG or JPEG of
    // at most 1024 x 1024 pixels within the decoder's bounds (logged).
    static std::shared_ptr<PictureLoad> GetSprite(int index);
    // Whether the promotion runs at all: the remote "showAds" (or the advert configuration's
    // testing flag) on, and neither the grown-up nor the packager switched the promotion off.
    static bool PromotionRuns();
    // Whether the window would show a game: the promotion runs and the cached descriptor lists
    // at least one game other than this one. The more-games buttons are offered only then.
    static bool HasGameToShow();
};

class SelfCrossPromotionHandler : public Behaviour {
public:
    bool SplashLoadCrossPromotion = false;  // cache-only: download, never fill the window
    bool logOn = false;
    std::string configFileUrl;
    Image* PromoImage = nullptr;
    Button* PlayBtn = nullptr;
    Button* OkBtn = nullptr;
    std::optional<CrossPromoDescriptor> _currentDesc;
    int randomNumberofApps = 0;
    std::string id;

    void Start() override;
    void OnEnable() override;
    // The store action both buttons get: the store page of `id`.
    void OpenStorePage();
    // Whether this app run has started its descriptor download.
    static bool UpdatesChecked();

    static void Describe(FieldSet<SelfCrossPromotionHandler>& f) {
        f.Bind("SplashLoadCrossPromotion", &SelfCrossPromotionHandler::SplashLoadCrossPromotion);
        f.Bind("logOn", &SelfCrossPromotionHandler::logOn);
        f.Bind("PromoImage", &SelfCrossPromotionHandler::PromoImage);
        f.Bind("PlayBtn", &SelfCrossPromotionHandler::PlayBtn);
        f.Bind("OkBtn", &SelfCrossPromotionHandler::OkBtn);
        f.State("configFileUrl", &SelfCrossPromotionHandler::configFileUrl);
        f.State("randomNumberofApps", &SelfCrossPromotionHandler::randomNumberofApps);
        f.State("id", &SelfCrossPromotionHandler::id);
        f.Method("OpenStorePage", &SelfCrossPromotionHandler::OpenStorePage);
    }

private:
    void CheckForUpdates();
    Sequence DescriptorDownload();
    Sequence DescriptorUpdate(std::string text);
    Sequence WindowUpdate(bool forceReplace);
    Sequence IconDownload(int index);
    std::optional<CrossPromoDescriptor> Parse(const std::string& text);
    void Info(const std::string& line) const;
    void ShowIcon();
    bool lastIconOk_ = false;
    std::shared_ptr<PictureLoad> icon_;  // the icon the window shows, decoded or on its way
};

class ShowCrossPromotion_ZK : public InstancedBehaviour<ShowCrossPromotion_ZK> {
public:
    Node* promo = nullptr;

    void Awake() override;
    void ShowCrossPromo();
    void HideCrossPromo();

    static void Describe(FieldSet<ShowCrossPromotion_ZK>& f) {
        f.Bind("promo", &ShowCrossPromotion_ZK::promo);
        f.Method("ShowCrossPromo", &ShowCrossPromotion_ZK::ShowCrossPromo);
        f.Method("HideCrossPromo", &ShowCrossPromotion_ZK::HideCrossPromo);
    }
};

}  // namespace cs
