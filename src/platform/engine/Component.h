// Components and behaviours. A component is a piece of a node (sprite, image, collider, sound
// source, ... or a game behaviour). The engine calls its lifecycle in this order:
//   Awake      once, when its node is first active in the hierarchy (at load or instantiate);
//   OnEnable   each time it becomes enabled with its node active; OnDisable the reverse;
//   Start      once, before its first Update, after every Awake of the same load has run;
//   FixedUpdate every fixed step (0.02 s of scaled time), Update and LateUpdate every frame;
//   OnPointerDown / OnPointerDrag / OnPointerUp / OnPointerClick for touches on its node's
//              collider or UI graphic (Click: released over the node where it went down);
//   OnTriggerEnter / OnTriggerStay / OnTriggerExit for trigger contacts, every fixed step;
//   OnDestroy  when it or its node is destroyed (at the end of the frame).
// Behaviours additionally own timed sequences (Sequence.h).
//
// The "instance" convention: a class that others reach through a static reference derives from
// InstancedBehaviour<Self> (or InstancedAs<Self, Base>); `Self::instance` is cleared when that one
// is destroyed, so it never dangles across a scene reload. Which one is the instance is the one
// rule below, with the class's choice of InstanceWins.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Sequence.h"

namespace cs {

class Node;
class ComponentType;
class Collider2D;

struct PointerEvent {
    float screenX = 0.0f;
    float screenY = 0.0f;
    float worldX = 0.0f;
    float worldY = 0.0f;
};

class Component {
public:
    virtual ~Component() = default;

    Node* node = nullptr;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsDestroyed() const { return destroyed_; }
    // Enabled, and its node is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    const ComponentType* Type() const { return type_; }
    const std::string& TypeName() const;
    uint64_t CreationIndex() const { return creationIndex_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerDrag(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnTriggerEnter(Collider2D&) {}
    virtual void OnTriggerStay(Collider2D&) {}
    virtual void OnTriggerExit(Collider2D&) {}
    // The app lost (false) or regained (true) the focus: leaving the app, or a full-screen overlay.
    virtual void OnApplicationFocus(bool) {}
    // Internal: the instance convention (InstancedBehaviour).
    virtual void RegisterInstance() {}
    virtual void UnregisterInstance() {}

private:
    friend class Engine;
    friend class Node;
    friend class ComponentRegistry;
    friend class SceneBuilder;
    const ComponentType* type_ = nullptr;
    uint64_t creationIndex_ = 0;
    bool enabled_ = true;
    bool destroyed_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable did not yet
    bool startQueued_ = false;
    size_t liveIndex_ = static_cast<size_t>(-1);
};

class Behaviour : public Component {
public:
    // Runs the sequence at once up to its first wait.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(const SequenceHandle& handle);
    void StopAllSequences();
};

// Which one of a class is its `instance`, decided as each one wakes (just before its Awake):
//  - Last: every one that wakes becomes the instance (a screen of the scene just loaded);
//  - First: the first one stays the instance as long as it lives; one waking while it lives is not
//    the instance (`instance != this` in its Awake), and its class says what it does then (a
//    service kept across scene loads, whose copy in a later scene steps aside).
// Either way the instance is cleared when it is destroyed; with First, the next one to wake after
// that becomes the instance.
enum class InstanceWins { Last, First };

// The instance convention on any base class (a behaviour, or a family base derived from one).
template <class Self, class Base, InstanceWins wins = InstanceWins::Last> class InstancedAs : public Base {
public:
    static inline Self* instance = nullptr;
    using Base::Base;
    ~InstancedAs() override { UnregisterInstance(); }
    void RegisterInstance() override {
        if (wins == InstanceWins::First && registered_ && registered_ != this) return;
        instance = static_cast<Self*>(this);
        registered_ = this;
    }
    void UnregisterInstance() override {
        // Compared as the base: in the destructor this object is no longer a Self.
        if (registered_ == this) {
            instance = nullptr;
            registered_ = nullptr;
        }
    }

private:
    static inline const InstancedAs* registered_ = nullptr;
};

template <class Self, InstanceWins wins = InstanceWins::Last> using InstancedBehaviour = InstancedAs<Self, Behaviour, wins>;

}  // namespace cs
