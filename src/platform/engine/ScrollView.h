// A scrolling viewport for UI lists longer than their place on the screen (the cake menu). The
// component sits on the viewport: a UI object whose rectangle is the visible window, with one
// child, `content`, that holds the list, anchored and pivoted at the viewport's top. The list
// moves up and down by a finger or mouse drag started anywhere over the viewport (the list's own
// pictures should not take touches, so the touch reaches the viewport), by the mouse wheel while
// the pointer is over it, and by ShowItem. It never moves past its ends: the content's top stays
// at the viewport's top at one end, its bottom at the viewport's bottom at the other; a list that
// fits does not move. After a drag it glides on and slows down, in real time.
//
// The viewport clips: the renderer draws nothing of its UI subtree outside its rectangle, and a
// touch outside it does not reach that subtree.
// Limits: vertical only; the viewport is assumed not to be rotated (clipping uses its
// axis-aligned screen rectangle). Depends on the scene graph and the engine's input and time.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class ScrollView : public Component {
public:
    Node* content = nullptr;   // the moving list, a child of the viewport
    float wheelStep = 160.0f;  // canvas units per wheel notch

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    // How far the list is scrolled, in canvas units from its top (0 at the top).
    float Offset() const;
    // How far it can scroll: the list's height beyond the viewport's, 0 when it fits.
    float Range() const;
    void ScrollTo(float offset);
    // Scrolls the least that makes `item` (a UI object inside the content) fully visible.
    void ShowItem(const Node* item);

    static void Describe(FieldSet<ScrollView>& f) {
        f.Bind("content", &ScrollView::content).Required();
        f.Bind("wheelStep", &ScrollView::wheelStep);
        f.TakesPointer();
    }

private:
    float UnitsPerPixel() const;
    float top_ = 0.0f;          // the content's authored anchored y: offset 0
    float dragStartY_ = 0.0f;   // pointer y (screen pixels) when the drag began
    float dragStartOffset_ = 0.0f;
    float lastY_ = 0.0f;
    float velocity_ = 0.0f;     // canvas units per real second, after a drag
    bool dragging_ = false;
};

}  // namespace cs
