/*
 * Implements the object tree: world placement derived through parent links, and the active and
 * enabled switches that make the scene deliver lifecycle hooks. A transform edit goes through
 * Changed(), which first drops the kept matrices of the subtree and then tells listeners, so a
 * listener that asks for a world value gets a fresh one. Edits to the tree or to the switches
 * compare activeInHierarchy() before and after, and call the scene only when the result differs.
 * Attaching, parenting and switching also move the shared shape count, on which caches of scene
 * searches rely.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/routine/routine.h"

namespace engine {

namespace {
// One count for all engines. Relaxed order is enough because readers only compare the number and
// no other data is published through it.
std::atomic<std::uint64_t> sceneShape{0};
}
std::uint64_t detail::SceneShape() { return sceneShape.load(std::memory_order_relaxed); }
void detail::SceneShapeChanged() { sceneShape.fetch_add(1, std::memory_order_relaxed); }

// ---- Component ---------------------------------------------------------------------------

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
int Component::layer() const { return gameObject_ ? gameObject_->layer() : 0; }

bool Component::isActiveAndEnabled() const { return IsAlive() && gameObject_ && gameObject_->activeInHierarchy() && enabled(); }

// The scheduler comes from the current engine, not from this component's scene, so the engine that
// owns the component must be current here.
void Component::StartCoroutine(Routine routine) { Engine::Current().routines().Start(this, std::move(routine)); }
void Component::StopAllCoroutines() { Engine::Current().routines().StopAll(this); }

void Behaviour::SetEnabled(bool on) {
    // Setting the same value again must not reach the scene as a change.
    if (on == enabled_) return;
    enabled_ = on;
    // A behaviour not yet attached to an object only stores the flag.
    if (gameObject() && gameObject()->scene()) gameObject()->scene()->OnEnabledChanged(this);
}

// ---- Transform ---------------------------------------------------------------------------

void Transform::NotifyChanged() {
    // Listeners run inside this walk, so OnTransformChanged must not add or remove listeners here
    // or reparent children: that would invalidate the iteration.
    for (Component* c : listeners_) c->OnTransformChanged();
    for (Transform* child : children_) child->NotifyChanged();
}

void Transform::RemoveChangeListener(Component* c) {
    // Drops every entry for `c`, even if it was added twice; an absent one is a no-op.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), c), listeners_.end());
}

void Transform::ForgetWorld() {
    worldCached_ = inverseCached_ = false;
    for (Transform* child : children_)
        if (child->worldCached_) child->ForgetWorld();
}

// Asking for this matrix also fills in every ancestor's, which keeps the rule that ForgetWorld
// depends on when it skips children without a kept matrix.
Matrix4x4 Transform::localToWorldMatrix() const {
    if (!worldCached_) {
        // Versions count up across every transform (and engine), so one never names two
        // matrices, even when a transform is freed and another made at its address.
        static std::atomic<std::uint64_t> lastVersion{0};
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldCached_ = true;
        // fetch_add returns the old count, so the first version is 1 and 0 stays free to mean "no
        // matrix kept".
        worldVersion_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    if (!inverseCached_) {
        // Working out the inverse also keeps the world matrix, so Changed() need only test
        // worldCached_ to know whether anything must be dropped.
        inverse_ = localToWorldMatrix().inverse();
        inverseCached_ = true;
    }
    return inverse_;
}

Vector3 Transform::position() const { return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 p) {
    // With an unrotated parent at x = 10 and scale 2, a world x of 14 is stored as local (14 - 10)
    // / 2 = 2.
    localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p;
    Changed();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion q) {
    // Normalizing keeps rounding errors from building up over repeated world rotations.
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q;
    Changed();
}

Vector3 Transform::lossyScale() const { return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Both checks throw before anything is modified, so a refused call leaves the hierarchy as it
    // was.
    if (parent && (parent == this || parent->IsChildOf(this)))
        throw std::logic_error("Transform::SetParent would make a cycle. Pick a parent outside this hierarchy.");
    if (parent && parent->gameObject()->scene() != gameObject()->scene())
        throw std::logic_error("Transform::SetParent across scenes. Copy the object into the scene first.");
    // World values and the active state must be read while the old parent is still linked.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    bool wasActive = gameObject()->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    detail::SceneShapeChanged();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 6 under a parent of scale 2 gives local 3. An axis where the parent's scale
        // is 0 cannot be divided, so it takes the world value as it is.
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Needed even after SetPosition and SetRotation: the scale was written directly, and without
    // worldPositionStays nothing has dropped the old matrices yet.
    Changed();
    bool nowActive = gameObject()->activeInHierarchy();
    Scene* s = gameObject()->scene();
    // Moving between an active and an inactive parent switches the whole subtree, though no
    // activeSelf flag changed.
    if (s && wasActive != nowActive) {
        if (nowActive) s->OnActivated(gameObject());
        else s->OnDeactivated(gameObject());
    }
}

int Transform::GetSiblingIndex() const {
    // Every root reports 0, so the index does not order roots among themselves.
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// Tests each child before its descendants, and a child's whole subtree before the next sibling.
// This transform itself is not tested, and inactive objects are found too.
Transform* Transform::Find(const std::string& name) const {
    for (Transform* c : children_) {
        if (c->gameObject()->name() == name) return c;
        if (Transform* d = c->Find(name)) return d;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// ---- GameObject --------------------------------------------------------------------------

GameObject::GameObject(std::string name, Scene* scene) : scene_(scene) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    // Marked awake and started from the outset, since the transform is placed in the list directly
    // and not announced through Attach.
    t->awoken_ = t->started_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name) { return RunningScene().CreateGameObject(name); }
GameObject* GameObject::Find(const std::string& name) { return RunningScene().Find(name); }

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    // Only this object's own listeners are told, as children do not inherit the layer. It is
    // stored first so that they read the new value.
    for (Component* c : transform_->listeners_) c->OnTransformChanged();
}

bool GameObject::activeInHierarchy() const {
    if (!scene_ || !scene_->runs() || !IsAlive()) return false;
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (on == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = on;
    detail::SceneShapeChanged();
    bool now = activeInHierarchy();
    // Under an inactive parent both readings are false, so only the flag changes and no hooks run
    // until the parent is switched on.
    if (scene_ && was != now) {
        if (now) scene_->OnActivated(this);
        else scene_->OnDeactivated(this);
    }
}

Component* GameObject::Attach(std::unique_ptr<Component> c, Component::CopyFn copy, bool u, bool lu, bool gui) {
    // The cast also catches types derived from Transform.
    if (dynamic_cast<Transform*>(c.get()))
        throw std::logic_error("A scene object has exactly one Transform. Use transform() instead of adding one.");
    c->gameObject_ = this;
    c->copy_ = copy;
    c->hasUpdate_ = u;
    c->hasLateUpdate_ = lu;
    c->hasGui_ = gui;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    detail::SceneShapeChanged();
    // Comes last because the scene may use the component at once: its owner, copy function and
    // hook flags must be set and the object must already own it.
    if (scene_) scene_->OnComponentAdded(raw);
    return raw;
}

}  // namespace engine
