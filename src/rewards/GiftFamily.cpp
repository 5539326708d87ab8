// The gift family; see GiftFamily.h.
#include "rewards/GiftFamily.h"

#include "app/VideoReward.h"
#include <algorithm>

#include "app/MainController.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"
#include "platform/services/WallClock.h"
#include "order/GiftAnimWork.h"
#include "app/Hearts.h"
#include "rewards/PlateOvenUnlockObj.h"

namespace cs {

// clang-format off
// Each row lists only what differs from GiftPop's.
const GiftVariant kGiftPop{
    .name = "GiftPop",
    .drawRange = GiftPopDrawRange, .category = GiftPopCategory,
};
// Without a sheet entrance OnEnable draws and opens at once, so this popup never enters the parade
// state and GiftClick has no effect on it.
const GiftVariant kGiftPopOnBtn{
    .name = "GiftPopOnBtn",
    .playerPicksBox = false, .randomBox = true, .look = &popups::kGiftOnButton, .sheetEntrance = false,
    .drawRange = GiftPopOnBtnDrawRange, .category = GiftPopOnBtnCategory,
    .heartPulseLoops = 1, .keepsBackdropOverBar = true,
};
// randomBox stays false, so box 0 is the one that opens. With fullClose false, Close leaves the
// boxes as they are and the next OnEnable puts them back.
const GiftVariant kHourlyGiftPop{
    .name = "HourlyGiftPop",
    .playerPicksBox = false, .sheetEntrance = false, .restartsCountdown = true,
    .drawRange = HourlyGiftDrawRange, .category = HourlyGiftCategory,
    .openingMovesSheet = false, .revealScale = 1.7f, .fullClose = false,
};
// clang-format on

GiftPop::GiftPop() : GiftFamily(kGiftPop) {}
GiftPopOnBtn::GiftPopOnBtn() : GiftFamily(kGiftPopOnBtn) {}
HourlyGiftPop::HourlyGiftPop() : GiftFamily(kHourlyGiftPop) {}

namespace {

constexpr float kSheetOutY = popups::kGift.sheetAway;  // where the sheet waits out of view

Animator* AnimatorOf(Node* n) { return n ? n->Get<Animator>() : nullptr; }
// The lid is the first child of the box's first child; a box without that nesting gives null, and
// callers then skip the lid.
Node* LidOf(Node* box) {
    Node* body = box ? box->Child(0) : nullptr;
    return body ? body->Child(0) : nullptr;
}
// Follows the first child twice from a locked item to the node holding its Image; null at any step
// means there is no picture to copy.
Image* PictureOf(Node* item) {
    Node* look = item ? item->Child(0) : nullptr;
    Node* holder = look ? look->Child(0) : nullptr;
    return holder ? holder->Get<Image>() : nullptr;
}
}  // namespace

void GiftFamily::SetState(State s) {
    state_ = s;
    // Indexed by the enum's value, so the names must stay in the order of State, and a new state
    // needs a name at the same position.
    static constexpr const char* kNames[] = {"closed", "parade", "drawn", "offered", "paying", "closing"};
    stateName_ = kNames[static_cast<int>(s)];
}

// Records the authored poses that RestoreAuthoredLook writes back, so it has to run before the
// first OnEnable work moves anything.
void GiftFamily::Awake() {
    for (Node* box : _GiftClicked) {
        Authored a;
        if (box) {
            a.boxPos = box->LocalPosition();
            a.boxScale = box->LocalScale();
        }
        if (Node* lid = LidOf(box)) {
            a.lidPos = lid->LocalPosition();
            a.lidRot = lid->LocalRotation();
        }
        // A null box still adds an entry, which keeps boxes_[i] in step with _GiftClicked[i].
        boxes_.push_back(a);
    }
    for (Node* h : HeartIns) hearts_.push_back(h ? HeartRest{h->LocalPosition(), h->LocalScale()} : HeartRest{});
    if (CrossBtn) crossScale_ = CrossBtn->LocalScale();
    if (GifImage) {
        gifImageScale_ = GifImage->node->LocalScale();
        gifImagePos_ = GifImage->node->LocalPosition();
    }
}

// Used at the start of each opening and again by a full close. For boxes, lids, hearts and the
// reward picture, running tweens are killed before the pose is written, as a live tween would move
// the node away again.
void GiftFamily::RestoreAuthoredLook() {
    for (size_t i = 0; i < _GiftClicked.size() && i < boxes_.size(); ++i) {
        Node* box = _GiftClicked[i];
        if (!box) continue;
        Tweens::Kill(box);
        box->SetLocalPosition(boxes_[i].boxPos);
        box->SetLocalScale(boxes_[i].boxScale);
        if (Animator* anim = AnimatorOf(box)) {
            // The animator is reset before the lid's recorded pose is written, so the recorded
            // pose has the last word.
            anim->ResetToInitial();
            anim->SetEnabled(false);
        }
        if (Node* lid = LidOf(box)) {
            Tweens::Kill(lid);
            lid->SetLocalPosition(boxes_[i].lidPos);
            lid->SetLocalRotation(boxes_[i].lidRot);
        }
        box->SetActive(false);
    }
    for (size_t i = 0; i < HeartIns.size() && i < hearts_.size(); ++i) {
        Node* h = HeartIns[i];
        if (!h) continue;
        Tweens::Kill(h);
        h->SetLocalPosition(hearts_[i].pos);
        h->SetLocalScale(hearts_[i].scale);
        h->SetLocalRotation(0.0f);
        // Transparent at rest, because HeartPayout fades each heart in from here.
        if (auto* img = h->Get<Image>()) img->color.a = 0.0f;
        h->SetActive(false);
    }
    if (GifImage) {
        Tweens::Kill(GifImage->node);
        GifImage->node->SetLocalScale(gifImageScale_);
        GifImage->node->SetLocalPosition(gifImagePos_);
        GifImage->node->SetActive(false);
    }
    if (FadePanel) {
        FadePanel->color.a = 0.0f;
        FadePanel->node->SetActive(false);
    }
    if (CrossBtn) CrossBtn->SetLocalScale(crossScale_);
    if (NoThankBtn) NoThankBtn->SetLocalScale({0.0f, 0.0f, 0.0f});
    serve::SetActive(ClaimBtn, false);
    serve::SetActive(Confetti, false);
    serve::SetActive(ClaimGifts, false);
}

// Two ways on from the shared reset: with a sheet entrance the popup waits in the parade for
// GiftClick; without one it draws and opens right here.
void GiftFamily::OnEnable() {
    RestoreAuthoredLook();
    OvenBool = PlateBool = HeartBool = Custbool = false;
    drawn_ = GiftReward::Nothing;
    videoFailed_ = false;
    ObjToUnlock.clear();
    const GiftVariant& v = *variant_;
    if (v.restartsCountdown) {
        // The old value is kept before it is overwritten; Close needs it to undo the restart when
        // the claim video failed.
        dueSince_ = Store().GetText(keys::StartHour);
        Store().SetText(keys::StartHour, EncodeLocalTicks(Game().Clock().Now()));
    }
    serve::ShowBackdrop(node, *v.look);
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    if (v.sheetEntrance) {
        if (Moveable_Bg && Moveable_Bg->IsUi()) {
            Tweens::Kill(Moveable_Bg);
            // The sheet is set out of view without a tween first, so the entrance starts from the
            // same place whatever the last close left behind.
            Moveable_Bg->SetAnchoredPosition({0.0f, kSheetOutY});
            Tweens::AnchorPos(Moveable_Bg, {0.0f, 60.0f}, v.look->sheetIn)->SetEase(v.look->sheetInEase);
        }
        if (HeatBar) HeatBar->SetLocalScale({0.0f, 0.0f, 1.0f});
        SetState(State::Parade);
        StartSequence(BoxParade());
        return;
    }
    if (!v.restartsCountdown) serve::PlayShared(&MainController::sheetDown);
    // The upper bound is exclusive: three boxes give 0, 1 or 2. An empty list gives 0, which
    // BeginOpening and Opening check against the size again.
    gifnmbr = v.randomBox && !_GiftClicked.empty() ? Rand().Range(0, static_cast<int>(_GiftClicked.size())) : 0;
    Draw();
    BeginOpening();
    if (v.restartsCountdown && MainController::instance) {
        MainController& mc = *MainController::instance;
        // Read after StartHour was set to now above, so the countdown starts from the new
        // beginning and not from the one that led to this gift.
        mc.temp = mc.TimeLeft();
        mc.StartTimer = true;
    }
}

// Covers a popup switched off by something other than Close: the state no longer says a gift is on
// offer, so a late claim pays nothing.
void GiftFamily::OnDisable() { SetState(State::Closed); }

Sequence GiftFamily::BoxParade() {
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(1.2f);
    if (HeatBar) Tweens::ScaleXY(HeatBar, 1.0f, 1.0f, 0.32f)->SetEase(Ease::Spring);
    // Boxes start 0.2 s apart after the 1.2 s wait: the first at 1.4 s, the third at 1.8 s. A null
    // entry still takes its 0.2 s.
    for (Animator* anim : AllGifts_box) {
        co_await Wait(0.2f);
        if (anim) anim->SetEnabled(true);
    }
}

LockedCounts GiftFamily::Locked() const {
    // Without the unlock screen every count is 0, so the draw ends in hearts. Draw relies on this
    // when it reads PlateOvenPop's lists without a check of its own.
    if (!PlateOvenPop) return {};
    return {static_cast<int>(PlateOvenPop->OvenList.size()), static_cast<int>(PlateOvenPop->CakePlateList.size()),
            static_cast<int>(PlateOvenPop->CustList.size())};
}

void GiftFamily::GiftClick(int q) {
    // Only a box of the parade, and only once per opening.
    if (state_ != State::Parade || q < 0 || static_cast<size_t>(q) >= _GiftClicked.size()) return;
    gifnmbr = q;
    // Draw comes before BeginOpening because the reward's picture must be in place before Opening
    // reveals it.
    Draw();
    BeginOpening();
}

void GiftFamily::Draw() {
    const LockedCounts locked = Locked();
    const int range = variant_->drawRange(locked);
    // A range of 0 means there is no number to draw; r is then 0 and the category function ignores
    // it.
    randGif = range > 0 ? Rand().Range(0, range) : 0;
    drawn_ = variant_->category(locked, randGif);
    OvenBool = PlateBool = HeartBool = Custbool = false;
    switch (drawn_) {
        case GiftReward::Oven: ShowItem(&PlateOvenPop->OvenList, drawn_); break;
        case GiftReward::Plate: ShowItem(&PlateOvenPop->CakePlateList, drawn_); break;
        case GiftReward::Customer: ShowItem(&PlateOvenPop->CustList, drawn_); break;
        case GiftReward::Nothing:
        // Nothing left for the timed gift: it gives hearts rather than an empty box.
        case GiftReward::Hearts:
            // A timed gift that drew Nothing is rewritten to Hearts, so Drawn() and HeartBool
            // agree with what the claim will pay.
            drawn_ = GiftReward::Hearts;
            HeartBool = true;
            if (GifImage) {
                GifImage->sprite = HeartImg;
            }
            break;
    }
}

// Needs a list with at least one entry, which holds because a category is drawn only for a kind
// whose locked count is above 0.
void GiftFamily::ShowItem(const std::vector<Node*>* list, GiftReward kind) {
    num = Rand().Range(0, static_cast<int>(list->size()));
    Node* item = (*list)[static_cast<size_t>(num)];
    if (GifImage) {
        // An item without a picture leaves the sprite from before in place.
        if (Image* picture = PictureOf(item)) GifImage->sprite = picture->sprite;
    }
    // The item's node name serves as its store key, which ClaimGift_Click sets to 1. Renaming such
    // a node therefore changes which key is unlocked. A null item leaves the name empty and the
    // claim stores nothing.
    ObjToUnlock = item ? item->name : std::string();
    OvenBool = kind == GiftReward::Oven;
    PlateBool = kind == GiftReward::Plate;
    Custbool = kind == GiftReward::Customer;
}

void GiftFamily::BeginOpening() {
    // Leaving the parade state before the sequence starts is what makes a second GiftClick in the
    // same opening do nothing.
    SetState(State::Drawn);
    Node* box = static_cast<size_t>(gifnmbr) < _GiftClicked.size() ? _GiftClicked[static_cast<size_t>(gifnmbr)] : nullptr;
    if (box) {
        box->SetActive(true);
        if (Animator* anim = AnimatorOf(box)) anim->SetEnabled(true);
    }
    serve::SetActive(ClaimGifts, true);
    serve::PlayShared(&MainController::sheetUp);
    if (variant_->openingMovesSheet && Moveable_Bg && Moveable_Bg->IsUi()) {
        Tweens::Kill(Moveable_Bg);
        Moveable_Bg->SetAnchoredPosition({0.0f, kSheetOutY});
    }
    StartSequence(Opening());
}

// Runs from the closed box to the offer in 2.15 s, or 1.85 s for the variant that skips the first
// 0.3 s wait. Close can come during any wait, so the state is checked after each one and the
// sequence ends once it is no longer Drawn.
Sequence GiftFamily::Opening() {
    Node* box = static_cast<size_t>(gifnmbr) < _GiftClicked.size() ? _GiftClicked[static_cast<size_t>(gifnmbr)] : nullptr;
    if (!variant_->openingMovesSheet) {
        serve::PlayShared(&MainController::Giftopen);
    } else {
        co_await Wait(0.3f);
        if (state_ != State::Drawn) co_return;
        if (Moveable_Bg && Moveable_Bg->IsUi()) Moveable_Bg->SetAnchoredPosition({0.0f, kSheetOutY});
        serve::PlayShared(&MainController::Giftopen);
    }
    co_await Wait(0.73f);
    if (state_ != State::Drawn) co_return;
    // 3. - 4. The box swells and its lid flies off.
    if (box) {
        // The idle animation stops before the scale tweens start, so the two do not both drive the
        // box.
        if (Animator* anim = AnimatorOf(box)) anim->SetEnabled(false);
        Tweens::Scale(box, 1.3f, 0.1f);
    }
    co_await Wait(0.12f);
    if (state_ != State::Drawn) co_return;
    if (box) Tweens::Scale(box, 1.0f, 0.1f);
    if (Node* lid = LidOf(box)) {
        // The distances are written in UI pixels; a lid outside the UI uses a hundredth of them,
        // so 1200 becomes 12 and 550 becomes 5.5.
        const float toPixels = lid->IsUi() ? 1.0f : 0.01f;
        Tweens::Jump(lid, {1200.0f * toPixels, 0.0f, 0.0f}, 550.0f * toPixels, 1, 0.5f);
        Tweens::LocalRotate(lid, -120.0f, 0.5f, RotateMode::Exact);
    }
    serve::PlayShared(&MainController::GiftBurst);
    co_await Wait(0.2f);
    if (state_ != State::Drawn) co_return;
    if (GiftopenPar) GiftopenPar->Play();
    co_await Wait(0.2f);
    if (state_ != State::Drawn) co_return;
    // 6. The reward jumps out and grows; the box drops away.
    if (GifImage) {
        Node* pic = GifImage->node;
        pic->SetActive(true);
        // The jump's target is the picture's own position, so it hops up and lands where it began
        // while it grows.
        Tweens::Jump(pic, pic->Position(), serve::WorldLengthFor(pic, 2.0f), 1, 0.6f);
        Tweens::Scale(pic, variant_->revealScale, 0.6f);
    }
    if (box) Tweens::LocalMoveY(box, -1600.0f, 0.5f);
    co_await Wait(0.6f);
    if (state_ != State::Drawn) co_return;
    // 7. Offered.
    serve::SetActive(ClaimBtn, true);
    if (NoThankBtn) Tweens::Scale(NoThankBtn, 1.0f, 0.3f)->SetDelay(4.0f);
    // Set last: a claim or a failed video that arrives before this point is ignored, while the
    // close button already works during the opening.
    SetState(State::Offered);
}

void GiftFamily::ClaimGift_Click() {
    // Paid once, and only for a gift on offer.
    if (state_ != State::Offered) return;
    SetState(State::Paying);
    if (FadePanel) {
        FadePanel->node->SetActive(true);
        Tweens::Fade(FadePanel, variant_->look->reveal, variant_->look->revealIn);
    }
    if (HeartBool) {
        StartSequence(HeartPayout());
        return;
    }
    // An item is stored before its celebration starts, so it is kept even if the game ends during
    // the 5 s of confetti. Hearts are instead added one by one in HeartPayout.
    if (!ObjToUnlock.empty()) Store().SetInt(ObjToUnlock, 1);
    if (PlateOvenPop) {
        if (OvenBool) serve::SetActive(PlateOvenPop->OvenNotify, true);
        if (PlateBool) serve::SetActive(PlateOvenPop->PlateNotify, true);
    }
    // Called after the store was written, so a check that reads the store finds the new customer.
    if (Custbool && MainController::instance) MainController::instance->CustomerCheck();
    StartSequence(ItemCelebration());
}

// Needs no state checks between its waits: CrossBtnClick refuses to close while Paying, and this
// sequence calls Close itself after 5.25 s.
Sequence GiftFamily::ItemCelebration() {
    co_await Wait(0.25f);
    serve::PlayShared(&MainController::FinalSound);
    if (GifImage) Tweens::Scale(GifImage->node, Vec3{2.6f, 2.6f, 1.0f}, 0.25f);
    serve::SetActive(Confetti, true);
    co_await Wait(5.0f);
    serve::SetActive(NotifyIndi, true);
    Close();
}

Sequence GiftFamily::HeartPayout() {
    co_await Wait(0.25f);
    serve::PlayShared(&MainController::FinalSound);
    if (GifImage) {
        TweenRef pulse = Tweens::Scale(GifImage->node, Vec3{2.6f, 2.6f, 1.0f}, 0.25f);
        // Five loops of 0.25 s take 1.25 s, going out and back in turn; with a single loop the
        // picture just grows once.
        if (variant_->heartPulseLoops > 1) pulse->SetLoops(variant_->heartPulseLoops, LoopType::Yoyo);
    }
    serve::SetActive(Confetti, true);
    // The count is fixed at five, whatever HeartIns holds. The first heart is added 0.5 s after
    // the claim and the fifth at 1.5 s; the popup closes at 6.5 s.
    for (size_t i = 0; i < 5; ++i) {
        Node* h = i < HeartIns.size() ? HeartIns[i] : nullptr;
        if (h) {
            h->SetActive(true);
            if (auto* img = h->Get<Image>()) Tweens::Fade(img, 1.0f, 0.2f);
            Tweens::Scale(h, 0.4f, 0.3f);
            const Vec3 at = h->Position();
            Tweens::Jump(h, {at.x, at.y + serve::WorldLengthFor(h, 0.4f), 0.0f}, serve::WorldLengthFor(h, 0.5f), 1, 0.5f);
        }
        co_await Wait(0.25f);
        if (h) {
            if (HeatBar) Tweens::Jump(h, HeatBar->Position(), serve::WorldLengthFor(h, 0.6f), 1, 0.7f);
            // Picks one of the first two angles at random; with fewer than two values the heart
            // turns to 0.
            const float angle = roVal.size() >= 2 ? roVal[static_cast<size_t>(Rand().Range(0, 2))] : 0.0f;
            Tweens::LocalRotate(h, angle, 0.6f, RotateMode::Exact);
            if (auto* img = h->Get<Image>()) Tweens::Fade(img, 0.0f, 0.5f)->SetDelay(0.4f);
        }
        // Outside the check on h, so a missing heart picture costs the animation but not the
        // heart.
        Hearts::Add(1);
        serve::PlayShared(&MainController::HeartSound);
    }
    co_await Wait(5.0f);
    Close();
}

void GiftFamily::CrossBtnClick() {
    // A payout or celebration under way ends in the close by itself: the child keeps every heart.
    if (state_ == State::Paying) return;
    Close();
}

void GiftFamily::VideoFailed() {
    // The flag only matters if the gift is closed unclaimed. A later video that succeeds still
    // pays, since the claim does not look at it.
    if (state_ == State::Offered) videoFailed_ = true;
}

// Shared end for a decline, a close during the opening and a finished payout. The state stays
// Closing until the closed callback runs, so repeated calls return at once.
void GiftFamily::Close() {
    if (state_ == State::Closing || state_ == State::Closed) return;
    // Has to be read before the state changes to Closing below, which would make a paid gift look
    // unclaimed.
    const bool unclaimed = state_ != State::Paying;
    // The opening, if it still runs, sees this state and stops at its next step.
    SetState(State::Closing);
    const GiftVariant& v = *variant_;
    // The null entry keeps the hearts counter at its size when the variant does not close fully.
    for (Node* n : {CrossBtn, v.fullClose ? HeatBar : nullptr, NoThankBtn})
        if (n) {
            Tweens::Kill(n);
            n->SetLocalScale({0.0f, 0.0f, 0.0f});
        }
    serve::SetActive(ClaimBtn, false);
    serve::SetActive(ClaimGifts, false);
    if (ClaimGifts) ClaimGifts->SetLocalScale({0.9f, 0.9f, 0.9f});
    serve::SetActive(Confetti, false);
    if (FadePanel) {
        Tweens::Fade(FadePanel, 0.0f, v.look->revealOut);
        FadePanel->node->SetActive(false);
    }
    // Whether the gift bar opened this gift: then the order check's backdrop stays.
    const bool overBar = v.keepsBackdropOverBar && GiftAnimWork::instance && GiftAnimWork::instance->GifW;
    // The child wanted the gift but no video could play: the bar keeps it for the next order,
    // the timed gift stays due.
    if (overBar && unclaimed && videoFailed_) GiftAnimWork::instance->KeepGift();
    if (v.restartsCountdown && unclaimed && videoFailed_) {
        // The old start goes back before TimeLeft is asked, so the time shown and the timer's on
        // or off state follow from the restored value.
        Store().SetText(keys::StartHour, dueSince_);
        if (MainController* mc = MainController::instance) {
            // Due: off at "00:00:00" until a tap on the label; not yet due (the second game
            // scene ever opens the gift early): counting on as before.
            mc->temp = mc->TimeLeft();
            mc->StartTimer = mc->temp > 0;
            // Only the label is held at 0; temp keeps the value TimeLeft gave.
            if (mc->TimerText) mc->TimerText->text = MainController::TimeFormat(std::max(0, mc->temp));
        }
    }
    Node* popup = node;
    // Null when the gift bar opened this gift, which is how the callback below leaves the order
    // check's backdrop on.
    Node* backdrop = overBar ? nullptr : MainPanel;
    // Runs directly or when the slide ends. The popup is switched off last, after the state and
    // scales are ready for the next opening.
    auto closed = [this, popup, backdrop] {
        serve::SetActive(backdrop, false);
        serve::SetActive(ClaimGifts, false);
        if (ClaimGifts) ClaimGifts->SetLocalScale({1.0f, 1.0f, 1.0f});
        if (NoThankBtn) NoThankBtn->SetLocalScale({0.0f, 0.0f, 0.0f});
        SetState(State::Closed);
        popup->SetActive(false);
    };
    if (!v.fullClose) {
        // This variant has no slide to wait for: the backdrop is handed over and the popup goes
        // off in the same call.
        serve::HandOverBackdrop(node, *v.look);
        closed();
        return;
    }
    // The boxes go back to the row, ready for the next opening.
    RestoreAuthoredLook();
    serve::HideBackdrop(node, *v.look);
    if (Moveable_Bg && Moveable_Bg->IsUi()) {
        // A close during the parade can meet the sheet still springing in; that tween must end
        // before the slide out begins.
        Tweens::Kill(Moveable_Bg);
        Tweens::AnchorPosY(Moveable_Bg, v.look->sheetAway, v.look->sheetOut)->SetEase(v.look->sheetOutEase)->OnComplete(closed);
    } else {
        closed();
    }
}

// The gift popups' video buttons: the popup on the button's ObjScript claims its gift.
static const VideoReward* const kGiftPopRow =
    RegisterVideoReward({"GiftPop", WithoutAdverts::PayAtOnce, PayOnReceiver<GiftPop>(&GiftPop::ClaimGift_Click)});
static const VideoReward* const kGiftPopOnBtnRow = RegisterVideoReward(
    {"GiftPopOnBtn", WithoutAdverts::PayAtOnce, PayOnReceiver<GiftPopOnBtn>(&GiftPopOnBtn::ClaimGift_Click)});
// The row is named "HourlyGift", not "HourlyGiftPop" as in the variant and the component, so the
// two strings are not interchangeable.
static const VideoReward* const kHourlyGiftRow = RegisterVideoReward(
    {"HourlyGift", WithoutAdverts::PayAtOnce, PayOnReceiver<HourlyGiftPop>(&HourlyGiftPop::ClaimGift_Click)});

}  // namespace cs

using cs::GiftPop;
using cs::GiftPopOnBtn;
using cs::HourlyGiftPop;
// Registered outside the namespace by unqualified name, which the using lines above make visible.
CS_REGISTER_COMPONENT(GiftPop)
CS_REGISTER_COMPONENT(GiftPopOnBtn)
CS_REGISTER_COMPONENT(HourlyGiftPop)
