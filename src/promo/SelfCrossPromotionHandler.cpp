// The promotion window and its cache; see SelfCrossPromotionHandler.h. The sequences read top to
// bottom as the window's rules do: start, descriptor download, descriptor update, window update,
// icon download.
#include "promo/SelfCrossPromotionHandler.h"

#include <memory>

#include "ads/AssignAdIds_ZK.h"
#include "platform/engine/Engine.h"
#include "platform/services/Files.h"
#include "promo/PromoPictures.h"

namespace cs {

namespace {

// The app run that started its descriptor download: a new engine is a new run.
uint64_t g_updatesCheckedRun = 0;

}  // namespace

// ---------------------------------------------------------------- the cache's files

std::filesystem::path SelfCrossPromoUtils::GetSettingsFilePath() {
    const auto& dir = Game().Config().CacheDir();
    return dir.empty() ? std::filesystem::path() : dir / "Tessel44_SelfCrossPromo.json";
}

bool SelfCrossPromoUtils::ConfigFileExists() {
    std::error_code ec;
    const auto file = GetSettingsFilePath();
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::filesystem::path SelfCrossPromoUtils::GetImagePath(int index) {
    // No cache folder gives an empty path, which the callers take to mean that nothing can be
    // stored.
    const auto& dir = Game().Config().CacheDir();
    return dir.empty() ? std::filesystem::path() : dir / ("SelfCrossPromo_" + std::to_string(index) + ".png");
}

// The promotion switch must be on, together with either the remote showAds flag or the editor's
// testing flag. AdIds() may be null, hence the check before it is read.
bool SelfCrossPromoUtils::PromotionRuns() {
    return PromotionIsOn() && (Game().Remote().GetBool("showAds") || (AdIds() && AdIds()->TestingInEditor));
}

// Answers from the descriptor on disk, not from an open window, so it works on screens that have
// none. It reads and parses the file at each call, and an unreadable or unparsable file counts as
// no game.
bool SelfCrossPromoUtils::HasGameToShow() {
    if (!PromotionRuns() || !ConfigFileExists()) return false;
    std::string text, error;
    if (!ReadWholeFile(GetSettingsFilePath(), text)) return false;
    const std::optional<CrossPromoDescriptor> d = ParseDescriptor(text, OwnPackageId(), error);
    return d && !d->Items.empty();
}

// The sprite name carries the index, so each slot keeps its own sprite and a rewritten icon file
// is decoded anew under the same name.
std::shared_ptr<PictureLoad> SelfCrossPromoUtils::GetSprite(int index) {
    return LoadPromoPicture(GetImagePath(index), "promo icon " + std::to_string(index));
}

// ---------------------------------------------------------------- the window

bool SelfCrossPromotionHandler::UpdatesChecked() { return Engine::HasCurrent() && g_updatesCheckedRun == Game().RunId(); }

void SelfCrossPromotionHandler::Info(const std::string& line) const {
    if (logOn) LogDebug(line);
}

std::optional<CrossPromoDescriptor> SelfCrossPromotionHandler::Parse(const std::string& text) {
    std::string error;
    std::optional<CrossPromoDescriptor> d = ParseDescriptor(text, OwnPackageId(), error);
    if (!d) Log("SelfCrossPromo: Json parse error" + error);
    return d;
}

// With a cached descriptor the window is filled from it first, and WindowUpdate then asks for a
// newer one. Without a cache the download comes first, and its update fills the window.
void SelfCrossPromotionHandler::Start() {
    // Hidden before the promotion check, so the image also stays away when promotion is off.
    // WindowUpdate shows it again once a game is chosen.
    if (!SplashLoadCrossPromotion && PromoImage) PromoImage->node->SetActive(false);
    if (!SelfCrossPromoUtils::PromotionRuns()) return;  // cross-promotion is off
    configFileUrl = PromoSetting("crossPromoUrl");
    if (SelfCrossPromoUtils::ConfigFileExists()) {
        std::string text;
        ReadWholeFile(SelfCrossPromoUtils::GetSettingsFilePath(), text);
        _currentDesc = Parse(text);
        StartSequence(WindowUpdate(false));
    } else if (Game().Network().IsReachable()) {
        CheckForUpdates();
    }
    Info("SelfCrossPromo: data path: " + SelfCrossPromoUtils::GetSettingsFilePath().string());
}

void SelfCrossPromotionHandler::CheckForUpdates() {
    // Noted before the download starts, so WindowUpdate does not ask again in this run, even if
    // the download fails.
    g_updatesCheckedRun = Game().RunId();
    StartSequence(DescriptorDownload());
}

Sequence SelfCrossPromotionHandler::DescriptorDownload() {
    if (!Game().Network().IsReachable()) co_return;
    if (configFileUrl.empty()) {
        Log("SelfCrossPromo: no descriptor address (crossPromoUrl is empty)");
        co_return;
    }
    auto d = StartDownload(configFileUrl, kDescriptorMaxBytes);
    // `d` stays in the suspended sequence and keeps the download alive for the raw pointer in the
    // predicate.
    co_await WaitUntil([raw = d.get()] { return raw->done; });
    if (!d->response.ok) {
        Log(d->response.error);
        co_return;
    }
    Info(LoggableText(d->response.body, 4096));  // a debug view of the download, one line
    co_await DescriptorUpdate(d->response.body);
}

Sequence SelfCrossPromotionHandler::DescriptorUpdate(std::string text) {
    std::optional<CrossPromoDescriptor> fresh = Parse(text);
    if (!fresh) {
        Log("SelfCrossPromo: Error parsing downloaded descriptor file");
        co_return;
    }
    bool forceReplace = false;
    std::error_code ec;
    if (SelfCrossPromoUtils::ConfigFileExists()) {
        // An equal version counts as old: cached 4 against downloaded 4 stops here, and the window
        // keeps what it shows. When the cached file did not parse, the fresh descriptor replaces
        // it.
        if (_currentDesc && _currentDesc->Version >= fresh->Version) {
            Info("SelfCrossPromo: Downloaded version is not new.");
            co_return;
        }
        const int oldCount = _currentDesc ? _currentDesc->AppsCount : 0;
        // Deletes the icons beyond the new count: going from 5 games to 3 removes icons 3 and 4.
        // Icons 0 to 2 are left for the forced window update to overwrite.
        for (int i = fresh->AppsCount; i < oldCount; ++i) std::filesystem::remove(SelfCrossPromoUtils::GetImagePath(i), ec);
        forceReplace = true;
    } else {
        Info("SelfCrossPromo: First time file load");
    }
    const auto file = SelfCrossPromoUtils::GetSettingsFilePath();
    std::string error;
    if (file.empty()) Log("SelfCrossPromo: no data folder; the descriptor is used for this run only");
    else if (!WriteFileAtomically(file, text, error)) Log("SelfCrossPromo: " + error);
    // Moved after its last use above. The new descriptor must be in place before WindowUpdate,
    // which reads the member.
    _currentDesc = std::move(fresh);
    co_await WindowUpdate(forceReplace);
}

// Fills the icon cache, picks a game, binds the buttons, then asks for a newer descriptor if that
// has not happened in this run. It can therefore run twice for one window, first from the cache
// and then from the update.
Sequence SelfCrossPromotionHandler::WindowUpdate(bool forceReplace) {
    if (!_currentDesc) {
        Log("SelfCrossPromo: desciptor is NULL");
        co_return;
    }
    std::error_code ec;
    // Bounded by both the stated count and the items present, so a count larger than the list
    // cannot index past its end. A failed icon is logged and the rest still load.
    for (int i = 0; i < _currentDesc->AppsCount && i < static_cast<int>(_currentDesc->Items.size()); ++i) {
        if (forceReplace || !std::filesystem::exists(SelfCrossPromoUtils::GetImagePath(i), ec)) {
            co_await IconDownload(i);
            if (!lastIconOk_) Log("SelfCrossPromo: Failded to load image");
        }
    }
    // A prefetch copy is finished once the icons are cached.
    if (SplashLoadCrossPromotion) co_return;
    if (_currentDesc->Items.empty()) co_return;
    randomNumberofApps = Game().Rand().Range(0, static_cast<int>(_currentDesc->Items.size()));
    id = _currentDesc->Items[static_cast<size_t>(randomNumberofApps)].Id;
    // Drops the icon of an earlier pass, so ShowIcon cannot put the former game's picture beside
    // the new id. It stays empty when the pick is the own game.
    icon_.reset();
    if (PromoImage) {
        if (id == OwnPackageId()) {
            PromoImage->node->SetActive(false);
        } else {
            PromoImage->node->SetActive(true);
            // Decoded away from the frame, once a run; shown when it arrives (or, if the window
            // was closed meanwhile, when it opens again: OnEnable).
            icon_ = SelfCrossPromoUtils::GetSprite(randomNumberofApps);
        }
    }
    for (Button* b : {PlayBtn, OkBtn}) {
        if (!b) continue;
        // Cleared first because a second pass comes through here again; otherwise one press would
        // open the store page twice.
        b->onClick.clear();
        b->onClick.push_back(Action{node, "SelfCrossPromotionHandler", "OpenStorePage", {}});
    }
    // A forced pass comes from an update itself, and a first-time update has already marked the
    // run. Without these two tests, update and window would keep starting each other.
    if (!forceReplace && !UpdatesChecked()) CheckForUpdates();
    // The local copy keeps this load alive during the wait, even if another pass resets icon_.
    // ShowIcon then looks at icon_ afresh and checks that it is done.
    if (const auto icon = icon_) {
        co_await WaitUntil([raw = icon.get()] { return raw->done; });
        ShowIcon();
    }
}

void SelfCrossPromotionHandler::OnEnable() { ShowIcon(); }

// Called both when the decode ends and when the window opens, so whichever comes last sets the
// sprite. It does nothing while the icon is pending or the image is hidden.
void SelfCrossPromotionHandler::ShowIcon() {
    if (icon_ && icon_->done && PromoImage && PromoImage->node->ActiveSelf()) PromoImage->sprite = SpriteRef{icon_->sprite};
}

Sequence SelfCrossPromotionHandler::IconDownload(int index) {
    // Failure is assumed up front, so every early exit reports it. WindowUpdate reads this member
    // right after awaiting the download.
    lastIconOk_ = false;
    // The reference points into _currentDesc and is read before the wait, not after it, when the
    // descriptor may have been replaced.
    const AppItem& item = _currentDesc->Items[static_cast<size_t>(index)];
    if (!Game().Network().IsReachable() || item.IconUrl.empty()) co_return;
    Info("Path is " + item.IconUrl);
    auto d = StartDownload(item.IconUrl, kPictureMaxBytes);
    co_await WaitUntil([raw = d.get()] { return raw->done; });
    if (!d->response.ok) {
        Log(d->response.error);
        co_return;
    }
    const auto file = SelfCrossPromoUtils::GetImagePath(index);  // named by the index we count, never by the download
    std::string error;
    if (file.empty() || !WriteFileAtomically(file, d->response.body, error)) {
        if (!file.empty()) Log("SelfCrossPromo: " + error);
        co_return;
    }
    // Means that the bytes were stored. They are written as received, and whether they form a
    // picture is settled when GetSprite decodes them.
    lastIconOk_ = true;
}

void SelfCrossPromotionHandler::OpenStorePage() { OpenStorePageFor(id); }

// ---------------------------------------------------------------- show / hide

void ShowCrossPromotion_ZK::Awake() {
    // The promotion node starts hidden and waits for ShowCrossPromo; an unbound node is skipped in
    // all three methods.
    if (promo) promo->SetActive(false);
}

void ShowCrossPromotion_ZK::ShowCrossPromo() {
    if (promo) promo->SetActive(true);
}

void ShowCrossPromotion_ZK::HideCrossPromo() {
    if (promo) promo->SetActive(false);
}

}  // namespace cs

using cs::SelfCrossPromotionHandler;
using cs::ShowCrossPromotion_ZK;
CS_REGISTER_COMPONENT(SelfCrossPromotionHandler)
CS_REGISTER_COMPONENT(ShowCrossPromotion_ZK)
