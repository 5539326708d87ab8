// The emoji area; see EmojiObj.h.
#include "order/EmojiObj.h"

#include "platform/engine/Engine.h"

namespace cs {

void EmojiObj::Awake() {
    // instance: set by the instance convention as this object was created.
    WaitTime = true;
}

void EmojiObj::Emojis_Work() {
    if (!WaitTime || Emojis.empty()) return;
    Node* original = Emojis[static_cast<size_t>(Rand().Range(0, static_cast<int>(Emojis.size())))];
    if (!original) return;
    WaitTime = false;
    oo = Instantiate(original, node);
    if (!oo) return;
    oo->SetLocalScale({0.5f, 0.5f, 0.5f});
    oo->SetAnchoredPosition({-222.0f, 404.0f});
    Tweens::Scale(oo, Vec3{0.9f, 0.9f, 0.5f}, 0.4f);
}

void EmojiObj::SadEmojis_Work() {
    if (SadFaces.empty()) return;
    Node* face = SadFaces[static_cast<size_t>(Rand().Range(0, static_cast<int>(SadFaces.size())))];
    if (auto* image = face ? face->Get<Graphic>() : nullptr) Tweens::Fade(image, 1.0f, 0.3f);
}

}  // namespace cs

using cs::EmojiObj;
CS_REGISTER_COMPONENT(EmojiObj)
