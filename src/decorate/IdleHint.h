// The waiting hint of a decoration screen: when the child has not touched the screen for
// `IdleSeconds`, a hand slides, again and again, from the tool that is due to the cake, and the
// tool's ghost shows where it goes: the brush of a painting step, the ordered top layer, then the
// first topping left on the tray (never a trap). Any touch puts it away, and the wait starts again.
// It stays away while a popup is open, while the screen is between steps and once the cake is done.
// Lives on the screen's root, beside its step controller. Depends on the step controller, the drag
// tools and brushes (their ghosts), MainController's input gate and the engine's tweens.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class StepController;

class IdleHint : public Behaviour {
public:
    Node* Hand = nullptr;       // a world sprite of a pointing hand, hidden until needed
    float IdleSeconds = 6.0f;   // scaled seconds without a touch before the hint shows

    void Update() override;
    void OnDisable() override { Hide(); }

    static void Describe(FieldSet<IdleHint>& f) {
        f.Bind("Hand", &IdleHint::Hand).Required();
        f.Bind("IdleSeconds", &IdleHint::IdleSeconds);
        f.State("idle", &IdleHint::idle_);
        f.State("tool", &IdleHint::tool_);
    }

    // The tool the child should use now, or nullptr when no move is due.
    static Node* DueTool(const StepController& c);

private:
    void Show(Node* tool, Node* target);
    void Hide();

    float idle_ = 0.0f;
    Node* tool_ = nullptr;         // the tool the hint shows, while it shows
    SpriteRenderer* ghost_ = nullptr;
};

}  // namespace cs
