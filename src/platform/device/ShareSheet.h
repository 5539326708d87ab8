// The system share sheet, as the desktop has it. A phone hands a picture and a line of text to
// whichever app the player picks; a desktop has no such sheet, so sharing here means keeping: the
// picture is copied into the player's pictures folder under "Cake Shop/", the toast "Saved to
// Pictures" says so, and a small card offers to open that folder — through the grown-up gate, as
// every address that leaves the game does. A copy never replaces a picture already there (" (2)",
// " (3)" are added), so two shares with the same name both stay.
//
// Where pictures go: the desktop's pictures folder (UserDirs.h: $XDG_PICTURES_DIR, else the one
// ~/.config/user-dirs.dirs names, else ~/Pictures) in a window run; DATA/Pictures in a
// headless run, so scripted and tested runs never write into the player's home. Nothing is copied
// when neither exists. The files shared are ones the game wrote itself; no name from outside input
// ever decides where a copy lands. Depends on the engine (toasts, the card's UI) and the address
// opener.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace cs {

struct ShareRequest {
    std::string subject;
    std::string text;
    std::vector<std::filesystem::path> files;

    void AddFile(const std::filesystem::path& file) { files.push_back(file); }
    // Hands the request to the share sheet. The files go with it: a request shared again carries
    // only the files added since, so a reused request never saves one picture twice.
    void Share();
};

struct ShareSheet {
    // The folder shared pictures are copied into ("Cake Shop" in the pictures folder); empty when
    // there is none.
    static std::filesystem::path PicturesFolder();
    // `name` in `folder` when no file has it yet, else "stem (2).ext", "stem (3).ext", ...
    static std::filesystem::path FreeName(const std::filesystem::path& folder, const std::filesystem::path& name);
};

// The card that says where the picture went: "Open folder" (through the grown-up gate) and a close
// button; it also goes by itself after a few seconds of real time.
class ShareSavedCard : public Component {
public:
    std::string folder;
    float secondsLeft = 6.0f;

    void OpenFolder();
    void Close();
    void Update() override;

    static void Describe(FieldSet<ShareSavedCard>& f) {
        f.State("folder", &ShareSavedCard::folder);
        f.Method("OpenFolder", &ShareSavedCard::OpenFolder);
        f.Method("Close", &ShareSavedCard::Close);
    }
};

}  // namespace cs
