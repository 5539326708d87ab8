// Small helpers every decorating behaviour uses: null-safe switches for the objects the screens
// bind (a missing reference is a content fault of that screen and must never stop the game), the
// hint ghosts, the pointer in world units, drawing orders, animation components, the shared
// sound bank and the reaction faces. Also the instance convention of the step controllers, whose
// six classes share one base.
// Depends on the engine's public headers and on MainController (the sound bank, the input gate).
#pragma once

#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"
#include "platform/engine/Tween.h"

namespace cs {

class MainController;

namespace decor {

void SetActive(Node* node, bool active);
void Play(SoundSource* sound);
void Stop(SoundSource* sound);
void PlayParticles(Node* node);
void StopParticles(Node* node);

// The game scene's hub; null in a scene without one.
MainController* Main();
// Decorating input is allowed (no popup covers the play field). False without a MainController.
bool SuperMove();
void TaskParShow();

// The reaction faces live with the order screens; they are reached by class and method name so
// that a screen works (silently) where they are absent.
void HappyFace();  // EmojiObj.Emojis_Work
void SadFace();    // EmojiObj.SadEmojis_Work

// Every ghost white with alpha 0 (and the first child of each, when asked).
void HideGhosts(const std::vector<SpriteRenderer*>& ghosts, bool firstChildren);
// The ghost named "P" + name, shown at alpha 0.5 and fading by its AlphaLow; null when there is none.
Node* ShowGhost(std::string_view name, bool firstChild);

Vec2 PointerWorld();
// The distance in x and y between two objects' world positions.
float Distance2D(const Node* a, const Node* b);
int OrderOf(const Node* node);
void SetOrder(Node* node, int order);
void SetOrderOfChild(Node* node, size_t child, int order);

// The node's own animation component switched on or off (enabling plays its default clip).
void EnableAnimation(Node* node, bool enabled);
bool HasAnimation(const Node* node);
// Pauses or resumes every animation component of the node and its children.
void PauseAnimations(Node* node, bool paused);

// A jump to a point given in the node's parent space.
TweenRef JumpLocal(Node* node, Vec3 localEnd, float power, int jumps, float duration);
// Removes a component at the end of the frame.
void RemoveComponent(Component* component);

}  // namespace decor

}  // namespace cs
