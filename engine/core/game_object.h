// engine/core/game_object.h — scene objects, components and transforms.
//
// A GameObject is a named node with a layer, an on/off switch, a Transform (always its first
// component) and further components. It belongs to one Scene (the running scene, or the
// template store, which never runs). Components derive from Component (or Behaviour, which
// adds the `enabled` switch) and override the lifecycle hooks they need; the order in which the
// engine calls them is written down once in engine/core/engine.h.
//
// Component types that can be copied with a template must be copy-constructible member-wise
// (Refs inside are remapped to the copy); AddComponent<T> records the copy function.
//
// Transform: local position, rotation and scale relative to the parent; world values derived
// on demand (left-handed, y up, Euler angles in degrees applied z, then x, then y), the world
// matrix and its inverse kept until this transform or an ancestor changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/quaternion.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Routine;
namespace detail {
struct ComponentKinds;  // the UI passes' type test (engine/ui/ui.cpp)
// A count that moves on with every change to which objects and components a scene holds and
// which of them are live, roots or switched on (components added or destroyed; objects
// switched, parented, copied or destroyed; scenes taken down). Engine caches of scene searches
// (the UI's list of root canvases) are valid while it stands still.
std::uint64_t SceneShape();
void SceneShapeChanged();
}  // namespace detail

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), trackedKind_(o.trackedKind_) {}
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    int layer() const;

    // ---- lifecycle hooks (see engine.h for the order) ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called when this object's transform or an ancestor's moved (for components that asked
    // through Transform::AddChangeListener).
    virtual void OnTransformChanged() {}

    // Behaviours can be switched off; plain components are always enabled.
    virtual bool enabled() const { return true; }
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    // Components of the same object / of the hierarchy below or above it.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // ---- timed routines hosted by this component ----
    // Runs `routine` at once up to its first wait; the frame loop resumes it later. The routine
    // is dropped when this component is destroyed or its object is switched off.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Copy of this component for a copied hierarchy (set by AddComponent<T>).
    using CopyFn = std::unique_ptr<Component> (*)(const Component&);

protected:
    // From a constructor: this component joins its scene's list of `kind` (a number from
    // Scene::NewTrackedKind) when it is added, so finding that kind needs no scene search.
    void TrackAs(int kind) { trackedKind_ = static_cast<std::int16_t>(kind); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    CopyFn copy_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool hasUpdate_ = false, hasLateUpdate_ = false, hasGui_ = false;
    bool destroyQueued_ = false;
    // Which UI types this component is, worked out once by the UI passes (a component's
    // dynamic type never changes) so the per-frame layout and pointer walks need no
    // dynamic_cast. 0: not worked out yet.
    friend struct detail::ComponentKinds;
    mutable std::uint8_t uiKinds_ = 0;
    std::int16_t trackedKind_ = -1;  // -1: in no tracked list
};

class Behaviour : public Component {
public:
    bool enabled() const override { return enabled_; }
    void SetEnabled(bool on);

private:
    bool enabled_ = true;
};

class Transform : public Component {
public:
    // ---- local values ----
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Changed();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q;
        Changed();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Changed();
    }

    // ---- world values ----
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // World scale, ignoring any shear from rotated parents.
    Vector3 lossyScale() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    // A number that names the world matrix now kept, unique among all transforms: it changes
    // when this transform or an ancestor changes and the matrix is worked out again, so a
    // caller can keep values derived from the matrix and know when they went stale. 0: no
    // matrix kept (localToWorldMatrix works one out).
    std::uint64_t worldVersion() const { return worldCached_ ? worldVersion_ : 0; }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

    // World axes of this transform.
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    void Translate(Vector3 worldOffset) { SetPosition(position() + worldOffset); }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    // Moves this transform under `parent` (null: a root); keeps its world placement when
    // `worldPositionStays`. Parent and child must belong to the same scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    Transform* root() const;
    // The first child (depth first) with this name, or null.
    Transform* Find(const std::string& name) const;
    bool IsChildOf(const Transform* other) const;

    // `c` (a component of this object) hears OnTransformChanged when this transform or any
    // ancestor changes. Colliders use it to keep the physics world in step.
    void AddChangeListener(Component* c) { listeners_.push_back(c); }
    void RemoveChangeListener(Component* c);

    // Asks the processor to start loading what a local move reads and writes (loops over many
    // transforms call it a few transforms ahead); changes nothing.
    void Prefetch() const {
        __builtin_prefetch(&localPosition_);
        __builtin_prefetch(&worldVersion_);
    }

private:
    void Changed() {
        if (worldCached_) ForgetWorld();
        if (!listeners_.empty() || !children_.empty()) NotifyChanged();
    }
    void NotifyChanged();
    // Drops the kept world matrices of this transform and of every transform below it.
    void ForgetWorld();
    friend class GameObject;
    friend class Scene;
    // What a local move reads and writes first, side by side (see Prefetch).
    Vector3 localPosition_{};
    // The world matrix and its inverse are kept from one change to the next (a world move of
    // a child needs its parent's inverse every frame). A transform with a kept matrix has
    // ancestors with kept matrices, so ForgetWorld stops where the matrices are gone already.
    mutable bool worldCached_ = false, inverseCached_ = false;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::vector<Component*> listeners_;
    mutable std::uint64_t worldVersion_ = 0;  // set each time world_ is worked out
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    mutable Matrix4x4 world_, inverse_;
};

class GameObject : public Object {
public:
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;

    // Creates an empty object named `name` in the running scene.
    static GameObject* Create(const std::string& name);
    // The first active object with this name in the running scene, or null.
    static GameObject* Find(const std::string& name);

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    int layer() const { return layer_; }
    // Sets the layer; components that follow this object's transform hear of it (colliders
    // move to the new layer's queries).
    void SetLayer(int layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active (a template is never active in a hierarchy that runs).
    bool activeInHierarchy() const;
    // Switches the object on or off; components get OnEnable/OnDisable as their state changes.
    void SetActive(bool on);

    // Adds a component of type T (constructed with `args`) and returns it.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The same into `out` (cleared first), for a caller that asks often and keeps the storage.
    template <class T>
    void GetComponentsInChildren(bool includeInactive, std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> c, Component::CopyFn copy, bool u, bool lu, bool gui);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool stopAtFirst) const;

    Scene* scene_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
};

// ---- template definitions ------------------------------------------------------------------

namespace detail {
template <class T>
std::unique_ptr<Component> CopyComponent(const Component& c) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return std::make_unique<T>(static_cast<const T&>(c));
    } else {
        return nullptr;
    }
}
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a Component type");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    constexpr bool u = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    constexpr bool lu = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    constexpr bool gui = !std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>;
    return static_cast<T*>(Attach(std::move(c), &detail::CopyComponent<T>, u, lu, gui));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) return t;
    return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool stopAtFirst) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) {
            out.push_back(t);
            if (stopAtFirst) return;
        }
    for (Transform* child : transform_->children()) {
        if (!includeInactive && !child->gameObject()->activeSelf()) continue;
        child->gameObject()->CollectInChildren(out, includeInactive, stopAtFirst);
        if (stopAtFirst && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
void GameObject::GetComponentsInChildren(bool includeInactive, std::vector<T*>& out) const {
    out.clear();
    CollectInChildren(out, includeInactive, false);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return gameObject_->GetComponentsInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
