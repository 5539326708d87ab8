// The engine: owns the scenes, the frame loop and every service the game reaches (time, random,
// store, tweens, sequences, physics, input, the recorded outside-world services). The window and
// the headless driver are two feeders of the same loop: each hands it one FrameInput per frame.
//
// Order of one frame (Engine::Frame):
//   0. what a screen cover takes of the pointer and the back key (ScreenCover);
//   1. pending Starts;  2. fixed steps (FixedUpdate, then trigger contacts), as many as the
//   scaled time owes, at most kMaxFixedStepsPerFrame;  3. pointer events;  4. Update;
//   5. sequences;  6. tweens;  7. LateUpdate;  8. (drawing, by the window);  9. end-of-frame
//   sequences;  10. destroys, scene loads and activations;  11. store commit.
// Everything runs on one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/services/Analytics.h"
#include "platform/engine/Components.h"
#include "platform/engine/FocusRing.h"
#include "platform/engine/Node.h"
#include "platform/services/MemoryInfo.h"
#include "platform/services/ContentConfig.h"
#include "platform/services/SystemSwitches.h"
#include "platform/engine/GameKeys.h"
#include "platform/services/HttpClient.h"
#include "platform/services/Notifications.h"
#include "platform/services/Ping.h"
#include "platform/engine/Physics2D.h"
#include "platform/store/ProgressStore.h"
#include "platform/services/Random.h"
#include "platform/services/MemoryInfo.h"
#include "platform/services/Ping.h"
#include "platform/services/Reachability.h"
#include "platform/services/RemoteSettings.h"
#include "platform/engine/Sequence.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/services/Services.h"
#include "platform/engine/Tween.h"
#include "platform/services/WallClock.h"

namespace cs {

constexpr float kFixedDeltaTime = 0.02f;
constexpr int kMaxFixedStepsPerFrame = 8;

struct EngineConfig {
    std::filesystem::path contentDir;  // holds scenes/, templates/, art/, sounds/
    std::filesystem::path dataDir;     // the player's data folder; empty: the store lives in memory
    std::filesystem::path cacheDir;    // what may be fetched again (promotion files); empty: the data folder
    std::filesystem::path soundsDir;   // rendered sound clips; empty: found beside the content or the build
    std::filesystem::path systemConfig;  // the administrator's /etc/cakeshop/config.json; empty: none read
    uint64_t seed = 0;
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool headless = true;
    std::shared_ptr<WallClock> clock;  // default: the system clock
    // The device's network and the publisher's settings outlive the app: a restart keeps them.
    std::shared_ptr<Reachability> network;  // default: a ManualReachability, online
    std::shared_ptr<RemoteSettings> remote;  // default: nothing delivered
    std::shared_ptr<MemoryInfo> memory;      // default: a ManualMemoryInfo headless, /proc/meminfo in the window
    std::shared_ptr<PingFacility> ping;      // default: a TcpPing to the host of content/config.json
    std::shared_ptr<HttpClient> http;        // default: a ScriptedHttpClient that answers nothing
    // Where the outside-world reports are recorded. The driver hands every engine of its session
    // the same one, so what was recorded before a restart stays queryable. Default: the engine's own.
    std::shared_ptr<Services> services;
    GameKeys gameKeys;  // the game's keys the store and the vibrator act on (GameKeys.h)

    const std::filesystem::path& CacheDir() const { return cacheDir.empty() ? dataDir : cacheDir; }
};

struct FrameInput {
    bool pointerHeld = false;  // the pointer (mouse button or finger) is down this frame
    Vec2 pointer{};            // screen pixels, origin at the bottom left
    bool backKey = false;      // the device back key was pressed this frame
    float wheel = 0.0f;        // mouse-wheel notches turned this frame, positive away from the player
    ControlsInput controls{};  // what the keyboard and a gamepad hold (FocusRing.h)
};

struct GameTime {
    float deltaTime = 0.0f;          // scaled; the fixed step inside FixedUpdate
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = kFixedDeltaTime;
    float timeScale = 1.0f;          // 0 freezes scaled time, tweens, scaled waits and fixed steps
    double time = 0.0;               // scaled seconds since start
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    uint64_t frameCount = 0;
    int fixedStepsThisFrame = 0;
};

// A scene: a named tree of nodes from a scene file (or the keep-across-loads scene).
class Scene {
public:
    std::string name;
    int buildIndex = -1;
    std::string file;
    const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
    Node* FindRoot(std::string_view rootName) const;
    Node* FindPath(std::string_view path) const;  // "Root/Child/..."
    bool IsLoaded() const { return loaded_; }

private:
    friend class Engine;
    friend class SceneBuilder;
    friend class Node;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<std::unique_ptr<Node>> graveyard_;  // destroyed nodes, freed with the scene
    std::vector<std::unique_ptr<Node>> assets_;     // template copies referenced by fields
    bool loaded_ = false;
};

// A background scene load: progress goes from 0 to 0.9 while building; with activation held
// (allowActivation false) it stays at 0.9; once allowed it activates and reaches 1 (done).
class SceneLoad {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    bool allowActivation = true;
    const std::string& SceneName() const { return sceneName_; }

private:
    friend class Engine;
    std::string sceneName_;
    bool additive_ = false;
    float progress_ = 0.0f;
    bool done_ = false;
    std::string error_;
    std::unique_ptr<Scene> scene_;
    size_t built_ = 0;
    size_t total_ = 0;
    std::shared_ptr<void> work_;  // loader state
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // --- the loop ---
    // Runs one frame. realDt is the real time since the previous frame (1/60 s headless).
    void Frame(const FrameInput& input, float realDt);
    // Called between LateUpdate and end of frame by the window to draw.
    std::function<void()> drawHook;

    // --- services ---
    GameTime& Time() { return time_; }
    Random& Rand() { return random_; }
    ProgressStore& Store() { return store_; }
    Services& GetServices() { return *services_; }
    TweenEngine& Tweens() { return tweens_; }
    SequenceScheduler& Sequences() { return sequences_; }
    Physics2D& Physics() { return physics_; }
    Assets& GetAssets() { return assets_; }
    Notifications& GetNotifications() { return notifications_; }
    WallClock& Clock() { return *clock_; }
    Reachability& Network() { return *network_; }
    RemoteSettings& Remote() { return *remote_; }
    MemoryInfo& Memory() { return *memory_; }
    PingFacility& Ping() { return *ping_; }
    // Answers of finished requests are delivered at the start of each frame, before anything else.
    HttpClient& Http() { return *http_; }
    // content/config.json: the packager's addresses and texts (empty as shipped).
    ContentConfig& PackagerConfig() { return contentConfig_; }
    // /etc/cakeshop/config.json: the administrator's switches (SystemSwitches.h).
    SystemSwitches& AdministratorConfig() { return systemSwitches_; }
    // The four analytics sinks (local: the `events` channel and DATA/analytics.jsonl). Tests may
    // point a sink elsewhere, or clear `product` to play a build without that SDK.
    AnalyticsSinks& Analytics() { return analyticsSinks_; }
    const EngineConfig& Config() const { return config_; }
    // Tells app runs apart within one process (an engine may reuse a freed engine's address).
    uint64_t RunId() const { return runId_; }
    int ScreenWidth() const { return config_.screenWidth; }
    int ScreenHeight() const { return config_.screenHeight; }
    void SetScreenSize(int w, int h);
    // Bands along the bottom and top edges of the screen that the game keeps free, in reference
    // pixels of the 1080 x 1920 canvas (scaled as a canvas of that reference scales): a banner
    // advert sits there. The cameras and the canvases of the scenes lay themselves out in the
    // play area between the bands, as they would on a shorter screen, so nothing of the game is
    // under the banner; a wholeScreen canvas (the adverts' own) still covers it all. 0 frees it.
    enum class ScreenEdge { Bottom, Top };
    void ReserveScreenBand(ScreenEdge edge, float referencePixels);
    float ReservedBand(ScreenEdge edge) const { return edge == ScreenEdge::Bottom ? reservedBottom_ : reservedTop_; }
    // The play area, in screen pixels from the bottom left: the whole screen less the bands.
    Rect PlayArea() const;
    // A point of the screen inside a reserved band: the game's own canvases and world take no
    // touches there (what shows there is the banner's).
    bool InReservedBand(Vec2 screen) const;
    float masterVolume = 1.0f;

    // --- facilities of the rooms above the engine (the advert networks) ---
    // One T per engine, made from the engine on first use; all are destroyed after the scenes
    // have unloaded, so an object's OnDestroy may still reach them.
    template <class T> T& Facility();
    // Runs fn(realDt) at the start of every frame, before anything of the frame: where work
    // that finished "between frames" (an advert load) is delivered. Removed with the engine.
    void AddBetweenFramesHook(std::function<void(float realDt)> fn) { betweenFrames_.push_back(std::move(fn)); }

    // --- objects ---
    Node* CreateNode(std::string name, Node* parent = nullptr);
    Node* Instantiate(const Node* original, Node* parent = nullptr);
    void Destroy(Node* node);            // at the end of the frame
    void Destroy(Component* component);  // at the end of the frame
    void KeepAcrossLoads(Node* root);
    Node* FindByName(std::string_view name) const;  // first active, depth first in scene order
    Node* FindByTag(std::string_view tag) const;
    // Every active behaviour (or component), in scene order.
    std::vector<Component*> ActiveComponents(bool behavioursOnly) const;
    template <class T> std::vector<T*> FindAll() const;
    // The active component of that class created last.
    Component* LastActiveOfType(std::string_view typeName) const;

    // --- scenes ---
    // Loads the scene file of that name (or build index) at the end of this frame. Returns false,
    // with a log line, when the file is missing or invalid; the current scenes then stay.
    bool LoadScene(std::string_view name, bool additive = false);
    bool LoadScene(int buildIndex, bool additive = false);
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name, bool additive = false);
    // Activates the loads that wait for the end of the frame now, before any frame runs: the
    // window's first frame then shows its first scene instead of an empty one.
    void ActivateLoadsNow() { ProcessSceneLoads(); }
    bool UnloadScene(std::string_view name);
    Scene* ActiveScene() const;
    std::vector<Scene*> LoadedScenes() const;  // the active scene first
    const std::vector<std::string>& BuildList() const { return buildList_; }
    std::string SceneNameOf(int buildIndex) const;
    std::filesystem::path SceneFile(std::string_view name) const;
    // Builds a scene from a file without activating it (tests and tools). Error text on failure.
    std::unique_ptr<Scene> BuildSceneFromFile(const std::filesystem::path& file, std::string& error);
    std::string lastLoadError;

    // --- app ---
    // Focus lost is the app's pause: the store is committed at once.
    void SetFocus(bool focused);
    bool HasFocus() const { return focused_; }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Commits the store (every frame end and on pause or close).
    void CommitStore();

    // --- input state, for game code ---
    // What the game's own pieces may hear of the pointer. A press that a screen cover takes (see
    // ScreenCover) is not the game's: it reads as up throughout, and a game press that a cover
    // came up over reads as released on the frame the cover showed.
    bool PointerHeld() const { return input_.pointerHeld && !coverHasPress_; }
    bool PointerDownThisFrame() const { return pointerDownThisFrame_ && !coverHasPress_; }
    bool PointerUpThisFrame() const { return (pointerUpThisFrame_ && !coverHasPress_) || pressCancelled_; }
    Vec2 PointerScreen() const { return input_.pointer; }
    Vec2 PointerWorld() const;
    // The back key, unless a screen cover showed as it was pressed (the cover heard it instead).
    bool BackKeyThisFrame() const { return input_.backKey && !backKeyCovered_; }
    // The screen cover that takes every touch and the back key now (the last one shown), if any.
    const ScreenCover* ShownCover() const;
    float WheelThisFrame() const { return input_.wheel; }
    // The node a touch at this screen point would reach: the topmost UI graphic (bubbled up to
    // the node that takes pointer events), else the topmost world collider; while a screen cover
    // shows, only what lies in its own tree (anywhere else: the cover itself).
    Node* HitTest(Vec2 screen) const;
    // Where on the screen a node is: its rectangle's or sprite's centre, in screen pixels.
    Vec2 ScreenPointOf(const Node* node) const;
    // Which drawing layer and order a node shows in (for hit testing and the inspector).
    int DrawOrderOf(const Node* node) const;

    // Every touch answers. The node a press lands on (when it takes touches: an interactable
    // button, a trigger, a game behaviour with pointer handlers) is drawn this much smaller about
    // its centre from the press's own frame: held in while a button or trigger is held, then
    // springing back; a drag or touch target gets the same dip once. 1 for every other node. Only
    // the drawing uses it: the node's scale stays the game's (tweens own it).
    float PressScale(const Node& node) const;
    // True on the frame a click on an interactable button ended without any sound played since
    // its press: a scene's TapSound answers it with a soft tap.
    bool TapUnanswered() const { return tapUnanswered_; }
    // How many sounds have started so far in this process: the audio room counts them and says
    // so here as the program starts (with no audio room linked, none ever start). A tap is
    // answered when the count moved between its press and its click.
    using SoundStartCount = uint64_t (*)();
    static void SetSoundStartCount(SoundStartCount count);
    // Play by keyboard or gamepad (FocusRing.h): the ring, what it is on, where the game's hints point.
    FocusRing& Focus() { return focusRing_; }
    const FocusRing& Focus() const { return focusRing_; }

    // --- internal, used by Node and Component ---
    void OnHierarchyActivated(Node* node);
    void OnHierarchyDeactivated(Node* node);
    void OnComponentEnabledChanged(Component* c);
    void OnComponentAdded(Component* c);
    // Builds a deferred object's contents (as it is first shown, or copied); a failure logs.
    void BuildDeferredContent(Node* shell);
    uint64_t NextNodeId() { return nextNodeId_++; }
    void AddScreenCover(ScreenCover* cover);
    void RemoveScreenCover(ScreenCover* cover);

private:
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void RunPendingStarts();
    void RunFixedSteps();
    void DispatchPointer();
    void ForEachLive(const std::function<void(Component*)>& fn);
    void ProcessDestroys();
    void ProcessSceneLoads();
    void StepAsyncLoads();
    void ActivateScene(std::unique_ptr<Scene> scene, bool additive);
    void UnloadSceneNow(Scene* scene);
    void DestroyNodeNow(Node* node);
    Node* TopmostAt(Vec2 screen) const;  // HitTest without the screen covers
    void CollectHits(Node* node, Vec2 screen, std::vector<std::pair<std::pair<int, uint64_t>, Node*>>& hits,
                     uint64_t& counter, int canvasOrder, bool behindWorld) const;
    std::unique_ptr<Scene> BuildScene(std::string_view name, std::string& error);
    void LoadBuildList();

    EngineConfig config_;
    float reservedBottom_ = 0.0f;  // reference pixels
    float reservedTop_ = 0.0f;
    std::shared_ptr<WallClock> clock_;
    std::shared_ptr<Reachability> network_;
    std::shared_ptr<RemoteSettings> remote_;
    std::shared_ptr<MemoryInfo> memory_;
    std::shared_ptr<PingFacility> ping_;
    std::shared_ptr<HttpClient> http_;
    ContentConfig contentConfig_;
    SystemSwitches systemSwitches_;
    uint64_t runId_ = 0;
    std::unique_ptr<LocalAnalytics> analytics_;
    AnalyticsSinks analyticsSinks_;
    GameTime time_;
    Random random_;
    ProgressStore store_;
    std::shared_ptr<Services> services_;
    TweenEngine tweens_;
    SequenceScheduler sequences_;
    Physics2D physics_;
    Assets assets_;
    ContentCache contentCache_;
    Notifications notifications_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // scenes_[0] is the keep-across-loads scene
    std::vector<Component*> live_;                // enabled components of active nodes
    std::vector<Component*> pendingStarts_;
    std::vector<Node*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    struct PendingLoad {
        std::unique_ptr<Scene> scene;
        bool additive = false;
        std::shared_ptr<SceneLoad> op;
    };
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::shared_ptr<SceneLoad>> asyncLoads_;
    std::vector<std::string> buildList_;
    FrameInput input_;
    bool prevPointerHeld_ = false;
    bool pointerDownThisFrame_ = false;
    bool pointerUpThisFrame_ = false;
    Node* pressed_ = nullptr;
    uint64_t pressedId_ = 0;
    Vec2 pressedAt_{};  // where the pointer went down on pressed_
    // Screen covers: the shown ones in the order they showed; whether the press under way is a
    // cover's (it began over one, or one came up during it; until the finger lifts); whether a
    // game press was let go this frame because a cover came up; whether a cover took the back key.
    std::vector<ScreenCover*> covers_;
    bool coverHasPress_ = false;
    bool pressCancelled_ = false;
    bool backKeyCovered_ = false;
    void SharePointerWithCovers();
    // The press answer (PressScale, TapUnanswered).
    void StartPressAnswer(Node* target);
    void EndPressAnswer(Node* target, bool clicked, bool wasButton);
    const Node* pulse_ = nullptr;
    uint64_t pulseId_ = 0;
    bool pulseHolds_ = false;      // a button or trigger stays pressed in while held
    double pulseDownAt_ = 0.0;     // unscaled time of the press
    double pulseUpAt_ = -1.0;      // unscaled time of the release; < 0 while held
    uint64_t soundsAtPress_ = 0;   // sounds ever started (SoundStartCount) when the press began
    bool tapUnanswered_ = false;
    FocusRing focusRing_;
    double fixedAccumulator_ = 0.0;
    uint64_t nextNodeId_ = 1;
    uint64_t nextCreationIndex_ = 1;
    bool focused_ = true;
    bool quitRequested_ = false;
    bool liveDirty_ = false;
    Scene* activeScene_ = nullptr;
    std::vector<std::function<void(float)>> betweenFrames_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> facilities_;  // in order of making
    struct Cloner;
};

template <class T> T& Engine::Facility() {
    for (auto& [type, facility] : facilities_)
        if (type == std::type_index(typeid(T))) return *static_cast<T*>(facility.get());
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    facilities_.emplace_back(std::type_index(typeid(T)), std::move(made));
    return ref;
}

template <class T> std::vector<T*> Engine::FindAll() const {
    std::vector<T*> out;
    for (Component* c : ActiveComponents(false))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

// ---- what game code calls ----
inline Engine& Game() { return Engine::Current(); }
inline GameTime& Time() { return Engine::Current().Time(); }
inline ProgressStore& Store() { return Engine::Current().Store(); }
inline Random& Rand() { return Engine::Current().Rand(); }
inline Node* Instantiate(const Node* original, Node* parent = nullptr) { return Engine::Current().Instantiate(original, parent); }
inline void Destroy(Node* node) { Engine::Current().Destroy(node); }

}  // namespace cs
