// toolkit/pooling.h — object pools: ready-made copies of a template, handed out and taken back.
//
// `ObjectPool` keeps copies of one template scene object. Its own inactive clone of the
// template (made at construction, under the pool's parent) is what every copy is cloned from.
// `minSize` copies are made at once; more are made one at a time on demand, up to `maxSize`.
// A copy is available (inactive, on the available stack, last in first out), in use (active,
// on the in-use list in order of handing out) or gone (destroyed by the shrink step, or
// destroyed by someone else). When every copy is in use and no more may be made, the oldest
// in-use copy is handed out again (it changes places with the newest one).
// `PoolableObject` is the pool's handle on one copy: its pool id and two events, one raised
// on every hand-out and one on every take-back. `PoolingManager` is a scene singleton that
// owns a pool per template (its id is the template's instance id in decimal), hands copies
// out by template or by pool id, takes them back and serves a queue of timed releases, one
// entry per frame.
//
// Hand-out and take-back take constant time and, once the pool has made its copies, allocate
// nothing: the available stack and the list of copies are reserved up front and the in-use
// list is threaded through the handles themselves.
//
// Decisions where the rules leave room (see each operation): a pool with nothing to reuse
// hands out nothing with an error; taking back a copy that is already available is ignored;
// a copy whose scene object was destroyed by someone else counts as missing and leaves the
// pool; the manager releases a handle without a pool id as false; releases due at the very
// same time are served in the order they were queued; a release delay that is not a number is
// refused with an error.
//
// Messages go to the engine's console (engine::Debug); nothing throws to the caller. Times are
// game time (engine::Time::time()). Main thread only.
//
// State: a pool owns its copies' handles, its template clone (a scene object under its
// parent) and its sizes and times; the manager owns its pools and the release queue.
// Depends on engine/core (objects, scenes, time, log, random), engine/events/event.h and
// toolkit/mono_singleton.h.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "toolkit/mono_singleton.h"

namespace toolkit {

class ObjectPool;

// ---- messages ------------------------------------------------------------------------------
namespace pooling_messages {
inline constexpr const char* kNullTemplate = "You want to create an object pool for an object that is null!!";
inline constexpr const char* kNotInitialized = "This pool can not be used, it's not initialized properly!";
inline constexpr const char* kNullObject = "The object you want to pool is null!!";
inline constexpr const char* kWrongPool = "You want to put an object back in this pool, but it doesn't belong here!!";
inline constexpr const char* kAlreadyInitialized = "You are attempting to initialize a poolable object, but it's already initialized!!";
inline constexpr const char* kKeyNotFound = "KeyNotFound: ";
// A pool of size 0 (or whose copies are all gone with no room for more) has nothing to give.
inline constexpr const char* kNothingToHandOut = "This pool can not be used, it has no object to hand out and may not create one!";
// The pool's template clone was destroyed (for example with the pool's parent).
inline constexpr const char* kTemplateGone = "This pool can not be used, its template object has been destroyed!";
}  // namespace pooling_messages

// ---- PoolableObject ------------------------------------------------------------------------
class PoolableObject {
public:
    // Wraps `gameObject`; no pool id yet.
    explicit PoolableObject(engine::GameObject* gameObject);
    PoolableObject(const PoolableObject&) = delete;
    PoolableObject& operator=(const PoolableObject&) = delete;

    // Raised each time the copy goes back to its pool.
    engine::Event<> OnReleasedEvent;
    // Raised each time the copy is handed out.
    engine::Event<> OnUseEvent;

    // Gives the handle its pool id, once; a second call logs an error and keeps the first id.
    void Init(const std::string& newPoolId);
    // Raises OnUseEvent.
    void OnUse();
    // Raises OnReleasedEvent.
    void OnReleased();

    // Id of the owning pool ("" before Init).
    const std::string& PoolId() const { return poolId; }
    // True once Init has given the handle its pool id.
    bool IsInitialized() const { return isInitialized; }
    // The pooled copy, or null once it has been destroyed.
    engine::GameObject* gameObject() const { return gameObject_.get(); }
    // The copy's transform, or null once it has been destroyed.
    engine::Transform* transform() const;

private:
    friend class ObjectPool;
    enum class Place : std::uint8_t { Loose, Available, InUse, Gone };

    bool isInitialized = false;
    std::string poolId;
    engine::Ref<engine::GameObject> gameObject_;

    // Bookkeeping of the pool that made this copy.
    ObjectPool* owner_ = nullptr;
    Place place_ = Place::Loose;
    std::size_t slot_ = 0;                 // index in the owner's list of copies
    PoolableObject* prevInUse_ = nullptr;  // neighbours on the owner's in-use list
    PoolableObject* nextInUse_ = nullptr;
};

// ---- ObjectPool ----------------------------------------------------------------------------
class ObjectPool {
public:
    static constexpr float kNeverRelease = std::numeric_limits<float>::infinity();

    // Clones `templateObject` under `parent` (null: the running scene's root) as the pool's
    // inactive template and makes `minSize` inactive copies of it. `maxSize` below `minSize`
    // is raised to it; a negative `minSize` is an error and counts as 0. A missing template
    // logs kNullTemplate and leaves the pool uninitialized. Copies are released automatically
    // `autoReleaseDelay` seconds after each hand-out unless it is kNeverRelease.
    ObjectPool(std::string id, const engine::Ref<engine::GameObject>& templateObject, int minSize, int maxSize, bool autoShrink,
               float autoReleaseDelay, const engine::Ref<engine::Transform>& parent);
    // Handles still held elsewhere lose their pool (a take-back by another pool is refused).
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    const std::string& Id() const { return id; }

    // Hands out the newest available copy, else a new one while below maxSize, else the
    // oldest in-use copy again (it swaps places with the newest). Activates it, raises its
    // OnUseEvent and queues its automatic release. Null with an error when the pool is not
    // initialized or has nothing to give.
    std::shared_ptr<PoolableObject> GetObject();
    // Takes a copy of this pool back: onto the available stack, OnReleasedEvent, re-parented
    // to the pool's parent keeping its world placement, deactivated; true. False with an error
    // for an uninitialized pool, a missing copy (null, or its scene object destroyed) or
    // another pool's copy; false without a message for a copy that is already available.
    bool TryPoolObject(const std::shared_ptr<PoolableObject>& obj);
    // The shrink step, for the pool's owner to call once per frame: with autoShrink on, more
    // than minSize copies available, over 60 s since the last hand-out and past the next
    // shrink time, destroys the newest available copy and waits 0.5 s before the next one.
    void ShrinkStep();

    // ---- read-outs ----
    // True when construction succeeded.
    bool IsInitialized() const { return initialized; }
    // Copies made at construction; shrinking never goes below it.
    int MinSize() const { return minSize; }
    // Most copies the pool holds at once.
    int MaxSize() const { return maxSize; }
    // Copies that exist (available plus in use).
    int CurrentSize() const { return currentSize; }
    // Copies ready to hand out.
    int AvailableCount() const { return static_cast<int>(availableObjects.size()); }
    // Copies handed out and not taken back.
    int InUseCount() const { return inUseCount_; }
    // The in-use copies in their list order (a snapshot).
    std::vector<std::shared_ptr<PoolableObject>> InUseObjects() const;
    // The pool's own template clone, or null.
    engine::GameObject* Template() const { return template_.get(); }

private:
    // Clones `templateObject` under `parent` and wraps the clone with pool id `poolId`; null
    // when the template is missing.
    static std::shared_ptr<PoolableObject> CreateNewObject(const engine::Ref<engine::GameObject>& templateObject,
                                                           const engine::Ref<engine::Transform>& parent, const std::string& poolId);
    static bool IsGone(const PoolableObject& p);

    void Adopt(std::shared_ptr<PoolableObject> p);
    void Forget(PoolableObject* p);  // drops a copy that is on neither list
    void PushInUse(PoolableObject* p);
    void UnlinkInUse(PoolableObject* p);
    PoolableObject* PickCopy();

    engine::Ref<engine::GameObject> template_;
    engine::Ref<engine::Transform> parent;
    std::string id;
    std::vector<PoolableObject*> availableObjects;
    PoolableObject* firstInUse_ = nullptr;  // the in-use list, oldest first
    PoolableObject* lastInUse_ = nullptr;
    int inUseCount_ = 0;
    int minSize = 0;
    int maxSize = 0;
    int currentSize = 0;
    bool initialized = false;
    float lastObjectGetTime = 0.0f;
    bool autoShrink = false;
    float nextShrinkTime = 0.0f;
    float autoReleaseDelay = kNeverRelease;
    std::vector<std::shared_ptr<PoolableObject>> copies_;  // owns every live copy's handle
};

// ---- PoolingManager ------------------------------------------------------------------------
class PoolingManager : public MonoSingleton<PoolingManager> {
public:
    PoolingManager();
    PoolingManager(const PoolingManager&) = delete;

    // The pool for `templateObject` (id: its instance id in decimal), made with these
    // settings and the manager's transform as parent if it does not exist yet; an existing
    // pool is returned unchanged. A missing template logs kNullTemplate and gives an
    // uninitialized pool that is not stored.
    ObjectPool* CreatePool(const engine::Ref<engine::GameObject>& templateObject, int minSize, int maxSize, bool autoShrink,
                           float autoReleaseDelay = ObjectPool::kNeverRelease);
    // The pool with this id, or null.
    ObjectPool* GetPool(const std::string& poolId) const;

    // ---- hand-out by template (the pool is made on first use: 10 copies, at most 30,
    // auto-shrink on, no automatic release); null without a message for a missing template ----
    // Places the copy at world `position` and `rotation`, then moves it under `parent`
    // keeping its world placement (a missing parent: the scene root).
    std::shared_ptr<PoolableObject> GetObject(const engine::Ref<engine::GameObject>& templateObject, engine::Vector3 position,
                                              engine::Quaternion rotation, const engine::Ref<engine::Transform>& parent);
    // Places the copy at world `position` and `rotation`, leaving it where it is parented.
    std::shared_ptr<PoolableObject> GetObject(const engine::Ref<engine::GameObject>& templateObject, engine::Vector3 position,
                                              engine::Quaternion rotation);

    // ---- hand-out by pool id (never makes a pool); null without a message for an unknown id ----
    std::shared_ptr<PoolableObject> GetObject(const std::string& poolId, engine::Vector3 position, engine::Quaternion rotation,
                                              const engine::Ref<engine::Transform>& parent);
    std::shared_ptr<PoolableObject> GetObject(const std::string& poolId, engine::Vector3 position, engine::Quaternion rotation);
    // The copy as the pool hands it out, not placed.
    std::shared_ptr<PoolableObject> GetObject(const std::string& poolId);

    // Gives `obj` back to the pool its id names: that pool's TryPoolObject. False for null or
    // a handle without a pool id; "KeyNotFound: " + id and false when no pool has the id.
    bool ReleaseObject(const std::shared_ptr<PoolableObject>& obj);
    // Queues the release of `obj` `delay` seconds from now; a due time already queued moves
    // 0.05..0.5 s later once. A delay that is not a number logs an error and queues nothing.
    void QueueObjectRelease(const std::shared_ptr<PoolableObject>& obj, float delay);
    // Due times of the queued releases, earliest first.
    std::vector<float> QueuedReleaseTimes() const;

    // Serves the release queue (frame step 4): once game time is past the earliest due time,
    // that one entry is released and leaves the queue.
    void Update() override;

private:
    std::unordered_map<std::string, std::unique_ptr<ObjectPool>> pools;
    std::multimap<float, std::shared_ptr<PoolableObject>> objectsToRelease;
    std::unique_ptr<ObjectPool> missingTemplatePool_;  // what CreatePool gives for a missing template
};

}  // namespace toolkit
