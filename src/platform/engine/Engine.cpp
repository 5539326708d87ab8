// The engine and its frame loop; see Engine.h for the order of a frame.
#include "platform/engine/Engine.h"

#include <fstream>
#include <algorithm>
#include <cassert>
#include <fstream>
#include <limits>

#include "platform/engine/GrownUpSwitches.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/engine/ScrollView.h"

namespace cs {

// Owns the scenes, node lifecycle, pointer dispatch and frame clock of a running game. Frame()
// drives it: one call settles time and input, runs starts, fixed steps, pointer events, updates,
// sequences and tweens in a fixed order, then carries out the destroys and scene switches asked
// for on the way and commits the store. Components enter through ActivateComponent, which puts
// them into live_ and pendingStarts_; the loops walk those lists, and DeactivateComponent takes
// them out again. Destroy and LoadScene only queue work, so game code can call them in the middle
// of a walk, while UnloadScene acts at once.
extern Services* g_services;

namespace {
// Set by the constructor and cleared by the destructor. Components reach their engine through it,
// so it must stay valid while scenes are being torn down.
Engine* g_engine = nullptr;
// Marks a component that has no slot in live_. As the largest size_t it fails the bounds test in
// DeactivateComponent before it could be used as an index.
constexpr size_t kNoIndex = static_cast<size_t>(-1);
// Nodes a background load builds per frame: enough to load a large scene in well under a second
// of frames, small enough that a frame never stalls on it.
constexpr size_t kAsyncBuildBudget = 600;
// Fixed steps owed within this margin count as owed: 1/60 s frames must give 5 steps per 6 frames.
constexpr double kStepEpsilon = 1e-7;
}  // namespace

// Names need not be unique: the first match in root order wins. Roots already marked destroyed are
// passed over.
Node* Scene::FindRoot(std::string_view rootName) const {
    for (const auto& r : roots_)
        if (r->name == rootName && !r->IsDestroyed()) return r.get();
    return nullptr;
}

Node* Scene::FindPath(std::string_view path) const {
    // For "Shop/Door/Handle" the root is "Shop" and Find gets "Door/Handle". Without a slash, npos
    // makes substr take the whole path, and the root itself is the answer.
    const size_t slash = path.find('/');
    Node* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    return root->Find(path.substr(slash + 1));
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
    // A refused start is logged with the object's path and gives back an empty handle. This
    // matches OnHierarchyDeactivated, which stops the sequences of an object that goes inactive.
    if (!node || !node->ActiveInHierarchy() || IsDestroyed()) {
        Log("a sequence cannot start on an inactive object: " + (node ? node->Path() : std::string("?")));
        return {};
    }
    return Engine::Current().Sequences().Start(this, std::move(sequence));
}

void Behaviour::StopSequence(const SequenceHandle& handle) { Engine::Current().Sequences().Stop(handle); }
void Behaviour::StopAllSequences() { Engine::Current().Sequences().StopAllOf(this); }

void Component::SetEnabled(bool enabled) {
    // Setting the same value again must not reach the engine, so handlers hear real changes only.
    // A destroyed component can no longer be switched either way.
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    // The flag is kept even with no engine running. With one, OnEnable or OnDisable follows at
    // once if the node is active in its hierarchy, and otherwise when it becomes active.
    if (Engine::HasCurrent()) Engine::Current().OnComponentEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && !destroyed_ && node && node->ActiveInHierarchy(); }

const std::string& Component::TypeName() const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::string unknown = "?";
    return type_ ? type_->name : unknown;
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), services_(config_.services ? config_.services : std::make_shared<Services>()) {
    assert(!g_engine && "one engine at a time");
    // Both globals are set before the rest of the constructor, so whatever it calls can already
    // find the engine and its services.
    g_engine = this;
    g_services = services_.get();
    RegisterEngineComponents();
    // Each service left null in the config gets a stand-alone default here. The clock comes early
    // because later members, such as the analytics time stamp, read it.
    clock_ = config_.clock ? config_.clock : std::make_shared<SystemWallClock>();
    network_ = config_.network ? config_.network : std::make_shared<ManualReachability>();
    remote_ = config_.remote ? config_.remote : std::make_shared<RemoteSettings>();
    memory_ = config_.memory ? config_.memory
                             : config_.headless ? std::shared_ptr<MemoryInfo>(std::make_shared<ManualMemoryInfo>())
                                                : std::shared_ptr<MemoryInfo>(std::make_shared<ProcMemoryInfo>());
    if (config_.ping) {
        ping_ = config_.ping;
    } else {
        // The ping target is the packager's choice; with none named every ping times out.
        std::string configText;
        if (!config_.contentDir.empty()) {
            std::ifstream in(config_.contentDir / "config.json", std::ios::binary);
            // A config.json that cannot be opened leaves the text empty instead of raising an
            // error, and ParsePingTarget is then given that empty text.
            configText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ping_ = std::make_shared<TcpPing>(ParsePingTarget(configText));
    }
    http_ = config_.http ? config_.http : std::make_shared<ScriptedHttpClient>();
    // Counts the engines made in this process, not the starts of the app: the first engine gets
    // run id 1, and one made after it was closed gets 2.
    static uint64_t runs = 0;
    runId_ = ++runs;
    analytics_ = std::make_unique<LocalAnalytics>(config_.dataDir, [this] { return FormatIsoLocal(clock_->Now()); });
    analyticsSinks_ = analytics_->Sinks();
    random_.Seed(config_.seed);
    tweens_.random = &random_;
    store_.SetLogger([this](const std::string& line) { services_->Record(Channel::Logs, line); });
    if (!config_.contentDir.empty()) {
        std::filesystem::path sounds = config_.soundsDir;
        std::error_code ec;
        if (sounds.empty()) sounds = config_.contentDir / "sounds" / "rendered";
        // Three places are tried: the configured folder, then sounds/rendered inside the content,
        // and the build directory when the chosen one is not a directory. Passing ec makes a
        // missing path answer false instead of throwing.
        if (!std::filesystem::is_directory(sounds, ec)) sounds = std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds";
        assets_.Scan(config_.contentDir, sounds);
        for (const std::string& p : assets_.problems) Log("content: " + p);
        if (std::string problem = contentConfig_.Load(config_.contentDir / "config.json"); !problem.empty()) Log(problem);
        LoadBuildList();
    }
    if (!config_.systemConfig.empty())
        for (const std::string& problem : systemSwitches_.Load(config_.systemConfig, GrownUpSwitchConfigKeys())) Log(problem);
    std::string storeNotice;
    if (!config_.dataDir.empty()) {
        // The store logs its own trouble, once; the grown-up also sees a notice when saving cannot work.
        const ProgressStore::OpenReport report = store_.Open(config_.dataDir / "progress.db");
        // Kept until the end of the constructor, when both starting scenes exist and the sequence
        // clock is set. Notifications use the same file and are opened only if the store reported
        // success.
        storeNotice = report.notice;
        if (report.ok) notifications_.Open(config_.dataDir / "progress.db");
    }
    // This scene must stay in slot 0. Scene switches and UnloadScene begin at index 1, and
    // KeepAcrossLoads moves roots into scenes_[0], so putting anything before it would break all
    // three.
    auto keep = std::make_unique<Scene>();
    keep->name = "DontDestroyOnLoad";
    keep->loaded_ = true;
    scenes_.push_back(std::move(keep));
    // Gives CreateNode an active scene to put new roots in before any scene is loaded. The first
    // non-additive load unloads it like any other.
    auto first = std::make_unique<Scene>();
    first->name = "Untitled";
    first->loaded_ = true;
    activeScene_ = first.get();
    scenes_.push_back(std::move(first));
    sequences_.SetClock(0, 0.0, 0.0);
    if (!storeNotice.empty()) ShowScreenNotice(*this, storeNotice);
}

// Scenes go from the last index down, since UnloadSceneNow erases the one it is given and the
// lower indexes must stay valid; slot 0 is emptied but stays in the list. The globals are cleared
// last, so OnDestroy handlers can still call Current() and write to the open store.
Engine::~Engine() {
    // Close the app as a player would: objects hear OnDisable/OnDestroy, the store is committed.
    for (size_t i = scenes_.size(); i-- > 0;) UnloadSceneNow(scenes_[i].get());
    sequences_.StopAll();
    tweens_.KillAll();
    http_->Abandon();  // answers still on their way would reach objects already gone
    // Hooks may have been added by facilities, so they are dropped before the facilities
    // themselves go.
    betweenFrames_.clear();
    // Facilities go last made, first destroyed: a later one may lean on an earlier one.
    while (!facilities_.empty()) facilities_.pop_back();
    store_.Commit();
    store_.Close();
    if (g_services == services_.get()) g_services = nullptr;
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Current() {
    assert(g_engine && "no engine is running");
    return *g_engine;
}

bool Engine::HasCurrent() { return g_engine != nullptr; }

void Engine::SetScreenSize(int w, int h) {
    // Zero or negative sizes become 1, so the scale and band arithmetic in PlayArea has a real
    // width and height to work with.
    config_.screenWidth = std::max(1, w);
    config_.screenHeight = std::max(1, h);
}

// The height is given in pixels of the 1080 by 1920 reference layout; PlayArea scales it to the
// real screen on each call, so a resize needs no new reservation. Zero or a negative value removes
// the band.
void Engine::ReserveScreenBand(ScreenEdge edge, float referencePixels) {
    (edge == ScreenEdge::Bottom ? reservedBottom_ : reservedTop_) = std::max(0.0f, referencePixels);
}

// Y grows upwards from the bottom edge. With a bottom band that comes to 150 pixels, y = 149 is in
// the band and y = 150 is already play area. Points off the screen are in no band.
bool Engine::InReservedBand(Vec2 screen) const {
    if (reservedBottom_ <= 0.0f && reservedTop_ <= 0.0f) return false;
    const Rect area = PlayArea();
    const bool acrossScreen = screen.x >= 0.0f && screen.x <= static_cast<float>(ScreenWidth());
    return acrossScreen && ((screen.y >= 0.0f && screen.y < area.y) ||
                            (screen.y > area.y + area.h && screen.y <= static_cast<float>(ScreenHeight())));
}

Rect Engine::PlayArea() const {
    const float w = static_cast<float>(ScreenWidth());
    const float h = static_cast<float>(ScreenHeight());
    const float scale = CanvasScaleFactor({w, h}, {1080.0f, 1920.0f}, 0.5f);
    float bottom = reservedBottom_ * scale;
    float top = reservedTop_ * scale;
    // Bands never take more than half the screen: the game stays playable on a tiny window.
    const float most = h * 0.5f;
    // Both bands shrink by one factor, which keeps their proportion. On a screen 1000 high, bands
    // of 400 and 200 exceed 500, so the factor is 0.833, they become about 333 and 167, and 500
    // remain for play.
    if (bottom + top > most) {
        const float shrink = most / (bottom + top);
        bottom *= shrink;
        top *= shrink;
    }
    return Rect{0.0f, bottom, w, h - bottom - top};
}

// The position of a name in the list is its build index, used by LoadScene(int) and by the
// buildIndex of built scenes. Content without a build.json is allowed and leaves the list empty; a
// file that cannot be read or has the wrong shape is logged.
void Engine::LoadBuildList() {
    const std::filesystem::path file = config_.contentDir / "scenes" / "build.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    Json j;
    std::string error;
    if (!ReadJsonFile(file, j, error)) {
        Log("content: " + error);
        return;
    }
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        Log("content: scenes/build.json must be {\"scenes\": [names in build order]}");
        return;
    }
    for (const Json& s : j["scenes"])
        if (s.is_string()) buildList_.push_back(s.get<std::string>());
}

// ---------------------------------------------------------------- the frame loop

void Engine::Frame(const FrameInput& input, float realDt) {
    // Game time must not run backwards, so a negative step counts as zero.
    realDt = std::max(realDt, 0.0f);
    // A hook may add another hook (a facility made on first use): index, not iterators.
    for (size_t i = 0; i < betweenFrames_.size(); ++i) {
        // A copy, because a hook that adds another may make the vector reallocate while it is
        // still running.
        auto hook = betweenFrames_[i];
        hook(realDt);
    }
    time_.unscaledDeltaTime = realDt;
    // timeScale touches only the scaled clock. At 0 the game stands still: deltaTime is 0 and no
    // fixed steps fall due, while unscaledTime moves on.
    time_.deltaTime = realDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDt;
    ++time_.frameCount;
    // In a headless run a manual wall clock follows the frames, so the date moves with the
    // simulated time. Outside headless it is left to whoever set it.
    if (auto* manual = dynamic_cast<ManualWallClock*>(clock_.get()); manual && config_.headless) manual->Advance(realDt);

    // Must be read before input_ is replaced: press and release are the differences between the
    // last frame's held state and the new one.
    prevPointerHeld_ = input_.pointerHeld;
    input_ = focusRing_.Steer(*this, input, realDt);  // keys and a gamepad press through the pointer
    pointerDownThisFrame_ = input_.pointerHeld && !prevPointerHeld_;
    pointerUpThisFrame_ = !input_.pointerHeld && prevPointerHeld_;
    SharePointerWithCovers();

    // Set before anything below can start a sequence, so that one started during this frame sees
    // this frame's time and not the last one's.
    sequences_.SetClock(time_.frameCount, time_.time, time_.unscaledTime);
    // Between frames: downloads that finished since the last frame reach the game here.
    http_->DeliverFinished();
    StepAsyncLoads();
    // Runs what was queued since the last frame, so those components take part in the fixed steps.
    // The second call, after DispatchPointer, does the same for what a click has just created,
    // which then gets Start and Update in this frame.
    RunPendingStarts();
    RunFixedSteps();
    DispatchPointer();
    RunPendingStarts();
    ForEachLive([](Component* c) { c->Update(); });
    sequences_.ResumeDue(time_.frameCount, time_.time, time_.unscaledTime);
    tweens_.Update(time_.deltaTime);
    ForEachLive([](Component* c) { c->LateUpdate(); });
    if (drawHook) drawHook();
    sequences_.ResumeEndOfFrame(time_.frameCount);
    // Destroys wait until updates, drawing and end-of-frame sequences are over, so a queued object
    // stays usable for the rest of its frame. Scene loads follow, and the store is committed last,
    // so what OnDestroy and Start handlers wrote is included.
    ProcessDestroys();
    ProcessSceneLoads();
    CommitStore();
}

void Engine::CommitStore() {
    store_.Commit();
    // Saving that stops working during play (a full disk) gets the same calm notice as at the start.
    if (const std::string notice = store_.TakeNotice(); !notice.empty()) ShowScreenNotice(*this, notice);
}

// The count is taken once: components that go live during the walk wait for the next one. Those
// switched off during it leave a null in their slot instead of being erased, so the indexes of the
// others hold. Components without their Start are skipped.
void Engine::ForEachLive(const std::function<void(Component*)>& fn) {
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = live_[i];
        if (!c || !c->started_ || c->destroyed_) continue;
        fn(c);
    }
    // The holes are closed only after the walk, in order. From [A, null, B], B moves to slot 1 and
    // its liveIndex_ must move with it, or DeactivateComponent would no longer find it.
    if (liveDirty_) {
        size_t w = 0;
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i]) {
                live_[i]->liveIndex_ = w;
                live_[w++] = live_[i];
            }
        live_.resize(w);
        liveDirty_ = false;
    }
}

void Engine::RunPendingStarts() {
    // A Start may create components with a Start of their own. Swapping the list out keeps the
    // batch stable while new entries arrive, and the outer loop runs until none are left.
    while (!pendingStarts_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStarts_);
        for (Component* c : batch) {
            // Cleared before the checks, so that a component disabled before its Start can be
            // queued again by ActivateComponent.
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_) continue;
            if (!c->enableCalled_) continue;  // disabled before its start: queued again when enabled
            c->started_ = true;
            c->Start();
        }
    }
}

// Turns uneven frame times into equal steps and carries the rest over. With a 0.02 s step and 1/60
// s frames, the first frame gives no step, the second reaches 0.0333 s and gives one, keeping
// 0.0133 s, and after six frames 0.1 s have given five.
void Engine::RunFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const float frameDelta = time_.deltaTime;
    while (fixedAccumulator_ + kStepEpsilon >= kFixedDeltaTime) {
        if (steps == kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0.0;  // one slow frame must not snowball into the next ones
            break;
        }
        fixedAccumulator_ -= kFixedDeltaTime;
        ++steps;
        // FixedUpdate code reads the same deltaTime field as Update, so it holds the fixed step
        // during the loop and the frame's own value is put back afterwards.
        time_.deltaTime = kFixedDeltaTime;
        time_.fixedTime += kFixedDeltaTime;
        ForEachLive([](Component* c) { c->FixedUpdate(); });
        physics_.Step();
    }
    // The margin lets a step run a hair early, which can leave the remainder just below zero.
    if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    time_.deltaTime = frameDelta;
    time_.fixedStepsThisFrame = steps;
}

// ---------------------------------------------------------------- screen covers

void Engine::AddScreenCover(ScreenCover* cover) {
    // Removing first avoids a double entry and moves a cover added again to the end, where
    // ShownCover looks first. The list only points at covers and does not own them.
    RemoveScreenCover(cover);
    covers_.push_back(cover);
}

void Engine::RemoveScreenCover(ScreenCover* cover) { std::erase(covers_, cover); }

const ScreenCover* Engine::ShownCover() const {
    for (auto it = covers_.rbegin(); it != covers_.rend(); ++it)
        if ((*it)->IsActiveAndEnabled()) return *it;
    return nullptr;
}

// Decided once a frame, before anything of the game runs, so that every reader of the pointer
// (fixed steps, triggers, updates) hears the same press. The covers of this frame are those the
// start of the frame left shown (an advert's overlay is rebuilt between frames).
void Engine::SharePointerWithCovers() {
    const ScreenCover* cover = ShownCover();
    pressCancelled_ = false;
    // A press belongs to whoever is on top when it lands, for as long as it lasts. If the cover
    // goes away with the finger still down, the press stays the cover's, and the game does not get
    // the second half of it.
    if (pointerDownThisFrame_) {
        coverHasPress_ = cover != nullptr;
    } else if (input_.pointerHeld && cover && !coverHasPress_) {
        // A finger of the game's was down as the cover came up: the game hears it lift now, and
        // nothing more of it, however long it stays down.
        coverHasPress_ = true;
        pressCancelled_ = true;
    } else if (!input_.pointerHeld && !pointerUpThisFrame_) {
        coverHasPress_ = false;  // kept through the release frame, so the game hears no release either
    }
    // The key counts as covered even when the cover has no onBack handler.
    backKeyCovered_ = input_.backKey && cover;
    if (backKeyCovered_ && cover->onBack) {
        auto onBack = cover->onBack;  // the overlay may be rebuilt by the call
        onBack();
    }
}

// One press has one target: the node hit when it began is kept in pressed_ and gets the drags and
// the release wherever the pointer goes. A release or cancel is handled first, then a new press,
// and what remains is a held pointer.
void Engine::DispatchPointer() {
    tapUnanswered_ = false;
    // A press whose node was destroyed since the last frame is dropped, so neither release nor
    // click is sent for it.
    if (pressed_ && (pressed_->IsDestroyed() || pressed_->Id() != pressedId_)) pressed_ = nullptr;
    if (!pointerDownThisFrame_ && !pointerUpThisFrame_ && !(input_.pointerHeld && pressed_)) return;
    PointerEvent ev;
    ev.screenX = input_.pointer.x;
    ev.screenY = input_.pointer.y;
    const Vec2 world = PointerWorld();
    ev.worldX = world.x;
    ev.worldY = world.y;
    // Delivers to the node's own components and does not climb the tree, as TopmostAt has already
    // looked for the ancestor that takes the pointer. The loop uses an index and reads the size
    // each time because a handler may add components.
    auto send = [](Node* n, void (Component::*fn)(const PointerEvent&), const PointerEvent& e) {
        if (!n || !n->ActiveInHierarchy()) return;
        for (size_t i = 0; i < n->Components().size(); ++i) {
            Component* c = n->Components()[i].get();
            if (c->IsActiveAndEnabled()) (c->*fn)(e);
        }
    };
    if (pressCancelled_ || pointerUpThisFrame_) {
        Node* target = pressed_;
        // Cleared before any handler runs. After a cancelled press this also stops the drags,
        // because a pointer still held with no pressed_ node leaves this method early.
        pressed_ = nullptr;
        if (!target) return;
        const Button* button = target->Get<Button>();
        // Read before OnPointerUp, since that handler may switch the button off or destroy it.
        const bool wasButton = button && button->IsActiveAndEnabled() && button->interactable;
        send(target, &Component::OnPointerUp, ev);
        // A press a cover came up over is let go as a finger leaving the screen: never a click.
        // A finger that did not move taps what it pressed, also when that slid on under it (a sheet
        // still springing in): a child pressed it, and a moving button must not swallow the tap.
        const float slop = 0.012f * static_cast<float>(std::min(ScreenWidth(), ScreenHeight()));
        // Squared lengths avoid a square root. On a 1080 by 1920 screen the slop is 12.96 pixels,
        // or 167.96 squared: a move of (9, 9) gives 162 and still counts as staying, (10, 10)
        // gives 200 and does not.
        const float dx = input_.pointer.x - pressedAt_.x, dy = input_.pointer.y - pressedAt_.y;
        const bool stayed = dx * dx + dy * dy <= slop * slop;
        const bool clicked = !pressCancelled_ && !target->IsDestroyed() && (stayed || HitTest(input_.pointer) == target);
        if (clicked) send(target, &Component::OnPointerClick, ev);
        EndPressAnswer(target, clicked, wasButton);
        return;
    }
    if (pointerDownThisFrame_) {
        pressed_ = HitTest(input_.pointer);
        pressedId_ = pressed_ ? pressed_->Id() : 0;
        pressedAt_ = input_.pointer;
        // Comes before OnPointerDown, because it notes how many sounds have been recorded so far.
        // A sound the handler plays must count as an answer to this press.
        StartPressAnswer(pressed_);
        send(pressed_, &Component::OnPointerDown, ev);
        return;
    }
    // Sent in each frame the pointer is held after the press, even if it has not moved.
    send(pressed_, &Component::OnPointerDrag, ev);
}

// ---------------------------------------------------------------- the press answer

namespace {
constexpr float kPressDepth = 0.08f;     // how much smaller a pressed node is drawn
constexpr double kPressSpring = 0.16;    // seconds it takes to spring back
}  // namespace

// Chooses which node is drawn smaller while pressed. Buttons and triggers stay down until the
// release; other behaviours that take the pointer only dip and spring back. Any earlier pulse ends
// here, even when the new press hit nothing.
void Engine::StartPressAnswer(Node* target) {
    pulse_ = nullptr;
    if (!target) return;
    bool answers = false, holds = false;
    for (const auto& c : target->Components()) {
        if (!c->IsActiveAndEnabled() || !c->Type() || !(c->Type()->takesPointer || c->Type()->pointerHandlers)) continue;
        if (const auto* b = dynamic_cast<const Button*>(c.get())) {
            if (b->interactable) answers = holds = true;  // a switched-off button stays still
        } else if (dynamic_cast<const PointerTrigger*>(c.get())) {
            answers = holds = true;
        } else if (c->Type()->isBehaviour) {
            answers = true;  // a list's own scrolling is its answer; game pieces dip once
        }
    }
    if (!answers) return;
    pulse_ = target;
    pulseId_ = target->Id();
    pulseHolds_ = holds;
    pulseDownAt_ = time_.unscaledTime;
    // A value below zero means still held. PressScale and EndPressAnswer both test for that, and a
    // dip that does not hold starts springing back at once.
    pulseUpAt_ = holds ? -1.0 : time_.unscaledTime;
    soundsAtPress_ = services_->Recorded(Channel::Sounds);
}

// Starts the spring back, then checks whether a clicked button made itself heard. If the sound
// channel had 40 entries at the press and has 42 now, entries 40 and 41 are searched for a "play "
// line; with none, tapUnanswered_ is set until the next DispatchPointer.
void Engine::EndPressAnswer(Node* target, bool clicked, bool wasButton) {
    if (target == pulse_ && pulseUpAt_ < 0.0) pulseUpAt_ = time_.unscaledTime;
    if (!clicked || !wasButton || target != pulse_) return;
    bool played = false;
    for (uint64_t i = soundsAtPress_; i < services_->Recorded(Channel::Sounds) && !played; ++i) {
        const ServiceEntry* sound = services_->At(Channel::Sounds, i);
        played = !sound || sound->text.starts_with("play ");  // one dropped since the press: many were made
    }
    tapUnanswered_ = !played;
}

float Engine::PressScale(const Node& node) const {
    // The pulse is not cleared when its node goes, so the id is compared as well as the address:
    // another node at the same address must not be drawn smaller.
    if (&node != pulse_ || node.Id() != pulseId_ || node.IsDestroyed()) return 1.0f;
    if (pulseUpAt_ < 0.0) return 1.0f - kPressDepth;
    const double since = time_.unscaledTime - pulseUpAt_;
    if (since >= kPressSpring) return 1.0f;
    const float left = 1.0f - static_cast<float>(since / kPressSpring);
    // Springs back fast at first and then settles. Held, the scale is 0.92; halfway through, 0.08
    // s after the release, left is 0.5 and the scale is 1 - 0.08 * 0.25 = 0.98.
    return 1.0f - kPressDepth * left * left;
}

// Without a main camera, screen coordinates are passed on as world coordinates.
Vec2 Engine::PointerWorld() const {
    const Camera* cam = Camera::Main();
    return cam ? cam->ScreenToWorld(input_.pointer) : input_.pointer;
}

// ---------------------------------------------------------------- hit testing

namespace {
// The point is taken into the node's own space, so a rotated or scaled rectangle needs no special
// case. Points exactly on an edge count as inside.
bool UiContains(const Node* n, Vec2 screen) {
    const Vec2 local = n->WorldMatrix().Inverse().Apply(screen);
    const Vec2 min = n->RectMin();
    const Vec2 size = n->RectSize();
    return local.x >= min.x && local.x <= min.x + size.x && local.y >= min.y && local.y <= min.y + size.y;
}
}  // namespace

// Canvases may sit anywhere in a tree (a decoration screen brings its own under a world object).
constexpr int kNotInCanvas = std::numeric_limits<int>::min();

// Walks depth first, parents before children, and numbers the nodes as it goes, so of two hits
// with the same sorting order the one visited later lies on top. canvasOrder is passed by value: a
// nested canvas changes it for its own subtree only.
void Engine::CollectHits(Node* node, Vec2 screen, std::vector<std::pair<std::pair<int, uint64_t>, Node*>>& hits,
                         uint64_t& counter, int canvasOrder, bool behindWorld) const {
    if (!node->ActiveInHierarchy()) return;
    // A scrolling viewport clips: what is scrolled out of it takes no touches.
    if (const ScrollView* view = node->Get<ScrollView>(); view && view->Enabled() && node->IsUi() && !UiContains(node, screen))
        return;
    if (const Canvas* canvas = node->Get<Canvas>()) {
        if (!canvas->Enabled()) return;  // a switched-off canvas shows nothing, so it takes no touches
        // The tree is walked once for canvases above the world and once for those behind it. A
        // canvas of the other kind is left out of this pass together with what is below it.
        if (canvas->behindWorld != behindWorld) return;
        // Outside the play area (a band kept free for a banner) the game's canvases show nothing.
        if (!canvas->wholeScreen && canvasOrder == kNotInCanvas && InReservedBand(screen)) return;
        canvasOrder = canvas->sortingOrder;
    }
    ++counter;
    if (node->IsUi() && canvasOrder != kNotInCanvas) {
        // A node adds at most one hit, through its first enabled graphic that accepts touches.
        // Sprites are passed over here, as world objects are found by their colliders in
        // TopmostAt.
        for (const auto& c : node->Components()) {
            const auto* g = dynamic_cast<const Graphic*>(c.get());
            if (!g || !g->IsActiveAndEnabled() || !g->raycastTarget) continue;
            if (dynamic_cast<const SpriteRenderer*>(g)) continue;
            if (UiContains(node, screen)) hits.push_back({{canvasOrder, counter}, node});
            break;
        }
    }
    // Children are tried even if the point missed their parent, since they may reach beyond its
    // rectangle. Only a scroll view, handled above, cuts them off.
    for (const auto& child : node->Children()) CollectHits(child.get(), screen, hits, counter, canvasOrder, behindWorld);
}

Node* Engine::HitTest(Vec2 screen) const {
    Node* hit = TopmostAt(screen);
    // A screen cover takes every touch, even where something of the game would be drawn over it.
    const ScreenCover* cover = ShownCover();
    // Hits on the cover's node or below it pass through, so the controls of the cover itself keep
    // working. Anything else, including no hit at all, becomes the cover's node.
    if (cover && !(hit && (hit == cover->node || hit->IsDescendantOf(cover->node)))) return cover->node;
    return hit;
}

Node* Engine::TopmostAt(Vec2 screen) const {
    // The UI above the world first, then the world's colliders, then backdrop canvases below it.
    auto uiHit = [&](bool behindWorld) -> Node* {
        std::vector<std::pair<std::pair<int, uint64_t>, Node*>> hits;
        uint64_t counter = 0;
        for (Scene* s : LoadedScenes())
            for (const auto& root : s->Roots()) CollectHits(root.get(), screen, hits, counter, kNotInCanvas, behindWorld);
        if (hits.empty()) return nullptr;
        // Pairs compare by sorting order first and by visiting number second: {5, 3} lies above
        // {0, 90}, and {5, 4} above {5, 3}.
        auto top = std::max_element(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The touch goes to the nearest node up the tree that takes pointer events.
        for (Node* n = top->second; n; n = n->Parent())
            for (const auto& c : n->Components())
                if (c->Type() && c->Type()->takesPointer && c->IsActiveAndEnabled()) return n;
        return top->second;  // a plain image still blocks what is behind it
    };
    if (Node* hit = uiHit(false)) return hit;
    if (const Camera* cam = Camera::Main(); cam && !InReservedBand(screen)) {
        const Vec2 world = cam->ScreenToWorld(screen);
        Node* best = nullptr;
        int bestOrder = 0;
        for (Collider2D* c : physics_.CollidersAt(world)) {
            const int order = DrawOrderOf(c->node);
            // With equal orders the later collider in the list wins, because the comparison is >=.
            if (!best || order >= bestOrder) {
                best = c->node;
                bestOrder = order;
            }
        }
        if (best) return best;
    }
    return uiHit(true);
}

int Engine::DrawOrderOf(const Node* node) const {
    if (!node) return 0;
    if (const auto* g = node->Get<Graphic>()) return g->order;
    return 0;
}

// Gives a point at which the node can be touched: the centre of a UI rectangle, or for a world
// object the centre of its collider if it has one. A polygon uses the average of its corners, so
// (0,0), (2,0), (2,2), (0,2) gives (1,1).
Vec2 Engine::ScreenPointOf(const Node* node) const {
    if (!node) return {};
    if (node->IsUi()) {
        const Vec2 min = node->RectMin();
        const Vec2 size = node->RectSize();
        return node->WorldMatrix().Apply({min.x + size.x * 0.5f, min.y + size.y * 0.5f});
    }
    Vec2 world = node->Position().XY();
    if (const auto* col = node->Get<Collider2D>()) {
        const WorldShape s = col->Shape();
        if (s.isCircle) world = s.center;
        else if (!s.points.empty()) {
            Vec2 sum{};
            for (Vec2 p : s.points) sum = sum + p;
            world = sum * (1.0f / static_cast<float>(s.points.size()));
        }
    }
    const Camera* cam = Camera::Main();
    return cam ? cam->WorldToScreen(world) : world;
}

// ---------------------------------------------------------------- lifecycle

void Engine::OnComponentAdded(Component* c) {
    // A component added to an inactive node stays asleep until OnHierarchyActivated reaches it.
    if (c->node && c->node->ActiveInHierarchy()) ActivateComponent(c);
}

void Engine::OnComponentEnabledChanged(Component* c) {
    if (!c->node || !c->node->ActiveInHierarchy()) return;
    if (c->enabled_) ActivateComponent(c);
    else DeactivateComponent(c);
}

// Awake runs once, when the node is first active, even if the component itself is disabled.
// OnEnable also needs the enabled flag, and Start is only queued here, for RunPendingStarts to
// call. Calling this again on a component that is already enabled does nothing.
void Engine::ActivateComponent(Component* c) {
    if (c->destroyed_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        // Numbers components in the order they first wake, not the order they were constructed.
        // LastActiveOfType compares these numbers.
        c->creationIndex_ = nextCreationIndex_++;
        c->RegisterInstance();
        c->Awake();
        if (c->destroyed_ || !c->node->ActiveInHierarchy()) return;  // Awake switched it off again
    }
    // Awake may itself have switched the component off and on, which already ran OnEnable through
    // a nested call. enableCalled_ keeps it from running twice.
    if (!c->enabled_ || c->enableCalled_) return;
    // The flag and the live_ slot are set before OnEnable, so a component that disables itself
    // there is taken out properly. Its Start is still queued below, and RunPendingStarts passes
    // over it.
    c->enableCalled_ = true;
    c->liveIndex_ = live_.size();
    live_.push_back(c);
    c->OnEnable();
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.push_back(c);
    }
}

void Engine::DeactivateComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    if (c->liveIndex_ < live_.size() && live_[c->liveIndex_] == c) {
        // A null instead of an erase, because this can happen while ForEachLive walks the list.
        // liveDirty_ asks for the holes to be closed afterwards.
        live_[c->liveIndex_] = nullptr;
        liveDirty_ = true;
    }
    c->liveIndex_ = kNoIndex;
    c->OnDisable();
}

void Engine::OnHierarchyActivated(Node* node) {
    for (size_t i = 0; i < node->components_.size(); ++i) {
        // Checked before each component, since an Awake or OnEnable may switch the node off again;
        // the rest then stay asleep.
        if (!node->activeInHierarchy_) return;
        ActivateComponent(node->components_[i].get());
    }
}

void Engine::OnHierarchyDeactivated(Node* node) {
    for (size_t i = 0; i < node->components_.size(); ++i) {
        Component* c = node->components_[i].get();
        // Sequences stop with their object, whether or not the behaviour itself was enabled.
        if (c->awoken_) sequences_.StopAllOf(c);
        DeactivateComponent(c);
    }
}

// ---------------------------------------------------------------- objects

Node* Engine::CreateNode(std::string name, Node* parent) {
    auto n = std::make_unique<Node>(std::move(name));
    Node* raw = n.get();
    if (parent) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        parent->children_.push_back(std::move(n));
        raw->SetHierarchyActive(parent->activeInHierarchy_, true);
    } else {
        // After the only game scene has been unloaded there is no active scene, and back() is then
        // the scene in slot 0.
        Scene* s = activeScene_ ? activeScene_ : scenes_.back().get();
        raw->scene_ = s;
        s->roots_.push_back(std::move(n));
        raw->SetHierarchyActive(s->loaded_, true);
    }
    return raw;
}

// First of the two passes of Instantiate: it makes nodes and components and records each original
// with its copy, but copies no component fields. A field may point to a part later in the tree, so
// the map has to be complete first.
struct Engine::Cloner {
    static std::unique_ptr<Node> Clone(const Node* src, CloneMap& map, std::vector<std::pair<Component*, const Component*>>& comps) {
        auto n = std::make_unique<Node>(src->name);
        n->tag = src->tag;
        n->activeSelf_ = src->activeSelf_;
        n->localPosition_ = src->localPosition_;
        n->localScale_ = src->localScale_;
        n->localRotationDeg_ = src->localRotationDeg_;
        n->rect_ = src->rect_;
        map[src] = n.get();
        for (const auto& c : src->components_) {
            if (c->destroyed_ || !c->type_) continue;
            std::unique_ptr<Component> copy = ComponentRegistry::Get().Create(*c->type_);
            // Written straight to the member, not through SetEnabled, so no callback runs on a
            // half-made copy.
            copy->enabled_ = c->enabled_;
            copy->node = n.get();
            map[c.get()] = copy.get();
            comps.push_back({copy.get(), c.get()});
            n->components_.push_back(std::move(copy));
        }
        for (const auto& child : src->children_) {
            if (child->destroyed_) continue;
            std::unique_ptr<Node> cc = Clone(child.get(), map, comps);
            cc->parent_ = n.get();
            n->children_.push_back(std::move(cc));
        }
        return n;
    }
};

// Fills a node whose contents were left out when its scene was built. A failure is logged and kept
// in lastLoadError, and the caller carries on with the shell as it is.
void Engine::BuildDeferredContent(Node* shell) {
    if (!shell || !shell->deferred_ || !shell->scene_) return;
    SceneBuilder builder(assets_, config_.contentDir, &contentCache_);
    std::string error;
    if (!builder.BuildDeferred(*shell->scene_, *shell, error)) {
        lastLoadError = error;
        Log("deferred object '" + shell->Path() + "' did not build: " + error);
    }
}

Node* Engine::Instantiate(const Node* original, Node* parent) {
    if (!original || original->IsDestroyed()) return nullptr;
    // A copy is of the whole object: deferred parts of the original are built first.
    std::function<void(Node*)> buildDeferred = [&](Node* n) {
        if (n->deferred_) BuildDeferredContent(n);
        for (size_t i = 0; i < n->children_.size(); ++i) buildDeferred(n->children_[i].get());
    };
    // The const is cast away because building deferred parts really changes the original: they
    // stay built, and later copies need not build them again.
    buildDeferred(const_cast<Node*>(original));
    CloneMap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    std::unique_ptr<Node> copy = Cloner::Clone(original, map, comps);
    for (auto& [dst, src] : comps) {
        const ComponentType* type = dst->type_;
        // Second pass: the map lets a reference to something inside the original be turned into
        // one to the matching part of the copy.
        for (const FieldInfo& f : type->fields) f.copy(type->self(dst), type->selfConst(src), map);
    }
    Node* raw = copy.get();
    Scene* scene = parent ? parent->scene_ : (activeScene_ ? activeScene_ : scenes_.back().get());
    std::function<void(Node*)> setScene = [&](Node* n) {
        n->scene_ = scene;
        for (const auto& c : n->children_) setScene(c.get());
    };
    setScene(raw);
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(copy));
    } else {
        raw->parent_ = nullptr;
        scene->roots_.push_back(std::move(copy));
    }
    const bool parentActive = parent ? parent->activeInHierarchy_ : scene->loaded_;
    // Comes last, when fields, parent and scene are in place, because this is where Awake and
    // OnEnable run. A copy of a switched-off original stays switched off.
    raw->SetHierarchyActive(raw->activeSelf_ && parentActive, true);
    return raw;
}

// Only queues; ProcessDestroys does the work at the end of the frame. destroyQueued_ lets a second
// call for the same node pass without effect.
void Engine::Destroy(Node* node) {
    if (!node || node->destroyed_ || node->destroyQueued_) return;
    node->destroyQueued_ = true;
    destroyQueue_.push_back(node);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    // The same component may be queued twice. ProcessDestroys skips the second entry, as it is
    // marked destroyed by then.
    destroyComponentQueue_.push_back(component);
}

void Engine::DestroyNodeNow(Node* node) {
    if (node->destroyed_) return;
    // Switching the whole subtree off first means OnDisable comes before OnDestroy, and every
    // component is disabled before the first OnDestroy runs.
    node->SetHierarchyActive(false, true);
    std::function<void(Node*)> finish = [&](Node* n) {
        for (const auto& c : n->components_) {
            if (c->destroyed_) continue;
            sequences_.StopAllOf(c.get());
            // A component that never woke gets no OnDestroy, so the call is paired with Awake.
            if (c->awoken_) c->OnDestroy();
            c->UnregisterInstance();
            c->destroyed_ = true;
        }
        n->destroyed_ = true;
        for (const auto& child : n->children_) finish(child.get());
    };
    finish(node);
    tweens_.KillBelow(node);
    if (pressed_ && pressed_->IsDescendantOf(node)) pressed_ = nullptr;
    // Park it: pointers the game still holds stay valid until the scene goes.
    Scene* scene = node->scene_;
    std::unique_ptr<Node> self;
    // The node is owned by its parent's child list or, as a root, by its scene's root list. It has
    // to leave that list before it can be parked.
    auto& list = node->parent_ ? node->parent_->children_ : (scene ? scene->roots_ : node->children_);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == node) {
            self = std::move(*it);
            list.erase(it);
            break;
        }
    if (self && scene) scene->graveyard_.push_back(std::move(self));
    else if (self) self.release();  // no scene to park it in; never happens for scene objects
}

void Engine::ProcessDestroys() {
    if (destroyQueue_.empty() && destroyComponentQueue_.empty()) return;
    std::vector<Component*> comps;
    // The queues are swapped out, so a Destroy called from an OnDestroy handler lands in a fresh
    // list. Nodes queued while the components are handled still go in this pass, because their
    // queue is taken afterwards.
    comps.swap(destroyComponentQueue_);
    for (Component* c : comps) {
        if (c->destroyed_) continue;
        DeactivateComponent(c);
        sequences_.StopAllOf(c);
        if (c->awoken_) c->OnDestroy();
        c->UnregisterInstance();
        c->destroyed_ = true;
        tweens_.Kill(c);
    }
    std::vector<Node*> nodes;
    nodes.swap(destroyQueue_);
    for (Node* n : nodes) DestroyNodeNow(n);
    std::erase_if(pendingStarts_, [](Component* c) { return c->destroyed_; });
}

// Moves a root into the scene in slot 0, which scene switches pass over. A child is detached from
// its parent first. The scene pointer is changed through the whole subtree, because unloading the
// old scene picks out queued work by it.
void Engine::KeepAcrossLoads(Node* root) {
    if (!root || root->destroyed_) return;
    if (root->parent_) root->SetParent(nullptr, true);
    Scene* keep = scenes_[0].get();
    if (root->scene_ == keep) return;
    auto& list = root->scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == root) {
            std::unique_ptr<Node> self = std::move(*it);
            list.erase(it);
            std::function<void(Node*)> setScene = [&](Node* n) {
                n->scene_ = keep;
                for (const auto& c : n->children_) setScene(c.get());
            };
            setScene(root);
            keep->roots_.push_back(std::move(self));
            return;
        }
}

// The active scene comes first, so searches by name or tag prefer it, and the slot 0 scene comes
// last. In TopmostAt the same order means that, at equal sorting order, UI in the slot 0 scene is
// on top.
std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    if (activeScene_) out.push_back(activeScene_);
    for (size_t i = 1; i < scenes_.size(); ++i)
        if (scenes_[i].get() != activeScene_) out.push_back(scenes_[i].get());
    out.push_back(scenes_[0].get());
    return out;
}

Scene* Engine::ActiveScene() const { return activeScene_; }

namespace {
// Depth first, with a parent before its children. An inactive node hides its whole subtree from
// the search.
Node* FindFirst(Node* n, const std::function<bool(const Node*)>& match) {
    if (!n->ActiveInHierarchy()) return nullptr;
    if (match(n)) return n;
    for (const auto& c : n->Children())
        if (Node* f = FindFirst(c.get(), match)) return f;
    return nullptr;
}
void CollectActive(Node* n, bool behavioursOnly, std::vector<Component*>& out) {
    if (!n->ActiveInHierarchy()) return;
    for (const auto& c : n->Components())
        if (c->IsActiveAndEnabled() && (!behavioursOnly || (c->Type() && c->Type()->isBehaviour))) out.push_back(c.get());
    for (const auto& child : n->Children()) CollectActive(child.get(), behavioursOnly, out);
}
}  // namespace

Node* Engine::FindByName(std::string_view name) const {
    for (Scene* s : LoadedScenes())
        for (const auto& r : s->Roots())
            if (Node* n = FindFirst(r.get(), [&](const Node* x) { return x->name == name; })) return n;
    return nullptr;
}

Node* Engine::FindByTag(std::string_view tag) const {
    for (Scene* s : LoadedScenes())
        for (const auto& r : s->Roots())
            if (Node* n = FindFirst(r.get(), [&](const Node* x) { return x->tag == tag; })) return n;
    return nullptr;
}

std::vector<Component*> Engine::ActiveComponents(bool behavioursOnly) const {
    std::vector<Component*> out;
    for (Scene* s : LoadedScenes())
        for (const auto& r : s->Roots()) CollectActive(r.get(), behavioursOnly, out);
    return out;
}

Component* Engine::LastActiveOfType(std::string_view typeName) const {
    Component* best = nullptr;
    // The type name is matched exactly, and among several the one that first woke last is
    // returned. Disabled components do not count.
    for (Component* c : ActiveComponents(false))
        if (c->TypeName() == typeName && (!best || c->CreationIndex() > best->CreationIndex())) best = c;
    return best;
}

// ---------------------------------------------------------------- scenes

std::filesystem::path Engine::SceneFile(std::string_view name) const {
    return config_.contentDir / "scenes" / (std::string(name) + ".json");
}

// An index outside the list gives an empty name, which LoadScene(int) reports as a failed load.
std::string Engine::SceneNameOf(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return {};
    return buildList_[static_cast<size_t>(buildIndex)];
}

std::unique_ptr<Scene> Engine::BuildSceneFromFile(const std::filesystem::path& file, std::string& error) {
    SceneBuilder builder(assets_, config_.contentDir);  // its own cache: always reads the file afresh
    return builder.BuildFile(file, file.stem().string(), error);
}

std::unique_ptr<Scene> Engine::BuildScene(std::string_view name, std::string& error) {
    // The name becomes part of a file path, so it is checked before the path is made.
    if (std::string why = CheckContentName(name); !why.empty()) {
        error = "no scene can be named so: " + why;
        return nullptr;
    }
    const std::filesystem::path file = SceneFile(name);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        error = "no scene named '" + std::string(name) + "' (" + file.string() + ")";
        return nullptr;
    }
    SceneBuilder builder(assets_, config_.contentDir, &contentCache_);
    std::unique_ptr<Scene> scene = builder.BuildFile(file, std::string(name), error);
    if (scene) {
        const auto it = std::find(buildList_.begin(), buildList_.end(), name);
        // A scene that is not in the build list still loads, with index -1.
        scene->buildIndex = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
    }
    return scene;
}

// The file is read and built now, but the switch waits for ProcessSceneLoads at the end of the
// frame. A failed build therefore leaves the current scenes alone, and true means built, not yet
// active.
bool Engine::LoadScene(std::string_view name, bool additive) {
    std::string error;
    std::unique_ptr<Scene> scene = BuildScene(name, error);
    if (!scene) {
        lastLoadError = error;
        Log("scene load failed: " + error);
        return false;
    }
    pendingLoads_.push_back({std::move(scene), additive, nullptr});
    return true;
}

bool Engine::LoadScene(int buildIndex, bool additive) {
    const std::string name = SceneNameOf(buildIndex);
    if (name.empty()) {
        lastLoadError = "no scene with build index " + std::to_string(buildIndex);
        Log("scene load failed: " + lastLoadError);
        return false;
    }
    return LoadScene(name, additive);
}

// Kept in the load's work_ and cast back in StepAsyncLoads. The builder is dropped once the scene
// is finished, which is how later frames tell building from waiting for activation.
struct AsyncWork {
    std::unique_ptr<SceneBuilder> builder;
    bool begun = false;
};

// Nothing is read yet, and even a bad name gives back a load. StepAsyncLoads opens the file and
// reports errors through that object.
std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(std::string_view name, bool additive) {
    auto op = std::make_shared<SceneLoad>();
    op->sceneName_ = std::string(name);
    op->additive_ = additive;
    auto work = std::make_shared<AsyncWork>();
    work->builder = std::make_unique<SceneBuilder>(assets_, config_.contentDir, &contentCache_);
    op->work_ = work;
    asyncLoads_.push_back(op);
    return op;
}

// Takes each load one stage further per frame: the first call opens the file, later ones build a
// share of the nodes, and a finished scene waits at 0.9 until allowActivation is set. An error
// marks the load done, so its waiters do not hang.
void Engine::StepAsyncLoads() {
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        std::shared_ptr<SceneLoad> op = asyncLoads_[i];
        if (op->done_ || !op->error_.empty()) continue;
        auto* work = static_cast<AsyncWork*>(op->work_.get());
        if (work && !work->begun) {
            work->begun = true;
            const std::filesystem::path file = SceneFile(op->sceneName_);
            std::error_code ec;
            if (std::string why = CheckContentName(op->sceneName_); !why.empty())
                op->error_ = "no scene can be named so: " + why;
            else if (!std::filesystem::exists(file, ec))
                op->error_ = "no scene named '" + op->sceneName_ + "'";
            else
                work->builder->Begin(file, op->sceneName_, op->error_);
        } else if (work && work->builder) {
            if (work->builder->BuildSome(kAsyncBuildBudget, op->error_) && work->builder->AllBuilt()) {
                op->scene_ = work->builder->Finish(op->error_);
                work->builder.reset();
            }
        }
        if (!op->error_.empty()) {
            Log("scene load failed: " + op->error_);
            lastLoadError = op->error_;
            op->done_ = true;
            continue;
        }
        if (work && work->builder) {
            const size_t total = std::max<size_t>(1, work->builder->TotalNodes());
            // The last tenth is kept for activation: 300 of 1200 nodes gives 0.9 * 0.25 = 0.225.
            // The total is at least 1, so an empty scene does not divide by zero.
            op->progress_ = 0.9f * std::min(1.0f, static_cast<float>(work->builder->BuiltNodes()) / static_cast<float>(total));
            continue;
        }
        op->progress_ = 0.9f;
        if (op->scene_ && op->allowActivation) {
            const auto it = std::find(buildList_.begin(), buildList_.end(), op->sceneName_);
            op->scene_->buildIndex = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
            // Moving the scene out makes the test above false from now on, so the load is queued
            // once. ProcessSceneLoads activates it later in this same frame.
            pendingLoads_.push_back({std::move(op->scene_), op->additive_, op});
        }
    }
    std::erase_if(asyncLoads_, [](const std::shared_ptr<SceneLoad>& op) { return op->done_ || (!op->scene_ && !op->work_); });
}

void Engine::ProcessSceneLoads() {
    if (pendingLoads_.empty()) return;
    std::vector<PendingLoad> loads;
    // Loads asked for by an Awake or OnDestroy during the switch go into a fresh list and wait for
    // the next frame. The loads taken here run in the order they were requested.
    loads.swap(pendingLoads_);
    for (PendingLoad& load : loads) {
        ActivateScene(std::move(load.scene), load.additive);
        if (load.op) {
            load.op->progress_ = 1.0f;
            load.op->done_ = true;
            load.op->work_.reset();
        }
    }
    std::erase_if(asyncLoads_, [](const std::shared_ptr<SceneLoad>& op) { return op->done_; });
    // A loaded scene starts at once (every Awake of the load has run): it is ready before the next
    // frame's input and updates, as it would be had it been there all along.
    RunPendingStarts();
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene, bool additive) {
    if (!additive) {
        // The old scenes go before the new one is added, so their OnDestroy handlers run before
        // its first Awake. Counting down keeps the indexes valid, and slot 0 is spared.
        for (size_t i = scenes_.size(); i-- > 1;) UnloadSceneNow(scenes_[i].get());
        activeScene_ = nullptr;
    }
    Scene* raw = scene.get();
    raw->loaded_ = true;
    scenes_.push_back(std::move(scene));
    // An additive scene leaves the active one in place and becomes active only when there is none.
    if (!additive || !activeScene_) activeScene_ = raw;
    // Copy the root list: an Awake may create or move roots.
    std::vector<Node*> roots;
    for (const auto& r : raw->roots_) roots.push_back(r.get());
    // The conditions are tested anew for each root: an earlier Awake may have destroyed it, put it
    // under another node or moved it to the slot 0 scene.
    for (Node* r : roots)
        if (!r->destroyed_ && r->parent_ == nullptr && r->scene_ == raw) r->SetHierarchyActive(r->activeSelf_, true);
}

// Takes effect at once, not at the end of the frame. With several scenes of one name only the
// first goes, and the scene in slot 0 cannot be named here.
bool Engine::UnloadScene(std::string_view name) {
    for (size_t i = 1; i < scenes_.size(); ++i)
        if (scenes_[i]->name == name) {
            UnloadSceneNow(scenes_[i].get());
            return true;
        }
    return false;
}

void Engine::UnloadSceneNow(Scene* scene) {
    // A copy, because DestroyNodeNow takes each root out of roots_ and parks it in the graveyard.
    // The nodes' memory stays until the scene itself is erased below, so the cleanup in between
    // can still read them.
    std::vector<Node*> roots;
    for (const auto& r : scene->roots_) roots.push_back(r.get());
    for (Node* r : roots) DestroyNodeNow(r);
    for (const auto& a : scene->assets_) tweens_.KillBelow(a.get());
    // Forget everything that points into the scene before its memory goes.
    auto inScene = [scene](const Component* c) { return c->node && c->node->GetScene() == scene; };
    std::erase_if(pendingStarts_, inScene);
    std::erase_if(destroyComponentQueue_, inScene);
    std::erase_if(destroyQueue_, [scene](const Node* n) { return n->GetScene() == scene; });
    if (pressed_ && pressed_->GetScene() == scene) pressed_ = nullptr;
    focusRing_.ForgetScene(scene);
    // The scene in slot 0 is emptied but kept, since other code counts on that slot being there.
    if (scene == scenes_[0].get()) {
        scene->graveyard_.clear();
        scene->assets_.clear();
        return;
    }
    if (activeScene_ == scene) activeScene_ = nullptr;
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it)
        if (it->get() == scene) {
            scenes_.erase(it);
            break;
        }
    // The most recently added of the remaining scenes takes over. With only slot 0 left, there is
    // no active scene.
    if (!activeScene_ && scenes_.size() > 1) activeScene_ = scenes_.back().get();
}

// ---------------------------------------------------------------- app

void Engine::SetFocus(bool focused) {
    // Handlers hear changes only, so a repeated report of the same state neither calls them nor
    // writes the file.
    if (focused_ == focused) return;
    focused_ = focused;
    // Leaving the app is the moment to save: a file that could not be written is tried again at once.
    if (!focused) store_.CommitNow();
    for (Component* c : ActiveComponents(false)) c->OnApplicationFocus(focused);
    if (!focused) store_.CommitNow();  // what the focus handlers wrote is kept too
    if (const std::string notice = store_.TakeNotice(); !notice.empty()) ShowScreenNotice(*this, notice);
}

}  // namespace cs
