// The idle squash of buttons; see BtnAnim.h.
#include "decorate/BtnAnim.h"

#include "platform/engine/Engine.h"

namespace cs {

void BtnAnim::Start() {
    scalOrg = node->LocalScale();
    started_ = true;
}

void BtnAnim::OnEnable() {
    RandNum = Rand().Range(0, 2);
    Stop = true;
    // Enabled again while a cycle still runs: one loop, not two fighting over the scale.
    StopSequence(loop_);
    loop_ = StartSequence(AnimStart());
}

void BtnAnim::OnDisable() { Stop = false; }

Vec3 BtnAnim::Squashed() const {
    const Vec3 s = node->LocalScale();
    return RandNum == 1 ? Vec3{s.x, s.y - val, s.z} : Vec3{s.x - val, s.y, s.z};
}

Sequence BtnAnim::AnimStart() {
    // The first enable comes before Start: the authored scale is the one there is now.
    if (!started_) scalOrg = node->LocalScale();
    do {
        // No locals across the waits in this loop: GCC 12 loses their values from the second pass on.
        Tweens::Scale(node, Squashed(), 0.5f);
        co_await Wait(0.5f);
        Tweens::Scale(node, scalOrg, 0.5f);
        co_await Wait(0.4f);
    } while (Stop);
}

}  // namespace cs

using cs::BtnAnim;
CS_REGISTER_COMPONENT(BtnAnim)
