// Play by keyboard or gamepad: the focus ring. Arrow keys (or a pad's d-pad and left stick) move a
// ring between the pressable things of the screen on top; Enter, Space or the pad's A press what
// it is on, through the same pointer path as a finger (so a button dips and clicks, a hold-to-fire
// button holds while the key is held, and every drop rule of a drag applies). A draggable piece
// or a brush is picked up by a press, carried by the arrows or the stick (clamped to the play
// area) and put down by the next press, as a finger would drag it. The pad's B is the back key.
//
// The ring takes the pointer only while keys are in use: the first arrow, press or pad button
// shows it (and does nothing else; the back key alone goes back without it), a mouse or touch press or a mouse move hides it and hands the pointer back.
// A game that never hears a key is fed exactly what the window or the driver gave it.
//
// What the ring can be on is what a finger could press now: shown, on the screen, and the
// topmost thing at its centre (so a popup with its backdrop, or a full-screen advert, keeps the
// ring inside itself). It starts on what the game suggests (`Suggest`: the tool a hint points
// to), else on what it was on before a popup covered it, else on the first button.
// The ring is drawn by the renderer over everything; it adds no node to any scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace cs {

class Component;
class Engine;
class Node;
class Scene;
struct FrameInput;

// What the keyboard and the gamepad hold this frame, as the window or the driver read them.
struct ControlsInput {
    bool up = false, down = false, left = false, right = false;  // arrow keys, the pad's d-pad
    bool press = false;  // Enter, Space, the pad's A
    bool back = false;   // the pad's B (Escape is the back key itself, as before)
    Vec2 stick{};        // the pad's left stick, each axis in [-1, 1], y up
};

// A gamepad as SDL's game-controller layout names it (the virtual pad of the driver, or a real one).
struct PadState {
    bool plugged = false;
    bool a = false, b = false, x = false, y = false, start = false;
    bool dpUp = false, dpDown = false, dpLeft = false, dpRight = false;
    float leftX = 0.0f, leftY = 0.0f;  // SDL's sense: x right, y down; in [-1, 1]
};

// Adds what a pad holds to what the keyboard holds.
ControlsInput CombineControls(const ControlsInput& keys, const PadState& pad);

enum class FocusKind { None, Button, Trigger, Drag, Touch, Polled };
const char* FocusKindName(FocusKind kind);  // "button", "trigger", "drag", "touch", "polled"
enum class FocusDirection { Up, Down, Left, Right };

// How a finger's press on a shown node is taken, and by which component: the button, the
// trigger, the behaviour with pointer callbacks of its own, or the behaviour on it or above it
// that reads the pointer itself. The one rule of what can be pressed, for the ring and the driver.
struct PressWay {
    FocusKind kind = FocusKind::None;
    const Component* by = nullptr;
};

// Where a press on a pressable thing counts as reaching it. The ring keeps to the play area and
// does not press a brush through a UI thing over it (Enter must press what the ring shows); the
// driver's `pressables` keeps the answer the exploring bot and the recorded scripts rely on:
// anywhere on the screen (a reserved band, the banner's, too), a brush reached whenever no cover shows.
enum class PressReach { Ring, Screen };

struct FocusTarget {
    Node* node = nullptr;
    FocusKind kind = FocusKind::None;
    Vec2 at{};  // where the press lands, screen pixels from the bottom left
};

class FocusRing {
public:
    // How fast a carried piece moves at full tilt: this share of the screen's shorter side a second.
    static constexpr float kCarrySpeed = 0.6f;
    // Holding an arrow moves the ring again after this long, then at this interval.
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatEvery = 0.18f;

    // What the engine hears this frame: the raw input, or with the ring in use, the ring's pointer.
    FrameInput Steer(Engine& engine, const FrameInput& raw, float realDt);

    // The ring shows now (keys in use and something to be on).
    bool Shown() const { return active_ && focus_ != nullptr; }
    bool InUse() const { return active_; }
    Node* Focused() const { return focus_; }
    FocusKind FocusedKind() const { return focusKind_; }
    bool Carrying() const { return carrying_; }
    // Seconds of real time the ring has been in use (its gentle pulse).
    double ShownFor() const { return shownFor_; }
    // The rectangle the ring goes around, in screen pixels from the bottom left (the focused
    // thing's bounds, a little larger); empty when it does not show.
    Rect RingRect(const Engine& engine) const;

    // Game code names the thing a hint points to (called every frame it holds); the ring starts there.
    void Suggest(const Node* node);
    // A scene going: nothing of it is held on to.
    void ForgetScene(const Scene* scene);

    // What the ring can be on now, in scene order.
    static std::vector<FocusTarget> Targets(const Engine& engine);
    static FocusKind KindOf(const Node& node) { return PressOf(node).kind; }
    static PressWay PressOf(const Node& node);
    // Whether a press at `at` (screen pixels) reaches the node now, as a finger's would.
    static bool Reaches(const Engine& engine, const Node& node, FocusKind kind, Vec2 at, PressReach reach);
    // The target an arrow from `from` leads to: the nearest in that direction, else (wrap) round
    // to the far side; nullptr when there is nothing else. (In a list that scrolls, up and down at
    // its end scroll it a wheel notch instead of wrapping.)
    static Node* Neighbour(const Engine& engine, const std::vector<FocusTarget>& targets, const Node* from, FocusDirection dir,
                           bool wrap = true);
    // Every target the arrows lead to from `from` (it included).
    static std::vector<Node*> ReachableFrom(const Engine& engine, const std::vector<FocusTarget>& targets, const Node* from);
    // Where the ring starts among these targets: the hint's, else (withHistory) what it was on
    // before, else the first button.
    Node* StartAmong(const std::vector<FocusTarget>& targets, bool withHistory = true) const;

private:
    bool Valid(const Engine& engine, Node* node, uint64_t id) const;
    bool SuggestionFresh() const;
    void SetFocus(Node* node, FocusKind kind);
    void Remember(Node* node);

    bool active_ = false;
    double shownFor_ = 0.0;
    Node* focus_ = nullptr;
    uint64_t focusId_ = 0;
    FocusKind focusKind_ = FocusKind::None;
    bool carrying_ = false;
    bool held_ = false;            // the ring's pointer is down
    bool swallowUp_ = false;       // the press that put a piece down: its release is nobody's
    Vec2 pointer_{};               // the ring's pointer
    bool pointerKnown_ = false;
    Vec2 lastRaw_{};               // the window's or driver's pointer last frame
    bool lastRawHeld_ = false;
    bool rawKnown_ = false;
    ControlsInput prev_{};
    bool dirHeld_[4] = {false, false, false, false};
    float dirHeldFor_[4] = {0, 0, 0, 0};
    float dirNextRepeat_[4] = {0, 0, 0, 0};
    const Node* suggested_ = nullptr;
    uint64_t suggestedId_ = 0;
    uint64_t suggestedFrame_ = 0;
    uint64_t followedId_ = 0;
    bool settled_ = false;     // the child or a hint put the ring where it is  // the suggestion the ring last went to
    uint64_t frame_ = 0;
    struct Past {
        Node* node;
        uint64_t id;
    };
    std::vector<Past> history_;  // what the ring was on, the latest last
};

}  // namespace cs
