// The order check; see OrderCheck_Obj.h.
#include "order/OrderCheck_Obj.h"

#include "app/Hearts.h"
#include "app/VideoReward.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/RewardVideoAdCaller_ZK.h"
#include "app/GameManager.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/OrderResume.h"
#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "order/GiftAnimWork.h"

namespace cs {

namespace {

// The extras of an order, in the order their ticks grow. The first grows at once; each later one
// that is set waits 0.4 s more than the one before it.
struct CheckTick {
    bool GameManager::*flag;
    Node* OrderCheck_Obj::*tick;
    float scaleTime;
    bool waitsItsTurn;
};

// clang-format off
constexpr CheckTick kCheckTicks[] = {
    // flag                         tick                        scale   waits
    {&GameManager::perfectBake,  &OrderCheck_Obj::BakeTick,  0.35f,  false},
    {&GameManager::perfectCream, &OrderCheck_Obj::CreamTick, 0.35f,  true },
    {&GameManager::UnlockOven,   &OrderCheck_Obj::OvenTick,  0.35f,  true },
    {&GameManager::UnlockPlate,  &OrderCheck_Obj::PlateTick, 0.5f,   true },
};
// clang-format on

constexpr int kHeartsPerExtra = 2;
constexpr float kTickStagger = 0.4f;
constexpr float kCaptionRestScale = 0.61828f;

TweenRef SpringScale(Node* n, float x, float y, float seconds) {
    if (!n) return nullptr;
    TweenRef t = Tweens::ScaleXY(n, x, y, seconds);
    t->SetEase(Ease::Spring);
    return t;
}

void ShowBonus(Text* caption, int hearts) {
    if (caption) caption->text = "x" + std::to_string(hearts);
}

}  // namespace

int OrderCheck_Obj::BonusFor(const GameManager& flags) {
    int bonus = 0;
    for (const CheckTick& t : kCheckTicks)
        if (flags.*t.flag) bonus += kHeartsPerExtra;
    return bonus == 0 ? 1 : bonus;
}

void OrderCheck_Obj::PaceAdverts() {
    if (Store().GetInt(keys::GiftPref) == 2) return;
    AssignAdIds_ZK* ads = AdIds();
    if (MainController::instance && MainController::instance->Ad_StaticBool) {
        if (ads) ads->CallingAdsThroughAssignIds(Adspref::JustStatic, false);
        LogDebug("StaticAd _Run");
    } else {
        LogDebug("VideoAd _Run");
        if (ads) ads->CallingAdsThroughAssignIds(Adspref::Menu, false);
    }
}

void OrderCheck_Obj::OnEnable() {
    serve::ShowBackdrop(node, popups::kOrderCheck);
    // Opened again after its cross (the game scene's reopen button): the ticks and the bonus were
    // counted already, so the check comes back as it was, with its way on at once.
    const bool again = opened_;
    opened_ = true;
    if (!again) {
        CountText = 0;
        val = 0.0f;
        dumm = 0;
    }
    if (Moveable_Bg) {
        const Vec3 at = Moveable_Bg->LocalPosition();
        Tweens::LocalMove(Moveable_Bg, {0.0f, 110.0f, at.z}, popups::kOrderCheck.sheetIn)->SetEase(popups::kOrderCheck.sheetInEase);
    }
    StartSequence(again ? ReopenedSequence() : CheckSequence());
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    ShowBonus(HeartCountText, CountText);
}

Sequence OrderCheck_Obj::ReopenedSequence() {
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(0.75f);
    ShowWayOn();
}

void OrderCheck_Obj::ShowWayOn() {
    // Reopened after its bonus was paid (the flight has begun), the video button stays off: one
    // bonus an order.
    if (auto* button = VideoBtn ? VideoBtn->Get<Button>() : nullptr) button->interactable = co == 0;
    SpringScale(RetryBtn, 1.0f, 1.0f, 0.42f);
    SpringScale(ContiBtn, 1.0f, 1.0f, 0.32f);
    SpringScale(HeatBar, 1.15f, 1.25f, 0.32f);
    SpringScale(Menubtn, 1.15f, 1.25f, 0.32f);
}

void OrderCheck_Obj::FixedUpdate() {
    serve::ShowHearts(HeartBarText);
    if (ContiBtn && ContiBtn->ActiveInHierarchy()) Game().Focus().Suggest(ContiBtn);  // the keyboard's ring starts on Continue
}

Sequence OrderCheck_Obj::CheckSequence() {
    // 1.
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(0.75f);

    // 2. The ticks of the order's extras.
    const GameManager& gm = GameManager::Instance();
    for (const CheckTick& t : kCheckTicks) {
        if (!(gm.*t.flag)) continue;
        CountText += kHeartsPerExtra;
        float delay = 0.0f;
        if (t.waitsItsTurn) {
            val += kTickStagger;
            delay = val;
        }
        if (TweenRef grow = SpringScale(this->*t.tick, 1.0f, 1.0f, t.scaleTime)) grow->SetDelay(delay);
        serve::PlaySharedAfter(*this, &MainController::BtnSound, delay + 0.1f);
    }
    co_await Wait(0.5f);

    // 3. The gift bar takes its step for this order; its box pulses.
    if (GiftAnimWork::instance) GiftAnimWork::instance->GiftPercent_Work();
    if (_GiftBox) Tweens::Scale(_GiftBox, 0.38f, 0.3f)->SetLoops(2, LoopType::Yoyo);
    co_await Wait(0.5f);

    // 4.
    SpringScale(VideoBtn, 1.13f, 1.13f, 0.32f);
    if (CountText == 0) CountText = 1;

    // 5. Count the bonus up.
    while (dumm != CountText) {
        co_await Wait(0.15f);
        dumm += 1;
        if (HeartCountText) Tweens::Scale(HeartCountText->node, 1.0f, 0.14f)->SetLoops(2, LoopType::Yoyo);
        ShowBonus(HeartCountText, dumm);
    }
    co_await Wait(0.02f);

    // 6. - 8. The video button wiggles.
    if (HeartCountText) Tweens::Scale(HeartCountText->node, kCaptionRestScale, 0.14f);
    if (VideoBtn) Tweens::LocalRotate(VideoBtn, -6.0f, 0.25f);
    co_await Wait(0.25f);
    if (HeartCountText) Tweens::Scale(HeartCountText->node, kCaptionRestScale, 0.14f);
    if (VideoBtn) Tweens::LocalRotate(VideoBtn, 6.0f, 0.25f)->SetLoops(3, LoopType::Yoyo);
    co_await Wait(0.76f);
    if (VideoBtn) Tweens::LocalRotate(VideoBtn, 0.0f, 0.25f);
    // The video button's caller pays the bonus counted up here.
    if (auto* caller = VideoBtn ? VideoBtn->Get<RewardVideoAdCaller_ZK>() : nullptr) caller->HeartNumbers = dumm;
    co_await Wait(2.0f);

    // 9. The way on.
    ShowWayOn();
}

void OrderCheck_Obj::Contnue_Click() {
    serve::SetActive(NewIngreLockPop, true);
    serve::HandOverBackdrop(node, popups::kOrderCheck);
    node->SetActive(false);
    Vibration::Vibrate(40);
    PaceAdverts();
}

void OrderCheck_Obj::Retry_Click() {
    Game().LoadScene("Cake1");
    PaceAdverts();
}

void OrderCheck_Obj::MenuBtn_Click() {
    // The menu lives in the main screen's popup backdrop, which is off over the order check: it
    // comes on with the menu, or the menu would open unseen (its close switches both off).
    for (Node* n = MenuPop; n && !n->ActiveInHierarchy(); n = n->Parent()) n->SetActive(true);
    Vibration::Vibrate(40);
}

void OrderCheck_Obj::CrossBtnClick() {
    for (Node* n : {RetryBtn, ContiBtn, HeatBar})
        if (n) n->SetLocalScale({0.0f, 0.0f, n->LocalScale().z});
    // Closed, the way on stays: the game scene offers to open it again.
    serve::SlideOut(node, Moveable_Bg, MainPanel, popups::kOrderCheck, [popup = node] { OrderResume::OfferReopen(popup); });
}

void OrderCheck_Obj::HeartIns() { StartSequence(BonusFlight()); }

Sequence OrderCheck_Obj::BonusFlight() {
    // `co` counts on from an earlier flight: a second reward in the same order sends nothing more.
    while (co < dumm) {
        co += 1;
        Node* heart = HeartToIns && VideoBtn ? Instantiate(HeartToIns, VideoBtn) : nullptr;
        obb = heart;
        if (heart) {
            heart->SetActive(true);
            Tweens::Scale(heart, 1.0f, 0.1f)->SetEase(Ease::OutBounce);
        }
        serve::PlayShared(&MainController::HeartSound);
        co_await Wait(0.1f);
        if (heart) {
            if (HeatBar) Tweens::Jump(heart, HeatBar->Position(), serve::WorldLengthFor(heart, 1.0f), 1, 1.0f);
            Tweens::LocalRotate(heart, 1024.0f, 1.5f, RotateMode::Shortest);
        }
        co_await Wait(0.1f);
        if (auto* image = heart ? heart->Get<Image>() : nullptr) Tweens::Fade(image, 0.0f, 1.0f);
    }
}

// The order check's video button: HeartNumbers hearts; with BtnToFalse, that button goes off and
// the order check flies its bonus hearts.
static const VideoReward* const kOrderHeartsRow = RegisterVideoReward(
    {"OrderHearts", WithoutAdverts::PayAtOnce, [](const VideoRewardCall& call) {
         Hearts::Add(call.hearts);
         if (!call.buttonToSwitchOff) return;
         if (auto* b = call.buttonToSwitchOff->Get<Button>()) b->interactable = false;
         if (auto* check = call.receiver ? call.receiver->Get<OrderCheck_Obj>() : nullptr) check->HeartIns();
     }});

}  // namespace cs

using cs::OrderCheck_Obj;
CS_REGISTER_COMPONENT(OrderCheck_Obj)
