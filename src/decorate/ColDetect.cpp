// Cream blobs while brushing; see ColDetect.h.
#include "decorate/ColDetect.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"

namespace cs {

// Contact time gathers in val until a blob is due. Lifting the finger pauses the count without
// clearing it, and the reset to 0 drops whatever time ran past the threshold.
void ColDetect::OnTriggerStay(Collider2D& other) {
    if (other.node->name != "CreamCol" || !Game().PointerHeld()) return;
    val += 2.0f * Time().fixedDeltaTime;
    if (val < 0.32f || !Prefa) return;
    val = 0.0f;
    const Vec3 at = other.node->Position();
    oo = Instantiate(Prefa, nullptr);
    if (!oo) return;
    oo->SetPosition({at.x, at.y, 0.0f});
    if (auto* sprite = oo->Get<SpriteRenderer>()) sprite->color = SetColor;
}

}  // namespace cs

using cs::ColDetect;
CS_REGISTER_COMPONENT(ColDetect)
