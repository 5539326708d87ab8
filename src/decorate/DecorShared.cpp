// Helpers of the decorating behaviours; see DecorShared.h.
#include "decorate/DecorShared.h"

#include <functional>

#include "app/MainController.h"
#include "decorate/AlphaLow.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"

namespace cs::decor {

// Small helpers through which the decorating behaviours reach sounds, particles, hint ghosts, draw
// orders and animations. They accept a null node, sound or component and then do nothing or return
// a neutral value, so callers can pass optional references straight in. The faces are reached by
// type and method name, and the ghosts by node name, so both depend on those names staying in step
// with the registered types and the scenes.
void SetActive(Node* node, bool active) {
    if (node) node->SetActive(active);
}

void Play(SoundSource* sound) {
    if (sound) sound->Play();
}

void Stop(SoundSource* sound) {
    if (sound) sound->Stop();
}

void PlayParticles(Node* node) {
    if (node)
        if (auto* p = node->Get<ParticleSystem>()) p->Play();
}

void StopParticles(Node* node) {
    if (node)
        if (auto* p = node->Get<ParticleSystem>()) p->Stop();
}

MainController* Main() { return MainController::instance; }

// Reads as false while there is no main controller.
bool SuperMove() { return Main() && Main()->_SuperMove; }

void TaskParShow() {
    if (Main()) Main()->TaskParShow();
}

namespace {
// Calling through the type's registered method table spares this code the target's header. With no
// active object of that type, or no method registered under that name, nothing happens.
void CallOnLast(std::string_view typeName, std::string_view method) {
    Component* c = Game().LastActiveOfType(typeName);
    if (!c || !c->Type()) return;
    if (const MethodInfo* m = c->Type()->FindMethod(method)) m->call(c->Type()->self(c), {});
}
}  // namespace

void HappyFace() { CallOnLast("EmojiObj", "Emojis_Work"); }
void SadFace() { CallOnLast("EmojiObj", "SadEmojis_Work"); }

void HideGhosts(const std::vector<SpriteRenderer*>& ghosts, bool firstChildren) {
    constexpr Color kClear{1.0f, 1.0f, 1.0f, 0.0f};
    for (SpriteRenderer* g : ghosts) {
        if (!g) continue;
        // Overwrites the whole colour, not just the alpha, so a tint on the ghost is lost.
        g->color = kClear;
        if (!firstChildren) continue;
        if (Node* child = g->node->Child(0))
            if (auto* s = child->Get<SpriteRenderer>()) s->color = kClear;
    }
}

namespace {
void ShowOneGhost(Node* ghost) {
    if (auto* s = ghost->Get<SpriteRenderer>()) s->color = {1.0f, 1.0f, 1.0f, 0.5f};
    // The fader waits before it starts to fade, so the ghost first stays at the half alpha set
    // above.
    if (auto* fader = ghost->Get<AlphaLow>()) fader->SetEnabled(true);
}
}  // namespace

Node* ShowGhost(std::string_view name, bool firstChild) {
    // The ghost's name is the item's with a P in front: "TopItem" looks for "PTopItem".
    Node* ghost = Game().FindByName("P" + std::string(name));
    if (!ghost) return nullptr;
    ShowOneGhost(ghost);
    if (firstChild)
        if (Node* child = ghost->Child(0)) ShowOneGhost(child);
    return ghost;
}

Vec2 PointerWorld() { return Game().PointerWorld(); }

float Distance2D(const Node* a, const Node* b) {
    // A missing node counts as very far away, so a test for being within reach fails. Depth plays
    // no part in the distance.
    if (!a || !b) return 1e9f;
    return (a->Position().XY() - b->Position().XY()).Length();
}

int OrderOf(const Node* node) {
    if (!node) return 0;
    if (const auto* g = node->Get<Graphic>()) return g->order;
    return 0;
}

void SetOrder(Node* node, int order) {
    if (!node) return;
    if (auto* g = node->Get<Graphic>()) g->order = order;
}

void SetOrderOfChild(Node* node, size_t child, int order) {
    if (node) SetOrder(node->Child(child), order);
}

void EnableAnimation(Node* node, bool enabled) {
    if (!node) return;
    if (auto* a = node->Get<Animator>()) a->SetEnabled(enabled);
}

bool HasAnimation(const Node* node) { return node && node->Get<Animator>(); }

void PauseAnimations(Node* node, bool paused) {
    if (!node) return;
    // A node may carry several animators, so all of them are switched, and the recursion then
    // covers the whole subtree.
    for (Animator* a : node->GetAll<Animator>()) {
        if (paused) a->Pause();
        else a->Resume();
    }
    for (const auto& child : node->Children()) PauseAnimations(child.get(), paused);
}

TweenRef JumpLocal(Node* node, Vec3 localEnd, float power, int jumps, float duration) {
    Vec3 worldEnd = localEnd;
    if (node && node->Parent()) {
        const Node* parent = node->Parent();
        // Tweens::Jump takes a world position, so the local end goes through the parent's matrix.
        // With an unrotated, unscaled parent at (2, 1, 0), a local end of (1, 0, -0.5) becomes (3,
        // 1, -0.5). Depth is only added, not scaled. The end is worked out once, so a parent that
        // moves during the jump does not carry it along.
        const Vec2 p = parent->WorldMatrix().Apply(localEnd.XY());
        worldEnd = {p.x, p.y, parent->Position().z + localEnd.z};
    }
    return Tweens::Jump(node, worldEnd, power, jumps, duration);
}

void RemoveComponent(Component* component) {
    if (component) Game().Destroy(component);
}

}  // namespace cs::decor
