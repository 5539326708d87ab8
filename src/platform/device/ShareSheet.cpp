// The desktop's share sheet; see ShareSheet.h.
#include "platform/device/ShareSheet.h"

#include "platform/device/Device.h"
#include "platform/device/UrlOpener.h"
#include "platform/device/UserDirs.h"
#include "platform/engine/Engine.h"
#include "platform/engine/UiBuild.h"
#include "platform/services/Language.h"

namespace cs {

namespace fs = std::filesystem;

namespace {

// The card and the gate are built by code: a UI node at an anchor, an image of a sprite on it.
Node* MakeUi(const std::string& name, Node* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    return MakeUiNode(Game(), name, parent, UiAt(anchor, pos, size));
}
Image* AddImage(Node* n, const char* sprite, Color color) { return AddUiImage(Game(), n, sprite, color); }


// One card at a time: a second share refreshes the one on the screen.
void ShowSavedCard(const fs::path& folder) {
    for (ShareSavedCard* card : Game().FindAll<ShareSavedCard>()) {
        card->folder = folder.string();
        card->secondsLeft = 6.0f;
        return;
    }
    Node* root = MakeUi("ShareSaved", nullptr, {0.5f, 0.5f}, {}, {1080, 1920});
    Game().KeepAcrossLoads(root);
    root->Add<Canvas>()->sortingOrder = 900;  // above the game, below the grown-up gate
    auto* card = root->Add<ShareSavedCard>();
    card->folder = folder.string();
    // Above the toast that says the same (its strip ends kBottom + kHeight up), never under it.
    Node* sheet = MakeUi("Sheet", root, {0.5f, 0.0f}, {0, Toast::kBottom + Toast::kHeight + 30.0f + 180.0f}, {900, 360});
    AddImage(sheet, "panel_sheet", {1, 1, 1, 1});
    AddUiText(MakeUi("Label", sheet, {0.5f, 0.5f}, {0, 90}, {760, 110}), Tr("Saved to Pictures"), 60, {0.48f, 0.24f, 0.36f, 1});
    Node* open = MakeUi("OpenFolder", sheet, {0.5f, 0.5f}, {0, -70}, {460, 130});
    AddImage(open, "button_pill", {1, 1, 1, 1});
    open->Add<Button>()->onClick = {Action{root, "ShareSavedCard", "OpenFolder", {}}};
    AddUiText(MakeUi("Label", open, {0.5f, 0.5f}, {}, {420, 110}), Tr("Open folder"), 52, {1, 1, 1, 1});
    Node* close = MakeUi("Close", sheet, {1.0f, 1.0f}, {-50, -50}, {110, 110});
    AddImage(close, "close_button", {1, 1, 1, 1});
    close->Add<Button>()->onClick = {Action{root, "ShareSavedCard", "Close", {}}};
}

}  // namespace

fs::path ShareSheet::PicturesFolder() {
    fs::path pictures;
    if (Game().Config().headless) {
        if (!Game().Config().dataDir.empty()) pictures = Game().Config().dataDir / "Pictures";
    } else {
        pictures = UserPicturesDir();
    }
    return pictures.empty() ? pictures : pictures / "Cake Shop";
}

fs::path ShareSheet::FreeName(const fs::path& folder, const fs::path& name) {
    std::error_code ec;
    fs::path candidate = folder / name;
    // With cake.png and "cake (2).png" taken, the result is "cake (3).png". An error from exists
    // counts as free and ends the search; the copy then reports the trouble.
    for (int n = 2; fs::exists(candidate, ec) && n < 10000; ++n)
        candidate = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    return candidate;
}

void ShareRequest::Share() {
    const std::vector<fs::path> sharing = std::move(files);
    files.clear();
    Log("share: \"" + text + "\" with " + std::to_string(sharing.size()) + " file(s)");
    const fs::path folder = ShareSheet::PicturesFolder();
    if (folder.empty()) {
        Log("share: no pictures folder to save into");
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    int saved = 0;
    for (const fs::path& file : sharing) {
        if (!fs::is_regular_file(file, ec)) {
            Log("share: " + file.string() + " is missing; nothing saved");
            continue;
        }
        const fs::path copy = ShareSheet::FreeName(folder, file.filename());
        // copy_file never overwrites without being asked, so a race with another copy fails
        // instead of replacing it.
        if (!fs::copy_file(file, copy, fs::copy_options::none, ec)) {
            Log("share: cannot copy " + file.string() + " to " + copy.string() + ": " + ec.message());
            continue;
        }
        Log("share: saved " + copy.string());
        ++saved;
    }
    if (saved == 0) return;
    Toast::Show(Tr("Saved to Pictures"), Toast::Length::Long, "toast_saved");
    ShowSavedCard(folder);
}

void ShareSavedCard::OpenFolder() {
    // Taken before Close, which gives this component's node to Destroy.
    const fs::path where = folder;
    Close();
    UrlOpener::OpenFolder(where);
}

void ShareSavedCard::Close() {
    node->SetActive(false);
    Game().Destroy(node);
}

void ShareSavedCard::Update() {
    secondsLeft -= Time().unscaledDeltaTime;
    if (secondsLeft <= 0.0f) Close();
}

}  // namespace cs

using cs::ShareSavedCard;
CS_REGISTER_COMPONENT(ShareSavedCard)
