// The customer's reactions on the emoji area (one per game scene): a happy emoji popping up when
// the player does well, at most one a second however often it is asked for, and sad faces that
// fade in when they do not. The decoration screens call it through EmojiObj::instance. Each emoji
// template carries an EmojiDest, which shrinks and removes its copy and re-opens the gate
// (`WaitTime`) one second after the emoji appeared.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class EmojiObj : public InstancedBehaviour<EmojiObj> {
public:
    std::vector<Node*> Emojis;    // templates, each with an EmojiDest
    std::vector<Node*> SadFaces;  // objects with an image, authored transparent
    bool WaitTime = false;        // an emoji may be shown now
    Node* oo = nullptr;           // the last emoji created

    void Awake() override;
    // A happy emoji, unless one appeared less than a second ago.
    void Emojis_Work();
    // Fades in one sad face at random; not paced, never faded out here.
    void SadEmojis_Work();

    static void Describe(FieldSet<EmojiObj>& f) {
        f.Bind("Emojis", &EmojiObj::Emojis);
        f.Bind("SadFaces", &EmojiObj::SadFaces);
        f.State("WaitTime", &EmojiObj::WaitTime);
        f.State("oo", &EmojiObj::oo);
        f.Method("Emojis_Work", &EmojiObj::Emojis_Work);
        f.Method("SadEmojis_Work", &EmojiObj::SadEmojis_Work);
    }
};

}  // namespace cs
