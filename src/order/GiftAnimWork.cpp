// The gift bar; see GiftAnimWork.h.
#include "order/GiftAnimWork.h"

#include <cstdio>

#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "order/ServeShared.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"

namespace cs {

std::string GiftAnimWork::PercentText(float share, bool spaced) {
    // At most seven significant digits, no trailing zeros: 0.12 * 3 shows 36, not 36.000004.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(share * 100.0f));
    return std::string(buf) + (spaced ? " %" : "%");
}

void GiftAnimWork::OnEnable() {
    if (GifW) {
        // Chosen anew on each enabling, so this overwrites a step bound in the scene; an order
        // count that reaches 10 while the bar stays enabled keeps the old step.
        GiftCalculate = Store().GetInt(keys::CakeNum) < 10 ? 0.25f : 0.12f;
        const float share = Store().GetFloat(keys::GiftPercent);
        if (MainGiftImg) MainGiftImg->fillAmount = share;
        if (GiftPercent) GiftPercent->text = PercentText(share, false);
    } else {
        StartSequence(IdleLoop());
    }
}

Sequence GiftAnimWork::IdleLoop() {
    while (true) {
        if (auto* anim = node->Get<Animator>()) anim->SetTrigger("Playing");
        co_await Wait(3.0f);
    }
}

void GiftAnimWork::GiftPercent_Work() { StartSequence(Work()); }

// Must run after Work has emptied the bar, since Work's reset would otherwise wipe the kept share.
void GiftAnimWork::KeepGift() {
    Store().SetFloat(keys::GiftPercent, 1.0f);
    if (MainGiftImg) {
        // A fill tween still running would overwrite the full bar set next.
        Tweens::Kill(MainGiftImg);
        MainGiftImg->fillAmount = 1.0f;
    }
    if (GiftPercent) GiftPercent->text = PercentText(1.0f, false);
}

Sequence GiftAnimWork::Work() {
    // A full bar holds a gift kept from before: it opens again rather than filling past 100 %.
    const float before = Store().GetFloat(keys::GiftPercent);
    // With steps of 0.12, the eighth order gives 0.96 and the ninth 1.08, which passes the check
    // below; a kept 1.0 stays 1.0 and passes too.
    const float share = before >= 1.0f ? before : before + GiftCalculate;
    // Stored before the wait, so if the sequence is cut short there, the full share remains and
    // the next call opens the gift.
    Store().SetFloat(keys::GiftPercent, share);
    if (MainGiftImg) Tweens::Fill(MainGiftImg, share, 0.4f);
    serve::PlayShared(&MainController::GiftPercetSound);
    if (GiftPercent) GiftPercent->text = PercentText(share, true);
    if (share < 1.0f) co_return;
    // Replaces an overshoot such as "108 %" before the wait begins.
    if (GiftPercent) GiftPercent->text = "100%";
    co_await Wait(1.0f);
    Store().SetFloat(keys::GiftPercent, 0.0f);
    serve::SetActive(MainPanel, true);
    serve::SetActive(GiftBoxOnBtn, true);
    if (MainGiftImg) {
        Tweens::Kill(MainGiftImg);
        MainGiftImg->fillAmount = 0.0f;
    }
    if (GiftPercent) GiftPercent->text = "0%";
}

}  // namespace cs

using cs::GiftAnimWork;
CS_REGISTER_COMPONENT(GiftAnimWork)
