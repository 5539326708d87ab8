// The oven screen; see OvenObj.h.
//
// Four rules here differ from the first design of the screen, all found in play:
//   - The background button stops the hearts balance at 0. It is enabled by more than 4 hearts or
//     by "BgPref" above 9; the second alone used to take a balance of 4 down to -1.
//   - Every ending clears `OneTime`, not only the finished cake, so a press after a burnt or
//     unbaked ending only slides the side buttons, as after a finished one.
//   - Only the burnt cake smokes: an unbaked one is pale, raw dough, and black smoke over it told
//     the child the wrong story.
//   - Past the tenth kitchen the background button never draws the kitchen already on show.
#include "order/OvenObj.h"

#include <algorithm>

#include "ads/AssignAdIds_ZK.h"
#include "app/GameManager.h"
#include "app/MainController.h"
#include "app/StoreKeys.h"
#include "order/HoldTextObj.h"
#include "order/NeedleZones.h"
#include "order/StarPayout.h"
#include "platform/engine/Animation.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "app/Hearts.h"

namespace cs {

namespace {

// The mould's resting spot once its parent is CakeParent. LoadingSequence tweens to it and
// FixedUpdate snaps back to it after a rattle, so both must use this one value.
constexpr Vec2 kMouldInOven{-16.0f, -67.0f};

// These small helpers accept null because most scene references are bound without Required(), and
// a scene lacking one should lose that effect, not the whole bake.
void SetActive(Node* n, bool active) {
    if (n) n->SetActive(active);
}

void Play(SoundSource* s) {
    if (s) s->Play();
}

void StopSound(SoundSource* s) {
    if (s) s->Stop();
}

// Two overloads, because some cake pictures are held as nodes and others directly as graphics. The
// node form does nothing when the node carries no Graphic.
void Fade(Node* n, float alpha, float seconds) {
    if (auto* g = n ? n->Get<Graphic>() : nullptr) Tweens::Fade(g, alpha, seconds);
}

void Fade(Graphic* g, float alpha, float seconds) {
    if (g) Tweens::Fade(g, alpha, seconds);
}

void Kill(Node* n) {
    if (n) Tweens::Kill(n);
}

// Plays a node's animation: its animator's first clip.
void StartAnimation(Node* n) {
    // Nodes without an animator or without clips are passed over, so callers can hand in caption
    // children without checking them first.
    auto* animator = n ? n->Get<Animator>() : nullptr;
    if (animator && !animator->clips.empty()) animator->Play(animator->clips.front().name);
}

// Without an ad service there is nobody to report to, and the event is dropped.
void Report(const std::string& level, const std::string& status) {
    if (AdIds()) AdIds()->ReportEventAM(level, status);
}

void RequestInterstitial(Adspref placement, bool oneToOne) {
    if (AdIds()) AdIds()->CallingAdsThroughAssignIds(placement, oneToOne);
}

// Entry `index` of a list read from the store, or nothing when a stored value is out of range
// (an old save, an edited store, a list shorter than the content promises).
template <class T> const T* Entry(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// Puts sprite `index` on one oven part. A missing or empty sprite leaves the picture as it is and
// logs which part failed, so one bad entry never blanks the oven.
void Skin(Image* image, const std::vector<SpriteRef>& sprites, int index, const char* part) {
    if (!image) return;
    const SpriteRef* sprite = Entry(sprites, index);
    if (!sprite || !*sprite) {
        Log(std::string("oven: no ") + part + " sprite for \"OvenUsePref\" " + std::to_string(index) + "; kept as it was");
        return;
    }
    image->sprite = *sprite;
}

}  // namespace

// ---------------------------------------------------------------- start and intro

void OvenObj::Start() {
    // 1.
    Cook_Ok = false;
    // The three counters belong to one bake. Unbaked_Val is set back nowhere else, so a second
    // bake without Start would begin with the cold time of the first.
    Cooked_Val = Unbaked_Val = Burn_Val = 0.0f;
    StopVibrate = false;
    FireBtnPress = false;
    // True while the bake is still open. Each ending clears it, which blocks both a new press from
    // heating and the cooking step from finishing a second time.
    OneTime = true;
    // HoldBool and ReleaseBool are each used up by showing their hint once. StopBool permits both
    // hints until an ending clears it.
    HoldBool = ReleaseBool = StopBool = true;
    // 2. The background button shows whether it can be used from the first frame, not only from the
    // first fixed step (a touch in between met a button that looked and acted usable).
    ShowHearts();
    // The same test as the last step of FixedUpdate; change the two together, or the button would
    // flip its look on the first fixed step.
    if (BgBtn) ShowBgButtonUsable(Hearts::Balance() > 4 || Store().GetInt(keys::BgPref) > 9);
    if (LetsPlayText) Tweens::AnchorPosY(LetsPlayText, 108.0f, 0.4f)->SetEase(Ease::OutBounce);
    // 3.
    ShowBackground();
    OvenApply();
    // 4.
    StartSequence(IntroSequence());
    Report("Oven Scene", "Start");
}

Sequence OvenObj::IntroSequence() {
    co_await Wait(0.4f);
    // Face 0 is the neutral one; the failed endings switch to 2, the sad one.
    ShowCustomerFace(0);
    if (CustImg) Tweens::AnchorPosX(CustImg, -8.0f, 0.7f);
    if (Bar) Tweens::AnchorPos(Bar, {0.0f, -44.4f}, 0.4f);
    co_await Wait(1.0f);
    if (LetsPlayText) Tweens::AnchorPosY(LetsPlayText, 950.0f, 0.6f)->SetEase(Ease::InBounce);
    co_await Wait(0.7f);
    SetActive(LetsPlayPanel, false);
    SetActive(HandIndi, true);
}

// One stored number picks all four parts, so they come from the same oven. Each part falls back on
// its own in Skin if its list is too short.
void OvenObj::OvenApply() {
    const int oven = Store().GetInt(keys::OvenUsePref);
    Skin(OvenBody, OvenBody_Sp, oven, "body");
    Skin(OvenDish, OvenDish_Sp, oven, "dish");
    Skin(OvenDoor, OvenDoor_Sp, oven, "door");
    Skin(OvenDoorLight, OvenDoorLight_Sp, oven, "door light");
}

// ---------------------------------------------------------------- loading the mould

void OvenObj::CakeMold_Click() {
    // The mould can be loaded only once: a second press would start another LoadingSequence that
    // competes for the same mould and door.
    if (auto* button = CakeMold ? CakeMold->Get<Button>() : nullptr) button->interactable = false;
    SetActive(HandIndi, false);
    Play(OpenTingSound);
    Play(DoorOpenSound);
    // The negative height mirrors the door, which shows it folded open at half size; a y scale of
    // 1 is the closed door. Every opening and closing on this screen uses these two values.
    if (Door) Tweens::Scale(Door, Vec3{1.0f, -0.5f, 1.0f}, 0.3f);
    StartSequence(LoadingSequence());
}

// Lifts the mould into the oven, shuts the door over it and only then brings in the fire button,
// so heating cannot begin with the mould still on its way.
Sequence OvenObj::LoadingSequence() {
    co_await Wait(0.25f);
    // Hidden again because IntroSequence may have switched the hand on during the quarter second
    // since the press.
    SetActive(HandIndi, false);
    if (CakeMold && CakeParent) {
        // The parent changes before the move because kMouldInOven is measured inside CakeParent.
        CakeMold->SetParent(CakeParent);
        Tweens::Scale(CakeMold, 1.1f, 0.25f);
        Tweens::AnchorPos(CakeMold, kMouldInOven, 0.5f);
    }
    co_await Wait(0.25f);
    // Second half of the hop: the mould swelled to 1.1 on its way up and now shrinks to its size
    // in the oven while the position tween is still running.
    if (CakeMold) Tweens::Scale(CakeMold, 0.795f, 0.25f);
    co_await Wait(0.4f);
    // By now 0.9 seconds have passed and the mould, which started moving at 0.25 and takes 0.5,
    // has arrived. Reordering earlier would make it slip behind the door in mid-flight.
    if (CakeParent) CakeParent->SetSiblingIndex(1);  // behind the door
    if (Door) Tweens::Scale(Door, Vec3{1.0f, 1.0f, 1.0f}, 0.3f);
    Play(DoorCloseSound);
    co_await Wait(0.2f);
    SetActive(OvenSmokeDorr, true);
    co_await Wait(0.1f);
    if (FireBtn) {
        Tweens::AnchorPosY(FireBtn, 240.0f, 0.2f);
        Tweens::Scale(FireBtn, 0.838f, 0.2f);
        // The button takes touches from here on, about 1.2 seconds after the mould was pressed.
        if (auto* image = FireBtn->Get<Image>()) image->raycastTarget = true;
    }
    co_await Wait(0.3f);
    SetActive(HandIndi3, true);
}

// ---------------------------------------------------------------- the fire button

void OvenObj::FireBtn_Down() {
    // 1. A "Hold me!" that is still up has been obeyed: it goes, with its hand.
    SetActive(HandIndi3, false);
    DismissHint(HoldMeObj);
    SetActive(SkipBtn, true);
    SlideSideButtonsOut();
    // 2.
    if (!OneTime) return;
    // 3.
    if (OvenSound && !OvenSound->IsPlaying()) {
        // The playing sound doubles as the guard for the vibration loop. FireBtn_Up leaves it
        // running, so pressing again while it plays does not start a second loop beside the first.
        OvenSound->Play();
        Loopibration();
    }
    // 4.
    if (Node* cap = FireBtn ? FireBtn->Child(0) : nullptr) Tweens::ScaleY(cap, 0.9f, 0.1f);
    // 5.
    Cook_Ok = true;
    // The return tweens of the last release may still be running and would pull against the new
    // ones.
    Kill(Needle);
    Kill(BarIndi);
    // 6.
    Fade(OvenLight, 1.0f, 0.4f);
    Fade(OvenOn, 1.0f, 0.4f);
    // 7.
    if (Needle) Tweens::LocalRotate(Needle, NeedleZones::kNeedleFull, kNeedlePressSpeed)->SetSpeedBased();
    if (BarIndi) Tweens::AnchorPosX(BarIndi, 250.0f, 2.6f);
    // 8.
    FireBtnPress = true;
    Vibration::Vibrate(60);
    SetActive(StarPar, true);
    Play(OvenPressSound);
}

// Sends the needle and the marker back towards rest. It leaves Cook_Ok and FireBtnPress set, so
// after the first press the bake keeps running in FixedUpdate with the button released, and a
// needle that falls too far counts as cold. The endings call it too, with Cook_Ok already false;
// then the needle just stops where it is.
void OvenObj::FireBtn_Up() {
    DismissHint(ReleasemeObj);
    Kill(Needle);
    Kill(BarIndi);
    if (Cook_Ok) {
        if (Needle) Tweens::LocalRotate(Needle, NeedleZones::kNeedleRest, kNeedleReleaseSpeed)->SetSpeedBased();
        if (BarIndi) Tweens::AnchorPosX(BarIndi, -250.0f, 2.5f);
    }
    if (Node* cap = FireBtn ? FireBtn->Child(0) : nullptr) Tweens::ScaleY(cap, 1.0f, 0.1f);
    StopSound(OvenPressSound);
}

// Takes down one hint and the hand that goes with it. Both hints share HandIndi2, so a hint that
// is not up returns early and leaves the hand alone: it may belong to the other one.
void OvenObj::DismissHint(Node* hint) {
    if (!hint || !hint->ActiveSelf()) return;
    if (auto* text = hint->Get<HoldTextObj>()) text->Dismiss();
    else hint->SetActive(false);
    SetActive(HandIndi2, false);
}

// The targets are absolute, so calling this on every press and again in the endings does no harm.
void OvenObj::SlideSideButtonsOut() {
    if (NewOvenBtn) Tweens::AnchorPosX(NewOvenBtn, -500.0f, 0.3f);
    if (MenuBtn) Tweens::AnchorPosX(MenuBtn, 500.0f, 0.3f);
    if (TopLeftBar) Tweens::AnchorPosX(TopLeftBar, -500.0f, 0.3f);
}

// ---------------------------------------------------------------- the bake logic

void OvenObj::FixedUpdate() {
    using namespace NeedleZones;
    // All rates below are per second and scaled by this step, so a bake lasts equally long at any
    // fixed step length.
    const float dt = Time().fixedDeltaTime;
    // The keyboard's ring goes where the hand points: the mould, then the fire button.
    if (HandIndi && HandIndi->ActiveInHierarchy()) Game().Focus().Suggest(CakeMold);
    else if (HandIndi3 && HandIndi3->ActiveInHierarchy()) Game().Focus().Suggest(FireBtn);
    // 1.
    ShowHearts();
    // 2.
    StarPayout::Step(kOvenBarPayout,
                     {*this, FillBar, CoinBar, HeartToIns, CoinParent, obb, co, count, Star1, Star2});
    // 3.
    if (FireBtnPress && BarIndi && YellowBar && GreenBar)
        StepMeterBars(BarIndi->AnchoredPosition().x, dt, YellowBar->fillAmount, GreenBar->fillAmount);
    // 4.
    const bool held = Game().PointerHeld();
    // Asks whether the pointer is held, not FireBtnPress, because that flag stays true after the
    // button is let go.
    if (AsksToRelease(NeedleZ()) && ReleaseBool && StopBool && held) {
        LogDebug("Release Me");
        SetActive(ReleasemeObj, true);
        // Four yoyo legs of 0.3 seconds make two flashes in 1.2 seconds. An even count ends the
        // shine at the alpha it started from; an odd one would leave it lit.
        if (ShineImg) Tweens::Fade(ShineImg, 1.0f, 0.3f)->SetLoops(4, LoopType::Yoyo);
        // Used up: this hint appears at most once per bake.
        ReleaseBool = false;
        Vibration::Vibrate(150);
        SetActive(HandIndi2, true);
    }
    // 5.
    if (AsksToHold(NeedleZ()) && HoldBool && StopBool && !held) {
        // The counterpart for a needle that has dropped while nobody is pressing. It also shows
        // once per bake, and the next press dismisses it through FireBtn_Down.
        LogDebug("Hold Me");
        SetActive(HoldMeObj, true);
        if (ShineImg) Tweens::Fade(ShineImg, 1.0f, 0.3f)->SetLoops(4, LoopType::Yoyo);
        HoldBool = false;
        SetActive(HandIndi2, true);
    }
    // 6.
    if (Cook_Ok && FireBtnPress) {
        // The fill bar measures quality, not progress: it grows only inside the ideal band and
        // never shrinks here. Its level later decides the verdict face and the perfect bake.
        if (InIdealBand(NeedleZ()) && FillBar && FillBar->fillAmount < 1.0f)
            FillBar->fillAmount = std::min(1.0f, FillBar->fillAmount + kFillRate * dt);
        if (IsCold(NeedleZ())) {
            // Cold time adds up over the whole bake, so several short dips can spoil the cake
            // together. Burn_Val differs: it starts again from 0 once the needle is back between
            // the two zones.
            Unbaked_Val += kColdRate * dt;
            if (Unbaked_Val > kFailLimit) EndUnbaked();
        } else if (IsBurning(NeedleZ())) {
            // A new rattle every step in this zone; they all stop back in the cooking band. The
            // strength is in canvas pixels, the units of the mould's own position.
            if (CakeMold) Tweens::ShakePosition(CakeMold, 0.3f, 1.5f, 10, 40.0f, true)->SetLoops(-1);
            // Only one unbroken stay in the burning zone can carry this past the limit, since the
            // branch below clears it.
            Burn_Val += kBurnRate * dt;
            if (Burn_Val > kFailLimit) EndBurnt();
        } else {
            // Neither cold nor burning: the scorch is forgiven. The rattles loop without end, so
            // they have to be killed, and the position is then restored because a killed shake
            // leaves the mould wherever it was.
            Burn_Val = 0.0f;
            if (CakeMold) {
                Tweens::Kill(CakeMold);
                CakeMold->SetAnchoredPosition(kMouldInOven);
            }
        }
    }
    // 7.
    if (OneTime && FireBtnPress && InCookingBand(NeedleZ())) {
        // A failed ending in the step above has already cleared OneTime and FireBtnPress, so a
        // cake can never be both spoiled and finished in one step.
        Cooked_Val += kCookRate * dt;
        for (Node* cake : {RawCake, CookedImg ? CookedImg->node : nullptr, burnImg ? burnImg->node : nullptr})
            if (cake) {
                // The raw, cooked and burnt pictures rise together so that fading from one to
                // another shows no jump. Growth quickens with progress: at Cooked_Val 0.7 the
                // height gains 0.7 / 35 = 0.02 a second.
                const Vec3 s = cake->LocalScale();
                cake->SetLocalScale({1.0f, s.y + (Cooked_Val / 35.0f) * dt, 1.0f});
            }
        // Two ways to finish: enough time in the cooking band, or a full quality bar, which ends
        // the bake early as a reward for accuracy.
        if (Cooked_Val >= 1.0f || (FillBar && FillBar->fillAmount >= 1.0f)) EndDone();
    }
    // 8.
    if (BgBtn) ShowBgButtonUsable(Hearts::Balance() > 4 || Store().GetInt(keys::BgPref) > 9);
}

// Expects BgBtn to be set; both callers test it first.
void OvenObj::ShowBgButtonUsable(bool usable) {
    BgBtn->interactable = usable;
    // A button that cannot be used looks so: greyed, its price faded.
    const Color tint = usable ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.72f, 0.72f, 0.72f, 1.0f};
    if (auto* image = BgBtn->node->Get<Image>()) image->color = tint;
    // Only images directly under the button are faded; deeper ones keep their alpha.
    for (size_t i = 0; i < BgBtn->node->ChildCount(); ++i)
        if (auto* child = BgBtn->node->Child(i)->Get<Image>()) child->color.a = usable ? 1.0f : 0.55f;
}

// Moves the two meter bars towards levels that depend on the marker's x, writing straight into
// their fill amounts. Between 1 and 100 yellow hovers around 0.5 and green around 0.7: yellow at
// 0.49 steps up, at 0.5 it steps down. From 100 on yellow climbs to about 0.574 and green sinks to
// about 0.6. At 1 or below they climb to about 0.64 and 0.7. A bar already past a one-sided limit
// is left there.
void OvenObj::StepMeterBars(float x, float dt, float& yellow, float& green) {
    const float step = kMeterRate * dt;
    if (x > 1.0f && x < 100.0f) {
        yellow += yellow < 0.5f ? step : -step;
        green += green > 0.7f ? -step : step;
    } else if (x >= 100.0f) {
        if (yellow < 0.574f) yellow += step;
        if (green > 0.6f) green -= step;
    } else {
        if (yellow < 0.64f) yellow += step;
        if (green < 0.7f) green += step;
    }
}

// The hints, the heat counters and the cooking step all read the needle through here, so they
// judge it against the zones by the same measure.
float OvenObj::NeedleZ() const { return Needle ? Needle->LocalRotationQuatZ() : NeedleZones::kNeedleRest; }

// ---------------------------------------------------------------- the three endings

void OvenObj::EndUnbaked() {
    SetActive(FireBtn, false);
    Cooked_Val = 0.0f;
    Cook_Ok = false;
    OneTime = false;
    Fade(UnBakeImg, 1.0f, 0.3f);
    // Must come after Cook_Ok is cleared, otherwise the release would start the needle on its way
    // back to rest.
    FireBtn_Up();
    SetCakeScales();
    LogDebug("Unbaked");
    EndHints();
    FireBtnPress = false;
    ShowVerdict(false);
    StartSequence(UnbakedSequence());
    MakeSkipUnusable();
}

// Shares the unbaked ending's rules: the flags go down before FireBtn_Up, and clearing
// FireBtnPress keeps the heat counters from running on and ending the bake again.
void OvenObj::EndBurnt() {
    SetActive(FireBtn, false);
    Cooked_Val = 0.0f;
    SetCakeScales();
    Cook_Ok = false;
    OneTime = false;
    Fade(burnImg, 1.0f, 0.2f);
    Fade(CookedImg, 0.0f, 0.1f);
    // The mould itself changes to its burnt picture as well, which the other two endings do not
    // do.
    if (CakeMoldImg && BurnMold) CakeMoldImg->sprite = BurnMold;
    FireBtn_Up();
    LogDebug("Fail");
    EndHints();
    SetActive(Smoke, true);
    FireBtnPress = false;
    StartSequence(BurntSequence());
    ShowVerdict(false);
    MakeSkipUnusable();
}

void OvenObj::EndDone() {
    OneTime = false;
    // The happy face needs more than 0.7 of the quality bar, while the perfect bake in
    // DoneSequence needs more than 0.9. A bar at 0.8 therefore pleases the customer without
    // counting as perfect.
    ShowVerdict(FillBar && FillBar->fillAmount > 0.7f);
    SetActive(FireBtn, false);
    Burn_Val = 0.0f;
    Cook_Ok = false;
    FireBtnPress = false;
    Fade(burnImg, 0.0f, 0.1f);
    Fade(CookedImg, 1.0f, 0.2f);
    EndHints();
    MakeSkipUnusable();
    FireBtn_Up();
    LogDebug("Complete");
    SetActive(Smoke, true);
    StartSequence(DoneSequence());
    SetCakeScales();
}

// Ends the gradual rise at one fixed height, so the finished size does not depend on how long the
// bake took.
void OvenObj::SetCakeScales() {
    for (Node* cake : {RawCake, CookedImg ? CookedImg->node : nullptr, burnImg ? burnImg->node : nullptr})
        if (cake) cake->SetLocalScale({1.0f, 1.1f, 1.0f});
}

// Clearing StopBool keeps FixedUpdate from raising a hint again; the scale of 0 hides one that is
// already up.
void OvenObj::EndHints() {
    StopBool = false;
    if (HoldMeObj) HoldMeObj->SetLocalScale({0.0f, 0.0f, 0.0f});
    if (ReleasemeObj) ReleasemeObj->SetLocalScale({0.0f, 0.0f, 0.0f});
}

// The losing face vanishes at once while the chosen one grows in, so the two are never seen
// together.
void OvenObj::ShowVerdict(bool happy) {
    Node* shown = happy ? happyEmoji : SadEmoji;
    Node* hidden = happy ? SadEmoji : happyEmoji;
    if (shown) Tweens::Scale(shown, 1.0f, 0.2f);
    if (hidden) hidden->SetLocalScale({0.0f, 0.0f, 0.0f});
}

void OvenObj::MakeSkipUnusable() {
    if (auto* button = SkipBtn ? SkipBtn->Get<Button>() : nullptr) button->interactable = false;
}

// Opens the oven, lifts the cake out, slides it off to the right and hands over to decorating
// about 1.7 seconds after the ending.
Sequence OvenObj::DoneSequence() {
    StopHeating();
    SlideSideButtonsOut();
    co_await Wait(0.41f);
    Play(OpenTingSound);
    Play(DoorOpenSound);
    OpenDoorAndDimOven();
    co_await Wait(0.3f);
    if (CakeMold && MainPanel) {
        // Out of the oven's own parent, so the mould can be moved across the screen independently
        // of it.
        CakeMold->SetParent(MainPanel);
        Tweens::AnchorPosY(CakeMold, 158.0f, 0.4f);
        Tweens::Scale(CakeMold, 1.0f, 0.35f);
    }
    co_await Wait(0.5f);
    Play(DoorCloseSound);
    if (Door) Tweens::Scale(Door, Vec3{1.0f, 1.0f, 1.0f}, 0.3f);
    if (Needle) Tweens::LocalRotate(Needle, NeedleZones::kNeedleRest, kNeedleReturnSpeed)->SetSpeedBased();
    SetActive(StarPar, false);
    if (CakeMold) Tweens::AnchorPosX(CakeMold, 1058.0f, 0.4f);
    // Set before HandOff so that the flag is in place when the next screen opens. It is only ever
    // raised here; a lesser bake leaves it as it was.
    if (FillBar && FillBar->fillAmount > 0.9f) GameManager::Instance().perfectBake = true;
    // Longer than the 0.4 second slide, so the cake is gone before the baking screen is switched
    // off.
    co_await Wait(0.5f);
    HandOff();
}

// How both failed bakes begin: the sad sound, the oven off, the door open, the cake out.
Sequence OvenObj::FailedCakeOut() {
    Play(SadSound);
    StopHeating();
    co_await Wait(0.41f);
    OpenDoorAndDimOven();
    co_await Wait(0.3f);
    BringOutFailedCake();
    co_await Wait(0.42f);
}

// After the shared opening of 1.13 seconds the oven leaves, then the sad customer and the caption
// come in, and the retry button drops last, when the story has been told.
Sequence OvenObj::BurntSequence() {
    co_await FailedCakeOut();
    if (SmokePar) SmokePar->Play();
    SlideOvenAway();
    co_await Wait(0.2f);
    ShowSadCustomer(OuchText);
    co_await Wait(0.3f);
    StartAnimation(OuchText);
    DropTryAgain();
    RequestInterstitial(Adspref::Menu, false);
    Report("Oven Scene", "Fail");
}

// The same course as the burnt ending, with the raw cake's own animation first and two extra
// caption animations before the retry button.
Sequence OvenObj::UnbakedSequence() {
    co_await FailedCakeOut();
    StartAnimation(UnBakeImg);
    co_await Wait(0.2f);
    SlideOvenAway();
    co_await Wait(0.2f);
    ShowSadCustomer(UnbakeText);
    co_await Wait(0.3f);
    StartAnimation(UnbakeText);
    co_await Wait(0.2f);
    if (UnbakeText) {
        StartAnimation(UnbakeText->Child(0));
        StartAnimation(UnbakeText->Child(1));
    }
    DropTryAgain();
    RequestInterstitial(Adspref::Menu, false);
}

// The first step of every ending: the oven goes quiet (the burnt and unbaked endings also play
// the sad sound, first).
void OvenObj::StopHeating() {
    // Only raises a flag; the vibration loop ends itself at its next turn.
    stopVib();
    MakeSkipUnusable();
    // Ends any rattle still looping, which would otherwise fight the tweens that carry the mould
    // out.
    Kill(CakeMold);
    StopSound(OvenSound);
    StopSound(OvenPressSound);
}

void OvenObj::OpenDoorAndDimOven() {
    if (Door) Tweens::Scale(Door, Vec3{1.0f, -0.5f, 1.0f}, 0.3f);
    Fade(OvenLight, 0.0f, 0.2f);
    Fade(OvenOn, 0.0f, 0.2f);
}

void OvenObj::BringOutFailedCake() {
    if (CakeMold && MainPanel) {
        CakeMold->SetParent(MainPanel);
        Tweens::AnchorPos(CakeMold, {0.0f, 317.0f}, 0.4f);
        Tweens::Scale(CakeMold, 1.11f, 0.35f)->SetEase(Ease::OutFlash);
    }
    SlideSideButtonsOut();
}

void OvenObj::SlideOvenAway() {
    if (Oven) Tweens::AnchorPosX(Oven, -1700.0f, 0.6f)->SetEase(Ease::InBack);
    if (MeterObj) Tweens::AnchorPosX(MeterObj, -1700.0f, 0.6f)->SetEase(Ease::InBack);
    if (Bar) Tweens::AnchorPosY(Bar, 1700.0f, 0.5f);
}

// `caption` is the text of the failure at hand, OuchText or UnbakeText; everything else about the
// sad customer is the same for both.
void OvenObj::ShowSadCustomer(Node* caption) {
    ShowCustomerFace(2);
    if (CustImg) {
        Tweens::AnchorPos(CustImg, {-402.0f, -17.0f}, 0.7f)->SetEase(Ease::InBounce);
        Tweens::Scale(CustImg, 1.9f, 0.7f);
    }
    if (caption) Tweens::AnchorPosY(caption, -196.0f, 0.3f);
}

void OvenObj::DropTryAgain() {
    if (TryAgainBtn) Tweens::AnchorPosY(TryAgainBtn, 141.0f, 0.3f)->SetEase(Ease::OutBounce);
}

// The hand-off is generic: it shows the decoration screen of this order and lets decorating input
// through; the screen itself does the rest.
void OvenObj::HandOff() {
    // The baking screen goes first, so its touches and hints are out of the way before decorating
    // input is let through.
    SetActive(OvenBakingHandler, false);
    if (MainController* mc = MainController::instance) {
        SetActive(mc->LeftBtnsPanel, true);
        mc->_SuperMove = true;
    }
    const int cakeNum = Store().GetInt(keys::CakeNum);
    // Orders 0 to 30 have a decoration screen of their own, picked by the order number; from 31 on
    // it is the random design.
    if (cakeNum <= 30) {
        // A negative count (an edited store) is the first order; a missing screen falls back to
        // the random design rather than leaving the player on an empty screen.
        const int index = std::max(0, cakeNum);
        Node* const* screen = Entry(AllCakes_Handler, index);
        if (screen && *screen) {
            (*screen)->SetActive(true);
        } else {
            Log("oven: no decoration screen for order " + std::to_string(index) + "; showing the random design");
            SetActive(RandomCake, true);
        }
        Report("Cake " + std::to_string(cakeNum), "Start");
    } else {
        SetActive(RandomCake, true);
    }
    RequestInterstitial(Adspref::JustStatic, true);
    Report("Oven Scene", "Completed");
}

// ---------------------------------------------------------------- heating vibration

void OvenObj::Loopibration() { StartSequence(HeatingVibration()); }

// Start alone lowers this flag again, so after an ending the oven stays still for the rest of the
// scene's run.
void OvenObj::stopVib() { StopVibrate = true; }

Sequence OvenObj::HeatingVibration() {
    // The flag is read at the start of each turn, so a stop takes effect after at most one more
    // short wait.
    if (StopVibrate) co_return;
    Vibration::Vibrate(8);
    co_await Wait(0.00025f);
    // A fresh copy each turn: one vibration a frame (a loop in one sequence would catch up on the
    // frame's leftover time instead).
    Loopibration();
}

// ---------------------------------------------------------------- other actions

void OvenObj::TryAgain() {
    Game().LoadScene("Cake1");
    // The advert is asked for only when a controller exists and its Ad_StaticBool is off.
    if (MainController::instance && !MainController::instance->Ad_StaticBool)
        RequestInterstitial(Adspref::JustStatic, false);
}

void OvenObj::PopOvenBtn_Click() {
    SetActive(Pop_MainPanel, true);
    SetActive(OvenPackPop, true);
    SetActive(NotifyIndi, false);
    if (MainController::instance && MainController::instance->sheetDown) MainController::instance->sheetDown->Play();
}

void OvenObj::MenuPopClick() {
    SetActive(Pop_MainPanel, true);
    SetActive(MenuPop, true);
}

int OvenObj::NextBackground(int bgPref) {
    // Up to the tenth the kitchens come in order: 0 leads to 1, 9 leads to 10.
    if (bgPref <= 9) return bgPref + 1;
    // Past the tenth, any kitchen but the one on show: a paid press that changed nothing would
    // look broken to the child. (A stored value beyond the kitchens shows none of them.)
    constexpr int kKitchens = 11;
    // The upper bound is exclusive, so this draws from 0 to 10.
    if (bgPref >= kKitchens) return Rand().Range(0, kKitchens);
    const int other = Rand().Range(0, kKitchens - 1);
    return other >= bgPref ? other + 1 : other;
}

void OvenObj::BgBtn_Click() {
    ProgressStore& store = Store();
    // Stored before ShowBackground, which reads the number back from the store.
    store.SetInt(keys::BgPref, NextBackground(store.GetInt(keys::BgPref)));
    ShowBackground();
    // The price of 5 belongs with the "more than 4 hearts" tests in Start and FixedUpdate; change
    // them together.
    Hearts::Add(-5);
}

// ---------------------------------------------------------------- small pieces

void OvenObj::ShowHearts() {
    // Read afresh on each fixed step, so hearts gained or spent elsewhere show up without any
    // notice to this screen.
    if (HeartBarText) HeartBarText->text = Hearts::Shown();
}

// An unknown number keeps the current picture and is logged, so a bad stored value cannot empty
// the kitchen.
void OvenObj::ShowBackground() {
    if (!BgImage) return;
    const int bg = Store().GetInt(keys::BgPref);
    const SpriteRef* sprite = Entry(BgSps, bg);
    if (!sprite || !*sprite) {
        Log("oven: no background " + std::to_string(bg) + "; kept as it was");
        return;
    }
    BgImage->sprite = *sprite;
}

// Looks up twice, first the order's customer and then that customer's face, each with a range
// check, so a customer with too few faces keeps the last one shown.
void OvenObj::ShowCustomerFace(int face) {
    MainController* mc = MainController::instance;
    auto* image = CustImg ? CustImg->Get<Image>() : nullptr;
    if (!mc || !image) return;
    const int who = Store().GetInt(keys::CustPref);
    const auto* customer = Entry(mc->Cus.MyCust, who);
    const SpriteRef* sprite = customer ? Entry(customer->CustImgs, face) : nullptr;
    if (!sprite || !*sprite) {
        Log("oven: no face " + std::to_string(face) + " for customer " + std::to_string(who));
        return;
    }
    image->sprite = *sprite;
}

// Handlers such as TryAgain and BgBtn_Click are called by nothing else in this class; they are
// reached through the names registered here. Renaming a member means keeping its string, or
// changing it wherever that name is used.
void OvenObj::Describe(FieldSet<OvenObj>& f) {
    f.Bind("CustImg", &OvenObj::CustImg);
    f.Bind("Needle", &OvenObj::Needle).Required();
    f.Bind("Door", &OvenObj::Door);
    f.Bind("OvenLight", &OvenObj::OvenLight);
    f.Bind("OvenOn", &OvenObj::OvenOn);
    f.Bind("CakeMold", &OvenObj::CakeMold).Required();
    f.Bind("HandIndi", &OvenObj::HandIndi);
    f.Bind("CakeParent", &OvenObj::CakeParent).Required();
    f.Bind("MainPanel", &OvenObj::MainPanel).Required();
    f.Bind("Oven", &OvenObj::Oven);
    f.Bind("FireBtn", &OvenObj::FireBtn).Required();
    f.Bind("FillBar", &OvenObj::FillBar).Required();
    f.State("Cook_Ok", &OvenObj::Cook_Ok);
    f.State("Burn_Val", &OvenObj::Burn_Val);
    f.State("Cooked_Val", &OvenObj::Cooked_Val);
    f.State("Unbaked_Val", &OvenObj::Unbaked_Val);
    f.Bind("Smoke", &OvenObj::Smoke);
    f.Bind("RawCake", &OvenObj::RawCake);
    f.Bind("burnImg", &OvenObj::burnImg);
    f.Bind("CookedImg", &OvenObj::CookedImg);
    f.Bind("OvenSmokeDorr", &OvenObj::OvenSmokeDorr);
    f.State("FireBtnPress", &OvenObj::FireBtnPress);
    f.State("OneTime", &OvenObj::OneTime);
    f.Bind("LetsPlayPanel", &OvenObj::LetsPlayPanel);
    f.Bind("LetsPlayText", &OvenObj::LetsPlayText);
    f.Bind("StarPar", &OvenObj::StarPar);
    f.Bind("OpenTingSound", &OvenObj::OpenTingSound);
    f.Bind("OvenSound", &OvenObj::OvenSound);
    f.Bind("DoorCloseSound", &OvenObj::DoorCloseSound);
    f.Bind("DoorOpenSound", &OvenObj::DoorOpenSound);
    f.Bind("SadSound", &OvenObj::SadSound);
    f.Bind("OvenPressSound", &OvenObj::OvenPressSound);
    f.Bind("OvenBakingHandler", &OvenObj::OvenBakingHandler);
    f.Bind("MeterObj", &OvenObj::MeterObj);
    f.Bind("Bar", &OvenObj::Bar);
    f.Bind("OuchText", &OvenObj::OuchText);
    f.Bind("UnbakeText", &OvenObj::UnbakeText);
    f.Bind("TryAgainBtn", &OvenObj::TryAgainBtn);
    f.Bind("CakeMoldImg", &OvenObj::CakeMoldImg);
    f.Bind("BurnMold", &OvenObj::BurnMold);
    f.Bind("NewOvenBtn", &OvenObj::NewOvenBtn);
    f.Bind("MenuBtn", &OvenObj::MenuBtn);
    f.Bind("UnBakeImg", &OvenObj::UnBakeImg);
    f.State("StopVibrate", &OvenObj::StopVibrate);
    f.Bind("SmokePar", &OvenObj::SmokePar);
    f.Bind("Pop_MainPanel", &OvenObj::Pop_MainPanel);
    f.Bind("OvenPackPop", &OvenObj::OvenPackPop);
    f.Bind("MenuPop", &OvenObj::MenuPop);
    f.Bind("BgBtn", &OvenObj::BgBtn);
    f.Bind("BgImage", &OvenObj::BgImage);
    f.Bind("BgSps", &OvenObj::BgSps);
    f.Bind("HeartBarText", &OvenObj::HeartBarText);
    f.Bind("OvenBody", &OvenObj::OvenBody);
    f.Bind("OvenDish", &OvenObj::OvenDish);
    f.Bind("OvenDoor", &OvenObj::OvenDoor);
    f.Bind("OvenDoorLight", &OvenObj::OvenDoorLight);
    f.Bind("OvenBody_Sp", &OvenObj::OvenBody_Sp);
    f.Bind("OvenDish_Sp", &OvenObj::OvenDish_Sp);
    f.Bind("OvenDoor_Sp", &OvenObj::OvenDoor_Sp);
    f.Bind("OvenDoorLight_Sp", &OvenObj::OvenDoorLight_Sp);
    f.Bind("NotifyIndi", &OvenObj::NotifyIndi);
    f.Bind("SadEmoji", &OvenObj::SadEmoji);
    f.Bind("happyEmoji", &OvenObj::happyEmoji);
    f.Bind("AllCakes_Handler", &OvenObj::AllCakes_Handler);
    f.Bind("ShineImg", &OvenObj::ShineImg);
    f.Bind("HoldMeObj", &OvenObj::HoldMeObj);
    f.Bind("ReleasemeObj", &OvenObj::ReleasemeObj);
    f.State("HoldBool", &OvenObj::HoldBool);
    f.State("ReleaseBool", &OvenObj::ReleaseBool);
    f.State("StopBool", &OvenObj::StopBool);
    f.Bind("RandomCake", &OvenObj::RandomCake);
    f.Bind("HandIndi2", &OvenObj::HandIndi2);
    f.Bind("HandIndi3", &OvenObj::HandIndi3);
    f.Bind("TopLeftBar", &OvenObj::TopLeftBar);
    f.Bind("SkipBtn", &OvenObj::SkipBtn);
    f.Bind("YellowBar", &OvenObj::YellowBar);
    f.Bind("GreenBar", &OvenObj::GreenBar);
    f.Bind("BarIndi", &OvenObj::BarIndi);
    f.Bind("Star1", &OvenObj::Star1);
    f.Bind("Star2", &OvenObj::Star2);
    f.Bind("CoinBar", &OvenObj::CoinBar);
    f.Bind("HeartToIns", &OvenObj::HeartToIns);
    f.Bind("CoinParent", &OvenObj::CoinParent);
    f.State("obb", &OvenObj::obb);
    f.State("co", &OvenObj::co);
    f.State("count", &OvenObj::count);
    f.Method("CakeMold_Click", &OvenObj::CakeMold_Click);
    f.Method("FireBtn_Down", &OvenObj::FireBtn_Down);
    f.Method("FireBtn_Up", &OvenObj::FireBtn_Up);
    f.Method("TryAgain", &OvenObj::TryAgain);
    f.Method("PopOvenBtn_Click", &OvenObj::PopOvenBtn_Click);
    f.Method("BgBtn_Click", &OvenObj::BgBtn_Click);
    f.Method("MenuPopClick", &OvenObj::MenuPopClick);
    f.Method("OvenApply", &OvenObj::OvenApply);
    f.Method("Loopibration", &OvenObj::Loopibration);
    f.Method("stopVib", &OvenObj::stopVib);
}

}  // namespace cs

using cs::OvenObj;
CS_REGISTER_COMPONENT(OvenObj)
