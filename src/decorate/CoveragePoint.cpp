// The shared coverage point; see CoveragePoint.h.
#include "decorate/CoveragePoint.h"

#include <algorithm>

#include "app/GameManager.h"
#include "app/MainController.h"
#include "decorate/DecorShared.h"
#include "decorate/StepController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"

namespace cs {

using namespace decor;

// Counts brushed points towards the end of a painting step. A contact adds one to the MaskCount
// that the points share through the controller, leaves a mask piece and switches this point off,
// so that it is not counted again. The point that brings the count to the completion number runs
// Complete on behalf of the whole step. The policy supplies the thresholds and the step number,
// which must match the controller's count.
int CoveragePoint::CompletionCount(const CoveragePolicy& p, int points) {
    // With 24 points and completeAt -5 the step completes at 19; with relativeToPoints off,
    // completeAt is itself the count.
    return p.relativeToPoints ? points + p.completeAt : p.completeAt;
}

void CoveragePoint::OnTriggerStay(Collider2D& other) {
    if (other.node->tag != "Brushing" || !Game().PointerHeld()) return;
    StepController* c = policy_.controller();
    if (!c || !MaksCols) return;
    // Points still touched in the physics step that completed their painting step count nothing:
    // the step is over, and its points go at the end of the frame.
    if (c->count != policy_.step) return;
    Pos = other.node->Position();
    SoundSource* creamSound = Main() ? Main()->CreamSound : nullptr;
    if (policy_.sound && creamSound && !creamSound->IsPlaying()) creamSound->Play();
    oo = MaskPiece ? Instantiate(MaskPiece, MaskParent) : nullptr;
    if (oo) {
        oo->SetPosition({Pos.x, Pos.y, -0.2f});
        Tweens::Scale(oo, policy_.maskScale, 0.4f);
    }
    c->MaskCount += 1;
    const int points = static_cast<int>(MaksCols->ChildCount());
    const int over = policy_.fillOver > 0 ? policy_.fillOver : points;
    if (c->FillBar && over > 0)
        Tweens::Fill(c->FillBar, std::min(1.0f, static_cast<float>(c->MaskCount) / static_cast<float>(over)), 0.2f);
    node->SetActive(false);
    if (c->MaskCount >= policy_.nextFrom && c->MaskCount <= policy_.nextTo) {
        if (c->NextBtn) Tweens::Scale(c->NextBtn, Vec3{1.0f, 1.0f, 1.0f}, 0.1f);
        if (policy_.tick >= 0) {
            const auto tick = static_cast<size_t>(policy_.tick);
            if (Main() && tick < Main()->Ticks.size() && Main()->Ticks[tick]) Tweens::Fade(Main()->Ticks[tick], 1.0f, 0.3f);
            HappyFace();
        }
    }
    if (c->MaskCount >= CompletionCount(policy_, points) ||
        (c->MaskCount >= policy_.nextFrom && NothingLeftToFind(MaksCols, policy_.neighbourReach)))
        Complete(*c);
}

bool CoveragePoint::NothingLeftToFind(const Node* points, float reach) {
    if (!points || reach <= 0.0f) return false;
    const float reach2 = reach * reach;
    for (const auto& left : points->Children()) {
        if (!left->ActiveSelf()) continue;
        const Vec3 at = left->LocalPosition();
        int neighbours = 0;
        for (const auto& other : points->Children()) {
            if (other == left) continue;
            const Vec3 p = other->LocalPosition();
            const float dx = p.x - at.x, dy = p.y - at.y;
            if (dx * dx + dy * dy >= reach2) continue;
            if (other->ActiveSelf()) return false;  // an unpainted patch of two or more: findable
            ++neighbours;
        }
        if (neighbours == 0) return false;  // a point on its own is all the paint there is to find
    }
    return true;
}

void CoveragePoint::Complete(StepController& c) {
    c.PressBool = false;
    // Done is a full bar, however the step got there, so the bar's stars are the child's.
    if (c.FillBar) Tweens::Fill(c.FillBar, 1.0f, 0.2f);
    if (c.NextBtn) c.NextBtn->SetLocalScale({0.0f, 0.0f, 0.0f});
    for (const SpriteField& s : policy_.unmasks) {
        SpriteRenderer* sprite = s.member ? this->*s.member : nullptr;
        if (!sprite) continue;
        sprite->maskInteraction = MaskInteraction::None;
        if (policy_.baseCream) RemoveComponent(sprite->node->Get<PolygonCollider2D>());
    }
    Destroy(MaskParent);
    Destroy(MaksCols);
    if (policy_.baseCream) SetActive(FrontIcing ? FrontIcing->node : nullptr, true);
    c.NextBtn_Click();
    if (policy_.baseCream) GameManager::Instance().perfectCream = true;
    c.MaskCount = 0;
    if (policy_.sound && Main()) Stop(Main()->CreamSound);
}

}  // namespace cs
