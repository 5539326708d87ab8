// The rotating promotion panel. In prefetch mode (the loading screen) it downloads its own
// descriptor of the publisher's other games ("gifAdsUrl" in content/config.json; empty as shipped,
// so nothing is fetched) and caches one picture per game in the data folder, re-encoded as JPEG
// ("StaticAds_N.jpg", the descriptor as "Tessel44_GifData.json"). In display mode (a menu) it
// shows one cached picture at a time, a different game every 30 seconds of real time, never the
// same one twice in a row, with a Play button to the shown game's store page; while there is
// nothing to show, the game's logo and a more-games button stand in. The lists it fills live for
// the whole app run, so a panel opened later reads what the loading screen fetched.
//
// Nothing runs on a low-end device (the advert configuration's SetLowEndDevices). Pictures go
// through the same decoder limits as the promotion window's icons (PNG or JPEG, at most
// 1024 x 1024); a file that is not a picture shows nothing and logs. Depends on the engine's HTTP
// client, the capture room's image codecs and the advert configuration holder.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "promo/CrossPromoDescriptor.h"

namespace cs {

struct GifImagesList {
    std::string bundleId;
    std::string name;
};

// The state every copy of the panel shares for one app run (a new engine is a new run).
struct GifPromoRunState {
    std::vector<GifImagesList> imagesList;
    bool _updatesChecked = false;
    int randomNumberofApps = 0;
    bool IsFirstTime = false;
    bool isLooding = false;
    std::optional<std::vector<std::string>> videoLinks;
    // Picture addresses fetched in this run: the game scene, and the prefetch in it, load again at
    // every order, and a picture is fetched once a run (again after a newer descriptor).
    std::set<std::string> picturesFetched;
};

class GifCrossPromotionHandler_ZK : public Behaviour {
public:
    bool SplashLoadCrossPromotion = false;  // prefetch mode when set, display mode otherwise
    bool IsCrossPromo = false;              // the screen has a more-games button
    bool logOn = false;
    std::string configFileUrl;  // kept for the editor; the address comes from "gifAdsUrl"
    Node* PromoImage = nullptr;  // an Image
    Node* CrossBTN = nullptr;
    Node* MoreGames = nullptr;
    Button* PlayBtn = nullptr;
    Node* GameLogo = nullptr;
    std::optional<CrossPromoDescriptor> _currentDesc;
    std::string id;
    bool m_mutex = false;
    std::string persistancePath;

    // The run's shared lists and turn.
    static GifPromoRunState& Shared();
    static std::filesystem::path DescriptorPath();        // "Tessel44_GifData.json"
    static std::filesystem::path PicturePath(int index);  // "StaticAds_" + index + ".jpg"
    static std::filesystem::path VideoPath(int index);    // "NativeGifAds_" + index + ".mp4"

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void StartUpdateGifFiles();
    void LoadGifImagesInList();
    void PlayMoreGamesVideo();
    // The answer of a connection check: a fast ping (69 ms or less) starts the descriptor download.
    void AfterCheckInternet(bool connection, int pingMs);
    void PromoImageVisibility(bool visible);
    // The panel's close button: the picture goes until the next turn, the more-games button shows.
    void ClosePanel() { PromoImageVisibility(false); }
    // The Play button's action: the store page of the shown game.
    void OpenStorePage();
    // The more-games button's action after PlayMoreGamesVideo: the publisher's listing.
    void OpenMoreGames();

    static void Describe(FieldSet<GifCrossPromotionHandler_ZK>& f) {
        f.Bind("SplashLoadCrossPromotion", &GifCrossPromotionHandler_ZK::SplashLoadCrossPromotion);
        f.Bind("IsCrossPromo", &GifCrossPromotionHandler_ZK::IsCrossPromo);
        f.Bind("logOn", &GifCrossPromotionHandler_ZK::logOn);
        f.Bind("PromoImage", &GifCrossPromotionHandler_ZK::PromoImage);
        f.Bind("CrossBTN", &GifCrossPromotionHandler_ZK::CrossBTN);
        f.Bind("MoreGames", &GifCrossPromotionHandler_ZK::MoreGames);
        f.Bind("PlayBtn", &GifCrossPromotionHandler_ZK::PlayBtn);
        f.Bind("GameLogo", &GifCrossPromotionHandler_ZK::GameLogo);
        f.State("id", &GifCrossPromotionHandler_ZK::id);
        f.Method("OpenStorePage", &GifCrossPromotionHandler_ZK::OpenStorePage);
        f.Method("OpenMoreGames", &GifCrossPromotionHandler_ZK::OpenMoreGames);
        f.Method("ClosePanel", &GifCrossPromotionHandler_ZK::ClosePanel);
    }

private:
    void Prefetch();
    void CheckForUpdates();
    Sequence DescriptorDownload();
    Sequence DescriptorUpdate(std::string text);
    Sequence PicturePass(bool forceReplace, bool fromDisplay);
    Sequence PictureDownload(int index);
    Sequence DisplayLoop();
    Sequence ShowMoreGamesPicture(int index);
    std::optional<CrossPromoDescriptor> Parse(const std::string& text);
    void Info(const std::string& line) const;
    void Show(Node* n, bool on) const;
    void ShowMoreGames(bool on) const;
    bool ShowsPicture() const;
};

}  // namespace cs
