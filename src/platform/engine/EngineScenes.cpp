// Making, copying and keeping objects; loading, activating and unloading scenes.
#include "platform/engine/Engine.h"

#include <algorithm>

#include "platform/engine/SceneBuilder.h"

namespace cs {

namespace {
// Nodes a background load builds per frame: enough to load a large scene in well under a second
// of frames, small enough that a frame never stalls on it.
constexpr size_t kAsyncBuildBudget = 600;
}  // namespace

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
        // With no active scene the last entry of scenes_ takes the node; when every loaded scene
        // is gone, that is scenes_[0], the one that outlives loads.
        Scene* s = activeScene_ ? activeScene_ : scenes_.back().get();
        raw->scene_ = s;
        s->roots_.push_back(std::move(n));
        // A root made in a scene that is not loaded yet stays inactive, so its components are not
        // awoken before ActivateScene reaches them.
        raw->SetHierarchyActive(s->loaded_, true);
    }
    return raw;
}

// Copies the shape of a tree but not the components' fields. Every copied node and component is
// entered in the map under its original, and the component pairs are listed, so the caller can
// copy fields once the map is complete. A field may refer to a sibling that is cloned later, so
// copying fields during the walk would be too early.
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
            // Skipped components get no map entry and no pair, so nothing later tries to copy
            // their fields.
            if (c->destroyed_ || !c->type_) continue;
            std::unique_ptr<Component> copy = ComponentRegistry::Get().Create(*c->type_);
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

// Fills in a node whose content was left unbuilt. A failure is only logged and kept in
// lastLoadError: nothing is returned, so the caller goes on with the shell as it stands.
void Engine::BuildDeferredContent(Node* shell) {
    if (!shell || !shell->deferred_ || !shell->scene_) return;
    SceneBuilder builder(assets_, config_.contentDir, &contentCache_);
    std::string error;
    if (!builder.BuildDeferred(*shell->scene_, *shell, error)) {
        lastLoadError = error;
        Log("deferred object '" + shell->Path() + "' did not build: " + error);
    }
}

// The order matters: build deferred parts, clone the tree, copy fields, set the scene, link into
// the tree, and activate last. Awake runs inside the activation, so by then the copy has its
// values, its scene and its parent.
Node* Engine::Instantiate(const Node* original, Node* parent) {
    if (!original || original->IsDestroyed()) return nullptr;
    // A copy is of the whole object: deferred parts of the original are built first.
    std::function<void(Node*)> buildDeferred = [&](Node* n) {
        if (n->deferred_) BuildDeferredContent(n);
        // The children are walked after the node itself was built, so deferred nodes inside
        // freshly built content are found too.
        for (size_t i = 0; i < n->children_.size(); ++i) buildDeferred(n->children_[i].get());
    };
    buildDeferred(const_cast<Node*>(original));
    CloneMap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    std::unique_ptr<Node> copy = Cloner::Clone(original, map, comps);
    for (auto& [dst, src] : comps) {
        const ComponentType* type = dst->type_;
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
    // The copy keeps its own switch: a copy of a switched-off original stays inactive, and its
    // components are not awoken until it is switched on.
    const bool parentActive = parent ? parent->activeInHierarchy_ : scene->loaded_;
    raw->SetHierarchyActive(raw->activeSelf_ && parentActive, true);
    return raw;
}

// Moves a node into scenes_[0], which ActivateScene passes over when it unloads the others. Only
// roots can be moved between scenes' lists, so a child is detached from its parent first.
void Engine::KeepAcrossLoads(Node* root) {
    if (!root || root->destroyed_) return;
    if (root->parent_) root->SetParent(nullptr, true);
    Scene* keep = scenes_[0].get();
    if (root->scene_ == keep) return;
    auto& list = root->scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == root) {
            // Ownership is taken out before the slot is erased; erasing a slot that still owned
            // the node would free it. The node is not switched off on the way, so its components
            // get no new Awake or OnEnable.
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

// ---------------------------------------------------------------- scenes

std::filesystem::path Engine::SceneFile(std::string_view name) const {
    return config_.contentDir / "scenes" / (std::string(name) + ".json");
}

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
    // With an error code, exists() does not throw; a path that cannot be examined counts as a
    // missing scene.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        error = "no scene named '" + std::string(name) + "' (" + file.string() + ")";
        return nullptr;
    }
    SceneBuilder builder(assets_, config_.contentDir, &contentCache_);
    std::unique_ptr<Scene> scene = builder.BuildFile(file, std::string(name), error);
    if (scene) {
        const auto it = std::find(buildList_.begin(), buildList_.end(), name);
        // The index is the position in the build list: with a list of A, B, C, scene B gets 1. A
        // scene outside the list still loads, with -1.
        scene->buildIndex = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
    }
    return scene;
}

// Reads and builds the scene during the call, but only queues its activation. The current scenes
// run on until ProcessSceneLoads at the end of the frame, so true means built and waiting, not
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

// What a background load carries from frame to frame. SceneLoad holds it through an untyped
// pointer, and StepAsyncLoads casts it back, so nothing else may be stored in work_.
struct AsyncWork {
    std::unique_ptr<SceneBuilder> builder;
    bool begun = false;
};

// Touches no file: a bad or missing name shows up as an error on the returned object once
// StepAsyncLoads has first handled it.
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

// Moves each load on by one stage a frame: begin, build in portions, finish, then wait for
// permission to activate. If each portion uses its full budget of 600, a scene of 1500 nodes
// begins in one frame and builds in the next three, with progress at 0.36, 0.72 and 0.9.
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
                // A missing builder beside a present scene_ marks the load as built; the code
                // below relies on this.
                work->builder.reset();
            }
        }
        if (!op->error_.empty()) {
            Log("scene load failed: " + op->error_);
            lastLoadError = op->error_;
            // A failed load also counts as done, so whoever waits on it must look at the error as
            // well.
            op->done_ = true;
            continue;
        }
        if (work && work->builder) {
            // At least 1, so an empty scene does not divide by zero.
            const size_t total = std::max<size_t>(1, work->builder->TotalNodes());
            op->progress_ = 0.9f * std::min(1.0f, static_cast<float>(work->builder->BuiltNodes()) / static_cast<float>(total));
            continue;
        }
        op->progress_ = 0.9f;
        // Moving scene_ out leaves it null, so a load is queued once. While activation is not
        // allowed, the built scene waits here at 0.9; ProcessSceneLoads sets 1.0.
        if (op->scene_ && op->allowActivation) {
            const auto it = std::find(buildList_.begin(), buildList_.end(), op->sceneName_);
            op->scene_->buildIndex = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
            pendingLoads_.push_back({std::move(op->scene_), op->additive_, op});
        }
    }
    std::erase_if(asyncLoads_, [](const std::shared_ptr<SceneLoad>& op) { return op->done_ || (!op->scene_ && !op->work_); });
}

void Engine::ProcessSceneLoads() {
    if (pendingLoads_.empty()) return;
    std::vector<PendingLoad> loads;
    // Swapped out first: a load requested by an Awake or OnDestroy during this loop goes into the
    // emptied queue and waits for the next frame.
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
        // Runs backwards because each unload erases its entry, and stops before index 0: with
        // three scenes it visits 2, then 1.
        for (size_t i = scenes_.size(); i-- > 1;) UnloadSceneNow(scenes_[i].get());
        activeScene_ = nullptr;
    }
    Scene* raw = scene.get();
    // Set before the roots are activated, so that a root node made by an Awake in this scene
    // starts active.
    raw->loaded_ = true;
    scenes_.push_back(std::move(scene));
    if (!additive || !activeScene_) activeScene_ = raw;
    // Copy the root list: an Awake may create or move roots.
    std::vector<Node*> roots;
    for (const auto& r : raw->roots_) roots.push_back(r.get());
    // An earlier Awake may have destroyed a root, given it a parent or moved it to the kept scene;
    // such a root is no longer this loop's to activate. The copied pointers stay readable because
    // destroyed nodes are parked, not freed.
    for (Node* r : roots)
        if (!r->destroyed_ && r->parent_ == nullptr && r->scene_ == raw) r->SetHierarchyActive(r->activeSelf_, true);
}

bool Engine::UnloadScene(std::string_view name) {
    // Starts at 1, so the kept scene cannot be unloaded by name. If two loaded scenes share the
    // name, the one loaded first goes.
    for (size_t i = 1; i < scenes_.size(); ++i)
        if (scenes_[i]->name == name) {
            UnloadSceneNow(scenes_[i].get());
            return true;
        }
    return false;
}

// Destroys the roots, which runs OnDestroy and parks the nodes in the graveyard, then clears the
// queues that point at them, and frees the memory last. The filters read each node's scene, so
// they must run while the parked nodes still exist.
void Engine::UnloadSceneNow(Scene* scene) {
    std::vector<Node*> roots;
    for (const auto& r : scene->roots_) roots.push_back(r.get());
    for (Node* r : roots) DestroyNodeNow(r);
    // The scene's assets are not among its roots, so DestroyNodeNow has not stopped their tweens.
    for (const auto& a : scene->assets_) tweens_.KillBelow(a.get());
    // Forget everything that points into the scene before its memory goes.
    auto inScene = [scene](const Component* c) { return c->node && c->node->GetScene() == scene; };
    std::erase_if(pendingStarts_, inScene);
    std::erase_if(destroyComponentQueue_, inScene);
    std::erase_if(destroyQueue_, [scene](const Node* n) { return n->GetScene() == scene; });
    if (pressed_ && pressed_->GetScene() == scene) pressed_ = nullptr;
    focusRing_.ForgetScene(scene);
    // The kept scene is emptied but never removed, since other code reaches it as scenes_[0].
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
    // The newest remaining scene takes over. If only the kept scene is left, there is no active
    // scene.
    if (!activeScene_ && scenes_.size() > 1) activeScene_ = scenes_.back().get();
}

}  // namespace cs
