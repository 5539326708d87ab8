// Sharing a picture of the finished cake. GeneralScript (one per app) captures the screen as it is
// drawn, writes it as a PNG under DATA/Marrowgate/ named for the moment ("TempImages" + stamp)
// and hands it, with the advert configuration's share text (`textToShare`), to the platform's share sheet —
// on the desktop that copies it into the player's pictures folder (ShareSheet.h). The picture in
// the data folder is deleted once the share sheet has its copy, and the first sharer of a run
// deletes any a run that stopped mid-share left behind.
// ShareScreenScript_ZK is the behaviour a share button calls. GeneralScript also carries the
// advert layer's exception hooks, which do nothing: failures of outside services are never shown.
//
// The picture is of the cake, not of the game's help: every hint or tutorial overlay that shows
// (an object tagged "Hint", such as the hand that says "tap the cake") is left out of the capture,
// for those two frames only; what the child sees on the screen is untouched.
//
// The stamp has no leading zeros, so two moments can share a name (1 November vs 11 January) and
// two shares in one second write one file; the second replaces the first here, and the share
// sheet keeps both copies apart. Without a data folder nothing is written. Time comes from the
// engine's wall clock.
#pragma once

#include <filesystem>
#include <string>

#include "platform/device/ShareSheet.h"
#include "platform/engine/Components.h"
#include "platform/render/Renderer.h"
#include "platform/services/WallClock.h"

namespace cs {

// Year, month, day, "_", hour, minute, second of the local time, each without leading zeros.
std::string ShareStamp(const WallInstant& moment);

class GeneralScript : public InstancedBehaviour<GeneralScript, InstanceWins::First> {
public:

    ShareRequest shareRequest;
    RgbaImage textureToSave;
    WallInstant currentDateTime;
    std::string fileNameByDate;
    std::string imageFinalPath;
    bool isExceptionHandlingSetup = false;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Captures the screen with `objectToTempHide` hidden and `objectToShowOnScreenShot` shown for
    // the picture (either may be null), then saves and shares it.
    void TakeScreenShot(Node* objectToTempHide, Node* objectToShowOnScreenShot);
    void SaveImageForSharing(const RgbaImage& texture, const std::string& directoryName, const std::string& pictureName);
    void ShareImage();
    // The advert layer's failure hooks: nothing is sent anywhere.
    void SendExceptionEmail(const std::string& message, const std::string& function) const;
    void SetupExceptionHandling();
    void HandleException(const std::string& message) const;

    static void Describe(FieldSet<GeneralScript>& f) {
        f.State("fileNameByDate", &GeneralScript::fileNameByDate);
        f.State("imageFinalPath", &GeneralScript::imageFinalPath);
        f.State("isExceptionHandlingSetup", &GeneralScript::isExceptionHandlingSetup);
    }

private:
    static inline uint64_t sweptRun_ = 0;  // the app run whose leftover pictures were deleted
    Sequence CaptureSequence(Node* objectToTempHide, Node* objectToShowOnScreenShot);
};

class ShareScreenScript_ZK : public Behaviour {
public:
    void ShareScreenShot();

    static void Describe(FieldSet<ShareScreenScript_ZK>& f) { f.Method("ShareScreenShot", &ShareScreenScript_ZK::ShareScreenShot); }
};

// Deletes the "TempImages*.png" pictures under DATA/Marrowgate/ that earlier shares left.
void RemoveLeftoverSharePictures(const std::filesystem::path& dataDir);

// The share of the order-complete screen and the test console: the sharer's TakeScreenShot with
// nothing hidden or shown. Logs and does nothing when the scene has no sharer.
void ShareScreenshotNow();

}  // namespace cs
