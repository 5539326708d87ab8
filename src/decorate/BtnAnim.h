// The idle squash of a button: it squeezes by `val` along one axis, chosen at random each time it
// is enabled, for 0.5 s, springs back over 0.5 s, and starts a new cycle every 0.9 s while enabled.
// Disabling it lets the running cycle finish and starts no new one.
// Depends on the engine's public headers.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class BtnAnim : public Behaviour {
public:
    Vec3 scalOrg{1.0f, 1.0f, 1.0f};
    int RandNum = 0;
    bool Stop = true;
    float val = 0.05f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldSet<BtnAnim>& f) {
        f.State("scalOrg", &BtnAnim::scalOrg);
        f.State("RandNum", &BtnAnim::RandNum);
        f.State("Stop", &BtnAnim::Stop);
        f.Bind("val", &BtnAnim::val);
    }

private:
    Sequence AnimStart();
    Vec3 Squashed() const;
    SequenceHandle loop_;
    bool started_ = false;
};

}  // namespace cs
