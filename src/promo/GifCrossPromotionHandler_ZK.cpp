// The rotating promotion panel; see GifCrossPromotionHandler_ZK.h. The sequences read top to
// bottom as the panel's rules do: prefetch, descriptor download and update, picture pass, picture
// download, display loop.
#include "promo/GifCrossPromotionHandler_ZK.h"

#include <memory>

#include "ads/AssignAdIds_ZK.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"
#include "platform/services/Files.h"
#include "promo/PromoPictures.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace cs {

namespace {

// Returns an empty path when no cache folder is configured. Callers test for that, because dir /
// name on an empty dir would give a relative path and put the files in the working directory.
std::filesystem::path InData(const std::string& name) {
    const auto& dir = Game().Config().CacheDir();
    return dir.empty() ? std::filesystem::path() : dir / name;
}

// The error_code overload does not throw, so a file that cannot be examined counts as absent, as
// does an empty path.
bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

uint64_t g_sharedRun = 0;

}  // namespace

// The static outlives an engine, so the run id decides when the lists start over. The object is
// reset in place, so a reference taken before a wait stays valid after it.
GifPromoRunState& GifCrossPromotionHandler_ZK::Shared() {
    static GifPromoRunState state;
    if (g_sharedRun != Game().RunId()) {
        state = GifPromoRunState{};
        g_sharedRun = Game().RunId();
    }
    return state;
}

std::filesystem::path GifCrossPromotionHandler_ZK::DescriptorPath() { return InData("Tessel44_GifData.json"); }
std::filesystem::path GifCrossPromotionHandler_ZK::PicturePath(int index) { return InData("StaticAds_" + std::to_string(index) + ".jpg"); }
std::filesystem::path GifCrossPromotionHandler_ZK::VideoPath(int index) { return InData("NativeGifAds_" + std::to_string(index) + ".mp4"); }

void GifCrossPromotionHandler_ZK::Info(const std::string& line) const {
    if (logOn) LogDebug(line);
}

// A node left unbound in the scene is skipped, so a screen may leave out any part of the panel.
void GifCrossPromotionHandler_ZK::Show(Node* n, bool on) const {
    if (n) n->SetActive(on);
}

void GifCrossPromotionHandler_ZK::ShowMoreGames(bool on) const {
    // The button opens the promotion window: only offered when that window has a game to show.
    if (IsCrossPromo) Show(MoreGames, on && SelfCrossPromoUtils::HasGameToShow());
}

bool GifCrossPromotionHandler_ZK::ShowsPicture() const {
    const Image* image = PromoImage ? PromoImage->Get<Image>() : nullptr;
    return image && image->sprite;
}

// Gives an empty optional on unreadable text, after logging the reason. Callers decide what to
// fall back on, usually the descriptor they already hold.
std::optional<CrossPromoDescriptor> GifCrossPromotionHandler_ZK::Parse(const std::string& text) {
    std::string error;
    std::optional<CrossPromoDescriptor> d = ParseDescriptor(text, OwnPackageId(), error);
    if (!d) Log("Gif Ads: Json parse error" + error);
    return d;
}

// ---------------------------------------------------------------- life

void GifCrossPromotionHandler_ZK::Awake() {
    // A prefetch panel leaves its nodes alone. A display panel starts with the logo and the
    // more-games button, and DisplayLoop swaps in a picture later.
    if (SplashLoadCrossPromotion) return;
    Show(GameLogo, true);
    Show(PromoImage, false);
    Show(CrossBTN, false);
    ShowMoreGames(true);
}

void GifCrossPromotionHandler_ZK::OnEnable() {
    persistancePath = Game().Config().CacheDir().string();
    if (AdIds() && AdIds()->SetLowEndDevices) return;  // nothing is fetched or shown on a low-end device
    if (!PromotionIsOn()) {
        // Switched off by a grown-up or the packager: the logo stays, nothing is fetched or shown.
        Show(PromoImage, false);
        Show(CrossBTN, false);
        ShowMoreGames(false);
        return;
    }
    if (SplashLoadCrossPromotion) {
        // Resets the shared turn, so the next display loop takes its first pick from the whole
        // list instead of excluding an earlier game.
        Shared().randomNumberofApps = 0;
        Shared().IsFirstTime = false;
        Prefetch();
    } else {
        StartSequence(DisplayLoop());
    }
}

// The lists stay when a prefetch screen goes: the start-up and loading screens fill them once a
// run, and the settings panel of every order reads them afterwards.
void GifCrossPromotionHandler_ZK::OnDisable() {}

void GifCrossPromotionHandler_ZK::StartUpdateGifFiles() { Prefetch(); }

// Passing fromDisplay as true lets the pass fill the lists even on a display panel, where it would
// otherwise stop early.
void GifCrossPromotionHandler_ZK::LoadGifImagesInList() { StartSequence(PicturePass(false, true)); }

// Raises isLooding, which a display loop may be waiting on, so each path from here must lower it
// again: PicturePass does so at its start, and the exits that skip that pass do it themselves. The
// cached descriptor is read first so that there is something to fall back on when the download
// fails.
void GifCrossPromotionHandler_ZK::Prefetch() {
    GifPromoRunState& s = Shared();
    s.isLooding = true;
    if (Exists(DescriptorPath())) {
        std::string text;
        ReadWholeFile(DescriptorPath(), text);
        _currentDesc = Parse(text);
    }
    CheckForUpdates();
}

void GifCrossPromotionHandler_ZK::CheckForUpdates() {
    // Online, the download decides between the fresh and the cached descriptor. Offline, the
    // cached one is used at once. With neither, the flag is lowered here because no pass will run
    // to do it.
    if (Game().Network().IsReachable()) StartSequence(DescriptorDownload());
    else if (_currentDesc) StartSequence(PicturePass(false, false));
    else Shared().isLooding = false;
}

void GifCrossPromotionHandler_ZK::AfterCheckInternet(bool, int pingMs) {
    // Both ends count: 0 and 69 start the download, while 70 or a negative ping falls back to the
    // cached descriptor. The connection argument is not consulted.
    if (pingMs >= 0 && pingMs <= 69) {
        Shared()._updatesChecked = true;
        StartSequence(DescriptorDownload());
    } else if (_currentDesc) {
        StartSequence(PicturePass(false, false));
    } else {
        Shared().isLooding = false;
    }
}

// ---------------------------------------------------------------- the descriptor

Sequence GifCrossPromotionHandler_ZK::DescriptorDownload() {
    co_await WaitRealtime(0.1f);
    const std::string url = PromoSetting("gifAdsUrl");
    if (url.empty()) {
        Log("NativeAds: no descriptor address (gifAdsUrl is empty)");
        if (_currentDesc) co_await PicturePass(false, false);
        else Shared().isLooding = false;
        co_return;
    }
    auto d = StartDownload(url, kDescriptorMaxBytes);
    // The predicate holds a raw pointer. The download behind it stays alive because `d` lives in
    // the suspended sequence until the wait is over.
    co_await WaitUntil([raw = d.get()] { return raw->done; });
    if (!d->response.ok) {
        Log(d->response.error);
        // The cached pictures are still looked up.
        if (_currentDesc) co_await PicturePass(false, false);
        else Shared().isLooding = false;
        co_return;
    }
    co_await DescriptorUpdate(d->response.body);
}

// Takes the text by value so that the sequence owns it across its waits. The text is written to
// disk as received, but not before it has parsed, so a broken download leaves the cached
// descriptor in place.
Sequence GifCrossPromotionHandler_ZK::DescriptorUpdate(std::string text) {
    std::optional<CrossPromoDescriptor> fresh = Parse(text);
    if (!fresh) {
        Log("NativeAds: Error parsing downloaded descriptor file");
        if (_currentDesc) co_await PicturePass(false, false);
        else Shared().isLooding = false;
        co_return;
    }
    LogDebug("At UpdateNativeAds");
    std::string error;
    if (Exists(DescriptorPath())) {
        // An equal version counts as old: with 5 cached, a downloaded 5 keeps the cached
        // descriptor and a 6 replaces it. The forced pass still refreshes the pictures, at most
        // once a run for each address fetched. If the cached file did not parse, there is nothing
        // to compare and the fresh one wins.
        if (_currentDesc && fresh->Version <= _currentDesc->Version) {
            Info("NativeAds: Downloaded version is not new.");
            co_await PicturePass(true, false);
            co_return;
        }
        std::error_code ec;
        for (int i = 0; i < fresh->AppsCount; ++i) std::filesystem::remove(PicturePath(i), ec);
        // Must go with the removal above. A newer descriptor may keep an old picture address, and
        // PictureDownload would skip it as already fetched although its file has just been
        // deleted.
        Shared().picturesFetched.clear();
        if (!WriteFileAtomically(DescriptorPath(), text, error)) Log("NativeAds: " + error);
        _currentDesc = std::move(fresh);
        co_await PicturePass(true, false);
        co_return;
    }
    Info("NativeAds: First time file load");
    if (DescriptorPath().empty()) Log("NativeAds: no data folder; the descriptor is used for this run only");
    else if (!WriteFileAtomically(DescriptorPath(), text, error)) Log("NativeAds: " + error);
    // The descriptor is used from memory even if it could not be written. The pass is not forced,
    // so pictures already in the folder are kept and just the absent ones are downloaded.
    _currentDesc = std::move(fresh);
    co_await PicturePass(false, false);
}

// ---------------------------------------------------------------- pictures

Sequence GifCrossPromotionHandler_ZK::PicturePass(bool forceReplace, bool fromDisplay) {
    GifPromoRunState& s = Shared();
    // Lowered before the pictures are fetched: the flag covers the descriptor stage, not the
    // downloads that follow.
    s.isLooding = false;
    s.imagesList.clear();
    if (!_currentDesc) {
        Log("NativeAds: desciptor is NULL");
        co_return;
    }
    if (!fromDisplay && !SplashLoadCrossPromotion) co_return;  // a display panel's own prefetch fills nothing
    const std::string own = OwnPackageId();
    for (int i = 0; i < static_cast<int>(_currentDesc->Items.size()); ++i) {
        const AppItem& item = _currentDesc->Items[static_cast<size_t>(i)];
        // Every item is listed, the own game included, so that position i here matches
        // PicturePath(i). Leaving one out would pair later games with the wrong pictures.
        s.imagesList.push_back({item.Id, item.AppTitle});
        if (!forceReplace && Exists(PicturePath(i))) {
            LogDebug("At LoadImages found");
            // A cached picture makes its game ready as a downloaded one does (its video when there
            // is one), so the panel fills offline from the cache.
            if (!s.videoLinks) s.videoLinks.emplace();
            s.videoLinks->push_back(Exists(VideoPath(i)) ? VideoPath(i).string() : PicturePath(i).string());
        } else if (item.Id != own) {
            co_await PictureDownload(i);
        }
    }
    LogDebug("List size " + std::to_string(s.imagesList.size()));
}

// Fetches one picture, has it re-encoded and stores it under its index. Once past the network
// check, it adds a videoLinks entry even when the fetch or the decode fails; such a game is dealt
// with at display time, when its picture yields no sprite.
Sequence GifCrossPromotionHandler_ZK::PictureDownload(int index) {
    if (!Game().Network().IsReachable()) co_return;
    // Copied, because the waits below give other sequences time to replace _currentDesc, which
    // would leave a reference dangling.
    const std::string url = _currentDesc->Items[static_cast<size_t>(index)].IconUrl;
    std::shared_ptr<Download> d;
    if (!url.empty() && Shared().picturesFetched.contains(url)) {
        // Fetched already in this run (the game scene, and its prefetch, load again at every
        // order): what it gave is in the cache, or was refused; the game is listed as it was.
        GifPromoRunState& s = Shared();
        if (!s.videoLinks) s.videoLinks.emplace();
        s.videoLinks->push_back(PicturePath(index).string());
        co_return;
    }
    if (!url.empty()) {
        d = StartDownload(url, kPictureMaxBytes);
        co_await WaitUntil([raw = d.get()] { return raw->done; });
    }
    const std::filesystem::path file = PicturePath(index);  // named by the index we count, never by the download
    if (!d || !d->response.ok) {
        Log(d ? d->response.error : "NativeAds: picture " + std::to_string(index) + " has no address");
    } else {
        // Decoded and encoded again away from the frame.
        const auto recode = RecodeAsJpeg(std::move(d->response.body));
        co_await WaitUntil([raw = recode.get()] { return raw->done; });
        // Reached after a completed download, so a failed request is not recorded and the next
        // pass may try that address again.
        Shared().picturesFetched.insert(url);  // cached or refused: not fetched again this run
        std::string error;
        if (!recode->ok) {
            Log("NativeAds: picture " + std::to_string(index) + ": " + recode->error + "; not cached");
        } else if (!file.empty() && !WriteFileAtomically(file, recode->jpeg, error)) {
            Log("NativeAds: " + error);
        }
    }
    GifPromoRunState& s = Shared();
    if (!s.videoLinks) s.videoLinks.emplace();
    s.videoLinks->push_back(file.string());
}

// ---------------------------------------------------------------- the display

Sequence GifCrossPromotionHandler_ZK::DisplayLoop() {
    for (;;) {
        if (SplashLoadCrossPromotion) co_return;
        GifPromoRunState& s = Shared();
        if (!s.videoLinks) {
            while (Shared().isLooding) co_await WaitRealtime(0.2f);
            // Still no list after the loading stage. On a display panel Prefetch renews the
            // descriptor but leaves the lists empty, so this loop ends and the next OnEnable
            // starts another.
            if (!Shared().videoLinks) {
                if (Game().Network().IsReachable()) Prefetch();
                co_return;
            }
        }
        const int count = static_cast<int>(s.videoLinks->size());
        LogDebug("Total Videos " + std::to_string(count));
        // The two lists differ in length, so the names are rebuilt from the descriptor. The pass
        // is started, not awaited, and this turn goes on meanwhile.
        if (count != static_cast<int>(s.imagesList.size()) && _currentDesc) StartSequence(PicturePass(false, true));
        // Everything but the current game. With three entries and game 1 showing, the candidates
        // are {0, 2}, and drawing position 1 gives game 2. With one entry, game 0, the list is
        // empty and the same picture stays.
        std::vector<int> candidates;
        for (int i = 0; i < count; ++i)
            if (i != s.randomNumberofApps) candidates.push_back(i);
        // The first turn draws from all entries and leaves the logo in place; from the second turn
        // on, the current game is excluded and the logo is hidden.
        if (!s.IsFirstTime) {
            s.IsFirstTime = true;
            if (count > 0) s.randomNumberofApps = Game().Rand().Range(0, count);
        } else if (!candidates.empty()) {
            Show(GameLogo, false);
            ShowMoreGames(false);
            Show(PromoImage, true);
            Show(CrossBTN, true);
            s.randomNumberofApps = candidates[static_cast<size_t>(Game().Rand().Range(0, static_cast<int>(candidates.size())))];
        }
        LogDebug("Current Apps " + std::to_string(s.randomNumberofApps));
        LogDebug("image list " + std::to_string(s.imagesList.size()));
        const int n = s.randomNumberofApps;
        // n was drawn from the length of videoLinks, so it has to be checked against imagesList
        // before it is used there.
        if (n >= 0 && n < static_cast<int>(s.imagesList.size())) {
            id = s.imagesList[static_cast<size_t>(n)].bundleId;
            if (id == OwnPackageId()) {
                Show(PromoImage, false);
                Show(CrossBTN, false);
                ShowMoreGames(true);
            } else {
                // Decoded away from the frame, once a run (the order's reload finds it decoded).
                const auto picture = LoadPromoPicture(PicturePath(n), "gif promo " + std::to_string(n));
                co_await WaitUntil([raw = picture.get()] { return raw->done; });
                // Assigned even when the sprite is null, which clears the previous game's picture.
                // ShowsPicture below then answers for this game and not the last one.
                if (Image* image = PromoImage ? PromoImage->Get<Image>() : nullptr) image->sprite = SpriteRef{picture->sprite};
                if (ShowsPicture()) {
                    ShowMoreGames(false);
                    Show(PromoImage, true);
                    Show(CrossBTN, true);
                } else {
                    ShowMoreGames(true);
                }
                co_await WaitRealtime(0.05f);
            }
            // Assigned rather than appended: the loop passes here every turn, and one press should
            // give one store page. It also replaces the OpenMoreGames action that
            // ShowMoreGamesPicture may have set. The method name must match the one bound in
            // Describe.
            if (PlayBtn) PlayBtn->onClick = {Action{node, "GifCrossPromotionHandler_ZK", "OpenStorePage", {}}};
        } else if (ShowsPicture()) {
            LogDebug("else if");
            ShowMoreGames(false);
            Show(PromoImage, true);
            Show(CrossBTN, true);
        } else {
            LogDebug("else");
            ShowMoreGames(true);
        }
        co_await WaitRealtime(30.0f);
    }
}

// Shows a random listed picture at once, outside the loop's timing. The pick is stored as the
// shared turn, so the loop's next turn excludes it. An empty or unset list does nothing.
void GifCrossPromotionHandler_ZK::PlayMoreGamesVideo() {
    GifPromoRunState& s = Shared();
    const int count = s.videoLinks ? static_cast<int>(s.videoLinks->size()) : 0;
    LogDebug("videoLinks count " + std::to_string(count));
    if (count == 0) return;
    s.randomNumberofApps = Game().Rand().Range(0, count);
    LogDebug("Current App " + std::to_string(s.randomNumberofApps));
    StartSequence(ShowMoreGamesPicture(s.randomNumberofApps));
}

Sequence GifCrossPromotionHandler_ZK::ShowMoreGamesPicture(int index) {
    const auto picture = LoadPromoPicture(PicturePath(index), "gif promo " + std::to_string(index));
    co_await WaitUntil([raw = picture.get()] { return raw->done; });
    if (Image* image = PromoImage ? PromoImage->Get<Image>() : nullptr) image->sprite = SpriteRef{picture->sprite};
    Show(PromoImage, true);
    Show(CrossBTN, true);
    // Play leads to the publisher's listing until the display loop next binds it to a game's store
    // page.
    if (PlayBtn) PlayBtn->onClick = {Action{node, "GifCrossPromotionHandler_ZK", "OpenMoreGames", {}}};
}

void GifCrossPromotionHandler_ZK::PromoImageVisibility(bool visible) {
    Show(PromoImage, visible);
    Show(CrossBTN, visible);
    ShowMoreGames(!visible);
}

// `id` is set by the display loop's latest turn; PlayMoreGamesVideo does not change it.
void GifCrossPromotionHandler_ZK::OpenStorePage() { OpenStorePageFor(id); }

void GifCrossPromotionHandler_ZK::OpenMoreGames() {
    const std::string url = PromoSetting("moreGamesUrl");
    if (url.empty()) {
        Log("NativeAds: no more-games address configured (moreGamesUrl); nothing opened");
        return;
    }
    UrlOpener::Open(url);
}

}  // namespace cs

using cs::GifCrossPromotionHandler_ZK;
CS_REGISTER_COMPONENT(GifCrossPromotionHandler_ZK)
