// Opening addresses behind the grown-up gate; see UrlOpener.h.
#include "platform/device/UrlOpener.h"

#include <cctype>

#include "platform/services/ChildProcess.h"
#include "platform/engine/Engine.h"
#include "platform/engine/UiBuild.h"
#include "platform/services/Language.h"

namespace cs {

namespace {
// True when the address was handed on.
bool Launch(const std::string& url) {
    if (Game().Config().headless) {
        Log("open " + url);
        return true;
    }
    // Argument vector, no shell: the address cannot become a command. The window loop reaps
    // xdg-open once it has handed the address on.
    if (!SpawnHelper({"xdg-open", url})) {
        Log("could not open " + url + ": no xdg-open on this system");
        return false;
    }
    Log("open " + url);
    return true;
}

// The card and the gate are built by code: a UI node at an anchor, an image of a sprite on it.
Node* MakeUi(const std::string& name, Node* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    return MakeUiNode(Game(), name, parent, UiAt(anchor, pos, size));
}
Image* AddImage(Node* n, const char* sprite, Color color) { return AddUiImage(Game(), n, sprite, color); }

Action Call(Node* target, const char* method) { return Action{target, "ParentalGate", method, {}}; }
}  // namespace

bool UrlOpener::IsAcceptable(const std::string& url) {
    if (url.size() < 9 || url.size() > 2048 || url.rfind("https://", 0) != 0) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
    return true;
}

bool UrlOpener::Open(const std::string& url, std::function<void()> onOpened) {
    const bool ok = IsAcceptable(url);
    GameServices().Record(Channel::Opened, url, {{"url", url}, {"accepted", ok}});
    if (!ok) {
        Log("refused to open '" + url + "': only https addresses leave the game");
        return false;
    }
    return ShowGate(url, std::move(onOpened));
}

void UrlOpener::AskGrownUp(std::function<void()> onPassed) { ShowGate({}, std::move(onPassed)); }

bool UrlOpener::OpenFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const bool ok = folder.is_absolute() && std::filesystem::is_directory(folder, ec);
    // Percent-encoded byte by byte apart from the plain characters, so a space or quote in the
    // player's home folder stays part of the one argument the opener gets.
    std::string url = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : folder.generic_string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    GameServices().Record(Channel::Opened, url, {{"url", url}, {"accepted", ok}});
    if (!ok) {
        Log("refused to open the folder " + folder.string() + ": it does not exist");
        return false;
    }
    return ShowGate(url, {});
}

bool UrlOpener::ShowGate(const std::string& url, std::function<void()> onPassed) {
    // One gate at a time: a second request replaces what the open one was for.
    for (ParentalGate* gate : Game().FindAll<ParentalGate>()) {
        gate->url = url;
        gate->onPassed = std::move(onPassed);
        gate->Release();
        return true;
    }
    Node* root = MakeUi("ParentalGate", nullptr, {0.5f, 0.5f}, {}, {1080, 1920});
    Game().KeepAcrossLoads(root);
    root->Add<Canvas>()->sortingOrder = 1000;
    auto* gate = root->Add<ParentalGate>();
    gate->url = url;
    gate->onPassed = std::move(onPassed);
    Node* shade = MakeUi("Shade", root, {0.5f, 0.5f}, {}, {4000, 4000});
    AddImage(shade, "backdrop", {0.1f, 0.08f, 0.15f, 0.7f});
    Node* sheet = MakeUi("Sheet", root, {0.5f, 0.5f}, {0, 0}, {860, 900});
    AddImage(sheet, "panel_sheet", {1, 1, 1, 1});
    Node* label = MakeUi("Label", sheet, {0.5f, 0.5f}, {0, 270}, {760, 200});
    AddUiText(label, Tr("Grown-ups: hold the button for 3 seconds"), 52, {0.35f, 0.2f, 0.3f, 1});
    Node* hold = MakeUi("GateButton", sheet, {0.5f, 0.5f}, {0, -60}, {340, 340});
    AddImage(hold, "button_round", {1, 1, 1, 1});
    auto* trigger = hold->Add<PointerTrigger>();
    trigger->onDown = {Call(root, "Hold")};
    trigger->onUp = {Call(root, "Release")};
    Node* ring = MakeUi("Ring", hold, {0.5f, 0.5f}, {}, {380, 380});
    gate->fill = AddImage(ring, "circle_white", {1.0f, 0.85f, 0.3f, 0.8f});
    gate->fill->imageType = ImageType::Filled;
    gate->fill->fillMethod = FillMethod::Radial360;
    gate->fill->fillAmount = 0.0f;
    gate->fill->raycastTarget = false;
    Node* close = MakeUi("GateClose", sheet, {1.0f, 1.0f}, {-70, -70}, {120, 120});
    AddImage(close, "close_button", {1, 1, 1, 1});
    close->Add<Button>()->onClick = {Call(root, "Close")};
    return true;
}

void ParentalGate::Update() {
    if (!holding) return;
    held += Time().unscaledDeltaTime;  // real time: a paused game still lets a parent through
    if (fill) fill->fillAmount = Clamp01(held / holdSeconds);
    if (held + 1e-4f < holdSeconds) return;
    const std::string address = url;
    const std::function<void()> passed = std::move(onPassed);
    Close();
    if (!address.empty() && !Launch(address)) return;
    if (passed) passed();
}

void ParentalGate::Close() {
    holding = false;
    node->SetActive(false);
    Game().Destroy(node);
}

}  // namespace cs

using cs::ParentalGate;
CS_REGISTER_COMPONENT(ParentalGate)
