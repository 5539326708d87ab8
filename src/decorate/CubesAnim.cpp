// The cube cascade; see CubesAnim.h.
#include "decorate/CubesAnim.h"

#include "platform/engine/Engine.h"

namespace cs {

void CubeCascade::OnEnable() {
    StartSequence(Drop(RightSide_Items));
    StartSequence(Drop(LeftSide_Items));
}

Sequence CubeCascade::Drop(std::vector<Node*> items) {
    // The loop body is a plain function: GCC 12 can lose locals of a coroutine's loop.
    for (size_t i = 0; i < items.size(); ++i) {
        co_await Wait(0.07f);
        DropOne(items[i]);
    }
}

void CubeCascade::DropOne(Node* item) const {
    if (!item) return;
    if (ui_) {
        const Vec2 at = item->AnchoredPosition();
        item->SetAnchoredPosition({at.x, at.y + 50.0f});
        item->SetActive(true);
        Tweens::AnchorPosY(item, at.y, 0.3f);
    } else {
        const Vec3 at = item->LocalPosition();
        item->SetLocalPosition({at.x, at.y + 0.5f, 0.0f});
        item->SetActive(true);
        Tweens::LocalMoveY(item, at.y, 0.3f);
    }
}

}  // namespace cs

using cs::CubesAnim;
using cs::CubesAnimImg;
CS_REGISTER_COMPONENT(CubesAnim)
CS_REGISTER_COMPONENT(CubesAnimImg)
