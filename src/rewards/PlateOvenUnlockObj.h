// The unlock screen: what hearts buy. The oven screen's pack button opens it over the shared
// backdrop. Three random unlocks (a customer for 25 hearts, a cake plate for 50, an oven for 100)
// each shuffle a bright marker over the kind's locked items, land on one and reveal it big; three
// video buttons pay five hearts that fly one by one to the counter; tapping an unlocked oven or
// plate makes it the one in use (the next order bakes and serves with it).
//
// It also keeps the three lists of still-locked customers, ovens and plates that the gift
// popups and the main controller read. They are built when the scene loads (the main controller
// asks, since this popup starts inactive) and again at every opening, so they always hold the
// current locked items when a screen reads them.
//
// One random unlock at a time: from the press to the end of its reveal, all three random-unlock
// buttons and the close button are unusable, so every sequence reveals and stores the very item
// it drew. A purchase spends through Hearts::TrySpend, so a button that looked usable can never
// spend hearts that are no longer there. A stored oven or plate index outside its list, or naming
// a locked item, is put back to 0 at the opening, with a log line.
// Depends on MainController (sound bank, roster, celebration), GameManager (the order's oven and
// plate flags), OvenObj (re-skinning), the hearts balance and the engine's tweens and sequences.
#pragma once

#include <string_view>
#include <vector>

#include "app/MainController.h"
#include "platform/audio/Audio.h"
#include "order/OvenObj.h"
#include "platform/engine/Components.h"

namespace cs {

class PlateOvenUnlockObj : public Behaviour, public LockedUnlocks {
public:
    static constexpr int kCustomerPrice = 25;
    static constexpr int kPlatePrice = 50;
    static constexpr int kOvenPrice = 100;
    static constexpr int kVideoHearts = 5;

    Node* Moveable_Bg = nullptr;               // the sliding sheet
    Node* CrossBtn = nullptr;
    Node* HeatBar = nullptr;                   // hearts counter; child 0 holds the count text
    Node* MainPanel = nullptr;                 // shared modal backdrop, switched off on close
    Text* HeartBarText = nullptr;              // child 0 of HeatBar, taken at enable
    std::vector<Button*> AllRandomUnlockBtns;  // bound, not read
    Node* CustRandBtn = nullptr;
    Node* OvenRandBtn = nullptr;
    Node* CakePlateRandBtn = nullptr;
    Node* CustVidBtn = nullptr;
    Node* OvenVidBtn = nullptr;
    Node* CakeVidRandBtn = nullptr;
    std::vector<Node*> AllCustImgs;            // every item of a kind, in number order
    std::vector<Node*> AllOvenImgs;
    std::vector<Node*> AllCakePlateImgs;
    std::vector<Node*> CustList;               // the locked items of each kind, in array order
    std::vector<Node*> OvenList;
    std::vector<Node*> CakePlateList;
    OvenObj* OvenApply = nullptr;              // the oven screen, re-skinned when an oven is chosen
    Node* CustLockImg = nullptr;               // the hopping markers
    Node* OvenLockImg = nullptr;
    Node* PlateLockImg = nullptr;
    Node* ShowPanel = nullptr;                 // dimming reveal panel
    Node* Dumm = nullptr;                      // holder of the reveal picture
    Node* ShowImg = nullptr;                   // the reveal picture
    float RandVal = 0.0f;                      // shuffle progress, 0 to 0.2
    SoundSource* ChngTSound = nullptr;         // tick at every marker hop
    Node* OvenNotify = nullptr;                // "new" badges lit by the gifts
    Node* PlateNotify = nullptr;
    Node* Bar = nullptr;                       // moved out of view while the popup is open
    Node* Customer = nullptr;
    // Where Bar and Customer step aside to while the popup is open (anchored positions of the
    // screen behind, so they follow its layout); on close they come back to where they were.
    Vec2 BarAway{0.0f, 524.0f};
    Vec2 CustomerAway{829.0f, -153.0f};
    int num = 0;                               // index in the kind's locked list being unlocked
    int co = 0;                                // hearts spawned by the video payout
    Node* obb = nullptr;                       // the heart copy in flight
    Node* HeartToIns = nullptr;                // flying heart template
    Node* ParentBtn = nullptr;                 // where heart copies are created

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    void CustUnlockRand();
    void OvenUnlockRand();
    void CakePlateUnlockRand();
    void OnOvenClick(int i);
    void OnPlateClick(int i);
    void CrossBtnClick();
    void VideoBtnFalse();
    void HeartIns();

    // Rebuilds the three locked lists from the store (the enable set-up's rules: the always
    // unlocked items are written, unlocked items show their unlocked look and usable buttons).
    void BuildLockedLists() override;
    bool AnyLocked() const override { return !OvenList.empty() || !CakePlateList.empty(); }
    // True from a random unlock's press to the end of its reveal.
    bool Unlocking() const { return unlocking_; }

    static void Describe(FieldSet<PlateOvenUnlockObj>& f) {
        f.Bind("Moveable_Bg", &PlateOvenUnlockObj::Moveable_Bg);
        f.Bind("CrossBtn", &PlateOvenUnlockObj::CrossBtn);
        f.Bind("HeatBar", &PlateOvenUnlockObj::HeatBar);
        f.Bind("MainPanel", &PlateOvenUnlockObj::MainPanel);
        f.State("HeartBarText", &PlateOvenUnlockObj::HeartBarText);
        f.Bind("AllRandomUnlockBtns", &PlateOvenUnlockObj::AllRandomUnlockBtns);
        f.Bind("CustRandBtn", &PlateOvenUnlockObj::CustRandBtn).Required();
        f.Bind("OvenRandBtn", &PlateOvenUnlockObj::OvenRandBtn).Required();
        f.Bind("CakePlateRandBtn", &PlateOvenUnlockObj::CakePlateRandBtn).Required();
        f.Bind("CustVidBtn", &PlateOvenUnlockObj::CustVidBtn);
        f.Bind("OvenVidBtn", &PlateOvenUnlockObj::OvenVidBtn);
        f.Bind("CakeVidRandBtn", &PlateOvenUnlockObj::CakeVidRandBtn);
        f.Bind("AllCustImgs", &PlateOvenUnlockObj::AllCustImgs);
        f.Bind("AllOvenImgs", &PlateOvenUnlockObj::AllOvenImgs);
        f.Bind("AllCakePlateImgs", &PlateOvenUnlockObj::AllCakePlateImgs);
        f.State("CustList", &PlateOvenUnlockObj::CustList);
        f.State("OvenList", &PlateOvenUnlockObj::OvenList);
        f.State("CakePlateList", &PlateOvenUnlockObj::CakePlateList);
        f.Bind("OvenApply", &PlateOvenUnlockObj::OvenApply);
        f.Bind("CustLockImg", &PlateOvenUnlockObj::CustLockImg);
        f.Bind("OvenLockImg", &PlateOvenUnlockObj::OvenLockImg);
        f.Bind("PlateLockImg", &PlateOvenUnlockObj::PlateLockImg);
        f.Bind("ShowPanel", &PlateOvenUnlockObj::ShowPanel);
        f.Bind("Dumm", &PlateOvenUnlockObj::Dumm);
        f.Bind("ShowImg", &PlateOvenUnlockObj::ShowImg);
        f.State("RandVal", &PlateOvenUnlockObj::RandVal);
        f.Bind("ChngTSound", &PlateOvenUnlockObj::ChngTSound);
        f.Bind("OvenNotify", &PlateOvenUnlockObj::OvenNotify);
        f.Bind("PlateNotify", &PlateOvenUnlockObj::PlateNotify);
        f.Bind("Bar", &PlateOvenUnlockObj::Bar);
        f.Bind("Customer", &PlateOvenUnlockObj::Customer);
        f.Bind("BarAway", &PlateOvenUnlockObj::BarAway);
        f.Bind("CustomerAway", &PlateOvenUnlockObj::CustomerAway);
        f.State("num", &PlateOvenUnlockObj::num);
        f.State("co", &PlateOvenUnlockObj::co);
        f.State("obb", &PlateOvenUnlockObj::obb);
        f.Bind("HeartToIns", &PlateOvenUnlockObj::HeartToIns);
        f.Bind("ParentBtn", &PlateOvenUnlockObj::ParentBtn);
        f.State("unlocking", &PlateOvenUnlockObj::unlocking_);
        f.Method("CustUnlockRand", &PlateOvenUnlockObj::CustUnlockRand);
        f.Method("OvenUnlockRand", &PlateOvenUnlockObj::OvenUnlockRand);
        f.Method("CakePlateUnlockRand", &PlateOvenUnlockObj::CakePlateUnlockRand);
        f.Method("OnOvenClick", &PlateOvenUnlockObj::OnOvenClick);
        f.Method("OnPlateClick", &PlateOvenUnlockObj::OnPlateClick);
        f.Method("CrossBtnClick", &PlateOvenUnlockObj::CrossBtnClick);
        f.Method("VideoBtnFalse", &PlateOvenUnlockObj::VideoBtnFalse);
        f.Method("HeartIns", &PlateOvenUnlockObj::HeartIns);
    }

private:
    Vec2 barHome_{0.0f, -67.0f};        // where Bar and Customer were when the popup opened
    Vec2 customerHome_{-8.0f, -153.0f};
    enum class Kind { Customer, Plate, Oven };
    struct KindParts {
        Node* button;
        Node* marker;
        std::vector<Node*>* list;
        int price;
    };
    KindParts PartsOf(Kind kind);
    void RandomUnlock(Kind kind);
    Sequence UnlockSequence(Kind kind);
    Sequence EntryAnimation();
    Sequence VideoPayout();
    void SetUp();
    void RefreshButtons();
    void MendStoredIndex(std::string_view key, const std::vector<Node*>& items);
    void MarkInUse(const std::vector<Node*>& items, int index);
    static void PulseChosen(Node* item);
    bool unlocking_ = false;
    bool closing_ = false;
    bool paying_ = false;
};

}  // namespace cs
