// The engine's core: making and closing it, its services, the screen and the finders. The frame
// loop is in EngineFrame.cpp (see Engine.h for the order of a frame), the pointer and hit testing
// in EngineInput.cpp, objects and scenes in EngineScenes.cpp, the lifecycle in EngineLifecycle.cpp.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/engine/GrownUpSwitches.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/services/Check.h"

namespace cs {

extern Services* g_services;

namespace {
Engine* g_engine = nullptr;
}  // namespace

Node* Scene::FindRoot(std::string_view rootName) const {
    for (const auto& r : roots_)
        if (r->name == rootName && !r->IsDestroyed()) return r.get();
    return nullptr;
}

Node* Scene::FindPath(std::string_view path) const {
    const size_t slash = path.find('/');
    Node* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    return root->Find(path.substr(slash + 1));
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
    if (!node || !node->ActiveInHierarchy() || IsDestroyed()) {
        Log("a sequence cannot start on an inactive object: " + (node ? node->Path() : std::string("?")));
        return {};
    }
    return Engine::Current().Sequences().Start(this, std::move(sequence));
}

void Behaviour::StopSequence(const SequenceHandle& handle) { Engine::Current().Sequences().Stop(handle); }
void Behaviour::StopAllSequences() { Engine::Current().Sequences().StopAllOf(this); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    if (Engine::HasCurrent()) Engine::Current().OnComponentEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && !destroyed_ && node && node->ActiveInHierarchy(); }

const std::string& Component::TypeName() const {
    static const std::string unknown = "?";
    return type_ ? type_->name : unknown;
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), services_(config_.services ? config_.services : std::make_shared<Services>()) {
    // A second engine takes over as the current one; the first still cleans up after itself.
    CS_CHECK(!g_engine, "one engine at a time");
    g_engine = this;
    g_services = services_.get();
    RegisterEngineComponents();
    clock_ = config_.clock ? config_.clock : std::make_shared<SystemWallClock>();
    network_ = config_.network ? config_.network : std::make_shared<ManualReachability>();
    remote_ = config_.remote ? config_.remote : std::make_shared<RemoteSettings>();
    memory_ = config_.memory ? config_.memory
                             : config_.headless ? std::shared_ptr<MemoryInfo>(std::make_shared<ManualMemoryInfo>())
                                                : std::shared_ptr<MemoryInfo>(std::make_shared<ProcMemoryInfo>());
    http_ = config_.http ? config_.http : std::make_shared<ScriptedHttpClient>();
    static uint64_t runs = 0;
    runId_ = ++runs;
    analytics_ = std::make_unique<LocalAnalytics>(config_.dataDir, [this] { return FormatIsoLocal(clock_->Now()); });
    analyticsSinks_ = analytics_->Sinks();
    random_.Seed(config_.seed);
    tweens_.random = &random_;
    store_.SetLogger([this](const std::string& line) { services_->Record(Channel::Logs, line); });
    store_.SetProgressKey(config_.gameKeys.progress);
    if (!config_.contentDir.empty()) {
        std::filesystem::path sounds = config_.soundsDir;
        std::error_code ec;
        if (sounds.empty()) sounds = config_.contentDir / "sounds" / "rendered";
        if (!std::filesystem::is_directory(sounds, ec)) sounds = std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds";
        assets_.Scan(config_.contentDir, sounds);
        for (const std::string& p : assets_.problems) Log("content: " + p);
        if (std::string problem = contentConfig_.Load(config_.contentDir / "config.json"); !problem.empty()) Log(problem);
        LoadBuildList();
    }
    // The ping target is the packager's choice (its section of config.json, read once above); with
    // none named every ping times out.
    ping_ = config_.ping ? config_.ping : std::make_shared<TcpPing>(ParsePingTarget(contentConfig_.FileText()));
    if (!config_.systemConfig.empty())
        for (const std::string& problem : systemSwitches_.Load(config_.systemConfig, GrownUpSwitchConfigKeys())) Log(problem);
    std::string storeNotice;
    if (!config_.dataDir.empty()) {
        // The store logs its own trouble, once; the grown-up also sees a notice when saving cannot work.
        const ProgressStore::OpenReport report = store_.Open(config_.dataDir / "progress.db");
        storeNotice = report.notice;
        if (report.ok) notifications_.Open(config_.dataDir / "progress.db");
    }
    auto keep = std::make_unique<Scene>();
    keep->name = "DontDestroyOnLoad";
    keep->loaded_ = true;
    scenes_.push_back(std::move(keep));
    auto first = std::make_unique<Scene>();
    first->name = "Untitled";
    first->loaded_ = true;
    activeScene_ = first.get();
    scenes_.push_back(std::move(first));
    sequences_.SetClock(0, 0.0, 0.0);
    if (!storeNotice.empty()) ShowScreenNotice(*this, storeNotice);
}

Engine::~Engine() {
    // Close the app as a player would: objects hear OnDisable/OnDestroy, the store is committed.
    for (size_t i = scenes_.size(); i-- > 0;) UnloadSceneNow(scenes_[i].get());
    sequences_.StopAll();
    tweens_.KillAll();
    http_->Abandon();  // answers still on their way would reach objects already gone
    betweenFrames_.clear();
    // Facilities go last made, first destroyed: a later one may lean on an earlier one.
    while (!facilities_.empty()) facilities_.pop_back();
    store_.Commit();
    store_.Close();
    if (g_services == services_.get()) g_services = nullptr;
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Current() {
    // Everything that asks runs inside an engine; without one there is nothing to go on with.
    if (!CS_CHECK(g_engine != nullptr, "no engine is running")) std::abort();
    return *g_engine;
}

bool Engine::HasCurrent() { return g_engine != nullptr; }

void Engine::SetScreenSize(int w, int h) {
    config_.screenWidth = std::max(1, w);
    config_.screenHeight = std::max(1, h);
}

void Engine::ReserveScreenBand(ScreenEdge edge, float referencePixels) {
    (edge == ScreenEdge::Bottom ? reservedBottom_ : reservedTop_) = std::max(0.0f, referencePixels);
}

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
    if (bottom + top > most) {
        const float shrink = most / (bottom + top);
        bottom *= shrink;
        top *= shrink;
    }
    return Rect{0.0f, bottom, w, h - bottom - top};
}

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
    for (Component* c : ActiveComponents(false))
        if (c->TypeName() == typeName && (!best || c->CreationIndex() > best->CreationIndex())) best = c;
    return best;
}
}  // namespace cs
