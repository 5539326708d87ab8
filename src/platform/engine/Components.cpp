// The engine's own components; see Components.h.
#include "platform/engine/Components.h"

#include <cmath>

#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"

namespace cs {

// Holds the enum name tables, the sizing, layout and coordinate arithmetic of the built-in
// components, and their registration by name. Canvas layout and camera conversion both start from
// the engine's current screen areas and keep no copy, so a changed area shows up in the next
// result. A canvas turns its area into a scale, then sizes and places its node each LateUpdate.
// Code that uses Engine::Current() needs a running engine, while the tables and the registration
// do not touch it.
const std::vector<std::pair<std::string, MaskInteraction>>& EnumTable<MaskInteraction>::Entries() {
    static const std::vector<std::pair<std::string, MaskInteraction>> e = {
        {"none", MaskInteraction::None},
        {"insideMask", MaskInteraction::VisibleInsideMask},
        {"outsideMask", MaskInteraction::VisibleOutsideMask}};
    return e;
}

const std::vector<std::pair<std::string, ImageType>>& EnumTable<ImageType>::Entries() {
    static const std::vector<std::pair<std::string, ImageType>> e = {{"simple", ImageType::Simple}, {"filled", ImageType::Filled}};
    return e;
}

const std::vector<std::pair<std::string, FillMethod>>& EnumTable<FillMethod>::Entries() {
    static const std::vector<std::pair<std::string, FillMethod>> e = {
        {"horizontal", FillMethod::Horizontal}, {"vertical", FillMethod::Vertical}, {"radial360", FillMethod::Radial360}};
    return e;
}

const std::vector<std::pair<std::string, TextAlign>>& EnumTable<TextAlign>::Entries() {
    static const std::vector<std::pair<std::string, TextAlign>> e = {
        {"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}};
    return e;
}

Vec2 SpriteRenderer::NativeWorldSize() const {
    // Without a sprite the size is zero; a 250 x 100 pixel sprite gives 2.5 x 1 units.
    if (!sprite) return {};
    return {sprite.asset->width / 100.0f, sprite.asset->height / 100.0f};
}

void Image::SetNativeSize() {
    if (!sprite || !node || !node->Rect()) return;
    node->Rect()->sizeDelta = {sprite.asset->width, sprite.asset->height};
}

void Button::OnPointerClick(const PointerEvent&) {
    // Cleared before the actions run, so they already see the button as released. `interactable`
    // is read at the click, so a button switched off while held does nothing.
    pressed_ = false;
    if (interactable) InvokeActions(onClick);
}

void ScreenCover::OnEnable() { Engine::Current().AddScreenCover(this); }
void ScreenCover::OnDisable() { Engine::Current().RemoveScreenCover(this); }

void ActiveSwitch::Activate() { (target ? target : node)->SetActive(true); }
void ActiveSwitch::Deactivate() { (target ? target : node)->SetActive(false); }

// Blending logarithms makes halving and doubling cancel out. With ratios 1 and 0.5 and a match of
// 0.5, the logs 0 and -1 blend to -0.5, a scale of about 0.71. The floor of one pixel keeps log2
// finite for an empty area; `reference` must be positive.
float CanvasScaleFactor(Vec2 area, Vec2 reference, float matchWidthOrHeight) {
    const float logW = std::log2(std::max(area.x, 1.0f) / reference.x);
    const float logH = std::log2(std::max(area.y, 1.0f) / reference.y);
    return std::exp2(Lerp(logW, logH, matchWidthOrHeight));
}

Rect Canvas::Area() const {
    const Engine& e = Engine::Current();
    if (wholeScreen) return Rect{0.0f, 0.0f, static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())};
    return e.PlayArea();
}

float Canvas::ScaleFactor() const {
    const Rect area = Area();
    // The smaller ratio wins: 540 x 1200 on a 1080 x 1920 reference gives min(0.5, 0.625) = 0.5.
    if (expand) return std::min(std::max(area.w, 1.0f) / referenceResolution.x, std::max(area.h, 1.0f) / referenceResolution.y);
    return CanvasScaleFactor({area.w, area.h}, referenceResolution, matchWidthOrHeight);
}

void Canvas::LateUpdate() {
    if (!node) return;
    // The rectangle is dereferenced below, so a plain node must become a UI node first.
    if (!node->IsUi()) node->MakeUi();
    const Rect area = Area();
    const Vec2 centre = area.Center();
    const float scale = ScaleFactor();
    UiRect* r = node->Rect();
    r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
    // Size in reference units, which the node's scale turns back into pixels: 540 x 1200 at scale
    // 0.5 becomes 1080 x 2400.
    r->sizeDelta = {area.w / scale, area.h / scale};
    // Under a UI parent neither branch runs: only anchors, pivot and size are set, and the node
    // keeps its own position, scale and rotation.
    if (!node->Parent()) {
        node->SetLocalPosition({centre.x, centre.y, 0.0f});
        node->SetLocalScale({scale, scale, 1.0f});
        node->SetLocalRotation(0.0f);
    } else if (!node->Parent()->IsUi()) {
        // The own UI of a screen inside a world object covers the screen as a root canvas does,
        // whatever the world object's transform.
        const Affine parent = node->Parent()->WorldMatrix();
        const Vec2 parentScale = parent.LossyScale();
        // The parent's inverse gives the local point that the parent maps back onto the area's
        // centre.
        const Vec2 local = parent.Inverse().Apply(centre);
        node->SetLocalPosition({local.x, local.y, 0.0f});
        // Divides out the parent's scale: 0.5 wanted under a parent scaled by 2 gives 0.25. An
        // axis with zero parent scale skips the division.
        node->SetLocalScale({parentScale.x != 0.0f ? scale / parentScale.x : scale,
                             parentScale.y != 0.0f ? scale / parentScale.y : scale, 1.0f});
        node->SetLocalRotation(-parent.RotationDeg());
    }
}

Camera* Camera::Main() {
    Camera* found = nullptr;
    // Later cameras overwrite earlier ones; the result is null when there are none, so callers
    // must check.
    for (Camera* c : Engine::Current().FindAll<Camera>()) found = c;
    return found;
}

float Camera::PixelsPerUnit() const {
    // The view is twice orthographicSize high: 1920 pixels at 9.6 give 100 pixels per unit. The
    // floor avoids dividing by zero.
    return Engine::Current().PlayArea().h / (2.0f * std::max(orthographicSize, 0.001f));
}

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
    const Vec2 centre = Engine::Current().PlayArea().Center();
    const Vec3 p = node ? node->Position() : Vec3{};
    const float ppu = PixelsPerUnit();
    // Exact inverse of WorldToScreen, so change both together. Neither flips y nor applies the
    // camera node's rotation.
    return {p.x + (screen.x - centre.x) / ppu, p.y + (screen.y - centre.y) / ppu};
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
    const Vec2 centre = Engine::Current().PlayArea().Center();
    const Vec3 p = node ? node->Position() : Vec3{};
    const float ppu = PixelsPerUnit();
    return {(world.x - p.x) * ppu + centre.x, (world.y - p.y) * ppu + centre.y};
}

void RegisterEngineComponents() {
    // The static's initialiser runs on the first call only, so repeated calls register nothing
    // twice.
    static const bool done = [] {
        ComponentRegistry& r = ComponentRegistry::Get();
        r.Register<SpriteRenderer>("SpriteRenderer");
        r.Register<SpriteMask>("SpriteMask");
        r.Register<Image>("Image");
        r.Register<Text>("Text");
        r.Register<Button>("Button");
        r.Register<PointerTrigger>("PointerTrigger");
        r.Register<Canvas>("Canvas");
        r.Register<Camera>("Camera");
        r.Register<ActiveSwitch>("ActiveSwitch");
        r.Register<ScreenCover>("ScreenCover");
        r.Register<BoxCollider2D>("BoxCollider2D");
        r.Register<CircleCollider2D>("CircleCollider2D");
        r.Register<PolygonCollider2D>("PolygonCollider2D");
        r.Register<ParticleSystem>("ParticleSystem");
        r.Register<Animator>("Animator");
        return true;
    }();
    (void)done;
}

}  // namespace cs
