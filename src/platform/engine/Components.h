// The engine's own components: what a node shows (sprites, UI images, text), how it is touched
// (buttons, pointer triggers), the UI canvas and the camera. Drawing lives in the renderer; these
// hold the data the scene files set and the game changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace cs {

// Anything drawn with a colour: sprites, UI images, text.
class Graphic : public Component {
public:
    Color color{};
    int order = 0;              // drawing order within its layer (higher draws on top)
    bool raycastTarget = true;  // UI only: takes touches

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    template <class F> static void DescribeGraphic(F& f) {
        f.Bind("color", &Graphic::color);
        f.Bind("order", &Graphic::order);
        f.Bind("raycastTarget", &Graphic::raycastTarget);
    }
};

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };
template <> struct EnumTable<MaskInteraction> {
    static const std::vector<std::pair<std::string, MaskInteraction>>& Entries();
};

// A world-space sprite, drawn at 100 reference pixels per world unit.
class SpriteRenderer : public Graphic {
public:
    SpriteRef sprite;
    bool flipX = false;
    bool flipY = false;
    MaskInteraction maskInteraction = MaskInteraction::None;

    // Size in world units before the node's scale.
    Vec2 NativeWorldSize() const;

    static void Describe(FieldSet<SpriteRenderer>& f) {
        DescribeGraphic(f);
        f.Bind("sprite", &SpriteRenderer::sprite);
        f.Bind("flipX", &SpriteRenderer::flipX);
        f.Bind("flipY", &SpriteRenderer::flipY);
        f.Bind("maskInteraction", &SpriteRenderer::maskInteraction);
    }
};

// A world-space mask: sprites with a mask interaction are drawn only inside (or outside) the
// union of the masks' shapes.
class SpriteMask : public Component {
public:
    SpriteRef sprite;
    static void Describe(FieldSet<SpriteMask>& f) { f.Bind("sprite", &SpriteMask::sprite); }
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
template <> struct EnumTable<ImageType> {
    static const std::vector<std::pair<std::string, ImageType>>& Entries();
};
template <> struct EnumTable<FillMethod> {
    static const std::vector<std::pair<std::string, FillMethod>>& Entries();
};

// A UI image filling its node's rectangle.
class Image : public Graphic {
public:
    SpriteRef sprite;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;  // 0: from left / bottom / top (radial); 1: from right / top
    bool preserveAspect = false;

    // Sets the rectangle's size to the sprite's native size.
    void SetNativeSize();

    static void Describe(FieldSet<Image>& f) {
        DescribeGraphic(f);
        f.Bind("sprite", &Image::sprite);
        f.Bind("imageType", &Image::imageType);
        f.Bind("fillMethod", &Image::fillMethod);
        f.Bind("fillAmount", &Image::fillAmount);
        f.Bind("fillOrigin", &Image::fillOrigin);
        f.Bind("preserveAspect", &Image::preserveAspect);
    }
};

enum class TextAlign { Left, Center, Right };
template <> struct EnumTable<TextAlign> {
    static const std::vector<std::pair<std::string, TextAlign>>& Entries();
};

// A UI text label.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 48.0f;  // reference pixels
    TextAlign align = TextAlign::Center;
    bool bold = true;

    static void Describe(FieldSet<Text>& f) {
        DescribeGraphic(f);
        f.Bind("text", &Text::text).Shown();
        f.Bind("fontSize", &Text::fontSize);
        f.Bind("align", &Text::align);
        f.Bind("bold", &Text::bold);
    }
};

// A UI button: calls its click actions when a touch is released over the node where it began.
// While pressed it is drawn a little darker (it leaves the scale alone: game tweens own that).
class Button : public Component {
public:
    bool interactable = true;
    ActionList onClick;

    bool IsPressed() const { return pressed_; }

    static void Describe(FieldSet<Button>& f) {
        f.Bind("interactable", &Button::interactable);
        f.Bind("onClick", &Button::onClick);
        f.TakesPointer();
    }
    void OnPointerDown(const PointerEvent&) override { pressed_ = interactable; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnPointerClick(const PointerEvent&) override;
    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

// Actions for pointer down, up and drag on a node (a hold-to-fire button uses down and up).
class PointerTrigger : public Component {
public:
    ActionList onDown;
    ActionList onUp;
    ActionList onDrag;

    static void Describe(FieldSet<PointerTrigger>& f) {
        f.Bind("onDown", &PointerTrigger::onDown);
        f.Bind("onUp", &PointerTrigger::onUp);
        f.Bind("onDrag", &PointerTrigger::onDrag);
        f.TakesPointer();
    }
    void OnPointerDown(const PointerEvent&) override { InvokeActions(onDown); }
    void OnPointerUp(const PointerEvent&) override { InvokeActions(onUp); }
    void OnPointerDrag(const PointerEvent&) override { InvokeActions(onDrag); }
};

// The root of a UI tree. Lays its rectangle over the whole screen, scaled from the reference
// resolution so that the authored layout keeps its proportions (matching width and height halfway).
// How much a canvas of `reference` size scales on an `area` of screen pixels: width and height
// ratios blended on a log scale by `matchWidthOrHeight` (0 width, 1 height).
float CanvasScaleFactor(Vec2 area, Vec2 reference, float matchWidthOrHeight);

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // The whole reference rectangle stays inside the area (the smaller of the width and height
    // ratios), so a screen laid out for 9:16 loses nothing on a wider or a narrower one. False:
    // the ratios are blended by matchWidthOrHeight (the adverts, sized like a phone's points).
    bool expand = true;
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    bool behindWorld = false;  // drawn below the world's sprites (a backdrop), and touched after them
    // Lays out on the whole screen, over the bands the game keeps free (Engine::PlayArea): for
    // what belongs there or above everything (adverts, toasts, notices). Otherwise the play area.
    bool wholeScreen = false;

    float ScaleFactor() const;
    Rect Area() const;  // the screen pixels it lays out on

    static void Describe(FieldSet<Canvas>& f) {
        f.Bind("referenceResolution", &Canvas::referenceResolution);
        f.Bind("expand", &Canvas::expand);
        f.Bind("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
        f.Bind("sortingOrder", &Canvas::sortingOrder);
        f.Bind("behindWorld", &Canvas::behindWorld);
        f.Bind("wholeScreen", &Canvas::wholeScreen);
    }
    void LateUpdate() override;  // keeps the root rectangle on the screen
    void Awake() override { LateUpdate(); }
};

// Put on a UI node that covers the whole screen (a full-screen advert): while it is shown, every
// touch is its own, as a finger on a phone's advert never reaches the app below it. A press
// anywhere lands on it or on what lies under it in its own tree; the game hears nothing of the
// press, drag, hold or release (the pointer reads as up), and a press of the game's still held
// as it appears is let go at once (its node hears the release, no click). The back key is its
// own too: `onBack` hears it, the game does not. The last one shown is the one that counts.
class ScreenCover : public Component {
public:
    std::function<void()> onBack;  // set by the code that builds the overlay; may be empty

    static void Describe(FieldSet<ScreenCover>&) {}
    void OnEnable() override;
    void OnDisable() override;
};

// The orthographic camera: its node's position is the centre of the view, `size` half its height.
// The view is the engine's play area (the screen less the bands kept free for a banner).
class Camera : public Component {
public:
    float orthographicSize = 9.6f;
    Color background{0.98f, 0.92f, 0.86f, 1.0f};

    static Camera* Main();  // the last enabled camera of the active scenes
    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    float PixelsPerUnit() const;

    static void Describe(FieldSet<Camera>& f) {
        f.Bind("orthographicSize", &Camera::orthographicSize);
        f.Bind("background", &Camera::background);
    }
};

// Lets a button or an event list switch an object on or off (its own node, or `target`).
class ActiveSwitch : public Component {
public:
    Node* target = nullptr;  // none: the node it sits on
    void Activate();
    void Deactivate();
    static void Describe(FieldSet<ActiveSwitch>& f) {
        f.Bind("target", &ActiveSwitch::target);
        f.Method("Activate", &ActiveSwitch::Activate);
        f.Method("Deactivate", &ActiveSwitch::Deactivate);
    }
};

// Registers the built-in components with the registry (idempotent).
void RegisterEngineComponents();

}  // namespace cs
