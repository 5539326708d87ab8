// The shared step controller; see StepController.h. Each sequence reads as the flow plays, and
// every difference between the six families is a policy flag named where it applies.
#include "decorate/StepController.h"

#include <algorithm>

#include "ads/AssignAdIds_ZK.h"
#include "app/GameManager.h"
#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "decorate/CubesAnim.h"
#include "decorate/DecorShared.h"
#include "decorate/FoilObj.h"
#include "platform/engine/Animation.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"
#include "app/Hearts.h"

namespace cs {

using namespace decor;

namespace {

// The sign test comes before the cast because count is -1 until the first advance. The result is
// null for an index outside the list as well as for an entry that is itself null, so a caller
// needs just one test.
template <class T> T* At(const std::vector<T*>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// The pointer leads into the list itself and is good only until the list changes, so callers copy
// the value out in the same statement. An empty list gives null, which leaves whatever picture or
// colour was authored.
template <class T> const T* AtValue(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

void FadeTo(Graphic* g, float alpha, float duration) {
    if (g) Tweens::Fade(g, alpha, duration);
}

void Unmask(SpriteRenderer* sprite) {
    if (sprite) sprite->maskInteraction = MaskInteraction::None;
}

void RemoveTriggerShape(SpriteRenderer* sprite) {
    if (sprite) RemoveComponent(sprite->node->Get<PolygonCollider2D>());
}

// The spark sound is stopped only on request, because ConfettiRun leaves that choice to its policy
// while the failure ending stops all three.
void StopTrapSounds(bool spark) {
    if (!Main()) return;
    Stop(Main()->TikTikSound);
    Stop(Main()->BeaterSound);
    if (spark) Stop(Main()->SparkSound);
}

}  // namespace

// ---------------------------------------------------------------- creation and begin

void StepController::Awake() {
    // The instance was set as this controller was created (InstancedAs).
    if (const SpriteRef* bg = AtValue(BgSps, Store().GetInt(keys::BgPref)); bg && BgImage) BgImage->sprite = *bg;
    // A stored plate index beyond AllPlates, or an empty list, leaves CakePlate with the picture
    // it already has.
    if (policy_.setsPlate)
        if (const SpriteRef* plate = AtValue(AllPlates, Store().GetInt(keys::PlateUsePref)); plate && CakePlate)
            CakePlate->sprite = *plate;
    // The random design of the random cake hooks in here, after the background and the plate.
}

void StepController::Start() {
    // Starting at -1 lets the first RollingWorkRun, which adds one before it reads count, land on
    // step 0.
    count = -1;
    Count_Cont1 = 0;
    Count_Cont2 = 0;
    if (policy_.resetsAllAtBegin) {
        if (policy_.draggingAtBegin) Dragging = true;
        MaskCount = 0;
        PressBool = false;
        // RollingBool has to be true before the slide below completes, or a family with
        // guardsRolling would drop its very first advance.
        RollingBool = true;
    }
    // The first step waits for the cake to arrive: RollingWork is called from the tween's
    // completion, 0.3 seconds after the slide starts.
    if (MyCake) Tweens::LocalMoveX(MyCake, 0.0f, 0.3f)->OnComplete([this] { RollingWork(); });
}

void StepController::FixedUpdate() {
    if (policy_.showsHearts && HeartBarText) HeartBarText->text = Hearts::Shown();
}

void StepController::Update() {
    // Read every frame, not every fixed step: a frame without a fixed step would lose the press.
    if (policy_.backKeyReloads && Game().BackKeyThisFrame() && !reloading_) {
        // Latched before the load, so further presses while this controller still runs do not
        // request the scene again.
        reloading_ = true;
        Game().LoadScene("Cake1");
    }
}

// ---------------------------------------------------------------- step advance

void StepController::RollingWork() { StartSequence(RollingWorkRun()); }

// Moves the flow on by one step: 0 and 1 are the painting steps, 2 opens the tray with Cont1, and
// 3 swaps Cont1 for Cont2. The move has two halves, the step icons first and, after a wait, the
// objects of the new step.
Sequence StepController::RollingWorkRun() {
    // RollingBool is false from here until the new step is set up, so with guardsRolling a second
    // advance during the wait is dropped instead of skipping a step.
    if (policy_.guardsRolling && !RollingBool) co_return;
    if (policy_.hidesNextOnAdvance && NextBtn) NextBtn->SetLocalScale({0.0f, 0.0f, 0.0f});
    RollingBool = false;
    if (policy_.ownParticles) {
        if (!TaskParticles.empty())
            if (ParticleSystem* p = TaskParticles[static_cast<size_t>(Rand().Range(0, static_cast<int>(TaskParticles.size())))]) p->Play();
    } else {
        TaskParShow();
    }
    Vibration::Vibrate(70);
    // Everything below reads the new value, so callers that still need the finished step, such as
    // EndPaintingStep, must run before RollingWork.
    count += 1;
    if (policy_.heartsPerAdvance) Hearts::Add(policy_.heartsPerAdvance);
    // The offset is computed from count and not added to the current position, so it cannot drift:
    // step 2 always aims at -180.
    if (RollContainer) Tweens::AnchorPosX(RollContainer, -90.0f * static_cast<float>(count), 0.3f);
    for (size_t i = 0; i < RoolItems.size(); ++i) {
        Node* icon = RoolItems[i];
        if (!icon) continue;
        const bool current = static_cast<int>(i) == count;
        const float alpha = current ? 1.0f : 0.6f;
        Tweens::Scale(icon, current ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.7f, 0.7f, 1.0f}, 0.3f);
        FadeTo(icon->Get<Image>(), alpha, 0.3f);
        if (Node* child = icon->Child(0)) FadeTo(child->Get<Image>(), alpha, 0.3f);
    }
    // Slightly longer than the 0.3 second tweens above, so the icons have settled before the
    // step's objects appear.
    co_await Wait(0.31f);
    // Each painting step begins with an empty bar and its own entry of DraggableObs; NextBtn_Click
    // switches that same entry off again while count is unchanged.
    if (count <= 1) {
        SetActive(Bar, true);
        if (FillBar) FillBar->fillAmount = 0.0f;
        SetActive(At(DraggableObs, count), true);
        if (policy_.rearmsStars && Main()) {
            Main()->OneStar_Bool = true;
            Main()->TwoStarBool = true;
        }
    }
    // The tray stays on through step 3 as well; it is switched off by CountTopping on the last
    // topping or by the failure ending.
    if (count == 2) {
        SetActive(Bar, false);
        SetActive(_Grid, true);
        SetActive(Cont1, true);
    }
    if (count == 3) {
        SetActive(Cont1, false);
        SetActive(Cont2, true);
        SeatOnTop();
    }
    RollingBool = true;
}

// Lowers the toppings when no top layer was placed. The shift is relative, so a second call would
// lower them again; count reaches 3 once per run, which keeps it to one. For example, y 1.5 with a
// TopLayerRise of 0.4 becomes 1.1.
void StepController::SeatOnTop() {
    // Toppings land on whatever the cake has on top: the top layer they are authored on, or,
    // when the footers and the next button skipped it, the cake's own top.
    if (layerOnCake_) return;
    for (Node* n : OnTopOfCake) {
        if (!n) continue;
        const Vec3 at = n->LocalPosition();
        n->SetLocalPosition({at.x, at.y - TopLayerRise, at.z});
    }
}

// Ends a mask-painted step by showing the sprite whole, however much of it was painted, and then
// destroying the masks that are no longer needed. It must run before count advances, because count
// picks the brush to hide.
void StepController::EndPaintingStep(SpriteRenderer* sprite, SpriteRenderer* secondTier, Node* maskParent, Node* maskCols) {
    PressBool = false;
    Unmask(sprite);
    if (policy_.unmasksSecondTier) Unmask(secondTier);
    Destroy(maskParent);
    Destroy(maskCols);
    MaskCount = 0;
    SetActive(At(DraggableObs, count), false);
    // A looping cream sound must not outlast its step, whichever brush was used.
    if (Main()) Stop(Main()->CreamSound);
}

void StepController::NextBtn_Click() {
    if (policy_.pulsesGiftButton) {
        // A tween still scaling the button up would overwrite the zero scale set below, so it is
        // killed first. The two yoyo loops take GifBtn to 0.43 and back to its starting scale.
        Tweens::Kill(NextBtn);
        if (GifBtn) Tweens::Scale(GifBtn, 0.43f, 0.3f)->SetLoops(2, LoopType::Yoyo);
    }
    if (NextBtn) NextBtn->SetLocalScale({0.0f, 0.0f, 0.0f});
    // Freely painted families have no masks to remove; their surfaces are switched off instead. In
    // the others, only steps 0 and 1 have painting to close, and later steps go straight to the
    // advance.
    if (policy_.paintsFreely) {
        if (count <= 1) SetActive(At(DraggableObs, count), false);
        SwitchOffSurfaces();
    } else if (count == 0) {
        RemoveTriggerShape(CakeCream);
        if (policy_.unmasksSecondTier) RemoveTriggerShape(CakeCream2);
        // The icing is made active here, before RollingWork brings out the brush of step 1.
        SetActive(FrontIcing ? FrontIcing->node : nullptr, true);
        EndPaintingStep(CakeCream, CakeCream2, CreamMaskParent, CreamMaksCols);
    } else if (count == 1) {
        EndPaintingStep(FrontIcing, FrontIcing2, IcingMaskParent, IcingMaksCols);
    }
    HideGhosts(AllReferenceImgs, false);
    RollingWork();
}

void StepController::CountFooter() {
    Count_Cont1 += 1;
    // Tests for exactly two, so a third footer does not start the tween again. The button shown
    // here leads from step 2 to step 3 through NextBtn_Click.
    if (Count_Cont1 == 2 && NextBtn) Tweens::Scale(NextBtn, Vec3{1.0f, 1.0f, 1.0f}, 0.3f);
}

void StepController::SwitchOffSurfaces() {
    for (PaintSurface* s : {BaseLayer, FaceCream}) {
        if (!s) continue;
        s->SetEnabled(false);
        if (auto* col = s->node->Get<Collider2D>()) col->SetEnabled(false);
    }
}

// ---------------------------------------------------------------- top layer and toppings

void StepController::TopLayer_Work() {
    // Set before the sequence starts, not when the layer has finished appearing: SeatOnTop may run
    // during the 0.6 second wait and must already know that the toppings keep their authored
    // height.
    layerOnCake_ = true;
    StartSequence(TopLayerRun());
}

Sequence StepController::TopLayerRun() {
    Node* layer = At(TopLayer, selectedLayer);
    if (!layer) co_return;
    // A layer without an animation simply scales in, with no splash. Any other layer goes through
    // the splash and then its own animation.
    if (policy_.topLayerMayBounce && !HasAnimation(layer)) {
        Tweens::Scale(layer, Vec3{1.0f, 1.0f, 1.0f}, 0.3f)->SetEase(Ease::InBounce);
        co_return;
    }
    if (SplashAnim) {
        // Tinted before it is shown, so the splash never appears in a previous colour. A layer
        // with no entry in SplashColors keeps the current one.
        if (const Color* tint = AtValue(SplashColors, selectedLayer)) SplashAnim->color = *tint;
        SplashAnim->node->SetActive(true);
    }
    co_await Wait(0.6f);
    EnableAnimation(layer, true);
    if (policy_.topLayerChild1 && layer->ChildCount() > 1) EnableAnimation(layer->Child(1), true);
}

void StepController::ToppingWork(Node* obj) {
    // With toolsCountToppings nothing runs here, and counting is left to direct calls of
    // CountTopping.
    if (!policy_.toolsCountToppings && obj) StartSequence(ToppingRun(obj));
}

void StepController::CountTopping() {
    Count_Cont2 += 1;
    // Equality, not a minimum, so extra toppings after the last expected one do not start the
    // success ending again.
    if (Count_Cont2 == policy_.toppingsToFinish) {
        SetActive(_Grid, false);
        ConfettiPar_Play();
    }
}

// Shows the pieces that belong to a tray item, found by name: an item called "Foot2" reveals
// "Foot2Obj" and, where the policy asks for it, "Foot2Obj2". Each run counts its topping once,
// either at the start or in finish.
Sequence StepController::ToppingRun(Node* obj) {
    const std::string name = obj->name;
    // Every exit below must go through this. With toppingHoldsDragging, Dragging is false during
    // the run, and a path that skipped finish would leave it so.
    const auto finish = [this] {
        if (policy_.toppingCountsAtEnd) CountTopping();
        if (policy_.toppingHoldsDragging) Dragging = true;
    };
    if (policy_.toppingHoldsDragging) Dragging = false;
    // Counting at the start means the last topping can begin the success ending while its pieces
    // are still popping in.
    if (!policy_.toppingCountsAtEnd) CountTopping();
    if (policy_.toppingCelebrates) TaskParShow();
    oo = Game().FindByName(name + "Obj");
    if (oo) Tweens::ScaleXY(oo, 0.2f, 0.2f, 0.22f)->SetEase(Ease::Spring);
    oo2 = policy_.toppingSecondTarget ? Game().FindByName(name + "Obj2") : nullptr;
    if (oo2) Tweens::ScaleXY(oo2, 0.14f, 0.14f, 0.22f)->SetEase(Ease::Spring);
    if (policy_.toppingFoot2 && name == "Foot2") {
        if (Node* ring = At(ObjToFalse, 4)) {
            Tweens::ScaleXY(ring, 0.2f, 0.2f, 0.22f)->SetEase(Ease::Spring);
            if (auto* cubes = ring->Get<CubesAnim>()) cubes->SetEnabled(true);
        }
        if (Main()) Play(Main()->ChocoCube);
    }
    // The cubes are animated by their own CubesAnim, so the run finishes at once without waiting
    // for them.
    if (name == "ChocoCube") {
        for (Node* target : {oo, oo2})
            if (target)
                if (auto* cubes = target->Get<CubesAnim>()) cubes->SetEnabled(true);
        if (Main()) Play(Main()->ChocoCube);
        finish();
        co_return;
    }
    if (!oo || oo->ChildCount() == 0 || (policy_.toppingFoot && name == "Foot")) {
        finish();
        co_return;
    }
    // The loop body is a plain function: GCC 12 can lose locals of a coroutine's loop.
    // oo changes when another topping comes while this one still shows.
    Node* target = oo;
    // The wait comes before each piece, including the first: with four children and an interval of
    // 0.1, they start at about 0.1, 0.2, 0.3 and 0.4 seconds.
    for (size_t i = 0; i < target->ChildCount(); ++i) {
        co_await Wait(policy_.toppingPopInEvery);
        PopIn(target, i);
    }
    finish();
}

void StepController::PopIn(Node* target, size_t piece) {
    if (Node* p = target->Child(piece)) Tweens::Scale(p, Vec3{1.0f, 1.0f, 1.0f}, 0.15f);
    if (policy_.toppingCubeSound && Main()) Play(Main()->CubeSound);
}

// ---------------------------------------------------------------- the failure ending

void StepController::WithdrawFoilOffers() {
    // The foil is offered while the cake is being decorated, never on the splash, the eating cake
    // or the order-complete popup that follow.
    auto walk = [](auto& self, Node* n) -> void {
        if (!n) return;
        if (auto* foil = n->Get<FoilObj>()) foil->Withdraw();
        if (auto* foil2 = n->Get<FoilObj2>()) foil2->Withdraw();
        for (const auto& child : n->Children()) self(self, child.get());
    };
    // Starts at this controller's own node and visits all its descendants. Both endings call it,
    // and the at-once failure reaches it twice, so withdrawing has to tolerate repeats.
    walk(walk, node);
}

void StepController::SplshBtn_Click(Node* obj) {
    WithdrawFoilOffers();
    // The at-once ending ignores the item, so obj may be null there; the other ending animates the
    // item and needs it.
    if (policy_.failStart == FailStart::AtOnce) {
        FailAtOnce();
        return;
    }
    if (!obj) return;
    // The handle is kept so that ConfettiRun can stop this run if the cake is completed first.
    splashRun_ = StartSequence(SplashWithItemRun(obj));
}

void StepController::FailAtOnce() {
    // Set before anything else, because ConfettiPar_Play checks it to refuse a success that
    // arrives after the loss.
    failedAtOnce_ = true;
    WithdrawFoilOffers();
    SetActive(SplahAnim, true);
    SetActive(_Grid, false);
    StartSequence(ScreenSplashRun());
    if (SplashBtn) Tweens::Scale(SplashBtn, Vec3{0.0f, 0.0f, 0.0f}, 0.1f);
    if (policy_.failSlidesBars) {
        if (SideBtns) Tweens::AnchorPosX(SideBtns, 500.0f, 0.3f);
        if (LeftBtns) Tweens::AnchorPosX(LeftBtns, -500.0f, 0.3f);
    }
    if (policy_.failVibrates) Vibration::Vibrate(70);
}

Sequence StepController::SplashWithItemRun(Node* obj) {
    if (policy_.failHidesAtOnce && Main()) SetActive(Main()->LeftBtnsPanel, false);
    SetOrder(obj, 52);
    // Stops a success ending still in its two second wait, so the order-complete popup does not
    // open over the failure.
    StopSequence(confettiRun_);
    if (policy_.failHidesAtOnce) SetActive(Cont2, false);
    co_await Wait(0.51f);
    if (policy_.failHidesCont2Items && Cont2) {
        SetActive(Cont2->Child(0), false);
        SetActive(Cont2->Child(1), false);
        SetActive(Cont2, false);
    }
    const std::string& name = obj->name;
    if (name == "MixerBomb" || name == "TimerBomb") {
        EnableAnimation(obj, true);
        const Vec3 s = obj->LocalScale();
        Tweens::Scale(obj, Vec3{s.x + 0.1f, s.y + 0.1f, 0.0f}, 0.4f)->SetLoops(5, LoopType::Yoyo);
        if (name == "TimerBomb") {
            EnableAnimation(obj->Child(1), true);
            // One above the order of 52 given to the item, so the child draws in front of its
            // parent.
            SetOrderOfChild(obj, 1, 53);
            if (Main()) Play(Main()->TikTikSound);
        } else if (Main()) {
            Play(Main()->SparkSound);
        }
    }
    if (name == "Mixer") {
        if (Main()) Play(Main()->BeaterSound);
        Tweens::LocalMoveX(obj, -0.76f, 0.2f);
        // Lets the first move finish, since the next one drives the same axis. The swing then runs
        // between -0.76 and 1.61, and its odd number of loops leaves the mixer at 1.61.
        co_await Wait(0.2f);
        Tweens::LocalMoveX(obj, 1.61f, 0.4f)->SetLoops(5, LoopType::Yoyo);
        Tweens::LocalRotate(obj, -18.0f, 0.3f)->SetLoops(7, LoopType::Yoyo);
    }
    if (policy_.failSadFace) SadFace();
    co_await Wait(0.2f);
    StopTrapSounds(true);
    SetActive(SplahAnim, true);
    SetActive(_Grid, false);
    StartSequence(ScreenSplashRun());
    if (SideBtns) Tweens::AnchorPosX(SideBtns, 500.0f, 0.3f);
    if (policy_.failSlidesLeftBtns && LeftBtns) Tweens::AnchorPosX(LeftBtns, -500.0f, 0.3f);
    Vibration::Vibrate(70);
    if (policy_.failReports && AdIds()) {
        AdIds()->CallingAdsThroughAssignIds(Adspref::Menu, false);
        AdIds()->ReportEventAM("Cake " + std::to_string(Store().GetInt(keys::CakeNum)), "Fail");
    }
}

// The shared tail of both failure endings. Its waits of 0.1, 0.5 and 3 seconds bring up MainPanel
// and RetBtn about 3.6 seconds after it starts.
Sequence StepController::ScreenSplashRun() {
    co_await Wait(0.1f);
    if (ScreenSplash) ScreenSplash->node->SetActive(true);
    if (policy_.splashHidesPanelAndFoils && Main()) SetActive(Main()->LeftBtnsPanel, false);
    FadeTo(ScreenSplash, 1.0f, 0.5f);
    for (SpriteRenderer* drop : ScreenSplash_Drops) FadeTo(drop, 1.0f, 0.5f);
    // The cake is swapped for the drops and the dirty plate as the fade begins, not after the
    // splash has covered the screen.
    if (policy_.splashHidesCake) {
        for (Node* n : ObjToFalse) SetActive(n, false);
        SetActive(CreamDrops, true);
        SetActive(DirtyPlate, true);
    }
    co_await Wait(0.5f);
    for (SpriteRenderer* drop : ScreenSplash_Drops)
        if (drop) Tweens::ScaleY(drop->node, 1.1f, 3.0f);
    if (policy_.splashHidesPanelAndFoils) {
        SetActive(Game().FindByName("Foil"), false);
        SetActive(Game().FindByName("FoilD"), false);
    }
    co_await Wait(3.0f);
    SetActive(MainPanel, true);
    SetActive(RetBtn, true);
    LogDebug("Decoration failed: RetBtn");
}

// ---------------------------------------------------------------- the success ending

void StepController::ConfettiPar_Play() {
    // Families without a Dragging gate can count a topping after a trap was dropped: the cake is
    // already lost, so that topping must not open the order-complete popup over the splash.
    if (failedAtOnce_) return;
    WithdrawFoilOffers();
    // The handle lets SplashWithItemRun cancel the ending during its wait.
    confettiRun_ = StartSequence(ConfettiRun());
}

Sequence StepController::ConfettiRun() {
    if (policy_.confettiHidesLeftPanel && Main()) SetActive(Main()->LeftBtnsPanel, false);
    SetActive(ConfettiPAr, true);
    if (policy_.confettiCelebrates) {
        // The counterpart of the stop in SplashWithItemRun: whichever ending starts later cancels
        // the other. The trap's sounds are stopped separately, as the cancelled run no longer
        // reaches its own StopTrapSounds.
        StopSequence(splashRun_);
        StopTrapSounds(policy_.confettiStopsSpark);
        if (Main() && Main()->Ticks.size() > 2) FadeTo(Main()->Ticks[2], 1.0f, 0.3f);
        HappyFace();
    }
    if (policy_.confettiHidesSplashBtn) SetActive(SplashBtn, false);
    // Leaves the confetti two seconds on screen; hearts, the eating cake and the popup all come
    // after it, so a run stopped before then grants no hearts.
    co_await Wait(2.0f);
    if (policy_.confettiHearts) Hearts::Add(policy_.confettiHearts);
    if (policy_.confettiShowsEatingCake) SetActive(EatingCake, true);
    SetActive(MainPanel, true);
    SetActive(OrderComPop, true);
    // The order-complete popup takes over from here.
    LogDebug("Decoration finished: OrderComPop");
}

void StepController::ContinueClick() {
    SetActive(OrderComPop, false);
    SetActive(OrderCheckPop, true);
}

void StepController::Retry_Click() { Game().LoadScene("Cake1"); }

}  // namespace cs
