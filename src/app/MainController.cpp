// The game scene's hub; see MainController.h.
#include "app/MainController.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/AdvertDoor.h"
#include "app/GameManager.h"
#include "app/Hearts.h"
#include "app/StoreKeys.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/device/UrlOpener.h"

namespace cs {

std::optional<int> CustomerIndexFromName(std::string_view name) {
    const size_t comma = name.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view piece = name.substr(comma + 1);
    piece = piece.substr(0, piece.find(','));
    if (piece.empty()) return std::nullopt;
    int value = 0;
    bool negative = false;
    size_t i = 0;
    if (piece[0] == '-' || piece[0] == '+') {
        negative = piece[0] == '-';
        i = 1;
    }
    if (i == piece.size()) return std::nullopt;
    for (; i < piece.size(); ++i) {
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
        if (value > (std::numeric_limits<int>::max() - (piece[i] - '0')) / 10) return std::nullopt;
        value = value * 10 + (piece[i] - '0');
    }
    return negative ? -value : value;
}

namespace {
void SetActive(Node* n, bool active) {
    if (n) n->SetActive(active);
}

// Child 1 of an oven or plate entry is its "in use" marker. A stored index beyond the list
// (an older save, or an edited store) marks nothing instead of failing the scene load.
void MarkInUse(const std::vector<Node*>& entries, int index, const char* what) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size() || !entries[static_cast<size_t>(index)]) {
        Log(std::string("no ") + what + " with index " + std::to_string(index) + "; none marked in use");
        return;
    }
    SetActive(entries[static_cast<size_t>(index)]->Child(1), true);
}
}  // namespace

void MainController::Awake() {
    ProgressStore& store = Store();
    // Everything this order changes, from the scene's counters to the order counter, is saved in
    // one go when it is settled (or when the scene goes): a game killed in between plays the order
    // again from its start, and never pays it twice.
    store.BeginHold();
    // 1. instance: set by the instance convention as this controller was created.
    // 2. The gift period starts at the first load ever.
    if (!store.HasKey(keys::StartHour)) store.SetText(keys::StartHour, EncodeLocalTicks(Game().Clock().Now()));
    // 3.
    Ad_StaticBool = store.GetInt(keys::CakeNum) < 3;
    // 4.
    if (store.GetInt(keys::IngreToUnlock) == 0) store.SetInt(keys::IngreToUnlock, 1);
    // 5.
    store.AddInt(keys::GiftPref, 1);
    store.AddInt(keys::oneTime, 1);
    // 6.
    Game().masterVolume = SettingIsOff(keys::SoundPref) ? 0.0f : 1.0f;
    // 7. The first two customers are always unlocked.
    for (size_t i = 0; i < 2 && i < AllCustImgs.size(); ++i)
        if (AllCustImgs[i]) store.SetInt(AllCustImgs[i]->name, 1);
    // The locked lists, which the gifts and the greeting below read, hold the store's state
    // from the first frame on, though the unlock screen has not been opened yet.
    if (LockedUnlocks* unlocks = UnlockScreen()) unlocks->BuildLockedLists();
    // 8.
    CustomerCheck();
    // 9.
    MarkInUse(AllCakePlateImgs, store.GetInt(keys::PlateUsePref), "plate");
    MarkInUse(AllOvenImgs, store.GetInt(keys::OvenUsePref), "oven");
    // 10.
    SetActive(MainPanel, false);
    SetActive(OvenPlatePop, false);
    // 11.
    if (!store.GetText(keys::StartHour).empty()) {
        temp = TimeLeft();
        if (temp <= 0) {
            if (TimerText) TimerText->text = TimeFormat(0);
        } else {
            StartTimer = true;
        }
    }
    // 12.
    if (Adverts()) Adverts()->StartAnalytics();
}

void MainController::OnDestroy() { Store().EndHold(); }

void MainController::Start() {
    ProgressStore& store = Store();
    GameManager& gm = GameManager::Instance();
    gm.perfectBake = false;
    gm.perfectCream = false;
    gm.UnlockOven = false;
    gm.UnlockPlate = false;
    OneStar_Bool = true;
    TwoStarBool = true;
    const int earlierLoads = store.GetInt(keys::OnlyOneTime);
    if (earlierLoads == 1) {
        ShowPopup(Hourly_GiftPop, RateUs_Pop, _GiftPop);
        store.SetInt(keys::GiftPref, 0);
    } else if (earlierLoads >= 2) {
        const int giftPref = store.GetInt(keys::GiftPref);
        if (AnyLockedOvenOrPlate() && giftPref % 4 == 0) ShowPopup(_GiftPop, RateUs_Pop, nullptr);
        if (giftPref % 5 == 0 && store.GetInt(keys::CakeNum) >= 3 && store.GetInt(keys::oneTime) != 1 && store.GetInt(keys::RateClick) != 1)
            ShowPopup(RateUs_Pop, _GiftPop, nullptr);
    }
    store.SetInt(keys::OnlyOneTime, SaturatingAdd(earlierLoads, 1));
    if (store.GetInt(keys::FirstTime) == 0) {
        RandomCustomer_Coming();
        store.SetInt(keys::FirstTime, 1);
    }
    // 6. One touch at a time: the engine tracks a single pointer.
    if (store.GetInt(keys::OvenUsePref) != 0) gm.UnlockOven = true;
    if (store.GetInt(keys::PlateUsePref) != 0) gm.UnlockPlate = true;
    StartSequence(HideLetsPlay());
    if (Adverts()) Adverts()->ShowBanner();
}

Sequence MainController::HideLetsPlay() {
    co_await Wait(2.1f);
    SetActive(LetsPlayPanel, false);
}

void MainController::Update() {
    if (HeartBarText) HeartBarText->text = Hearts::Shown();
    if (!StartTimer) return;
    temp = TimeLeft();
    if (temp >= 1) {
        if (TimerText) TimerText->text = TimeFormat(temp);
        return;
    }
    if (TimerText) TimerText->text = TimeFormat(0);
    StartTimer = false;
    ShowPopup(Hourly_GiftPop, RateUs_Pop, _GiftPop);
}

void MainController::ShowPopup(Node* popup, Node* hide1, Node* hide2) {
    SetActive(Pop_MainPanel, true);
    SetActive(popup, true);
    SetActive(hide1, false);
    SetActive(hide2, false);
}

LockedUnlocks* MainController::UnlockScreen() const {
    return OvenPlatePop ? OvenPlatePop->Get<LockedUnlocks>() : nullptr;
}

bool MainController::AnyLockedOvenOrPlate() const {
    if (const LockedUnlocks* unlocks = UnlockScreen()) return unlocks->AnyLocked();
    for (const auto* list : {&AllOvenImgs, &AllCakePlateImgs})
        for (const Node* n : *list)
            if (n && Store().GetInt(n->name) != 1) return true;
    return false;
}

void MainController::TimerText_Click() {
    // A gift that fell due while no game scene ran shows "00:00:00" with the countdown off; a
    // tap on the label opens it. While the countdown runs, the label ticks and gives a little
    // hop, so a child sees the tap was heard and that the gift is still on its way.
    if (StartTimer || TimeLeft() > 0) {
        if (TikTikSound) TikTikSound->Play();
        if (Node* label = TimerText ? TimerText->node->Parent() : nullptr) {
            Tweens::Kill(label);
            label->SetLocalScale({1.0f, 1.0f, 1.0f});
            Tweens::Scale(label, 1.12f, 0.12f)->SetLoops(2, LoopType::Yoyo);
        }
        return;
    }
    if (!Hourly_GiftPop || Hourly_GiftPop->ActiveSelf()) return;
    ShowPopup(Hourly_GiftPop, RateUs_Pop, _GiftPop);
}

int MainController::TimeLeft() const {
    const WallInstant now = Game().Clock().Now();
    std::string stored = Store().GetText(keys::StartHour);
    std::optional<int64_t> start = DecodeTicksToUtc(stored, now.offsetSeconds);
    if (!start) start = DecodeTicksToUtc(OldDefaultTicksText(), now.offsetSeconds);
    const double elapsedSeconds = static_cast<double>(now.utcTicks - *start) / static_cast<double>(kTicksPerSecond);
    const float elapsedAsFloat = static_cast<float>(elapsedSeconds);
    const double remaining =
        std::floor(static_cast<double>(TotalTimeInHours) * 3600.0 - std::floor(static_cast<double>(elapsedAsFloat)));
    // An instant decades ago leaves billions of seconds "remaining" below zero: keep that within
    // int so the subtraction below cannot wrap round into a huge positive time.
    const double clamped = std::clamp(remaining, static_cast<double>(std::numeric_limits<int>::min()) + 1.0,
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(clamped) - 1;
}

std::string MainController::TimeFormat(int t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 3600 % 60);
    return buf;
}

void MainController::CustomerCheck() {
    UnlockedCustList.clear();
    for (Node* portrait : AllCustImgs)
        if (portrait && Store().GetInt(portrait->name) == 1) UnlockedCustList.push_back(portrait);
}

void MainController::RandomCustomer_Coming() {
    if (UnlockedCustList.empty()) {
        Log("no unlocked customer to choose");
        return;
    }
    const int r = Rand().Range(0, static_cast<int>(UnlockedCustList.size()));
    const std::string& name = UnlockedCustList[static_cast<size_t>(r)]->name;
    const std::optional<int> index = CustomerIndexFromName(name);
    if (!index) {
        Log("customer portrait '" + name + "' has no catalogue index after a comma");
        return;
    }
    Store().SetInt(keys::CustPref, *index);
}

void MainController::NextCustomer_Coming() {
    if (nextCustomerChosen_) return;
    nextCustomerChosen_ = true;
    RandomCustomer_Coming();
}

void MainController::TaskParShow() {
    if (!TaskParticles.empty()) {
        ParticleSystem* p = TaskParticles[static_cast<size_t>(Rand().Range(0, static_cast<int>(TaskParticles.size())))];
        if (p) p->Play();
    }
    if (!PartSound.empty()) {
        SoundSource* s = PartSound[static_cast<size_t>(Rand().Range(0, static_cast<int>(PartSound.size())))];
        if (s) s->Play();
    }
}

void MainController::DoHaptics_Short() { Vibration::Vibrate(20); }

void MainController::Settings_Click() {
    SetActive(Pop_MainPanel, true);
    SetActive(SettingsPop, true);
}

void MainController::CrossPop_Click() {
    SetActive(Pop_MainPanel, false);
    SetActive(RateUs_Pop, false);
    if (RateUs_Pop) RateUs_Pop->SetLocalScale({0.95f, 0.95f, 0.95f});
}

void MainController::RateUsLink() {
    // Stored once the grown-up passed the gate and the page opened, not at the child's tap.
    if (Adverts()) UrlOpener::Open(Adverts()->RatePage(), [] {
        Store().SetInt(keys::RateClick, 1);
        Store().SaveOutsideHold(keys::RateClick);
    });
}

void MainController::PrivacyPolicyLink() {
    if (Adverts()) UrlOpener::Open(Adverts()->PrivacyPolicyPage());
}

void MainController::NextOrder_Click() { Game().LoadScene("Cake1"); }

void MainController::Retry_Click() {
    Game().LoadScene("Cake1");
    if (Ad_StaticBool) {
        LogDebug("StaticAd _Run");
        if (Adverts()) Adverts()->CallingAdsThroughAssignIds(Adspref::JustStatic, false);
    } else {
        LogDebug("VideoAd _Run");
        if (Adverts()) Adverts()->CallingAdsThroughAssignIds(Adspref::Menu, false);
    }
}

void MainController::BeaterRetry_Click() {
    Game().LoadScene("Cake1");
    if (Adverts()) Adverts()->CallingAdsThroughAssignIds(Adspref::JustStatic, false);
}

void MainController::ShareFromSettings() {}

}  // namespace cs

using cs::MainController;
CS_REGISTER_COMPONENT(MainController)
