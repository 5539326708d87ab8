// The unlock screen; see PlateOvenUnlockObj.h.
#include "rewards/PlateOvenUnlockObj.h"

#include "app/VideoReward.h"
#include "app/GameManager.h"
#include "app/MainController.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/OvenObj.h"
#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "app/Hearts.h"

namespace cs {

namespace {

// The size EntryAnimation brings the three unlock and three video buttons to; CrossBtnClick
// shrinks them to 0 again.
constexpr Vec3 kButtonRest{0.85f, 0.85f, 1.0f};

// A null node, or one without a Button, is passed over, so callers hand in optional nodes
// unchecked.
void SetInteractable(Node* n, bool on) {
    if (Button* b = n ? n->Get<Button>() : nullptr) b->interactable = on;
}

// The node's name is the store key, so renaming an item in the scene makes players lose that
// unlock. A null item counts as locked.
bool IsUnlocked(const Node* item) { return item && Store().GetInt(item->name) != 0; }

// The picture of an item: the image on its unlocked look's first child.
Image* PictureOf(Node* item) {
    // Any missing step ends in null, and the reveal then keeps the sprite it had.
    Node* look = item ? item->Child(0) : nullptr;
    Node* holder = look ? look->Child(0) : nullptr;
    return holder ? holder->Get<Image>() : nullptr;
}

TweenRef Spring(TweenRef t) {
    if (t) t->SetEase(Ease::Spring);
    return t;
}

}  // namespace

// The list is handed out as a pointer to the member, so callers see its current content. Oven
// leaves the switch by its break and takes the last return, which leaves no path without a value.
PlateOvenUnlockObj::KindParts PlateOvenUnlockObj::PartsOf(Kind kind) {
    switch (kind) {
        case Kind::Customer: return {CustRandBtn, CustLockImg, &CustList, kCustomerPrice};
        case Kind::Plate: return {CakePlateRandBtn, PlateLockImg, &CakePlateList, kPlatePrice};
        case Kind::Oven: break;
    }
    return {OvenRandBtn, OvenLockImg, &OvenList, kOvenPrice};
}

// Starts from empty lists because it runs many times. The free items are stored before the scan,
// so they can't land in a locked list: with five customers and only number 3 bought, 0 and 1 are
// written and CustList becomes 2 and 4.
void PlateOvenUnlockObj::BuildLockedLists() {
    ProgressStore& store = Store();
    CustList.clear();
    OvenList.clear();
    CakePlateList.clear();
    // Always unlocked: customers 0 and 1, oven 0 and plate 0.
    for (size_t i = 0; i < 2 && i < AllCustImgs.size(); ++i)
        if (AllCustImgs[i]) store.SetInt(AllCustImgs[i]->name, 1);
    if (!AllOvenImgs.empty() && AllOvenImgs[0]) store.SetInt(AllOvenImgs[0]->name, 1);
    if (!AllCakePlateImgs.empty() && AllCakePlateImgs[0]) store.SetInt(AllCakePlateImgs[0]->name, 1);
    for (Node* c : AllCustImgs) {
        if (!c) continue;
        // Customers get no usable button here, unlike ovens and plates below: this screen has no
        // handler for choosing one.
        if (IsUnlocked(c)) serve::SetActive(c->Child(0), true);
        else CustList.push_back(c);
    }
    for (auto [items, list] : {std::pair{&AllOvenImgs, &OvenList}, std::pair{&AllCakePlateImgs, &CakePlateList}}) {
        for (Node* item : *items) {
            if (!item) continue;
            if (IsUnlocked(item)) {
                serve::SetActive(item->Child(0), true);
                SetInteractable(item, true);
            } else {
                list->push_back(item);
            }
        }
    }
}

// Must run after BuildLockedLists, which stores item 0 as unlocked and so makes 0 a valid
// fallback. With six ovens, a stored 6 or -1 fails the range test, and that test also guards the
// indexing after it.
void PlateOvenUnlockObj::MendStoredIndex(std::string_view key, const std::vector<Node*>& items) {
    const int stored = Store().GetInt(key);
    const bool inRange = stored >= 0 && static_cast<size_t>(stored) < items.size();
    if (inRange && IsUnlocked(items[static_cast<size_t>(stored)])) return;
    Log("unlock screen: \"" + std::string(key) + "\" " + std::to_string(stored) + " names no unlocked item; back to 0");
    Store().SetInt(key, 0);
}

// Child 1 of an item is its in-use mark. Each mark is set on or off in one pass, so at most one
// stays lit, and an index that matches no item clears them all.
void PlateOvenUnlockObj::MarkInUse(const std::vector<Node*>& items, int index) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]) serve::SetActive(items[i]->Child(1), static_cast<int>(i) == index);
}

// The chosen item bounces once, also when it was already the one in use: a tap always answers.
void PlateOvenUnlockObj::PulseChosen(Node* item) {
    if (!item) return;
    // Comes before the scale is read, so that a quick second tap doesn't measure its rest size in
    // the middle of a running bounce.
    Tweens::Kill(item, true);
    const Vec3 rest = item->LocalScale();
    // Two yoyo loops of 0.12 s: out to 1.12 times the rest size, then back to it.
    Tweens::Scale(item, {rest.x * 1.12f, rest.y * 1.12f, rest.z}, 0.12f)->SetLoops(2, LoopType::Yoyo);
}

void PlateOvenUnlockObj::OnEnable() {
    unlocking_ = false;
    closing_ = false;
    // Only here, not in the set-up that every unlock runs again: by then they stand aside.
    if (Bar && Bar->IsUi()) barHome_ = Bar->AnchoredPosition();
    if (Customer && Customer->IsUi()) customerHome_ = Customer->AnchoredPosition();
    SetUp();
    StartSequence(EntryAnimation());
}

// Runs at each opening and again after each unlock, so its steps must bear repeating. The lists
// come first: the index repair, the in-use marks and the button visibility all rely on what
// BuildLockedLists stored and sorted.
void PlateOvenUnlockObj::SetUp() {
    // 1. - 3.
    RandVal = 0.0f;
    serve::ShowBackdrop(node, popups::kPlateOvenUnlock);
    // A height of 0 hides the markers without switching them off; RandomUnlock gives the one it
    // needs full scale again.
    for (Node* m : {CustLockImg, OvenLockImg, PlateLockImg})
        if (m) m->SetLocalScale({1.0f, 0.0f, 0.0f});
    // 4., 5. and 9.: the lists, the unlocked looks and the usable items.
    BuildLockedLists();
    MendStoredIndex(keys::OvenUsePref, AllOvenImgs);
    MendStoredIndex(keys::PlateUsePref, AllCakePlateImgs);
    MarkInUse(AllOvenImgs, Store().GetInt(keys::OvenUsePref));
    MarkInUse(AllCakePlateImgs, Store().GetInt(keys::PlateUsePref));
    // 6. The sheet springs in.
    if (Moveable_Bg && Moveable_Bg->IsUi())
        Tweens::AnchorPos(Moveable_Bg, {0.0f, 0.0f}, popups::kPlateOvenUnlock.sheetIn)->SetEase(popups::kPlateOvenUnlock.sheetInEase);
    // 8.
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 10. A kind with nothing left to unlock has no button.
    serve::SetActive(CustRandBtn, !CustList.empty());
    serve::SetActive(OvenRandBtn, !OvenList.empty());
    serve::SetActive(CakePlateRandBtn, !CakePlateList.empty());
    RefreshButtons();
    // 11. The reveal is hidden.
    if (ShowPanel) {
        if (auto* img = ShowPanel->Get<Image>()) Tweens::Fade(img, 0.0f, popups::kPlateOvenUnlock.revealOut);
        ShowPanel->SetActive(false);
    }
    if (Dumm) Tweens::Scale(Dumm, Vec3{0.0f, 0.0f, 0.0f}, 0.05f)->SetEase(Ease::OutBack);
    // 12. The screen behind steps aside.
    if (Bar && Bar->IsUi()) Bar->SetAnchoredPosition(BarAway);
    if (Customer && Customer->IsUi()) Customer->SetAnchoredPosition(CustomerAway);
}

void PlateOvenUnlockObj::OnDisable() {
    // A payout cut short by the close leaves the video buttons usable for the next opening.
    paying_ = false;
    for (Node* b : {CustVidBtn, OvenVidBtn, CakeVidRandBtn}) SetInteractable(b, true);
}

// Brings back the buttons that CrossBtnClick left at scale 0. The close button and the counter
// follow last, 1.15 s after the opening.
Sequence PlateOvenUnlockObj::EntryAnimation() {
    co_await Wait(0.75f);
    for (Node* b : {CustRandBtn, OvenRandBtn, CakePlateRandBtn, CustVidBtn, OvenVidBtn, CakeVidRandBtn})
        if (b) Tweens::Scale(b, kButtonRest, 0.2f);
    co_await Wait(0.4f);
    for (Node* b : {CrossBtn, HeatBar})
        if (b) Spring(Tweens::ScaleXY(b, 0.9f, 0.9f, 0.32f));
}

// The balance is read again at each fixed step, so hearts added by VideoPayout reach the counter
// and the price checks without a call from there.
void PlateOvenUnlockObj::FixedUpdate() {
    serve::ShowHearts(HeartBarText);
    RefreshButtons();
}

// With 60 hearts the customer (25) and plate (50) buttons are usable and the oven (100) is not. A
// running unlock turns off all three and the close button, whatever the balance.
void PlateOvenUnlockObj::RefreshButtons() {
    const int hearts = Hearts::Balance();
    SetInteractable(CustRandBtn, !unlocking_ && hearts >= kCustomerPrice);
    SetInteractable(CakePlateRandBtn, !unlocking_ && hearts >= kPlatePrice);
    SetInteractable(OvenRandBtn, !unlocking_ && hearts >= kOvenPrice);
    SetInteractable(CrossBtn, !unlocking_ && !closing_);
}

void PlateOvenUnlockObj::CustUnlockRand() { RandomUnlock(Kind::Customer); }
void PlateOvenUnlockObj::OvenUnlockRand() { RandomUnlock(Kind::Oven); }
void PlateOvenUnlockObj::CakePlateUnlockRand() { RandomUnlock(Kind::Plate); }

// Pays and draws the item, then leaves the show to UnlockSequence. The spend is the last test, so
// a refused press costs nothing, and unlocking_ is set straight after it to shut out a second
// press.
void PlateOvenUnlockObj::RandomUnlock(Kind kind) {
    KindParts parts = PartsOf(kind);
    // One unlock at a time, something left to draw, and the price in hand at this moment.
    if (unlocking_ || closing_ || parts.list->empty()) return;
    if (!Hearts::TrySpend(parts.price)) return;
    unlocking_ = true;
    RefreshButtons();
    // 1. - 5.
    serve::SetActive(parts.button, false);
    RandVal = 0.0f;
    // Drawn before the sequence starts, because UnlockSequence reads num as its first step. The
    // upper bound is taken as exclusive: the list size itself would be no valid index.
    num = Rand().Range(0, static_cast<int>(parts.list->size()));
    // With a single locked item there is nothing to shuffle, so the marker stays hidden.
    if (parts.list->size() > 1 && parts.marker) {
        parts.marker->SetActive(true);
        parts.marker->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    StartSequence(UnlockSequence(kind));
}

// Shuffles, stores the item, reveals it, then sets the screen up again. RandomUnlock must have
// checked that the list isn't empty and set num, since the item is looked up here without a range
// check.
Sequence PlateOvenUnlockObj::UnlockSequence(Kind kind) {
    KindParts parts = PartsOf(kind);
    // The list is rebuilt only by the set-up at the end, so the chosen item stays where it was.
    const std::vector<Node*> list = *parts.list;
    Node* chosen = list[static_cast<size_t>(num)];
    if (list.size() < 2) {
        co_await Wait(0.1f);
    } else {
        // 2. The shuffle: about 18 hops at 60 frames a second.
        while (RandVal < 0.2f) {
            if (ChngTSound) ChngTSound->Play();
            // Adds one frame's time per hop, not the 0.1 s waited, so the number of hops depends
            // on the frame rate: at a steady 30 frames a second each adds about 0.0217 and the
            // tenth passes 0.2.
            RandVal += Game().Time().deltaTime * 0.65f;
            Node* hop = list[static_cast<size_t>(Rand().Range(0, static_cast<int>(list.size())))];
            if (parts.marker && hop) parts.marker->SetPosition(hop->Position());
            co_await Wait(0.1f);
        }
        // 3.
        if (parts.marker && chosen) parts.marker->SetPosition(chosen->Position());
        co_await Wait(0.1f);
    }
    // 4. Unlocked and stored.
    if (kind == Kind::Customer && parts.marker) Tweens::ScaleY(parts.marker, 0.0f, 0.2f)->SetEase(Ease::InBack);
    if (chosen) {
        serve::SetActive(chosen->Child(0), true);
        Store().SetInt(chosen->name, 1);
    }
    // Follows the store write, so a roster check that reads the store finds the new customer.
    if (kind == Kind::Customer && MainController::instance) MainController::instance->CustomerCheck();
    co_await Wait(0.2f);
    // 5. - 6. The reveal.
    if (ShowPanel) {
        ShowPanel->SetActive(true);
        if (auto* img = ShowPanel->Get<Image>()) Tweens::Fade(img, popups::kPlateOvenUnlock.reveal, popups::kPlateOvenUnlock.revealIn);
    }
    co_await Wait(0.3f);
    if (Image* reveal = ShowImg ? ShowImg->Get<Image>() : nullptr) {
        if (Image* picture = PictureOf(chosen)) reveal->sprite = picture->sprite;
    }
    if (Dumm) Tweens::Scale(Dumm, Vec3{2.0f, 2.0f, 2.0f}, 0.4f)->SetEase(Ease::OutBack);
    if (MainController::instance) MainController::instance->TaskParShow();
    // Holds the reveal for 2 s with unlocking_ still set, so neither a new unlock nor the close
    // can cut into it.
    co_await Wait(2.0f);
    // 7.
    serve::SetActive(parts.button, true);
    // Cleared before SetUp, whose RefreshButtons would otherwise keep the buttons off. SetUp also
    // rebuilds the lists, which drops the item just stored.
    unlocking_ = false;
    SetUp();
}

// The range is tested before the item is read, and a refused tap changes nothing but the log.
void PlateOvenUnlockObj::OnOvenClick(int i) {
    if (i < 0 || static_cast<size_t>(i) >= AllOvenImgs.size() || !IsUnlocked(AllOvenImgs[static_cast<size_t>(i)])) {
        Log("unlock screen: oven " + std::to_string(i) + " cannot be chosen");
        return;
    }
    // Set for any oven but the free one; choosing oven 0 later doesn't clear it.
    if (i != 0) GameManager::Instance().UnlockOven = true;
    // Stored before OvenApply is called, because that call is given no index.
    Store().SetInt(keys::OvenUsePref, i);
    MarkInUse(AllOvenImgs, i);
    PulseChosen(AllOvenImgs[static_cast<size_t>(i)]);
    serve::SetActive(OvenNotify, false);
    if (OvenApply) OvenApply->OvenApply();
    Vibration::Vibrate(50);
}

// Follows the same steps as OnOvenClick, but has no screen to re-skin: the choice is passed on
// through the store and the flag.
void PlateOvenUnlockObj::OnPlateClick(int i) {
    if (i < 0 || static_cast<size_t>(i) >= AllCakePlateImgs.size() || !IsUnlocked(AllCakePlateImgs[static_cast<size_t>(i)])) {
        Log("unlock screen: plate " + std::to_string(i) + " cannot be chosen");
        return;
    }
    if (i != 0) GameManager::Instance().UnlockPlate = true;
    Store().SetInt(keys::PlateUsePref, i);
    MarkInUse(AllCakePlateImgs, i);
    PulseChosen(AllCakePlateImgs[static_cast<size_t>(i)]);
    serve::SetActive(PlateNotify, false);
    Vibration::Vibrate(50);
}

void PlateOvenUnlockObj::CrossBtnClick() {
    // The close waits for a running unlock: its hearts are paid and its item not yet stored.
    if (unlocking_ || closing_) return;
    // Blocks a second close and any new unlock while the sheet slides out; only the next OnEnable
    // clears it.
    closing_ = true;
    for (Node* n : {CrossBtn, HeatBar, CustRandBtn, OvenRandBtn, CakePlateRandBtn, CustVidBtn, OvenVidBtn, CakeVidRandBtn})
        if (n) n->SetLocalScale({0.0f, 0.0f, 0.0f});
    serve::HideBackdrop(node, popups::kPlateOvenUnlock);
    serve::PlayShared(&MainController::sheetUp);
    Node* popup = node;
    // Runs once the sheet is out of view. Bar and Customer return to the places OnEnable noted,
    // not to fixed ones.
    auto closed = [this, popup] {
        serve::SetActive(MainPanel, false);
        popup->SetActive(false);
        if (Bar && Bar->IsUi()) Tweens::AnchorPos(Bar, barHome_, 0.3f)->SetEase(Ease::OutBack);
        if (Customer && Customer->IsUi()) Tweens::AnchorPos(Customer, customerHome_, 0.3f)->SetEase(Ease::OutBack);
    };
    if (Moveable_Bg && Moveable_Bg->IsUi()) {
        // Ends an entrance still under way, which would otherwise pull the sheet back while it
        // leaves.
        Tweens::Kill(Moveable_Bg);
        Tweens::AnchorPosY(Moveable_Bg, popups::kPlateOvenUnlock.sheetAway, popups::kPlateOvenUnlock.sheetOut)
            ->SetEase(popups::kPlateOvenUnlock.sheetOutEase)
            ->OnComplete(closed);
    } else {
        // Without a sheet there is no tween to wait for, so the close finishes at once.
        closed();
    }
}

// The buttons come back at the end of VideoPayout or in OnDisable; another caller has to turn them
// on itself.
void PlateOvenUnlockObj::VideoBtnFalse() {
    for (Node* b : {CustVidBtn, OvenVidBtn, CakeVidRandBtn}) SetInteractable(b, false);
}

void PlateOvenUnlockObj::HeartIns() {
    // One payout at a time: a second reward while hearts still fly waits for nothing and pays
    // nothing twice; the video buttons are off for the payout anyway.
    if (paying_) return;
    StartSequence(VideoPayout());
}

// Sends one heart every 0.2 s, so five take about 1 s, and the buttons return 1.3 s after that. A
// missing template or counter only drops the picture: the sound and the payment still come.
Sequence PlateOvenUnlockObj::VideoPayout() {
    paying_ = true;
    VideoBtnFalse();
    co = 0;
    while (co != kVideoHearts) {
        co += 1;
        Node* heart = HeartToIns ? Instantiate(HeartToIns, ParentBtn) : nullptr;
        obb = heart;
        if (heart) {
            heart->SetLocalPosition({0.0f, 0.0f, 0.0f});
            heart->SetActive(true);
            Tweens::Scale(heart, 1.0f, 0.1f)->SetEase(Ease::OutBounce);
        }
        serve::PlayShared(&MainController::HeartSound);
        co_await Wait(0.1f);
        if (heart && HeatBar) {
            Tweens::Jump(heart, HeatBar->Position(), serve::WorldLengthFor(heart, 1.0f), 1, 1.3f);
            // 1404 degrees is 3.9 turns.
            Tweens::LocalRotate(heart, 1404.0f, 1.2f, RotateMode::Exact);
        }
        co_await Wait(0.1f);
        if (auto* image = heart ? heart->Get<Image>() : nullptr) {
            // Gone once faded: a child who watches many videos leaves no pile of invisible hearts.
            Tweens::Fade(image, 0.0f, 1.3f)->OnComplete([heart] { Destroy(heart); });
        }
        // Paid heart by heart as each sets off, not on landing, so a payout stopped halfway has
        // paid for the hearts already sent.
        Hearts::Add(1);
    }
    // As long as the last heart's fade, so the video buttons stay off until it has gone.
    co_await Wait(1.3f);
    for (Node* b : {CustVidBtn, OvenVidBtn, CakeVidRandBtn}) SetInteractable(b, true);
    paying_ = false;
}

// The unlock screen's video buttons: five hearts. Hidden with adverts off: a tap could repeat them
// for free.
static const VideoReward* const kUnlockHeartsRow = RegisterVideoReward(
    {"UnlockHearts", WithoutAdverts::Hide, PayOnReceiver<PlateOvenUnlockObj>(&PlateOvenUnlockObj::HeartIns)});

}  // namespace cs

using cs::PlateOvenUnlockObj;
CS_REGISTER_COMPONENT(PlateOvenUnlockObj)
