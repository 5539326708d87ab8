// The order-complete popup; see OrderComp_Obj.h.
#include "order/OrderComp_Obj.h"

#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/EatingCake.h"

#include <algorithm>

#include "app/GameManager.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"
#include "promo/GeneralScript.h"
#include "app/Hearts.h"

namespace cs {

int OrderComp_Obj::CompletionHearts(bool perfectBake, bool perfectCream, bool creamBool) {
    return 1 + (perfectBake ? 1 : 0) + (perfectCream && creamBool ? 1 : 0);
}

int OrderComp_Obj::FaceForHearts(int hearts) {
    switch (hearts) {
        case 1: return 2;
        case 2: return 0;
        case 3: return 1;
        default: return -1;
    }
}

void OrderComp_Obj::OnEnable() {
    const GameManager& gm = GameManager::Instance();
    const std::string key = HeartKey(Store().GetInt(keys::CakeNum));
    // Rewritten from 0 each time: a retried order keeps only the hearts of its last completion.
    Store().SetInt(key, 0);
    Store().AddInt(key, 1);
    if (gm.perfectBake) {
        Store().AddInt(key, 1);
        ShowThought(Think1Imgs);
    }
    if (gm.perfectCream && gm.CreamBool) {
        Store().AddInt(key, 1);
        ShowThought(Think2Imgs);
    }
    if (!gm.perfectBake && !gm.perfectCream) ShowThought(Think1Imgs);
    if (OrderPopComp) Tweens::AnchorPosY(OrderPopComp, 0.0f, popups::kOrderComplete.sheetIn)->SetEase(popups::kOrderComplete.sheetInEase);
    serve::ShowCustomerFace(CustImg, 0);
    serve::PlayShared(&MainController::sheetDown);
    workStarted_ = false;
    StartSequence(StartWithoutEating());
}

Sequence OrderComp_Obj::StartWithoutEating() {
    // A screen that ends without the eating cake (the sample cake) gives no last bite to start the
    // hearts: they start by themselves, or the order could never go on.
    co_await Wait(0.5f);
    if (!workStarted_ && Game().FindAll<EatingCake>().empty()) StartNextWork();
}

void OrderComp_Obj::FixedUpdate() { serve::ShowHearts(HeartBarText); }

void OrderComp_Obj::ShowThought(const std::vector<SpriteRef>& pictures) {
    auto* bubble = ThinkObj ? ThinkObj->Get<Image>() : nullptr;
    if (!bubble || pictures.empty()) return;
    bubble->sprite = pictures[static_cast<size_t>(Rand().Range(0, static_cast<int>(pictures.size())))];
}

int OrderComp_Obj::Hearts() const { return Store().GetInt(HeartKey(Store().GetInt(keys::CakeNum))); }

void OrderComp_Obj::StartNextWork() {
    if (workStarted_) return;
    workStarted_ = true;
    StartSequence(NextWork());
}

Sequence OrderComp_Obj::NextWork() {
    // 1. The bubble and the counter grow.
    serve::SetActive(ShareBtn, false);
    if (ThinkObj) Tweens::Scale(ThinkObj, 1.0f, 0.4f);
    if (_HeartBar) Tweens::Scale(_HeartBar, Vec3{-1.0f, 1.0f, 1.0f}, 0.4f);
    serve::SetActive(HeartsObj, true);
    co_await Wait(0.4f);

    // 2. The slots fill, one every 0.2 s.
    serve::SetActive(HeartsObj, true);
    for (int i = 0; i < Hearts(); ++i) {
        co_await Wait(0.2f);
        if (static_cast<size_t>(i) < AllHearts.size() && AllHearts[static_cast<size_t>(i)])
            Tweens::Fill(AllHearts[static_cast<size_t>(i)], 1.0f, 0.2f);
    }
    co_await Wait(0.1f);

    // 3. The face follows the hearts.
    if (const int face = FaceForHearts(Hearts()); face >= 0) serve::ShowCustomerFace(CustImg, face);
    co_await Wait(0.2f);

    // 4. Each heart hops up, then flies to the counter and pays. Only the hearts there are fly:
    // a stored count beyond them (an edited save) pays no more than the slots show.
    for (int j = 0; j < Hearts() && static_cast<size_t>(j) < HeartIns.size(); ++j) {
        Node* heart = HeartIns[static_cast<size_t>(j)];
        if (!heart) continue;
        auto* image = heart->Get<Image>();
        heart->SetActive(true);
        if (image) Tweens::Fade(image, 1.0f, 0.2f);
        Tweens::Scale(heart, 1.1f, 0.3f);
        const Vec3 here = heart->Position();
        Tweens::Jump(heart, {here.x, here.y + serve::WorldLengthFor(heart, 0.4f), 0.0f}, serve::WorldLengthFor(heart, 0.5f), 1,
                     0.5f);
        co_await Wait(0.25f);

        if (HeartBar) Tweens::Jump(heart, HeartBar->Position(), serve::WorldLengthFor(heart, 0.6f), 1, 0.7f);
        if (!roVal.empty()) {
            const int r = Rand().Range(0, 2);
            const float angle = roVal[static_cast<size_t>(std::min<int>(r, static_cast<int>(roVal.size()) - 1))];
            Tweens::LocalRotate(heart, angle, 0.6f);
        }
        if (image) Tweens::Fade(image, 0.0f, 0.5f)->SetDelay(0.4f);
        cs::Hearts::Add(1);
        serve::PlayShared(&MainController::HeartSound);
    }

    // 5.
    co_await Wait(2.0f);

    // 6. The order check takes the popup's place. Deactivating the popup ends this sequence.
    serve::PlayShared(&MainController::sheetUp);
    serve::SetActive(OrderCheckPop, true);
    serve::HandOverBackdrop(node, popups::kOrderComplete);
    node->SetActive(false);
    if (ContinueBtn) Tweens::AnchorPosY(ContinueBtn, 175.0f, 0.4f)->SetEase(Ease::OutBack);
}

void OrderComp_Obj::ShareScreen() { ShareScreenshotNow(); }

}  // namespace cs

using cs::OrderComp_Obj;
CS_REGISTER_COMPONENT(OrderComp_Obj)
