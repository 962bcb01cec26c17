// engine/core/scene.h — a scene: the objects it owns and the walks over them.
//
// A Scene owns its GameObjects in creation order. The running scene is walked by the frame
// loop (starts, updates, late updates, GUI); the template store is a Scene that never runs:
// its objects never wake, start or update, and no scene search finds them. Copying a template
// into the running scene (Object::Instantiate) makes a new hierarchy there.
//
// Searches (FindObjectOfType and friends) look at active objects of the running scene only,
// in creation order. Destroys are queued and carried out by FlushDestroys at the end of the
// frame, children before parents, in time linear in the objects torn down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class Scene {
public:
    explicit Scene(bool runs) : runs_(runs) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // True for the running scene; false for the template store.
    bool runs() const { return runs_; }
    // While building, Awake is held back until EndBuild (the scene-start step).
    void BeginBuild() { building_ = true; }
    void EndBuild();
    bool building() const { return building_; }

    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // ---- searches (running scene semantics; counted for tests) ----
    template <class T>
    T* FindObjectOfType() {
        ++searches_;
        for (const auto& go : objects_)
            if (go->IsAlive() && go->activeInHierarchy())
                for (const auto& c : go->components())
                    if (T* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() {
        ++searches_;
        std::vector<T*> out;
        for (const auto& go : objects_)
            if (go->IsAlive() && go->activeInHierarchy())
                for (const auto& c : go->components())
                    if (T* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) out.push_back(t);
        return out;
    }
    GameObject* Find(const std::string& name);
    std::uint64_t searchCount() const { return searches_; }

    // ---- tracked components (no search) ----
    // A new kind of tracked component; the same number stands for it for the whole run.
    static int NewTrackedKind();
    // The components of `kind` added to this scene's objects, in the order they were added.
    // Destroyed ones leave at the end of the frame and inactive ones stay: callers check
    // IsAlive and activeInHierarchy as a search would.
    const std::vector<Component*>& Tracked(int kind) const;

    // Copies `source` (from any scene, usually the template store) with its whole hierarchy
    // into this scene under `parent`, keeping the source's local placement. Refs inside the
    // copy that pointed into the source hierarchy point into the copy. The copy wakes at once
    // when this scene runs and is not building.
    GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);

    // ---- frame walks (running scene) ----
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunGui();
    // Carries out the destroys that are due at game time `now`.
    void FlushDestroys(double now);
    // Destroys everything now (scene unload).
    void DestroyAll();

    // ---- used by GameObject and Object ----
    void QueueDestroy(Object* o, double at);
    void OnActivated(GameObject* go);    // object became active in hierarchy
    void OnDeactivated(GameObject* go);  // object stopped being active in hierarchy
    void OnComponentAdded(Component* c);
    void OnEnabledChanged(Component* c);

private:
    void Wake(GameObject* go);  // Awake + OnEnable of one object's components (not children)
    void WakeTree(GameObject* go);
    void DestroyNow(GameObject* go);
    // Tears down `go` and its children; `leaveParent` false: the parent, being torn down
    // too, drops it from its child list itself.
    void DestroyTree(GameObject* go, bool leaveParent);
    void SleepTree(GameObject* go);  // OnDisable down a hierarchy that stopped being active
    void DestroyComponentNow(Component* c);
    void Compact();

    bool runs_;
    bool building_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> updates_, lateUpdates_, guis_;
    std::vector<std::vector<Component*>> tracked_;  // by tracked kind
    struct PendingDestroy {
        Object* object;
        std::shared_ptr<ObjectHandle> handle;
        double at;
    };
    std::vector<PendingDestroy> destroys_;
    bool needsCompact_ = false;
    std::uint64_t searches_ = 0;
    class ChildSnapshot;
    std::vector<Transform*> walk_;  // the children snapshots of the walks under way
};

// ---- scene facades over the current engine ----
namespace Objects {
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType();
// Copies `source` into the running scene with no parent, at the source's own placement.
GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);
}  // namespace Objects

Scene& RunningScene();

template <class T>
T* Objects::FindObjectOfType() {
    return RunningScene().FindObjectOfType<T>();
}
template <class T>
std::vector<T*> Objects::FindObjectsOfType() {
    return RunningScene().FindObjectsOfType<T>();
}

namespace SceneManager {
// Loads scene `buildIndex` at the end of this frame.
void LoadScene(int buildIndex);
}  // namespace SceneManager

}  // namespace engine
