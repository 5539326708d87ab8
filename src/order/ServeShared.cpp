// Shared pieces of the serving screens; see ServeShared.h.
#include "order/ServeShared.h"

#include <string>

#include "app/Hearts.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs::serve {

namespace {
Sequence PlayLater(SoundSource* MainController::*sound, float seconds) {
    co_await Wait(seconds);
    PlayShared(sound);
}
}  // namespace

void PlayShared(SoundSource* MainController::*sound) {
    if (MainController* mc = MainController::instance; mc && mc->*sound) (mc->*sound)->Play();
}

void PlaySharedAfter(Behaviour& owner, SoundSource* MainController::*sound, float seconds) {
    owner.StartSequence(PlayLater(sound, seconds));
}

Text* CounterText(Node* heatBar) {
    Node* child = heatBar ? heatBar->Child(0) : nullptr;
    return child ? child->Get<Text>() : nullptr;
}

void ShowHearts(Text* label) {
    if (label) label->text = Hearts::Shown();
}

void ShowCustomerFace(Image* image, int face) {
    const MainController* mc = MainController::instance;
    if (!image || !mc) return;
    const int who = Store().GetInt(keys::CustPref);
    const auto& catalogue = mc->Cus.MyCust;
    if (who < 0 || static_cast<size_t>(who) >= catalogue.size()) {
        Log("no customer " + std::to_string(who) + " in the catalogue; the portrait stays as it is");
        return;
    }
    const auto& faces = catalogue[static_cast<size_t>(who)].CustImgs;
    if (face < 0 || static_cast<size_t>(face) >= faces.size()) {
        Log("customer " + std::to_string(who) + " has no face " + std::to_string(face));
        return;
    }
    image->sprite = faces[static_cast<size_t>(face)];
}

void FadeBackdrop(Node* popup, float alpha, float seconds) {
    if (auto* image = popup ? popup->Get<Image>() : nullptr) Tweens::Fade(image, alpha, seconds);
}

void ShowBackdrop(Node* popup, const PopupLook& look) { FadeBackdrop(popup, look.backdrop, look.backdropIn); }
void HideBackdrop(Node* popup, const PopupLook& look) { FadeBackdrop(popup, look.backdropLeft, look.backdropOut); }
void HandOverBackdrop(Node* popup, const PopupLook& look) { FadeBackdrop(popup, 0.0f, look.handOver); }

Vec3 PlaceOfWorldPoint(const Node* node, Vec2 world, float z) {
    if (!node || !node->IsUi()) return {world.x, world.y, z};
    const Camera* camera = Camera::Main();
    const Vec2 screen = camera ? camera->WorldToScreen(world)
                               : Vec2{Game().ScreenWidth() * 0.5f + world.x * 100.0f, Game().ScreenHeight() * 0.5f + world.y * 100.0f};
    return {screen.x, screen.y, z};
}

float WorldLengthFor(const Node* node, float worldUnits) {
    if (!node || !node->IsUi()) return worldUnits;
    const Camera* camera = Camera::Main();
    return worldUnits * (camera ? camera->PixelsPerUnit() : 100.0f);
}

void SlideOut(Node* popup, Node* sheet, Node* container, const PopupLook& look, std::function<void()> closed) {
    HideBackdrop(popup, look);
    PlayShared(&MainController::sheetUp);
    auto close = [popup, container, closed = std::move(closed)] {
        SetActive(container, false);
        SetActive(popup, false);
        if (closed) closed();
    };
    if (!sheet) {
        close();
        return;
    }
    Tweens::AnchorPosY(sheet, look.sheetAway, look.sheetOut)->SetEase(look.sheetOutEase)->OnComplete(close);
}

}  // namespace cs::serve
