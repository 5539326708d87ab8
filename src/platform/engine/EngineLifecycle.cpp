// Components' lifecycle (awake, enable, disable), destroys at the end of a frame, the app's focus.
#include "platform/engine/Engine.h"

#include "platform/engine/ScreenNotice.h"

namespace cs {

namespace {
constexpr size_t kNoIndex = static_cast<size_t>(-1);
}  // namespace

// ---------------------------------------------------------------- lifecycle

void Engine::OnComponentAdded(Component* c) {
    if (c->node && c->node->ActiveInHierarchy()) ActivateComponent(c);
}

void Engine::OnComponentEnabledChanged(Component* c) {
    if (!c->node || !c->node->ActiveInHierarchy()) return;
    if (c->enabled_) ActivateComponent(c);
    else DeactivateComponent(c);
}

void Engine::ActivateComponent(Component* c) {
    if (c->destroyed_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->creationIndex_ = nextCreationIndex_++;
        c->RegisterInstance();
        c->Awake();
        if (c->destroyed_ || !c->node->ActiveInHierarchy()) return;  // Awake switched it off again
    }
    if (!c->enabled_ || c->enableCalled_) return;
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
        live_[c->liveIndex_] = nullptr;
        liveDirty_ = true;
    }
    c->liveIndex_ = kNoIndex;
    c->OnDisable();
}

void Engine::OnHierarchyActivated(Node* node) {
    for (size_t i = 0; i < node->components_.size(); ++i) {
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

void Engine::Destroy(Node* node) {
    if (!node || node->destroyed_ || node->destroyQueued_) return;
    node->destroyQueued_ = true;
    destroyQueue_.push_back(node);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    destroyComponentQueue_.push_back(component);
}

void Engine::DestroyNodeNow(Node* node) {
    if (node->destroyed_) return;
    node->SetHierarchyActive(false, true);
    std::function<void(Node*)> finish = [&](Node* n) {
        for (const auto& c : n->components_) {
            if (c->destroyed_) continue;
            sequences_.StopAllOf(c.get());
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
    auto& list = node->parent_ ? node->parent_->children_ : (scene ? scene->roots_ : node->children_);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == node) {
            self = std::move(*it);
            list.erase(it);
            break;
        }
    // A node of no scene (a child made under a loose node) is parked with what is kept across
    // loads, freed with the engine.
    if (self) (scene ? scene : scenes_[0].get())->graveyard_.push_back(std::move(self));
}

void Engine::ProcessDestroys() {
    if (destroyQueue_.empty() && destroyComponentQueue_.empty()) return;
    std::vector<Component*> comps;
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

// ---------------------------------------------------------------- app

void Engine::SetFocus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    // Leaving the app is the moment to save: a file that could not be written is tried again at once.
    if (!focused) store_.CommitNow();
    for (Component* c : ActiveComponents(false)) c->OnApplicationFocus(focused);
    if (!focused) store_.CommitNow();  // what the focus handlers wrote is kept too
    if (const std::string notice = store_.TakeNotice(); !notice.empty()) ShowScreenNotice(*this, notice);
}

}  // namespace cs
