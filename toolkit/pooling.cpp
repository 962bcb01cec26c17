/*
 * Recycles copies of template scene objects. A request by template or pool id goes through the
 * manager to one pool, which picks a copy, activates it, raises its event and, if a delay is set,
 * puts it on the manager's timed queue. Update passes due entries through ReleaseObject to the
 * pool's TryPoolObject, the same path a manual release takes. A pool shares ownership of its
 * handles through copies_, while the available stack and the in-use list hold raw pointers, so a
 * copy must be off both before Forget drops it. currentSize has to change together with copies_.
 */
#include "toolkit/pooling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace toolkit {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
namespace msg = pooling_messages;

namespace {
// Room reserved up front is capped so that a huge maxSize does not reserve memory for copies
// that may never exist; past the cap the lists grow as copies are made.
constexpr int kMaxReserve = 4096;
// Seconds of game time, as are the interval and the collision shifts below.
constexpr float kIdleBeforeShrink = 60.0f;
constexpr float kShrinkInterval = 0.5f;
// The sizes used when a hand-out by template has to make the pool itself.
constexpr int kDefaultMinSize = 10;
constexpr int kDefaultMaxSize = 30;
constexpr float kMinCollisionShift = 0.05f;
constexpr float kMaxCollisionShift = 0.5f;

// Copies `source` with its hierarchy under `parent`, in the parent's scene (no parent: the
// running scene's root).
GameObject* CloneUnder(const GameObject& source, Transform* parent) {
    engine::Scene& scene = parent ? *parent->gameObject()->scene() : engine::RunningScene();
    return scene.Instantiate(source, parent);
}
}  // namespace

// ---- PoolableObject ------------------------------------------------------------------------

PoolableObject::PoolableObject(GameObject* gameObject) : gameObject_(gameObject) {}

// The manager finds the pool by this id at release, so replacing it later would send the copy to
// another pool or to none.
void PoolableObject::Init(const std::string& newPoolId) {
    if (isInitialized) {
        engine::Debug::LogError(msg::kAlreadyInitialized);
        return;
    }
    poolId = newPoolId;
    isInitialized = true;
}

void PoolableObject::OnUse() { OnUseEvent.Invoke(); }
void PoolableObject::OnReleased() { OnReleasedEvent.Invoke(); }

Transform* PoolableObject::transform() const {
    GameObject* go = gameObject_.get();
    return go ? go->transform() : nullptr;
}

// ---- ObjectPool ----------------------------------------------------------------------------

ObjectPool::ObjectPool(std::string newId, const Ref<GameObject>& templateObject, int newMinSize, int newMaxSize, bool newAutoShrink,
                       float newAutoReleaseDelay, const Ref<Transform>& newParent) {
    // Returning here leaves `initialized` false and the sizes 0; GetObject and TryPoolObject test
    // that flag before they touch anything else.
    if (!templateObject) {
        engine::Debug::LogError(msg::kNullTemplate);
        return;
    }
    // This message uses newId, so it has to come before the id is moved into the member below.
    if (newMinSize < 0) {
        engine::Debug::LogError("ObjectPool \"" + newId + "\": minSize " + std::to_string(newMinSize) +
                                " is negative; the pool starts with no copies (minSize 0).");
        newMinSize = 0;
    }
    parent = newParent;
    id = std::move(newId);
    // The pool clones from its own clone, so it keeps working when the caller's object is later
    // changed or destroyed.
    template_ = CloneUnder(*templateObject, parent.get());
    template_->SetActive(false);

    minSize = newMinSize;
    // A minSize of 10 with a maxSize of 5 gives a maxSize of 10, so the copies made below fit
    // within the limit.
    maxSize = std::max(newMaxSize, newMinSize);
    // Counted in full before the loop because Adopt does not change currentSize; PickCopy has to
    // raise it by itself.
    currentSize = minSize;
    const auto reserve = static_cast<std::size_t>(std::min(maxSize, kMaxReserve));
    availableObjects.reserve(reserve);
    copies_.reserve(reserve);

    for (int i = 0; i < currentSize; ++i) {
        std::shared_ptr<PoolableObject> copy = CreateNewObject(template_, parent, id);
        copy->gameObject()->SetActive(false);
        copy->place_ = PoolableObject::Place::Available;
        // The raw pointer is taken before the handle is moved into Adopt; it stays valid because
        // the move changes the owner, not the object's address.
        availableObjects.push_back(copy.get());
        Adopt(std::move(copy));
    }
    autoReleaseDelay = newAutoReleaseDelay;
    autoShrink = newAutoShrink;
    initialized = true;
}

// Handles held outside, for example in the release queue, can outlive the pool. Clearing the owner
// makes a later take-back fail the owner test, and clearing the links leaves no pointers to
// neighbours that may be freed.
ObjectPool::~ObjectPool() {
    for (const auto& p : copies_) {
        p->owner_ = nullptr;
        p->place_ = PoolableObject::Place::Loose;
        p->prevInUse_ = p->nextInUse_ = nullptr;
    }
}

std::shared_ptr<PoolableObject> ObjectPool::CreateNewObject(const Ref<GameObject>& templateObject, const Ref<Transform>& parent,
                                                            const std::string& poolId) {
    // The null result matters to PickCopy, which reports it as a destroyed template.
    GameObject* source = templateObject.get();
    if (!source) return nullptr;
    auto copy = std::make_shared<PoolableObject>(CloneUnder(*source, parent.get()));
    copy->Init(poolId);
    return copy;
}

// The first test covers copies the pool has already dropped, the second those whose scene object
// was destroyed elsewhere.
bool ObjectPool::IsGone(const PoolableObject& p) { return p.place_ == PoolableObject::Place::Gone || !p.gameObject_.alive(); }

void ObjectPool::Adopt(std::shared_ptr<PoolableObject> p) {
    p->owner_ = this;
    // Read before the push, so the size is the index the copy is about to get. GetObject, Forget
    // and InUseObjects use this slot to reach the handle without a search.
    p->slot_ = copies_.size();
    copies_.push_back(std::move(p));
}

// The copy must already be off the stack and the in-use list, as neither is touched here. The
// handle may be freed on return, so callers must not use `p` afterwards unless they hold it
// themselves.
void ObjectPool::Forget(PoolableObject* p) {
    p->place_ = PoolableObject::Place::Gone;
    p->owner_ = nullptr;
    // Swap-remove from the list of copies; `keep` holds the handle until the bookkeeping is done.
    std::shared_ptr<PoolableObject> keep = std::move(copies_[p->slot_]);
    // Dropping slot 1 of four moves the last copy from slot 3 to slot 1 and updates its slot_.
    // When the dropped copy is itself the last, there is nothing to move.
    if (p->slot_ + 1 != copies_.size()) {
        copies_[p->slot_] = std::move(copies_.back());
        copies_[p->slot_]->slot_ = p->slot_;
    }
    copies_.pop_back();
    --currentSize;
}

// Adds at the newest end. The copy must not be on the list already, or its old neighbours would
// keep links to it.
void ObjectPool::PushInUse(PoolableObject* p) {
    p->place_ = PoolableObject::Place::InUse;
    p->prevInUse_ = lastInUse_;
    p->nextInUse_ = nullptr;
    if (lastInUse_) lastInUse_->nextInUse_ = p;
    else firstInUse_ = p;
    lastInUse_ = p;
    ++inUseCount_;
}

// A missing neighbour means the copy was at that end, so the list's own end pointer moves instead.
// The place is Loose only for the moment: the caller goes on to relist, store or forget the copy.
void ObjectPool::UnlinkInUse(PoolableObject* p) {
    if (p->prevInUse_) p->prevInUse_->nextInUse_ = p->nextInUse_;
    else firstInUse_ = p->nextInUse_;
    if (p->nextInUse_) p->nextInUse_->prevInUse_ = p->prevInUse_;
    else lastInUse_ = p->prevInUse_;
    p->prevInUse_ = p->nextInUse_ = nullptr;
    p->place_ = PoolableObject::Place::Loose;
    --inUseCount_;
}

// The copy to hand out, already on the in-use list; null (with an error) when there is none.
// Copies whose scene object was destroyed by someone else are dropped as they are met.
PoolableObject* ObjectPool::PickCopy() {
    // Each further pass follows a Forget, so there is one copy fewer each time and the loop ends.
    for (;;) {
        if (!availableObjects.empty()) {
            PoolableObject* p = availableObjects.back();
            availableObjects.pop_back();
            if (IsGone(*p)) {
                Forget(p);
                continue;
            }
            PushInUse(p);
            return p;
        }
        // A dropped copy makes room here: with maxSize 3 and three in use, a destroyed oldest one
        // lowers currentSize to 2, and the next pass makes a new copy.
        if (currentSize < maxSize) {
            std::shared_ptr<PoolableObject> made = CreateNewObject(template_, parent, id);
            if (!made) {
                engine::Debug::LogError(msg::kTemplateGone);
                return nullptr;
            }
            ++currentSize;
            PoolableObject* p = made.get();
            Adopt(std::move(made));
            PushInUse(p);
            return p;
        }
        if (PoolableObject* oldest = firstInUse_) {
            // Reuse does not go through TryPoolObject, so OnReleasedEvent is not raised and the
            // earlier holder's handle now refers to the copy handed out again.
            UnlinkInUse(oldest);
            if (IsGone(*oldest)) {
                Forget(oldest);
                continue;
            }
            // The oldest and the newest change places: the newest moves to the front and the
            // copy handed out again becomes the newest.
            if (PoolableObject* newest = lastInUse_) {
                // With A, B, C in use, A is already unlinked; C moves to the front and A to the
                // end, giving C, B, A. A lone copy skips this block and is simply put back.
                UnlinkInUse(newest);
                newest->place_ = PoolableObject::Place::InUse;
                newest->nextInUse_ = firstInUse_;
                if (firstInUse_) firstInUse_->prevInUse_ = newest;
                else lastInUse_ = newest;
                firstInUse_ = newest;
                ++inUseCount_;
            }
            PushInUse(oldest);
            return oldest;
        }
        engine::Debug::LogError(msg::kNothingToHandOut);
        return nullptr;
    }
}

std::shared_ptr<PoolableObject> ObjectPool::GetObject() {
    if (!initialized) {
        engine::Debug::LogError(msg::kNotInitialized);
        return nullptr;
    }
    PoolableObject* picked = PickCopy();
    if (!picked) return nullptr;
    // Taking shared ownership here keeps the handle alive through the listeners called below, even
    // if one of them makes the pool drop the copy.
    std::shared_ptr<PoolableObject> copy = copies_[picked->slot_];
    // Restarts the idle period that ShrinkStep waits for.
    lastObjectGetTime = engine::Time::time();
    copy->gameObject()->SetActive(true);
    // Raised after activation, so listeners find the copy active.
    copy->OnUse();
    if (autoReleaseDelay != kNeverRelease) PoolingManager::Instance()->QueueObjectRelease(copy, autoReleaseDelay);
    return copy;
}

bool ObjectPool::TryPoolObject(const std::shared_ptr<PoolableObject>& obj) {
    if (!initialized) {
        engine::Debug::LogError(msg::kNotInitialized);
        return false;
    }
    if (!obj || IsGone(*obj)) {
        engine::Debug::LogError(msg::kNullObject);
        // A copy of this pool destroyed by someone else leaves the pool, making room for a new one.
        if (obj && obj->owner_ == this) {
            // Forget needs the copy off both lists. It also clears the owner, so offering the same
            // dead handle again only logs the error.
            if (obj->place_ == PoolableObject::Place::InUse) UnlinkInUse(obj.get());
            if (obj->place_ == PoolableObject::Place::Available)
                availableObjects.erase(std::find(availableObjects.begin(), availableObjects.end(), obj.get()));
            Forget(obj.get());
        }
        return false;
    }
    // The id alone is not enough: a handle made by hand, or left over from a destroyed pool, can
    // carry the same text. The owner pointer settles it.
    if (obj->PoolId() != id || obj->owner_ != this) {
        engine::Debug::LogError(msg::kWrongPool);
        return false;
    }
    // Already back (say a manual release before its queued automatic one): nothing to do.
    if (obj->place_ == PoolableObject::Place::Available) return false;

    // Only an in-use copy gets this far, since dropped, foreign and available ones have returned
    // above; unlinking any other would upset the list and its count.
    UnlinkInUse(obj.get());
    obj->place_ = PoolableObject::Place::Available;
    availableObjects.push_back(obj.get());
    // The copy is already marked available, so a listener that releases it again gets a quiet
    // false.
    obj->OnReleased();
    // A listener may have destroyed the copy meanwhile; it then leaves at its next hand-out.
    if (GameObject* go = obj->gameObject()) {
        go->transform()->SetParent(parent.get(), true);
        go->SetActive(false);
    }
    return true;
}

void ObjectPool::ShrinkStep() {
    // Only available copies count: with minSize 10 and 12 available, two steps bring the stack
    // down to 10, however many are in use.
    if (!autoShrink || static_cast<int>(availableObjects.size()) <= minSize) return;
    const float now = engine::Time::time();
    // Exactly 60 seconds is not yet enough. The last hand-out time starts at 0, so a pool that has
    // not been used counts as idle since game time 0.
    if (!(now - lastObjectGetTime > kIdleBeforeShrink)) return;
    if (!(now > nextShrinkTime)) return;
    PoolableObject* p = availableObjects.back();
    availableObjects.pop_back();
    // The scene object is read from the handle first, because Forget may free the handle.
    engine::Object::Destroy(p->gameObject());
    // Forget lowers currentSize by one.
    Forget(p);
    nextShrinkTime = now + kShrinkInterval;
}

std::vector<std::shared_ptr<PoolableObject>> ObjectPool::InUseObjects() const {
    std::vector<std::shared_ptr<PoolableObject>> out;
    out.reserve(static_cast<std::size_t>(inUseCount_));
    // The list holds raw pointers, so each slot is used to fetch the owning handle; the result
    // keeps the handles alive even if the pool drops them.
    for (PoolableObject* p = firstInUse_; p; p = p->nextInUse_) out.push_back(copies_[p->slot_]);
    return out;
}

// ---- PoolingManager ------------------------------------------------------------------------

PoolingManager::PoolingManager() { pools.reserve(50); }

ObjectPool* PoolingManager::CreatePool(const Ref<GameObject>& templateObject, int minSize, int maxSize, bool autoShrink,
                                       float autoReleaseDelay) {
    GameObject* source = templateObject.get();
    if (!source) {
        // Without a template there is no id to store the pool under.
        if (missingTemplatePool_) engine::Debug::LogError(msg::kNullTemplate);
        else missingTemplatePool_ = std::make_unique<ObjectPool>("", nullptr, 0, 0, false, ObjectPool::kNeverRelease, nullptr);
        // Calls without a template share this one uninitialised pool. Its constructor logs the
        // error the first time, and later calls log it above.
        return missingTemplatePool_.get();
    }
    std::string poolId = std::to_string(source->GetInstanceID());
    auto it = pools.find(poolId);
    // The sizes and delay passed in are ignored for an existing pool.
    if (it != pools.end()) return it->second.get();
    auto pool = std::make_unique<ObjectPool>(poolId, templateObject, minSize, maxSize, autoShrink, autoReleaseDelay, transform());
    // Taken before the pool is moved into the map; the address stays valid when the map grows, as
    // the map holds only the owning pointer.
    ObjectPool* raw = pool.get();
    pools.emplace(std::move(poolId), std::move(pool));
    return raw;
}

ObjectPool* PoolingManager::GetPool(const std::string& poolId) const {
    auto it = pools.find(poolId);
    return it == pools.end() ? nullptr : it->second.get();
}

namespace {
// The copy's scene object must be alive, as its transform is used untested.
void Place(const std::shared_ptr<PoolableObject>& copy, Vector3 position, Quaternion rotation) {
    Transform* t = copy->transform();
    t->SetPosition(position);
    t->SetRotation(rotation);
}
}  // namespace

std::shared_ptr<PoolableObject> PoolingManager::GetObject(const Ref<GameObject>& templateObject, Vector3 position, Quaternion rotation,
                                                          const Ref<Transform>& parent) {
    std::shared_ptr<PoolableObject> copy = GetObject(templateObject, position, rotation);
    if (copy) copy->transform()->SetParent(parent.get(), true);
    return copy;
}

std::shared_ptr<PoolableObject> PoolingManager::GetObject(const Ref<GameObject>& templateObject, Vector3 position, Quaternion rotation) {
    GameObject* source = templateObject.get();
    if (!source) return nullptr;
    // The id must be built exactly as in CreatePool, or each request would miss the existing pool.
    ObjectPool* pool = GetPool(std::to_string(source->GetInstanceID()));
    if (!pool) pool = CreatePool(templateObject, kDefaultMinSize, kDefaultMaxSize, true, ObjectPool::kNeverRelease);
    std::shared_ptr<PoolableObject> copy = pool->GetObject();
    if (copy) Place(copy, position, rotation);
    return copy;
}

std::shared_ptr<PoolableObject> PoolingManager::GetObject(const std::string& poolId, Vector3 position, Quaternion rotation,
                                                          const Ref<Transform>& parent) {
    std::shared_ptr<PoolableObject> copy = GetObject(poolId, position, rotation);
    if (copy) copy->transform()->SetParent(parent.get(), true);
    return copy;
}

std::shared_ptr<PoolableObject> PoolingManager::GetObject(const std::string& poolId, Vector3 position, Quaternion rotation) {
    std::shared_ptr<PoolableObject> copy = GetObject(poolId);
    // Null here means an unknown id or a pool with nothing to give; the pool has logged the second
    // case itself.
    if (copy) Place(copy, position, rotation);
    return copy;
}

std::shared_ptr<PoolableObject> PoolingManager::GetObject(const std::string& poolId) {
    ObjectPool* pool = GetPool(poolId);
    return pool ? pool->GetObject() : nullptr;
}

bool PoolingManager::ReleaseObject(const std::shared_ptr<PoolableObject>& obj) {
    // A handle built by hand has no pool id and so no pool to go back to.
    if (!obj || !obj->IsInitialized()) return false;
    auto it = pools.find(obj->PoolId());
    if (it == pools.end()) {
        engine::Debug::Log(msg::kKeyNotFound + obj->PoolId());
        return false;
    }
    // Finding the pool is no proof that the copy is its own; TryPoolObject still tests the owner.
    return it->second->TryPoolObject(obj);
}

void PoolingManager::QueueObjectRelease(const std::shared_ptr<PoolableObject>& obj, float delay) {
    // A NaN key would break the ordering the multimap relies on. Infinity is accepted, sorts last
    // and does not come due.
    if (std::isnan(delay)) {
        engine::Debug::LogError(
            "QueueObjectRelease: the delay is not a number, so the release is not queued. "
            "Pass a delay in seconds.");
        return;
    }
    float due = engine::Time::time() + delay;
    // At time 10, two releases with a delay of 2 are both due at 12, so the second moves to
    // between 12.05 and 12.5.
    if (objectsToRelease.count(due) != 0) due += engine::Random::Range(kMinCollisionShift, kMaxCollisionShift);
    // Equal keys keep their queuing order, so a due time that still collides is served after
    // the entries queued before it.
    objectsToRelease.emplace(due, obj);
}

std::vector<float> PoolingManager::QueuedReleaseTimes() const {
    std::vector<float> out;
    out.reserve(objectsToRelease.size());
    for (const auto& [due, obj] : objectsToRelease) out.push_back(due);
    return out;
}

void PoolingManager::Update() {
    if (objectsToRelease.empty()) return;
    auto first = objectsToRelease.begin();
    // The map is sorted, so if the first entry is not due, none is. An entry due exactly now waits
    // for a later frame, and three overdue entries take three calls.
    if (!(engine::Time::time() > first->first)) return;
    // The entry leaves the queue before the release runs, because listeners called by the release
    // may queue further entries.
    std::shared_ptr<PoolableObject> obj = std::move(first->second);
    objectsToRelease.erase(first);
    ReleaseObject(obj);
}

}  // namespace toolkit
