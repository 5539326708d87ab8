// A plain popup: a sheet with a close button that closes it and its backdrop. The greeting
// popups (timed gift, gift, settings, unlock screen) start as these until their own screens
// are built; the sheet springs in when it opens.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class SimplePopup : public Behaviour {
public:
    Node* Backdrop = nullptr;  // the dimmed container the popup sits in
    Node* Sheet = nullptr;     // springs in on opening
    void OnEnable() override;
    void Close();
    static void Describe(FieldSet<SimplePopup>& f) {
        f.Bind("Backdrop", &SimplePopup::Backdrop);
        f.Bind("Sheet", &SimplePopup::Sheet);
        f.Method("Close", &SimplePopup::Close);
    }
};

// Shows a customer's face from the catalogue: the order's customer ("CustPref") unless an index is set.
class CustomerPortrait : public Behaviour {
public:
    int face = 0;    // 0 neutral, 1 happy, 2 sad
    int index = -1;  // -1: the order's customer
    void Start() override;
    void Show();
    static void Describe(FieldSet<CustomerPortrait>& f) {
        f.Bind("face", &CustomerPortrait::face);
        f.Bind("index", &CustomerPortrait::index);
        f.Method("Show", &CustomerPortrait::Show);
    }
};

}  // namespace cs
