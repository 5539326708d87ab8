// The step controller of a decoration screen: the cake slides in, then four steps in a fixed
// order (0 base cream, 1 front icing, painted with a brush; 2 top layer, 3 toppings, dragged from
// the tray), and one of two endings: the second topping (the fourth on the sample screen) plays
// confetti and opens the order-complete popup; a trap item splashes cream over the screen and
// leaves only a retry button.
//
// One implementation serves the six controller classes of Families.h; what differs between them
// is a ControllerPolicy, a row of the table in Families.cpp. The drag tools, brushes and coverage
// points (DragItem, PaintBrush, CoveragePoint) drive it through the members below.
//
// Limits: the order-complete popup (EatingCake, OrderComPop, OrderCheckPop) belongs to the order
// screens; the success ending stops at activating them, with the log line "Decoration finished".
// Depends on the engine's public headers, MainController (sound bank, tick images, the input
// gate), GameManager, the advert holder and PaintSurface (the sample screen's free-draw surfaces).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Particles.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Sequence.h"

namespace cs {

// How the failure ending starts.
enum class FailStart {
    WithItem,  // SplshBtn_Click(item): the trap plays its own animation first
    AtOnce,    // SplshBtn_Click(): the splash at once, no item
};

// What one controller class does differently; each field names the step it changes.
struct ControllerPolicy {
    // Creation and begin
    bool setsPlate = true;            // the plate sprite from "PlateUsePref"
    bool resetsAllAtBegin = true;     // false: only count, Count_Cont1 and Count_Cont2
    bool draggingAtBegin = true;      // Dragging = true at begin
    bool showsHearts = false;         // the hearts balance in HeartBarText, every fixed step
    bool backKeyReloads = false;      // the back key reloads "Cake1"
    // RollingWork
    bool guardsRolling = true;        // RollingBool keeps an advance from starting twice
    bool hidesNextOnAdvance = true;
    bool rearmsStars = true;          // OneStar_Bool and TwoStarBool for each painting step
    bool ownParticles = false;        // its own TaskParticles instead of TaskParShow
    int heartsPerAdvance = 0;
    // NextBtn_Click
    bool pulsesGiftButton = true;     // stop NextBtn's tweens and pulse GifBtn
    bool unmasksSecondTier = true;    // CakeCream2 and FrontIcing2
    bool paintsFreely = false;        // free-draw surfaces instead of masks
    // TopLayer_Work
    bool topLayerMayBounce = true;    // a layer without animation bounces in; else always the pour
    bool topLayerChild1 = true;       // the pour also plays child 1's animation
    // ToppingWork
    bool toolsCountToppings = false;  // ToppingWork does nothing: the drag tools count
    bool toppingHoldsDragging = true; // Dragging false while a topping shows
    bool toppingCountsAtEnd = false;  // counted after the pop-in instead of at once
    bool toppingCelebrates = true;    // TaskParShow
    bool toppingSecondTarget = true;  // name + "Obj2"
    bool toppingFoot = true;          // "Foot" shows no pop-in
    bool toppingFoot2 = true;         // "Foot2" also shows ObjToFalse[4] and its cubes
    bool toppingCubeSound = true;
    float toppingPopInEvery = 0.15f;
    int toppingsToFinish = 2;
    // SplshBtn_Click
    FailStart failStart = FailStart::WithItem;
    bool failSadFace = true;
    bool failReports = true;          // the menu interstitial and the "Fail" level event
    bool failHidesAtOnce = true;      // LeftBtnsPanel and Cont2 before the first wait
    bool failHidesCont2Items = false; // after the first wait: Cont2's children 0 and 1, then Cont2
    bool failSlidesLeftBtns = false;  // WithItem: LeftBtns to -500 with SideBtns
    bool failSlidesBars = true;       // AtOnce: SideBtns to 500 and LeftBtns to -500
    bool failVibrates = true;         // AtOnce
    // ScreenSplash_Work
    bool splashHidesPanelAndFoils = true;  // LeftBtnsPanel, "Foil", "FoilD"
    bool splashHidesCake = true;           // ObjToFalse; shows CreamDrops and DirtyPlate
    // ConfettiPar_Play
    bool confettiCelebrates = true;   // cancels the splash, stops the trap sounds, Ticks[2], happy face
    bool confettiHidesLeftPanel = true;
    bool confettiStopsSpark = false;
    bool confettiHidesSplashBtn = false;
    bool confettiShowsEatingCake = true;
    int confettiHearts = 0;
};

class StepController : public Behaviour {
public:
    explicit StepController(const ControllerPolicy& policy) : policy_(policy) {}

    Node* DisCheck = nullptr;
    int count = -1;
    std::vector<Node*> RoolItems;
    Node* RollContainer = nullptr;
    std::vector<Node*> DraggableObs;
    Node* NextBtn = nullptr;
    std::vector<SpriteRenderer*> AllReferenceImgs;
    Node* _Grid = nullptr;
    Node* Cont1 = nullptr;
    Node* Cont2 = nullptr;
    Node* Bar = nullptr;
    std::vector<Node*> TopLayer;
    SpriteRenderer* SplashAnim = nullptr;
    int Count_Cont1 = 0;
    int Count_Cont2 = 0;
    Image* FillBar = nullptr;
    Node* MyCake = nullptr;
    int selectedLayer = 0;
    std::vector<Color> SplashColors;
    Node* SplahAnim = nullptr;
    SpriteRenderer* ScreenSplash = nullptr;
    std::vector<SpriteRenderer*> ScreenSplash_Drops;
    Node* MainPanel = nullptr;
    Node* OrderComPop = nullptr;
    Node* OrderCheckPop = nullptr;
    Node* ConfettiPAr = nullptr;
    SpriteRenderer* BgImage = nullptr;  // a world sprite: our UI always draws above the world
    std::vector<SpriteRef> BgSps;
    Node* SideBtns = nullptr;
    Node* LeftBtns = nullptr;
    SpriteRenderer* CakePlate = nullptr;
    std::vector<SpriteRef> AllPlates;
    int MaskCount = 0;
    bool PressBool = false;
    bool RollingBool = false;
    bool Dragging = false;
    Node* GifBtn = nullptr;
    Node* CreamMaskParent = nullptr;
    Node* CreamMaksCols = nullptr;
    SpriteRenderer* CakeCream = nullptr;
    SpriteRenderer* FrontIcing = nullptr;
    Node* IcingMaskParent = nullptr;
    Node* IcingMaksCols = nullptr;
    SpriteRenderer* CakeCream2 = nullptr;
    SpriteRenderer* FrontIcing2 = nullptr;
    std::vector<Node*> ObjToFalse;
    Node* CreamDrops = nullptr;
    Node* DirtyPlate = nullptr;
    Node* EatingCake = nullptr;
    Node* RetBtn = nullptr;
    Node* oo = nullptr;
    Node* oo2 = nullptr;
    // Some families only
    Text* HeartBarText = nullptr;
    Node* SplashBtn = nullptr;
    PaintSurface* BaseLayer = nullptr;
    PaintSurface* FaceCream = nullptr;
    Node* Cont11 = nullptr;
    std::vector<ParticleSystem*> TaskParticles;
    // What sits on the top of the cake (topping targets and their hint ghosts, children of
    // MyCake), authored where it sits on a top layer; and how much higher a top layer puts the
    // top, in MyCake's units. Step 3 without a top layer (the footers took step 2) brings them
    // down onto the cake's own top.
    std::vector<Node*> OnTopOfCake;
    float TopLayerRise = 0.0f;

    const ControllerPolicy& Policy() const { return policy_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

    // Bound to the next button; also called by a coverage step that completes by itself and by a
    // dropped top-layer choice.
    void NextBtn_Click();
    // Each starts its timed sequence on this controller.
    void RollingWork();
    void TopLayer_Work();
    void ToppingWork(Node* obj);
    void SplshBtn_Click(Node* obj);  // families that fail at once ignore obj
    void SplashButton_Click() { SplshBtn_Click(nullptr); }  // the splash button ("SplshBtn_Click")
    void ConfettiPar_Play();
    void ContinueClick();
    void Retry_Click();
    // The footer count of step 2: the second shows the next button.
    void CountFooter();
    // Both free-draw surfaces and their colliders off.
    void SwitchOffSurfaces();

    template <class F> static void DescribeShared(F& f, const ControllerPolicy& p) {
        const bool masks = !p.paintsFreely;
        f.Bind("DisCheck", &StepController::DisCheck).Required();
        f.State("count", &StepController::count);
        f.Bind("RoolItems", &StepController::RoolItems);
        f.Bind("RollContainer", &StepController::RollContainer);
        f.Bind("DraggableObs", &StepController::DraggableObs);
        f.Bind("NextBtn", &StepController::NextBtn).Required();
        f.Bind("AllReferenceImgs", &StepController::AllReferenceImgs);
        f.Bind("_Grid", &StepController::_Grid).Required();
        f.Bind("Cont1", &StepController::Cont1).Required();
        f.Bind("Cont2", &StepController::Cont2).Required();
        f.Bind("Bar", &StepController::Bar);
        f.Bind("TopLayer", &StepController::TopLayer);
        f.Bind("SplashAnim", &StepController::SplashAnim);
        f.State("Count_Cont1", &StepController::Count_Cont1);
        f.State("Count_Cont2", &StepController::Count_Cont2);
        f.Bind("FillBar", &StepController::FillBar);
        f.Bind("MyCake", &StepController::MyCake).Required();
        f.State("selectedLayer", &StepController::selectedLayer);
        f.Bind("SplashColors", &StepController::SplashColors);
        f.Bind("SplahAnim", &StepController::SplahAnim);
        f.Bind("ScreenSplash", &StepController::ScreenSplash);
        f.Bind("ScreenSplash_Drops", &StepController::ScreenSplash_Drops);
        f.Bind("MainPanel", &StepController::MainPanel);
        f.Bind("OrderComPop", &StepController::OrderComPop);
        f.Bind("OrderCheckPop", &StepController::OrderCheckPop);
        f.Bind("ConfettiPAr", &StepController::ConfettiPAr);
        f.Bind("BgImage", &StepController::BgImage);
        f.Bind("BgSps", &StepController::BgSps);
        f.Bind("SideBtns", &StepController::SideBtns);
        f.Bind("LeftBtns", &StepController::LeftBtns);
        if (p.setsPlate) {
            f.Bind("CakePlate", &StepController::CakePlate);
            f.Bind("AllPlates", &StepController::AllPlates);
        }
        f.State("MaskCount", &StepController::MaskCount);
        f.State("PressBool", &StepController::PressBool);
        f.State("RollingBool", &StepController::RollingBool);
        f.State("Dragging", &StepController::Dragging);
        f.Bind("GifBtn", &StepController::GifBtn);
        if (masks) {
            f.Bind("CreamMaskParent", &StepController::CreamMaskParent);
            f.Bind("CreamMaksCols", &StepController::CreamMaksCols);
            f.Bind("CakeCream", &StepController::CakeCream);
            f.Bind("FrontIcing", &StepController::FrontIcing);
            f.Bind("IcingMaskParent", &StepController::IcingMaskParent);
            f.Bind("IcingMaksCols", &StepController::IcingMaksCols);
            f.Bind("CakeCream2", &StepController::CakeCream2);
            f.Bind("FrontIcing2", &StepController::FrontIcing2);
        }
        f.Bind("ObjToFalse", &StepController::ObjToFalse);
        f.Bind("CreamDrops", &StepController::CreamDrops);
        f.Bind("DirtyPlate", &StepController::DirtyPlate);
        f.Bind("EatingCake", &StepController::EatingCake);
        f.Bind("RetBtn", &StepController::RetBtn);
        f.State("oo", &StepController::oo);
        f.State("oo2", &StepController::oo2);
        if (p.showsHearts) f.Bind("HeartBarText", &StepController::HeartBarText);
        if (p.failStart == FailStart::AtOnce) f.Bind("SplashBtn", &StepController::SplashBtn);
        if (p.paintsFreely) {
            f.Bind("BaseLayer", &StepController::BaseLayer);
            f.Bind("FaceCream", &StepController::FaceCream);
            f.Bind("Cont11", &StepController::Cont11);
        }
        if (p.ownParticles) f.Bind("TaskParticles", &StepController::TaskParticles);
        f.Bind("OnTopOfCake", &StepController::OnTopOfCake);
        f.Bind("TopLayerRise", &StepController::TopLayerRise);
        f.Method("NextBtn_Click", &StepController::NextBtn_Click);
        f.Method("ContinueClick", &StepController::ContinueClick);
        f.Method("Retry_Click", &StepController::Retry_Click);
        if (p.failStart == FailStart::AtOnce) f.Method("SplshBtn_Click", &StepController::SplashButton_Click);
    }

private:
    Sequence RollingWorkRun();
    Sequence TopLayerRun();
    Sequence ToppingRun(Node* obj);
    // Puts this screen's foil offers away (a wrap already running finishes).
    void WithdrawFoilOffers();
    Sequence SplashWithItemRun(Node* obj);
    Sequence ScreenSplashRun();
    Sequence ConfettiRun();
    void FailAtOnce();
    void CountTopping();
    void PopIn(Node* target, size_t piece);
    void EndPaintingStep(SpriteRenderer* sprite, SpriteRenderer* secondTier, Node* maskParent, Node* maskCols);
    void SeatOnTop();

    const ControllerPolicy& policy_;
    SequenceHandle splashRun_;
    SequenceHandle confettiRun_;
    bool reloading_ = false;
    bool failedAtOnce_ = false;
    bool layerOnCake_ = false;  // a top layer was dropped onto the cake
};

}  // namespace cs
