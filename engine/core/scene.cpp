#include "engine/core/scene.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/routine/routine.h"

namespace engine {

Scene::~Scene() {
    // Objects are freed without lifecycle calls here; DestroyAll is the orderly way out.
    detail::SceneShapeChanged();
    for (auto& go : objects_) {
        for (auto& c : go->components_) c->MarkDead();
        go->MarkDead();
    }
}

void Scene::EndBuild() {
    building_ = false;
    std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n && i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go->IsAlive() && go->activeInHierarchy()) Wake(go);
    }
}

GameObject* Scene::CreateGameObject(const std::string& name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(name, this));
    GameObject* go = objects_.back().get();
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

GameObject* Scene::Find(const std::string& name) {
    ++searches_;
    for (const auto& go : objects_)
        if (go->IsAlive() && go->name() == name && go->activeInHierarchy()) return go.get();
    return nullptr;
}

namespace {
int holdWake = 0;  // >0 while a hierarchy copy is being assembled
}

// The children of `t` as they are now, kept on the scene's walk stack until this goes out of
// scope: hooks run during a walk may move or add children without disturbing it, and nested
// walks stack on top, so a walk allocates nothing once the stack has grown.
class Scene::ChildSnapshot {
public:
    ChildSnapshot(std::vector<Transform*>& stack, const Transform* t) : stack_(stack), base_(stack.size()) {
        stack.insert(stack.end(), t->children().begin(), t->children().end());
        end_ = stack.size();
    }
    ~ChildSnapshot() { stack_.resize(base_); }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    std::size_t size() const { return end_ - base_; }
    Transform* operator[](std::size_t i) const { return stack_[base_ + i]; }

private:
    std::vector<Transform*>& stack_;
    std::size_t base_, end_;
};

GameObject* Scene::Instantiate(const GameObject& source, Transform* parent) {
    CloneContext ctx;
    ++holdWake;
    std::vector<GameObject*> made;
    // The source hierarchy as it is before the copy starts: a copy placed anywhere inside its
    // own source must not copy itself again.
    std::unordered_set<const Transform*> original;
    std::function<void(const Transform*)> note = [&](const Transform* t) {
        original.insert(t);
        for (const Transform* c : t->children_) note(c);
    };
    note(source.transform());
    std::function<GameObject*(const GameObject&, Transform*)> copy = [&](const GameObject& src, Transform* to) -> GameObject* {
        std::vector<Transform*> kids;
        for (Transform* k : src.transform()->children_)
            if (original.count(k)) kids.push_back(k);
        objects_.push_back(std::make_unique<GameObject>(src.name(), this));
        GameObject* go = objects_.back().get();
        made.push_back(go);
        go->layer_ = src.layer_;
        go->tag_ = src.tag_;
        go->activeSelf_ = src.activeSelf_;
        Transform* t = go->transform();
        t->localPosition_ = src.transform()->localPosition_;
        t->localRotation_ = src.transform()->localRotation_;
        t->localScale_ = src.transform()->localScale_;
        if (to) {
            t->parent_ = to;
            to->children_.push_back(t);
        }
        t->ForgetWorld();  // placed by hand above, past Changed()
        ctx.Map(&src, go);
        ctx.Map(src.transform(), t);
        for (const auto& c : src.components_) {
            if (c.get() == src.transform() || !c->IsAlive()) continue;
            const Component& original = *c;
            if (!c->copy_)
                throw std::logic_error("Component " + DemangledTypeName(typeid(original)) +
                                       " cannot be copied: add it with AddComponent<T> and keep it copy-constructible.");
            std::unique_ptr<Component> dup = c->copy_(original);
            if (!dup)
                throw std::logic_error("Component " + DemangledTypeName(typeid(original)) +
                                       " is not copy-constructible, so its object cannot be copied.");
            ctx.Map(c.get(), dup.get());
            go->Attach(std::move(dup), c->copy_, c->hasUpdate_, c->hasLateUpdate_, c->hasGui_);
        }
        for (Transform* child : kids) copy(*child->gameObject(), t);
        return go;
    };
    GameObject* root;
    try {
        root = copy(source, parent);
        ctx.Apply();
    } catch (...) {
        --holdWake;
        // No half-made copy stays behind: what was made so far is missing for every query and
        // is freed at the end of the frame.
        if (!made.empty())
            if (Transform* p = made.front()->transform()->parent_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), made.front()->transform()), sib.end());
            }
        for (GameObject* go : made) {
            for (auto& c : go->components_) c->MarkDead();
            go->MarkDead();
        }
        detail::SceneShapeChanged();
        needsCompact_ = true;
        throw;
    }
    --holdWake;
    detail::SceneShapeChanged();  // switches and parents were set by hand above
    if (runs_ && !building_)
        for (GameObject* go : made)
            if (go->IsAlive() && go->activeInHierarchy()) Wake(go);
    return root;
}

int Scene::NewTrackedKind() {
    static int kinds = 0;
    return kinds++;
}

const std::vector<Component*>& Scene::Tracked(int kind) const {
    static const std::vector<Component*> none;
    return kind >= 0 && static_cast<std::size_t>(kind) < tracked_.size() ? tracked_[static_cast<std::size_t>(kind)] : none;
}

void Scene::OnComponentAdded(Component* c) {
    if (c->trackedKind_ >= 0) {
        const auto kind = static_cast<std::size_t>(c->trackedKind_);
        if (tracked_.size() <= kind) tracked_.resize(kind + 1);
        tracked_[kind].push_back(c);
    }
    if (c->hasUpdate_) updates_.push_back(c);
    if (c->hasLateUpdate_) lateUpdates_.push_back(c);
    if (c->hasGui_) guis_.push_back(c);
    pendingStart_.push_back(c);
    if (runs_ && !building_ && holdWake == 0 && c->gameObject()->activeInHierarchy()) {
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (c->IsAlive() && c->enabled() && !c->enabledNotified_ && c->gameObject()->activeInHierarchy()) {
            c->enabledNotified_ = true;
            c->OnEnable();
        }
    }
}

void Scene::Wake(GameObject* go) {
    // Index loop: Awake may add components to this very object.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->IsAlive() || !go->activeInHierarchy()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (c->IsAlive() && c->enabled() && !c->enabledNotified_ && go->activeInHierarchy()) {
            c->enabledNotified_ = true;
            c->OnEnable();
        }
    }
}

void Scene::WakeTree(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    Wake(go);
    ChildSnapshot kids(walk_, go->transform());
    for (std::size_t i = 0; i < kids.size(); ++i) WakeTree(kids[i]->gameObject());
}

void Scene::OnActivated(GameObject* go) {
    if (!runs_ || building_ || holdWake > 0) return;
    WakeTree(go);
}

void Scene::OnDeactivated(GameObject* go) { SleepTree(go); }

void Scene::SleepTree(GameObject* g) {
    // Index loops and a snapshot of the children: OnDisable may add components or move children.
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (c->enabledNotified_) {
            c->enabledNotified_ = false;
            c->OnDisable();
        }
        if (Engine::HasCurrent()) Engine::Current().routines().StopAll(c);
    }
    ChildSnapshot kids(walk_, g->transform());
    for (std::size_t i = 0; i < kids.size(); ++i) {
        Transform* t = kids[i];
        if (t->parent() == g->transform() && t->gameObject()->activeSelf()) SleepTree(t->gameObject());
    }
}

void Scene::OnEnabledChanged(Component* c) {
    if (!c->gameObject()->activeInHierarchy()) return;
    if (c->enabled()) {
        if (runs_ && !building_ && !c->enabledNotified_) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            c->enabledNotified_ = true;
            c->OnEnable();
        }
    } else if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisable();
        if (Engine::HasCurrent()) Engine::Current().routines().StopAll(c);
    }
}

void Scene::RunStarts() {
    // Components created by a Start join this same walk, so they start before their first Update.
    // The ones still waiting (switched off, or not awake) are kept in order at the front of the
    // list itself, so a frame allocates nothing.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c->IsAlive() || c->started_) continue;
        if (!c->awoken_ || !c->isActiveAndEnabled()) {  // the flag first: no walk up the parents
            pendingStart_[kept++] = c;
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    pendingStart_.resize(kept);
}

void Scene::RunUpdates() {
    std::size_t n = updates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updates_[i];
        if (c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
}

void Scene::RunLateUpdates() {
    std::size_t n = lateUpdates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = lateUpdates_[i];
        if (c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

void Scene::RunGui() {
    std::size_t n = guis_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = guis_[i];
        if (c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->OnGUI();
    }
}

void Scene::QueueDestroy(Object* o, double at) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyQueued_ && at >= 0) {
            // keep the earliest request
        }
    }
    destroys_.push_back({o, o->Handle(), at});
}

void Scene::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) return;
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    if (Engine::HasCurrent()) Engine::Current().routines().StopAll(c);
    c->MarkDead();
    detail::SceneShapeChanged();
    needsCompact_ = true;
}

void Scene::DestroyNow(GameObject* go) { DestroyTree(go, true); }

void Scene::DestroyTree(GameObject* go, bool leaveParent) {
    if (!go->IsAlive()) return;
    {
        ChildSnapshot kids(walk_, go->transform());
        // A child that a hook moved elsewhere meanwhile still goes, and leaves its new parent.
        for (std::size_t i = 0; i < kids.size(); ++i) DestroyTree(kids[i]->gameObject(), kids[i]->parent() != go->transform());
    }
    // The children torn down above left this object's child list all at once: one pass, not
    // one search of the list per child.
    auto& own = go->transform()->children_;
    own.erase(std::remove_if(own.begin(), own.end(), [](Transform* t) { return !t->gameObject()->IsAlive(); }), own.end());
    // OnDisable of every component, then OnDestroy of every component, and only then does the
    // object read as missing: its hooks see the whole object (transform and siblings) while it
    // is taken apart. Index loops: a hook may add components to this very object; they go too.
    auto& cs = go->components_;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Component* c = cs[i].get();
        if (c->IsAlive() && c->enabledNotified_) {
            c->enabledNotified_ = false;
            c->OnDisable();
        }
    }
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Component* c = cs[i].get();
        if (!c->IsAlive()) continue;
        if (c->enabledNotified_) {
            c->enabledNotified_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
        if (Engine::HasCurrent()) Engine::Current().routines().StopAll(c);
    }
    for (std::size_t i = 0; i < cs.size(); ++i) cs[i]->MarkDead();
    go->MarkDead();
    detail::SceneShapeChanged();
    if (Transform* p = go->transform()->parent_) {
        // Torn down with its parent: the parent drops it from its list once all its children
        // are gone (above); until then it stays there, reading as missing.
        if (leaveParent) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), go->transform()), sib.end());
        }
        go->transform()->parent_ = nullptr;
        go->transform()->ForgetWorld();
    }
    needsCompact_ = true;
}

void Scene::FlushDestroys(double now) {
    if (destroys_.empty() && !needsCompact_) return;
    std::vector<PendingDestroy> later;
    // Index loop: OnDestroy may queue further destroys, handled in this same pass when due.
    for (std::size_t i = 0; i < destroys_.size(); ++i) {
        PendingDestroy d = destroys_[i];
        if (!d.handle->object) continue;
        if (d.at > now + 1e-9) {
            later.push_back(d);
            continue;
        }
        if (auto* go = dynamic_cast<GameObject*>(d.object)) {
            DestroyNow(go);
        } else if (auto* c = dynamic_cast<Component*>(d.object)) {
            if (dynamic_cast<Transform*>(c)) DestroyNow(c->gameObject());
            else DestroyComponentNow(c);
        }
    }
    destroys_.swap(later);
    Compact();
}

void Scene::DestroyAll() {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go->IsAlive() && go->transform()->parent() == nullptr) DestroyNow(go);
    }
    // Objects made by OnDestroy calls meanwhile (index loop: the list may grow).
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->IsAlive()) DestroyNow(objects_[i].get());
    destroys_.clear();
    Compact();
}

void Scene::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    detail::SceneShapeChanged();
    // A dead object's components all go with it, whatever happened to them meanwhile.
    for (auto& go : objects_)
        if (!go->IsAlive())
            for (auto& c : go->components_) c->MarkDead();
    auto dead = [](Component* c) { return !c->IsAlive(); };
    for (auto* list : {&pendingStart_, &updates_, &lateUpdates_, &guis_})
        list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
    for (auto& list : tracked_) list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
    for (auto& go : objects_) {
        if (!go->IsAlive()) continue;
        auto& cs = go->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& c) { return !c->IsAlive(); }), cs.end());
    }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const std::unique_ptr<GameObject>& g) { return !g->IsAlive(); }),
                   objects_.end());
}

Scene& RunningScene() { return Engine::Current().scene(); }

GameObject* Objects::Instantiate(const GameObject& source, Transform* parent) { return RunningScene().Instantiate(source, parent); }

void SceneManager::LoadScene(int buildIndex) { Engine::Current().RequestSceneLoad(buildIndex); }

}  // namespace engine
