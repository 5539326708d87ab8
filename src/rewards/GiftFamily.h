// The gift family: a closed box opens on screen and shows a reward (five hearts, or a locked
// oven, plate or customer); the claim button's rewarded video keeps it, the decline button
// (grown in 4 s after the box opened) closes without it. Three popups share one implementation:
//
//   GiftPop        the gift screen the main controller opens at a scene start; a row of boxes
//                  parades in and the child picks one.
//   GiftPopOnBtn   the gift the full gift bar opens; it picks its box itself and can also give a
//                  customer; closing it over the order check leaves the check's backdrop.
//   HourlyGiftPop  the timed gift; opening it restarts the 8-hour countdown. It gives an oven or
//                  a plate; with neither left locked it gives five hearts (and stores nothing).
//
// Their differences are one row each of GiftVariant (GiftFamily.cpp), read side by side. The
// states: parade (GiftPop only) -> drawn -> offered (claim button; decline after 4 s) -> paying
// (celebration or hearts, ending in the close) or closed. A claim pays once: a second "video
// watched" for the same gift changes nothing. Every opening starts from the authored look: the
// boxes, lids, reward picture, hearts and close button are put back (the close of GiftPop does
// the same for its boxes), so a gift opened twice in one scene looks new both times.
// Every reward picture is fitted to the reward frame (its aspect kept), so an oven, a plate and a
// customer all show at one readable size.
// The item lists are those of the unlock screen (PlateOvenPop); a claim does not touch them.
// Depends on MainController (sound bank, roster, countdown), PlateOvenUnlockObj (locked lists,
// badges), GiftAnimWork (whether the bar opened the gift), the hearts balance and the engine.
#pragma once

#include <string>
#include <vector>

#include "app/PopupLooks.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Components.h"
#include "platform/engine/Particles.h"
#include "rewards/GiftDraw.h"
#include "rewards/PlateOvenUnlockObj.h"

namespace cs {

struct GiftVariant;

class GiftFamily : public Behaviour {
public:
    Node* Moveable_Bg = nullptr;             // the sheet with the row of boxes
    std::vector<Animator*> AllGifts_box;     // each box's idle animation on the sheet
    Node* CrossBtn = nullptr;
    Node* HeatBar = nullptr;                 // hearts counter; child 0 holds the count
    Node* MainPanel = nullptr;               // shared modal backdrop
    Node* ClaimGifts = nullptr;              // the panel on which the chosen box opens
    Node* NoThankBtn = nullptr;              // decline, grown in late
    Text* HeartBarText = nullptr;
    Image* GifImage = nullptr;               // the reward's picture
    Image* FadePanel = nullptr;              // dims behind the reward during the claim
    Node* Confetti = nullptr;
    Node* NotifyIndi = nullptr;              // "new" badge after an item gift
    PlateOvenUnlockObj* PlateOvenPop = nullptr;
    std::vector<Node*> _GiftClicked;         // per box, the box that opens; child 0's child 0 is its lid
    ParticleSystem* GiftopenPar = nullptr;
    Node* ClaimBtn = nullptr;                // carries the rewarded-video caller
    bool OvenBool = false;
    bool PlateBool = false;
    bool HeartBool = false;
    bool Custbool = false;
    SpriteRef HeartImg;
    int num = 0;
    int randGif = 0;
    std::string ObjToUnlock;
    int gifnmbr = 0;
    std::vector<Node*> HeartIns;             // at least five hearts that fly on a hearts reward
    std::vector<float> roVal;                // their two end angles

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void GiftClick(int q);
    void ClaimGift_Click();
    void CrossBtnClick();
    // Bound to the claim button's failed video: the gift on offer could not be claimed. Closed
    // unclaimed after that, the gift bar's gift is kept for the next order (the bar stays full),
    // and the timed gift's countdown is put back as it was before the opening (a gift that was
    // due stays due: off at "00:00:00", a tap on the label opens it again).
    void VideoFailed();

    // What the open gift holds (Nothing before a draw).
    GiftReward Drawn() const { return drawn_; }
    const GiftVariant& Variant() const { return *variant_; }

    template <class F> static void DescribeShared(F& f) {
        using G = GiftFamily;
        f.Bind("Moveable_Bg", &G::Moveable_Bg);
        f.Bind("AllGifts_box", &G::AllGifts_box);
        f.Bind("CrossBtn", &G::CrossBtn);
        f.Bind("HeatBar", &G::HeatBar);
        f.Bind("MainPanel", &G::MainPanel);
        f.Bind("ClaimGifts", &G::ClaimGifts).Required();
        f.Bind("NoThankBtn", &G::NoThankBtn);
        f.State("HeartBarText", &G::HeartBarText);
        f.Bind("GifImage", &G::GifImage).Required();
        f.Bind("FadePanel", &G::FadePanel);
        f.Bind("Confetti", &G::Confetti);
        f.Bind("NotifyIndi", &G::NotifyIndi);
        f.Bind("PlateOvenPop", &G::PlateOvenPop);
        f.Bind("_GiftClicked", &G::_GiftClicked);
        f.Bind("GiftopenPar", &G::GiftopenPar);
        f.Bind("ClaimBtn", &G::ClaimBtn);
        f.State("OvenBool", &G::OvenBool);
        f.State("PlateBool", &G::PlateBool);
        f.State("HeartBool", &G::HeartBool);
        f.State("Custbool", &G::Custbool);
        f.Bind("HeartImg", &G::HeartImg);
        f.State("num", &G::num);
        f.State("randGif", &G::randGif);
        f.State("ObjToUnlock", &G::ObjToUnlock);
        f.State("gifnmbr", &G::gifnmbr);
        f.Bind("HeartIns", &G::HeartIns);
        f.Bind("roVal", &G::roVal);
        f.State("state", &G::stateName_);
        f.Method("GiftClick", &G::GiftClick);
        f.Method("ClaimGift_Click", &G::ClaimGift_Click);
        f.Method("CrossBtnClick", &G::CrossBtnClick);
        f.Method("VideoFailed", &G::VideoFailed);
    }

protected:
    explicit GiftFamily(const GiftVariant& variant) : variant_(&variant) {}

private:
    enum class State { Closed, Parade, Drawn, Offered, Paying, Closing };
    void SetState(State s);
    void Close();
    void RestoreAuthoredLook();
    LockedCounts Locked() const;
    void Draw();
    void ShowItem(const std::vector<Node*>* list, GiftReward kind);
    void BeginOpening();
    Sequence BoxParade();
    Sequence Opening();
    Sequence ItemCelebration();
    Sequence HeartPayout();

    const GiftVariant* variant_;
    State state_ = State::Closed;
    std::string stateName_ = "closed";
    GiftReward drawn_ = GiftReward::Nothing;
    bool videoFailed_ = false;  // this opening's claim video failed
    std::string dueSince_;      // the timed gift: "StartHour" before this opening restarted it
    struct Authored {
        Vec3 boxPos, boxScale, lidPos;
        float lidRot = 0.0f;
    };
    std::vector<Authored> boxes_;
    struct HeartRest {
        Vec3 pos, scale;
    };
    std::vector<HeartRest> hearts_;
    Vec3 crossScale_{1.0f, 1.0f, 1.0f};
    Vec3 gifImageScale_{1.0f, 1.0f, 1.0f};
    Vec3 gifImagePos_{};
};

class GiftPop : public GiftFamily {
public:
    GiftPop();
    static void Describe(FieldSet<GiftPop>& f) { DescribeShared(f); }
};

class GiftPopOnBtn : public GiftFamily {
public:
    GiftPopOnBtn();
    static void Describe(FieldSet<GiftPopOnBtn>& f) { DescribeShared(f); }
};

class HourlyGiftPop : public GiftFamily {
public:
    HourlyGiftPop();
    static void Describe(FieldSet<HourlyGiftPop>& f) { DescribeShared(f); }
};

// How the members of the family differ.
struct GiftVariant {
    const char* name;
    bool playerPicksBox = true;                 // a box parade, then GiftClick; else drawn at once
    bool randomBox = false;                     // draws at once in a random box (else box 0)
    const PopupLook* look = &popups::kGift;     // how it comes and goes (app/PopupLooks.h)
    bool sheetEntrance = true;                  // the sheet springs in and the boxes parade
    bool restartsCountdown = false;             // the timed gift: "StartHour" = now, countdown on
    int (*drawRange)(const LockedCounts&);
    GiftReward (*category)(const LockedCounts&, int);
    bool openingMovesSheet = true;              // the opening puts the sheet out of view again
    float revealScale = 2.0f;
    int heartPulseLoops = 5;                    // the reward picture's pulse on a hearts payout
    bool fullClose = true;                      // boxes and hearts reset, the sheet slides away
    bool keepsBackdropOverBar = false;          // closing over the gift bar leaves its backdrop
};

}  // namespace cs
