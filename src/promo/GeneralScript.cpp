// The screenshot sharer; see GeneralScript.h. The capture sequence reads as the share does: hide
// and show, wait for the frame to be drawn, read the screen, wait one more frame, put things back,
// save and share.
#include "promo/GeneralScript.h"

#include <fstream>
#include <functional>

#include "ads/AssignAdIds_ZK.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"
#include "platform/render/Capture.h"
#include "platform/services/Files.h"
#include "promo/CrossPromoDescriptor.h"

namespace cs {

// Takes a screenshot from request to share sheet, as a sequence spread over several frames.
// TakeScreenShot fixes the time stamp and starts CaptureSequence, which fills textureToSave and
// passes it to SaveImageForSharing; that writes the PNG, records imageFinalPath and calls
// ShareImage. The steps hand over through members, so each must be set before the next runs. Other
// code reaches the sharer through the static _instance, which Awake claims and OnDestroy releases.
std::string ShareStamp(const WallInstant& moment) {
    // "YYYY-MM-DDTHH:MM:SS": fixed widths, so each field is read at its place.
    const std::string iso = FormatIsoLocal(WallInstant{moment.utcTicks, moment.offsetSeconds});
    // Going through a number drops the leading zeros: 2024-01-11T09:05:07 becomes "2024111_957".
    // std::stoi reads base 10 by default, so "08" and "09" are not taken as octal.
    auto field = [&](size_t at, size_t width) { return std::to_string(std::stoi(iso.substr(at, width))); };
    return field(0, 4) + field(5, 2) + field(8, 2) + "_" + field(11, 2) + field(14, 2) + field(17, 2);
}

void GeneralScript::Awake() {
    if (instance != this) return;  // the first sharer of the run stays
    // A run that ended in the middle of a share may have left its picture behind.
    if (sweptRun_ != Game().RunId()) {
        sweptRun_ = Game().RunId();
        RemoveLeftoverSharePictures(Game().Config().dataDir);
    }
}

void GeneralScript::Start() {
    shareRequest = ShareRequest{};
    isExceptionHandlingSetup = false;
    SetupExceptionHandling();
}

void GeneralScript::OnDisable() { isExceptionHandlingSetup = false; }

void GeneralScript::OnDestroy() {
}

void GeneralScript::TakeScreenShot(Node* objectToTempHide, Node* objectToShowOnScreenShot) {
    currentDateTime = Game().Clock().Now();
    fileNameByDate = ShareStamp(currentDateTime);
    StartSequence(CaptureSequence(objectToTempHide, objectToShowOnScreenShot));
}

namespace {

void EachHint(Node* n, bool shown, const std::function<void(Node*)>& visit) {
    const bool here = shown && n->ActiveSelf();
    if (n->tag == "Hint") {
        if (here) visit(n);
        return;  // what is under a hint is the hint's
    }
    for (const auto& child : n->Children()) EachHint(child.get(), here, visit);
}

void EachHint(const std::function<void(Node*)>& visit) {
    for (Scene* scene : Game().LoadedScenes())
        for (const auto& root : scene->Roots()) EachHint(root.get(), true, visit);
}

void EachGraphic(Node* n, const std::function<void(Component*)>& visit) {
    for (const auto& c : n->Components())
        if (dynamic_cast<Graphic*>(c.get()) || dynamic_cast<ParticleSystem*>(c.get())) visit(c.get());
    for (const auto& child : n->Children()) EachGraphic(child.get(), visit);
}

// Switches off the drawing of every hint that shows and returns what it switched off. The capture
// draws at once, between HideHints and ShowHints, so nothing else runs in between.
std::vector<Component*> HideHints() {
    std::vector<Component*> hidden;
    EachHint([&](Node* hint) {
        EachGraphic(hint, [&](Component* c) {
            if (!c->Enabled() || c->IsDestroyed()) return;
            c->SetEnabled(false);
            hidden.push_back(c);
        });
    });
    return hidden;
}

void ShowHints(const std::vector<Component*>& hidden) {
    for (Component* c : hidden) c->SetEnabled(true);
}

}  // namespace

Sequence GeneralScript::CaptureSequence(Node* objectToTempHide, Node* objectToShowOnScreenShot) {
    if (objectToTempHide) objectToTempHide->SetActive(false);
    if (objectToShowOnScreenShot) objectToShowOnScreenShot->SetActive(true);
    co_await EndOfFrame();
    const std::vector<Component*> hints = HideHints();
    std::string error;
    if (!CaptureScreen(Game(), textureToSave, error)) Log("share: cannot capture the screen: " + error);
    ShowHints(hints);
    co_await EndOfFrame();
    if (objectToTempHide) objectToTempHide->SetActive(true);
    if (objectToShowOnScreenShot) objectToShowOnScreenShot->SetActive(false);
    if (textureToSave.Empty()) co_return;
    SaveImageForSharing(textureToSave, "Marrowgate", "TempImages" + fileNameByDate);
}

void GeneralScript::SaveImageForSharing(const RgbaImage& texture, const std::string& directoryName, const std::string& pictureName) {
    const std::filesystem::path data = Game().Config().dataDir;
    if (data.empty()) {
        Log("share: no data folder; the picture is not saved");
        return;
    }
    const std::filesystem::path folder = data / directoryName;
    std::error_code ec;
    // A failure here is not reported on its own; it surfaces as a failed write just below.
    std::filesystem::create_directories(folder, ec);
    std::vector<uint8_t> png;
    std::string error;
    const std::filesystem::path file = folder / (pictureName + ".png");
    // The write runs only if encoding succeeded. A failed encode leaves `error` empty, so the log
    // line then carries no reason.
    if (!EncodeRgbPng(texture, png) ||
        !WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
        Log("share: cannot save " + file.string() + (error.empty() ? "" : ": " + error));
        return;
    }
    // Must be set before ShareImage, which attaches whatever path is stored here.
    imageFinalPath = file.string();
    ShareImage();
}

void GeneralScript::ShareImage() {
    // The share text is the advert configuration's (content/templates/ad_config.json).
    if (AdIds()) shareRequest.text = AdIds()->textToShare;
    else Log("share: no advert configuration, so the picture goes without a text");
    shareRequest.AddFile(imageFinalPath);
    shareRequest.Share();
    // The share sheet has made its copy; the picture in the data folder was only the way there.
    std::error_code ec;
    std::filesystem::remove(imageFinalPath, ec);
}

void RemoveLeftoverSharePictures(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) return;
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(dataDir / "Marrowgate", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("TempImages", 0) == 0 && it->path().extension() == ".png") leftovers.push_back(it->path());
    }
    for (const std::filesystem::path& file : leftovers) std::filesystem::remove(file, ec);
}

void GeneralScript::SendExceptionEmail(const std::string&, const std::string&) const {}

void GeneralScript::SetupExceptionHandling() {
    // The flag is the whole effect: no handler is installed, and Start clears it first so that
    // this call goes through.
    if (isExceptionHandlingSetup) return;
    isExceptionHandlingSetup = true;
}

void GeneralScript::HandleException(const std::string&) const {}

void ShareScreenshotNow() {
    if (!GeneralScript::instance) {
        Log("share: no screenshot sharer in this scene");
        return;
    }
    GeneralScript::instance->TakeScreenShot(nullptr, nullptr);
}

void ShareScreenScript_ZK::ShareScreenShot() { ShareScreenshotNow(); }

}  // namespace cs

using cs::GeneralScript;
using cs::ShareScreenScript_ZK;
CS_REGISTER_COMPONENT(GeneralScript)
CS_REGISTER_COMPONENT(ShareScreenScript_ZK)
