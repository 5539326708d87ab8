// ScreenNotice: a canvas of its own, kept across scene loads, above every game canvas.
#include "platform/engine/ScreenNotice.h"

#include "platform/engine/Engine.h"
#include "platform/engine/UiBuild.h"
#include "platform/services/Language.h"

namespace cs {
namespace {

// Sorting order of the notice's canvas: above anything a scene file sets.
constexpr int kNoticeSortingOrder = 1 << 20;

// Hides the notice once its time is up (real time, so a paused game does not keep it for ever). It
// stays, hidden, so that the driver can still ask after it.
class NoticeTimer final : public Component {
public:
    explicit NoticeTimer(float seconds) : left_(seconds) {}
    void Update() override {
        left_ -= Engine::Current().Time().unscaledDeltaTime;
        if (left_ <= 0.0f && node != nullptr) {
            node->SetActive(false);
        }
    }

private:
    float left_ = 0.0f;
};

}  // namespace

namespace {
// Room between the picture and the line, and between the picture and the strip's rounded end.
constexpr float kIconGap = 24.0f;
}  // namespace

TextStrip MakeTextStrip(Engine& engine, const std::string& rootName, int sortingOrder, const UiRect& stripRect, Vec2 textInset,
                        float fontSize, float iconSize) {
    TextStrip made;
    made.textInset = textInset;
    made.iconSize = iconSize;
    made.root = engine.CreateNode(rootName);
    engine.KeepAcrossLoads(made.root);
    made.root->MakeUi();
    made.root->Add<Canvas>()->sortingOrder = sortingOrder;
    Node* strip = MakeUiNode(engine, "Strip", made.root, stripRect);
    made.strip = strip->Add<Image>();
    made.strip->raycastTarget = false;
    Node* line = MakeUiNode(engine, "Text", strip, UiAt({0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {}, textInset));
    made.label = AddUiText(line, "", fontSize, Color{});  // the caller colours it
    if (iconSize > 0.0f) {
        Node* icon = MakeUiNode(engine, "Icon", strip,
                                UiAt({0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}, {-textInset.x * 0.5f, 0.0f}, {iconSize, iconSize}));
        made.icon = icon->Add<Image>();
        made.icon->preserveAspect = true;
        made.icon->raycastTarget = false;
        icon->SetActive(false);
    }
    return made;
}

void SetStripIcon(const TextStrip& strip, const SpriteAsset* sprite) {
    if (!strip.label || !strip.label->node) return;
    const bool shown = strip.icon && sprite;
    if (strip.icon) {
        strip.icon->sprite = SpriteRef{sprite};
        strip.icon->node->SetActive(shown);
    }
    // The line keeps its inset on the right; on the left it starts after the picture.
    UiRect* r = strip.label->node->Rect();
    const float room = shown ? strip.iconSize + kIconGap : 0.0f;
    r->sizeDelta = {strip.textInset.x - room, strip.textInset.y};
    r->anchoredPosition = {room * 0.5f, 0.0f};
}

void ShowScreenNotice(Engine& engine, const std::string& english, float seconds) {
    const std::string text = Tr(english);
    engine.GetServices().Record(Channel::Toasts, text, {{"text", text}});
    UiRect stripRect;
    stripRect.anchorMin = {0.04f, 0.03f};
    stripRect.anchorMax = {0.96f, 0.03f};
    stripRect.pivot = {0.5f, 0.0f};
    stripRect.sizeDelta = {0.0f, 170.0f};
    const TextStrip notice = MakeTextStrip(engine, "ScreenNotice", kNoticeSortingOrder, stripRect, {-60.0f, -30.0f}, 36.0f);
    notice.strip->color = {0.16f, 0.11f, 0.09f, 0.86f};
    notice.label->text = text;
    notice.label->bold = false;
    notice.label->color = {1.0f, 0.97f, 0.92f, 1.0f};
    notice.root->Add<NoticeTimer>(seconds);
}

}  // namespace cs
