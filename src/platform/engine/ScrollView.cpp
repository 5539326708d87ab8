// The scrolling viewport; see ScrollView.h.
#include "platform/engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace cs {

namespace {
// The glide after a drag loses this share of its speed every second.
constexpr float kGlideKeepPerSecond = 0.02f;
constexpr float kGlideStop = 20.0f;  // canvas units per second
}  // namespace

void ScrollView::Awake() {
    if (content && content->IsUi()) top_ = content->AnchoredPosition().y;
}

void ScrollView::OnEnable() {
    dragging_ = false;
    velocity_ = 0.0f;
}

float ScrollView::UnitsPerPixel() const {
    const float s = std::fabs(node->WorldMatrix().LossyScale().y);
    return s > 1e-6f ? 1.0f / s : 1.0f;
}

float ScrollView::Range() const {
    if (!content || !content->IsUi() || !node->IsUi()) return 0.0f;
    return std::max(0.0f, content->RectSize().y * content->LocalScale().y - node->RectSize().y);
}

float ScrollView::Offset() const { return content && content->IsUi() ? content->AnchoredPosition().y - top_ : 0.0f; }

void ScrollView::ScrollTo(float offset) {
    if (!content || !content->IsUi()) return;
    const Vec2 p = content->AnchoredPosition();
    content->SetAnchoredPosition({p.x, top_ + std::clamp(offset, 0.0f, Range())});
}

void ScrollView::ShowItem(const Node* item) {
    if (!item || !item->IsUi() || !node->IsUi()) return;
    // Both rectangles on the screen (y up), then the difference in canvas units.
    auto span = [](const Node* n) {
        const Affine m = n->WorldMatrix();
        const Vec2 lo = m.Apply(n->RectMin()), hi = m.Apply(n->RectMin() + n->RectSize());
        return std::pair{std::min(lo.y, hi.y), std::max(lo.y, hi.y)};
    };
    const auto [viewBottom, viewTop] = span(node);
    const auto [itemBottom, itemTop] = span(item);
    float move = 0.0f;  // screen pixels the content goes up
    if (itemTop > viewTop) move = viewTop - itemTop;
    else if (itemBottom < viewBottom) move = viewBottom - itemBottom;
    ScrollTo(Offset() + move * UnitsPerPixel());
}

void ScrollView::OnPointerDown(const PointerEvent& e) {
    dragging_ = true;
    velocity_ = 0.0f;
    dragStartY_ = lastY_ = e.screenY;
    dragStartOffset_ = Offset();
}

void ScrollView::OnPointerDrag(const PointerEvent& e) {
    if (!dragging_) return;
    // The list follows the finger: a finger going up carries the list up, towards its end.
    ScrollTo(dragStartOffset_ + (e.screenY - dragStartY_) * UnitsPerPixel());
    const float dt = Time().unscaledDeltaTime;
    if (dt > 0.0f) velocity_ = (e.screenY - lastY_) * UnitsPerPixel() / dt;
    lastY_ = e.screenY;
}

void ScrollView::OnPointerUp(const PointerEvent& e) {
    // A release where the finger already was keeps the speed it moved at: that is the fling.
    if (e.screenY != lastY_) OnPointerDrag(e);
    dragging_ = false;
}

void ScrollView::Update() {
    if (const float wheel = Game().WheelThisFrame(); wheel != 0.0f) {
        const Node* hit = Game().HitTest(Game().PointerScreen());
        // A notch away from the player goes towards the top of the list.
        if (hit && (hit == node || hit->IsDescendantOf(node))) {
            velocity_ = 0.0f;
            ScrollTo(Offset() - wheel * wheelStep);
        }
    }
    if (dragging_ || velocity_ == 0.0f) return;
    const float dt = Time().unscaledDeltaTime;
    ScrollTo(Offset() + velocity_ * dt);
    velocity_ *= std::pow(kGlideKeepPerSecond, dt);
    if (std::fabs(velocity_) < kGlideStop || Offset() <= 0.0f || Offset() >= Range()) velocity_ = 0.0f;
}

}  // namespace cs

using cs::ScrollView;
CS_REGISTER_COMPONENT(ScrollView)
