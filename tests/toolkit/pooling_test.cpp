// Object pooling: pool construction and sizes, the hand-out order (last in first out, then the
// full-pool reuse of the oldest copy), take-back and its refusals, copies destroyed behind the
// pool's back, the shrink timing, the manager's pools by template and by id, and the release
// queue (collisions shifted, one entry served per frame).
#include "toolkit/pooling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using toolkit::ObjectPool;
using toolkit::PoolableObject;
using toolkit::PoolingManager;
namespace msg = toolkit::pooling_messages;
using Handle = std::shared_ptr<PoolableObject>;

// The common ground of the pooling tests: a running engine, a template with a child in the
// template store, and a parent in the scene for the copies. Pools made through MakePool are local
// to a test body, so they are gone before the engine they use is destroyed. They also bypass the
// manager, so the tests call ShrinkStep on them by hand.
class PoolingTest : public ::testing::Test {
protected:
    PoolingTest() {
        // The template lives outside the running scene, so a scene load leaves it in place.
        bullet = e.templates().CreateGameObject("Bullet");
        e.templates().CreateGameObject("Tip", bullet->transform());
        holder = e.scene().CreateGameObject("Holder");
    }
    // Builds a new pool on each call and never looks for an existing one, so two pools may carry
    // the same id. By default the size limits are fixed and copies are not released automatically.
    std::unique_ptr<ObjectPool> MakePool(int minSize, int maxSize, bool autoShrink = false,
                                         float autoReleaseDelay = ObjectPool::kNeverRelease, const std::string& id = "bullets") {
        return std::make_unique<ObjectPool>(id, bullet, minSize, maxSize, autoShrink, autoReleaseDelay, holder->transform());
    }
    // Destroy takes effect at the end of a frame, so tests run at least one frame before they look
    // for its result.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }
    std::size_t Errors() { return e.log().Count(LogLevel::Error); }
    bool LoggedError(const std::string& text) { return e.log().Contains(LogLevel::Error, text); }
    // Reduces handles to addresses, so lists compare by identity and order. The pointers own
    // nothing and hold good only while the handles or the pool keep the copies alive.
    static std::vector<PoolableObject*> Raw(const std::vector<Handle>& handles) {
        std::vector<PoolableObject*> out;
        for (const Handle& h : handles) out.push_back(h.get());
        return out;
    }

    engine::Engine e;
    GameObject* bullet = nullptr;  // a template with one child, in the template store
    GameObject* holder = nullptr;  // the pools' parent in the running scene
};

// ---- construction --------------------------------------------------------------------------

TEST_F(PoolingTest, ConstructionMakesMinSizeInactiveCopiesOfAnInactiveTemplateClone) {
    auto pool = MakePool(3, 5);
    ASSERT_TRUE(pool->IsInitialized());
    EXPECT_EQ(pool->Id(), "bullets");
    EXPECT_EQ(pool->CurrentSize(), 3);
    EXPECT_EQ(pool->AvailableCount(), 3);
    EXPECT_EQ(pool->InUseCount(), 0);
    // Copies are made from the pool's own clone, which sits in the running scene under the parent
    // and not in the template store. It therefore goes when that parent is destroyed.
    GameObject* clone = pool->Template();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, bullet);
    EXPECT_EQ(clone->scene(), &e.scene());
    EXPECT_FALSE(clone->activeSelf());
    // The template clone and three copies, each with its child, all under the parent.
    EXPECT_EQ(holder->transform()->childCount(), 4);
    for (Transform* t : holder->transform()->children()) {
        EXPECT_EQ(t->gameObject()->name(), "Bullet");
        EXPECT_FALSE(t->gameObject()->activeSelf());
        EXPECT_EQ(t->childCount(), 1);
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PoolingTest, MaxSizeBelowMinSizeIsRaisedToIt) {
    auto pool = MakePool(5, 2);
    EXPECT_EQ(pool->MaxSize(), 5);
    std::set<PoolableObject*> seen;
    // Seven requests against five copies: the last two recycle. The returned handles are dropped
    // at once, but the pool still holds its copies in use, so no address can be reused by a new
    // one.
    for (int i = 0; i < 7; ++i) seen.insert(pool->GetObject().get());
    EXPECT_EQ(seen.size(), 5u) << "five copies and never more";
    EXPECT_EQ(pool->CurrentSize(), 5);
}

TEST_F(PoolingTest, AMissingTemplateLeavesThePoolUninitializedAndEveryUseRefused) {
    ObjectPool pool("none", nullptr, 2, 4, true, ObjectPool::kNeverRelease, holder->transform());
    EXPECT_TRUE(LoggedError(msg::kNullTemplate));
    EXPECT_FALSE(pool.IsInitialized());
    EXPECT_EQ(holder->transform()->childCount(), 0);
    // Cleared so that the count below covers the two refusals and not the constructor's own error.
    e.log().Clear();
    EXPECT_EQ(pool.GetObject(), nullptr);
    // The handle wraps a live object, so the refusal comes from the state of the pool and not from
    // a missing object.
    auto handle = std::make_shared<PoolableObject>(holder);
    EXPECT_FALSE(pool.TryPoolObject(handle));
    EXPECT_EQ(e.log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(LoggedError(msg::kNotInitialized));
    pool.ShrinkStep();  // does nothing, says nothing
    EXPECT_EQ(Errors(), 2u);
}

TEST_F(PoolingTest, ADestroyedTemplateCountsAsMissing) {
    GameObject* scenery = e.scene().CreateGameObject("Scenery");
    // The reference notices that its object is destroyed; the raw pointer would dangle after the
    // next frame.
    engine::Ref<GameObject> ref(scenery);
    engine::Object::Destroy(scenery);
    Frames(1);
    ObjectPool pool("gone", ref, 1, 1, false, ObjectPool::kNeverRelease, holder->transform());
    EXPECT_FALSE(pool.IsInitialized());
    EXPECT_TRUE(LoggedError(msg::kNullTemplate));
}

TEST_F(PoolingTest, ANegativeMinSizeIsAnErrorAndCountsAsZero) {
    auto pool = MakePool(-3, 2);
    EXPECT_TRUE(pool->IsInitialized());
    EXPECT_TRUE(LoggedError("minSize -3 is negative"));
    EXPECT_EQ(pool->CurrentSize(), 0);
    // The pool starts empty but may hold two, so the first request makes a copy on the spot.
    EXPECT_NE(pool->GetObject(), nullptr);
    EXPECT_EQ(pool->CurrentSize(), 1);
}

TEST_F(PoolingTest, InitGivesTheIdOnceAndKeepsTheFirst) {
    PoolableObject handle(holder);
    EXPECT_FALSE(handle.IsInitialized());
    EXPECT_EQ(handle.PoolId(), "");
    EXPECT_EQ(handle.transform(), holder->transform());
    handle.Init("first");
    // The second call logs an error and changes nothing; a handle that could change its id would
    // be sent back to another pool.
    handle.Init("second");
    EXPECT_EQ(handle.PoolId(), "first");
    EXPECT_TRUE(LoggedError(msg::kAlreadyInitialized));
    EXPECT_EQ(Errors(), 1u);
}

// ---- hand-out and take-back ----------------------------------------------------------------

TEST_F(PoolingTest, HandOutActivatesAndRaisesOnUseTakeBackReparentsDeactivatesAndRaisesOnReleased) {
    // With a single copy, the next hand-out after the take-back has to return this same one.
    auto pool = MakePool(1, 1);
    int uses = 0, releases = 0;
    Handle copy = pool->GetObject();
    ASSERT_NE(copy, nullptr);
    // Added after the first hand-out, so the counter sees the second one alone and ends at 1.
    copy->OnUseEvent.AddListener([&] { ++uses; });
    // The handle is captured by reference: a captured shared pointer would make the copy's own
    // event keep the copy alive.
    copy->OnReleasedEvent.AddListener([&] {
        ++releases;
        EXPECT_TRUE(copy->gameObject()->activeSelf()) << "listeners hear the release before the copy is switched off";
    });
    EXPECT_EQ(copy->PoolId(), "bullets");
    EXPECT_TRUE(copy->gameObject()->activeInHierarchy());

    GameObject* elsewhere = e.scene().CreateGameObject("Elsewhere");
    elsewhere->transform()->SetPosition({0, 10, 0});
    copy->transform()->SetParent(elsewhere->transform());
    // Under a parent at (0, 10, 0) this world position is the local (3, -6, 5). If the take-back
    // kept local values instead of world ones, the position check below would fail.
    copy->transform()->SetPosition({3, 4, 5});
    EXPECT_TRUE(pool->TryPoolObject(copy));
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(copy->gameObject()->activeSelf());
    EXPECT_EQ(copy->transform()->parent(), holder->transform());
    EXPECT_EQ(copy->transform()->position(), (Vector3{3, 4, 5})) << "the world placement is kept";

    EXPECT_EQ(pool->GetObject(), copy);
    EXPECT_EQ(uses, 1);
    EXPECT_TRUE(copy->gameObject()->activeSelf());
}

TEST_F(PoolingTest, AvailableCopiesAreHandedOutLastInFirstOut) {
    auto pool = MakePool(3, 3);
    // Declarators in one declaration are evaluated from left to right, so a is the oldest and c
    // the newest.
    Handle a = pool->GetObject(), b = pool->GetObject(), c = pool->GetObject();
    pool->TryPoolObject(a);
    pool->TryPoolObject(c);
    // Given back as a, c, b, an order that matches neither the hand-out nor its reverse, so the
    // results below can come from the stack alone.
    pool->TryPoolObject(b);
    EXPECT_EQ(pool->GetObject(), b);
    EXPECT_EQ(pool->GetObject(), c);
    EXPECT_EQ(pool->GetObject(), a);
}

TEST_F(PoolingTest, APoolGrowsOneCopyAtATimeUpToMaxSize) {
    auto pool = MakePool(1, 3);
    // The copy made at construction is used first, so the size stays 1; growth starts when none is
    // available.
    Handle a = pool->GetObject();
    EXPECT_EQ(pool->CurrentSize(), 1);
    Handle b = pool->GetObject();
    EXPECT_EQ(pool->CurrentSize(), 2);
    Handle c = pool->GetObject();
    EXPECT_EQ(pool->CurrentSize(), 3);
    EXPECT_EQ((std::set<PoolableObject*>{a.get(), b.get(), c.get()}).size(), 3u);
    EXPECT_EQ(b->PoolId(), "bullets");
    // A copy made later gets the same id and parent as one made at construction.
    EXPECT_EQ(b->transform()->parent(), holder->transform());
    EXPECT_EQ(pool->GetObject(), a) << "full: the oldest is handed out again";
    EXPECT_EQ(pool->CurrentSize(), 3);
}

TEST_F(PoolingTest, AFullPoolSwapsItsOldestAndNewestCopyAndHandsTheOldestOutAgain) {
    auto pool = MakePool(3, 3);
    int usesOfA = 0;
    Handle a = pool->GetObject(), b = pool->GetObject(), c = pool->GetObject();
    a->OnUseEvent.AddListener([&] { ++usesOfA; });
    EXPECT_EQ(Raw(pool->InUseObjects()), (std::vector<PoolableObject*>{a.get(), b.get(), c.get()}));

    // The list a, b, c becomes c, b, a: the two ends change places and the middle stays.
    EXPECT_EQ(pool->GetObject(), a);
    EXPECT_EQ(Raw(pool->InUseObjects()), (std::vector<PoolableObject*>{c.get(), b.get(), a.get()}));
    EXPECT_EQ(usesOfA, 1) << "handed out again, it hears OnUse again";

    EXPECT_EQ(pool->GetObject(), c);
    EXPECT_EQ(Raw(pool->InUseObjects()), (std::vector<PoolableObject*>{a.get(), b.get(), c.get()}));
    // The ends keep trading places, so a full pool of three alternates between a and c, while b
    // waits in the middle until a take-back changes the list.
    EXPECT_EQ(pool->GetObject(), a);
    EXPECT_EQ(pool->GetObject(), c);
    EXPECT_EQ(pool->InUseCount(), 3);
    EXPECT_EQ(pool->AvailableCount(), 0);

    // With two in use the two simply change places; with one it is handed out again.
    auto two = MakePool(2, 2, false, ObjectPool::kNeverRelease, "two");
    Handle x = two->GetObject(), y = two->GetObject();
    EXPECT_EQ(two->GetObject(), x);
    EXPECT_EQ(Raw(two->InUseObjects()), (std::vector<PoolableObject*>{y.get(), x.get()}));
    auto one = MakePool(1, 1, false, ObjectPool::kNeverRelease, "one");
    Handle only = one->GetObject();
    // With one copy the oldest is also the newest, so there is nothing to swap.
    EXPECT_EQ(one->GetObject(), only);
    EXPECT_EQ(one->InUseCount(), 1);
}

// A long mixed run of hand-outs and take-backs on pools that fill up and recycle their copies
// over and over, checked after every step against a plain model of the rules (the available
// stack last in first out, growth one copy at a time, a full pool's oldest and newest changing
// places): the in-use list names every copy in use exactly once, in the model's order, also
// after take-backs from its front, middle and back following the recycling.
TEST_F(PoolingTest, ARecyclingPoolKeepsEveryCopyInUseListedOnceInOrder) {
    for (int size : {2, 3, 4, 6}) {
        SCOPED_TRACE("pool of " + std::to_string(size));
        // A minimum of 0 starts pool and model empty, so every copy in the run comes from growth.
        auto pool = MakePool(0, size, false, ObjectPool::kNeverRelease, "run" + std::to_string(size));
        // The front of inUse is the oldest hand-out; the back of available is the top of the
        // stack.
        std::vector<Handle> inUse, available;  // the model: in-use order, available stack
        // A fixed seed for each size makes a failing step repeatable.
        std::uint32_t state = 12345u + static_cast<std::uint32_t>(size);
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            // The state wraps at 32 bits, and in such a generator the low bits repeat quickly; the
            // lowest one simply alternates. Dropping eight bits keeps that pattern out of the
            // choices.
            return state >> 8;
        };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Hand-outs twice as often as take-backs, so that the pool is often full.
            if (inUse.empty() || next() % 3 != 0) {
                Handle got = pool->GetObject();
                ASSERT_NE(got, nullptr);
                // The branches follow the pool's order of preference: a copy already back, then a
                // new one while there is room, then the oldest in use.
                if (!available.empty()) {
                    EXPECT_EQ(got, available.back()) << "the last taken back is handed out first";
                    available.pop_back();
                    inUse.push_back(got);
                } else if (static_cast<int>(inUse.size()) < size) {
                    EXPECT_EQ(std::find(inUse.begin(), inUse.end(), got), inUse.end()) << "a new copy";
                    inUse.push_back(got);
                } else {
                    EXPECT_EQ(got, inUse.front()) << "full: the oldest again";
                    Handle oldest = inUse.front();
                    // With a, b, c in use, removing the oldest leaves b, c; moving the newest to
                    // the front gives c, b; adding the oldest at the end gives c, b, a.
                    inUse.erase(inUse.begin());
                    if (!inUse.empty()) {
                        Handle newest = inUse.back();
                        inUse.pop_back();
                        inUse.insert(inUse.begin(), newest);
                    }
                    inUse.push_back(oldest);
                }
            } else {
                const std::size_t at = next() % inUse.size();
                Handle back = inUse[at];
                ASSERT_TRUE(pool->TryPoolObject(back));
                // Erasing keeps the order of the rest, and the pool must do the same: filling the
                // gap with the last copy would fail the comparison below.
                inUse.erase(inUse.begin() + static_cast<std::ptrdiff_t>(at));
                available.push_back(back);
            }
            // Fatal checks stop at the first step that differs; from there on model and pool would
            // disagree anyway.
            ASSERT_EQ(Raw(pool->InUseObjects()), Raw(inUse));
            ASSERT_EQ(pool->InUseCount(), static_cast<int>(inUse.size()));
            ASSERT_EQ(pool->AvailableCount(), static_cast<int>(available.size()));
        }
        // Everything back, from whatever places the recycling left: nothing is listed any more.
        while (!inUse.empty()) {
            ASSERT_TRUE(pool->TryPoolObject(inUse.back()));
            inUse.pop_back();
            ASSERT_EQ(Raw(pool->InUseObjects()), Raw(inUse));
        }
    }
}

TEST_F(PoolingTest, APoolOfSizeZeroHasNothingToHandOut) {
    // With no room to grow and nothing in use to recycle, the request ends in null and an error.
    auto pool = MakePool(0, 0);
    EXPECT_EQ(pool->GetObject(), nullptr);
    EXPECT_TRUE(LoggedError(msg::kNothingToHandOut));
    EXPECT_EQ(pool->CurrentSize(), 0);
}

TEST_F(PoolingTest, TakeBackRefusesMissingAndForeignCopiesAndIgnoresOnesAlreadyBack) {
    auto pool = MakePool(2, 2);
    auto other = MakePool(1, 1, false, ObjectPool::kNeverRelease, "other");
    // Shares its id with the first pool, which shows that a pool knows its copies by more than the
    // id text.
    auto sameId = MakePool(1, 1, false, ObjectPool::kNeverRelease, "bullets");

    EXPECT_FALSE(pool->TryPoolObject(nullptr));
    EXPECT_TRUE(LoggedError(msg::kNullObject));

    Handle foreign = other->GetObject();
    Handle twin = sameId->GetObject();  // another pool's copy that happens to carry the same id
    for (const Handle& h : {foreign, twin}) {
        // Cleared for each handle, so the message found below belongs to this refusal.
        e.log().Clear();
        EXPECT_FALSE(pool->TryPoolObject(h));
        EXPECT_TRUE(LoggedError(msg::kWrongPool));
        EXPECT_TRUE(h->gameObject()->activeSelf()) << "the copy is not touched";
    }
    EXPECT_EQ(other->InUseCount(), 1);
    EXPECT_EQ(sameId->InUseCount(), 1);

    Handle mine = pool->GetObject();
    int releases = 0;
    mine->OnReleasedEvent.AddListener([&] { ++releases; });
    EXPECT_TRUE(pool->TryPoolObject(mine));
    e.log().Clear();
    // A second listing would let the pool give one copy to two users. The call returns false,
    // raises no event and logs nothing.
    EXPECT_FALSE(pool->TryPoolObject(mine)) << "already back: ignored";
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(pool->AvailableCount(), 2) << "listed once";
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PoolingTest, ACopyDestroyedBehindThePoolsBackLeavesThePool) {
    auto pool = MakePool(2, 2);
    Handle a = pool->GetObject();
    Handle b = pool->GetObject();
    engine::Object::Destroy(a->gameObject());
    Frames(1);
    // The handle outlives its object and reports null.
    EXPECT_EQ(a->gameObject(), nullptr);
    EXPECT_EQ(a->transform(), nullptr);
    EXPECT_FALSE(pool->TryPoolObject(a));
    EXPECT_TRUE(LoggedError(msg::kNullObject));
    // The pool has dropped the dead copy, so the size falls from 2 to 1 and there is room for a
    // new one.
    EXPECT_EQ(pool->CurrentSize(), 1);
    EXPECT_EQ(pool->InUseCount(), 1);

    Handle c = pool->GetObject();
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(pool->CurrentSize(), 2);

    // An available copy destroyed meanwhile is passed over at the next hand-out.
    pool->TryPoolObject(b);
    // Given back last, c is on top of the stack and would be next. Once it is destroyed, the pool
    // drops it and goes on to b.
    pool->TryPoolObject(c);
    engine::Object::Destroy(c->gameObject());
    Frames(1);
    EXPECT_EQ(pool->GetObject(), b);
    EXPECT_EQ(pool->CurrentSize(), 1);
    EXPECT_EQ(pool->AvailableCount(), 0);
}

TEST_F(PoolingTest, ADestroyedParentTakesTheTemplateCloneAndThePoolCanMakeNoMore) {
    auto pool = MakePool(1, 2);
    // The holder is the parent of the copy and of the template clone, so both go with it.
    engine::Object::Destroy(holder);
    Frames(1);
    // The maximum of 2 leaves room to grow, but there is nothing left to copy from.
    EXPECT_EQ(pool->GetObject(), nullptr) << "its one copy is gone and so is the template clone";
    EXPECT_TRUE(LoggedError(msg::kTemplateGone));
}

TEST_F(PoolingTest, HandlesOutlivingTheirPoolAreRefusedByOthers) {
    auto pool = MakePool(1, 1);
    Handle copy = pool->GetObject();
    pool.reset();
    // The new pool has the same id as the old one, so the ids match and the copy is still refused.
    auto next = MakePool(1, 1);
    EXPECT_FALSE(next->TryPoolObject(copy));
    EXPECT_TRUE(LoggedError(msg::kWrongPool));
}

// ---- shrinking -----------------------------------------------------------------------------

TEST_F(PoolingTest, AnIdlePoolKeepsItsCopiesForAMinuteThenGivesOneBackEveryHalfSecond) {
    auto pool = MakePool(2, 6, true);
    std::vector<Handle> handed;
    for (int i = 0; i < 6; ++i) handed.push_back(pool->GetObject());
    // The idle time runs from the last hand-out, not from the take-back; here both fall in the
    // same frame.
    const float lastGet = engine::Time::time();
    for (const Handle& h : handed) pool->TryPoolObject(h);
    ASSERT_EQ(pool->AvailableCount(), 6);

    std::vector<float> lossTimes;
    int size = pool->CurrentSize();
    // Four losses half a second apart end before second 62, so the rest of the 70 seconds shows
    // that the pool stops at its minimum.
    while (engine::Time::time() < lastGet + 70.0f) {
        e.Step();
        pool->ShrinkStep();
        if (pool->CurrentSize() != size) {
            ASSERT_EQ(pool->CurrentSize(), size - 1) << "one copy at a time";
            size = pool->CurrentSize();
            lossTimes.push_back(engine::Time::time());
        }
    }
    ASSERT_EQ(lossTimes.size(), 4u) << "down to minSize and no further";
    EXPECT_EQ(pool->AvailableCount(), 2);
    EXPECT_GT(lossTimes[0] - lastGet, 60.0f);
    // The loss comes at the first step past the limit, up to one frame late; the extra half frame
    // allows for float rounding.
    EXPECT_LT(lossTimes[0] - lastGet, 60.0f + 1.5f / 60.0f);
    for (std::size_t i = 1; i < lossTimes.size(); ++i) {
        EXPECT_GT(lossTimes[i] - lossTimes[i - 1], 0.5f);
        EXPECT_LT(lossTimes[i] - lossTimes[i - 1], 0.5f + 1.5f / 60.0f);
    }
    // The newest available copy (the last taken back) goes first; its object is destroyed at
    // the end of the frame.
    EXPECT_EQ(handed[5]->gameObject(), nullptr);
    EXPECT_EQ(handed[2]->gameObject(), nullptr);
    EXPECT_NE(handed[1]->gameObject(), nullptr);
    EXPECT_NE(handed[0]->gameObject(), nullptr);
    EXPECT_EQ(holder->transform()->childCount(), 3) << "the template clone and two copies";
}

TEST_F(PoolingTest, AHandOutRestartsTheIdleMinuteAndWithoutAutoShrinkNothingShrinks) {
    auto pool = MakePool(1, 3, true);
    auto steady = MakePool(1, 3, false, ObjectPool::kNeverRelease, "steady");
    // Two requests before any return make each pool grow to 2, one above its minimum, so there is
    // a copy to lose.
    for (ObjectPool* p : {pool.get(), steady.get()}) {
        Handle a = p->GetObject(), b = p->GetObject();
        p->TryPoolObject(a);
        p->TryPoolObject(b);
    }
    auto runFor = [&](float seconds) {
        // Time moves in whole frames, so a run may end up to one frame after this moment.
        const float until = engine::Time::time() + seconds;
        while (engine::Time::time() < until) {
            e.Step();
            pool->ShrinkStep();
            steady->ShrinkStep();
        }
    };
    runFor(59.0f);
    // Taking the copy and returning it at once is enough to restart the minute. Without it the
    // pool would have shrunk early in the next run, since 118 seconds would have passed.
    pool->TryPoolObject(pool->GetObject());
    runFor(59.0f);
    EXPECT_EQ(pool->CurrentSize(), 2) << "59 s after the last hand-out";
    // This brings the idle time to about 61 seconds: past the minute, and the pool is back at its
    // minimum.
    runFor(2.0f);
    EXPECT_EQ(pool->CurrentSize(), 1);
    EXPECT_EQ(steady->CurrentSize(), 2);
}

// ---- the manager ---------------------------------------------------------------------------

class PoolingManagerTest : public PoolingTest {
protected:
    // The base constructor has already built the engine, which the manager needs, since it lives
    // in the running scene.
    PoolingManagerTest() { manager = PoolingManager::Instance(); }
    // The manager files its pools under the template's instance id, written as decimal text.
    std::string BulletId() const { return std::to_string(bullet->GetInstanceID()); }
    PoolingManager* manager = nullptr;
};

TEST_F(PoolingManagerTest, PoolsAreMadeOnFirstUseWithTheTemplatesIdAndDefaultSizes) {
    // Template ids are negative here, so the key starts with a minus sign, which has to survive
    // the conversion to text.
    ASSERT_LT(bullet->GetInstanceID(), 0);
    Handle first = manager->GetObject(bullet, {1, 2, 3}, Quaternion::identity());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PoolId(), BulletId());
    EXPECT_EQ(first->PoolId().front(), '-');
    ObjectPool* pool = manager->GetPool(BulletId());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->MinSize(), 10);
    EXPECT_EQ(pool->MaxSize(), 30);
    EXPECT_EQ(pool->CurrentSize(), 10);

    Handle second = manager->GetObject(bullet, {0, 0, 0}, Quaternion::identity());
    EXPECT_EQ(second->PoolId(), first->PoolId());
    // The sizes 1 and 2 are ignored, since the pool for this template already exists with 10 and
    // 30.
    EXPECT_EQ(manager->CreatePool(bullet, 1, 2, false), pool) << "an existing pool comes back unchanged";
    EXPECT_EQ(pool->MaxSize(), 30);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PoolingManagerTest, CreatePoolUsesTheManagerAsParentAndItsArguments) {
    ObjectPool* pool = manager->CreatePool(bullet, 2, 4, false, 3.0f);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Id(), BulletId());
    EXPECT_EQ(pool->CurrentSize(), 2);
    EXPECT_EQ(pool->MaxSize(), 4);
    EXPECT_EQ(pool->Template()->transform()->parent(), manager->transform());
    // The hand-out goes straight to the pool, not through the manager, and the release still lands
    // in the manager's queue.
    pool->GetObject();
    ASSERT_EQ(manager->QueuedReleaseTimes().size(), 1u);
    EXPECT_FLOAT_EQ(manager->QueuedReleaseTimes()[0], engine::Time::time() + 3.0f);
}

TEST_F(PoolingManagerTest, PlacementAndParentOfTheHandOutForms) {
    GameObject* target = e.scene().CreateGameObject("Target");
    target->transform()->SetPosition({10, 0, 0});
    const Quaternion turn = Quaternion::Euler(0, 90, 0);

    // Without a parent argument the copy stays under the manager. This call also makes the pool
    // that the requests by id further down rely on.
    Handle stays = manager->GetObject(bullet, {1, 2, 3}, turn);
    EXPECT_EQ(stays->transform()->parent(), manager->transform());
    EXPECT_EQ(stays->transform()->position(), (Vector3{1, 2, 3}));
    // The rotation goes through float arithmetic, so it is compared by angle with a small
    // tolerance.
    EXPECT_LT(Quaternion::Angle(stays->transform()->rotation(), turn), 0.01f);

    Handle moved = manager->GetObject(bullet, {1, 2, 3}, turn, target->transform());
    EXPECT_EQ(moved->transform()->parent(), target->transform());
    EXPECT_EQ(moved->transform()->position(), (Vector3{1, 2, 3})) << "the world placement is kept";
    // World x 1 under a parent at x 10 gives local x -9.
    EXPECT_EQ(moved->transform()->localPosition(), (Vector3{-9, 2, 3}));

    // An explicit null parent is not the same as leaving it out: the copy moves to the root of the
    // scene.
    Handle rooted = manager->GetObject(bullet, {4, 5, 6}, turn, nullptr);
    EXPECT_EQ(rooted->transform()->parent(), nullptr);

    Handle byId = manager->GetObject(BulletId(), {7, 8, 9}, turn, target->transform());
    EXPECT_EQ(byId->transform()->parent(), target->transform());
    EXPECT_EQ(byId->transform()->position(), (Vector3{7, 8, 9}));
    Handle byIdStays = manager->GetObject(BulletId(), {7, 8, 9}, turn);
    EXPECT_EQ(byIdStays->transform()->parent(), manager->transform());
    Handle plain = manager->GetObject(BulletId());
    EXPECT_NE(plain, nullptr);
}

TEST_F(PoolingManagerTest, MissingTemplatesAndUnknownIdsGiveNothingWithoutAMessage) {
    EXPECT_EQ(manager->GetObject(engine::Ref<GameObject>(), {}, Quaternion::identity()), nullptr);
    EXPECT_EQ(manager->GetObject(engine::Ref<GameObject>(), {}, Quaternion::identity(), holder->transform()), nullptr);
    // An id alone names no template to copy, so an unknown one can only give null.
    EXPECT_EQ(manager->GetObject("12345"), nullptr);
    EXPECT_EQ(manager->GetObject("12345", {}, Quaternion::identity()), nullptr);
    EXPECT_EQ(manager->GetObject("12345", {}, Quaternion::identity(), holder->transform()), nullptr);
    EXPECT_EQ(e.log().Entries().size(), 0u);
    EXPECT_EQ(manager->GetPool("12345"), nullptr) << "hand-out by id never makes a pool";
}

TEST_F(PoolingManagerTest, CreatePoolWithAMissingTemplateGivesAnUninitializedPoolThatIsNotStored) {
    ObjectPool* a = manager->CreatePool(nullptr, 1, 1, false);
    ObjectPool* b = manager->CreatePool(nullptr, 1, 1, false);
    ASSERT_NE(a, nullptr);
    // Both failed calls return the same uninitialised pool, so callers get an object that refuses
    // requests instead of null. The error is still logged for each call.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->IsInitialized());
    EXPECT_EQ(e.log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(LoggedError(msg::kNullTemplate));
    EXPECT_EQ(manager->GetPool(""), nullptr);
}

TEST_F(PoolingManagerTest, ReleaseGoesToThePoolOfTheHandlesIdOrSaysTheKeyIsNotFound) {
    Handle copy = manager->GetObject(bullet, {}, Quaternion::identity());
    EXPECT_TRUE(manager->ReleaseObject(copy));
    EXPECT_FALSE(copy->gameObject()->activeSelf());
    EXPECT_FALSE(manager->ReleaseObject(nullptr));

    // Never given an id, so there is no key to look up and the refusal is silent.
    auto handBuilt = std::make_shared<PoolableObject>(holder);
    EXPECT_FALSE(manager->ReleaseObject(handBuilt)) << "no pool id";
    // Also makes sure that the first log entry read below comes from the stray handle.
    EXPECT_EQ(e.log().Entries().size(), 0u);

    auto stray = std::make_shared<PoolableObject>(holder);
    stray->Init("99");
    EXPECT_FALSE(manager->ReleaseObject(stray));
    ASSERT_EQ(e.log().Entries().size(), 1u);
    EXPECT_EQ(e.log().Entries()[0].level, LogLevel::Info);
    EXPECT_EQ(e.log().Entries()[0].text, "KeyNotFound: 99");
}

// ---- the release queue ---------------------------------------------------------------------

TEST_F(PoolingManagerTest, AutomaticReleaseFiresOnTheFirstFrameAfterItsDueTime) {
    // Made before the first request; otherwise the manager would create a pool with default sizes
    // and no automatic release.
    manager->CreatePool(bullet, 1, 1, false, 0.5f);
    Handle copy = manager->GetObject(bullet, {}, Quaternion::identity());
    const float due = engine::Time::time() + 0.5f;
    // Runs while the next frame would still not pass the due time, so the single step after the
    // loop is the first one beyond it. A frame landing exactly on the due time must not release
    // yet.
    while (engine::Time::time() + 1.0f / 60.0f <= due) {
        e.Step();
        ASSERT_TRUE(copy->gameObject()->activeSelf()) << "released early at " << engine::Time::time();
    }
    e.Step();
    EXPECT_GT(engine::Time::time(), due);
    EXPECT_FALSE(copy->gameObject()->activeSelf());
    EXPECT_TRUE(manager->QueuedReleaseTimes().empty());
}

TEST_F(PoolingManagerTest, ReleasesQueuedForTheSameInstantGetDistinctDueTimes) {
    Handle a = manager->GetObject(bullet, {}, Quaternion::identity());
    Handle b = manager->GetObject(bullet, {}, Quaternion::identity());
    const float now = engine::Time::time();
    manager->QueueObjectRelease(a, 2.0f);
    // Same frame and same delay give the same due time, so the second entry is moved later by a
    // random 0.05 to 0.5 seconds.
    manager->QueueObjectRelease(b, 2.0f);
    std::vector<float> due = manager->QueuedReleaseTimes();
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], now + 2.0f);
    // The margin covers the rounding of two float additions and a subtraction.
    EXPECT_GE(due[1] - due[0], 0.05f - 1e-5f);
    EXPECT_LE(due[1] - due[0], 0.5f + 1e-5f);
}

TEST_F(PoolingManagerTest, ReleasesStillCollidingAfterTheShiftAreServedInQueuingOrder) {
    // Game time is still 0, so each due time is its delay. The shift that the collision will
    // draw is known in advance, and a release is queued right where the shifted one will land.
    ASSERT_EQ(engine::Time::time(), 0.0f);
    Handle a = manager->GetObject(bullet, {}, Quaternion::identity());
    Handle b = manager->GetObject(bullet, {}, Quaternion::identity());
    Handle c = manager->GetObject(bullet, {}, Quaternion::identity());
    // Seed, look at the shift, then seed again: the collision below draws the same value. This
    // holds as long as queuing a and b, which do not collide, draws nothing in between.
    engine::Random::InitState(7);
    const float shift = engine::Random::Range(0.05f, 0.5f);
    engine::Random::InitState(7);
    manager->QueueObjectRelease(a, 1.0f);
    manager->QueueObjectRelease(b, 1.0f + shift);
    manager->QueueObjectRelease(c, 1.0f);  // collides with a, shifted onto b's due time
    const std::vector<float> due = manager->QueuedReleaseTimes();
    ASSERT_EQ(due.size(), 3u);
    // The shift is applied once and not repeated when it meets another entry, so equal due times
    // can remain and queuing order decides between them.
    ASSERT_EQ(due[1], due[2]) << "both kept under the same due time";
    // By now a has left at its own due time. The loop ends on the frame that releases b, and c
    // follows one frame later although both were due together.
    while (b->gameObject()->activeSelf()) {
        ASSERT_TRUE(c->gameObject()->activeSelf()) << "c was queued after b";
        e.Step();
    }
    EXPECT_TRUE(c->gameObject()->activeSelf());
    e.Step();
    EXPECT_FALSE(c->gameObject()->activeSelf());
}

TEST_F(PoolingManagerTest, ReleasesDueTogetherDrainOnePerFrame) {
    std::vector<Handle> copies;
    for (int i = 0; i < 10; ++i) copies.push_back(manager->GetObject(bullet, {}, Quaternion::identity()));
    // Delays of 0.001 to 0.010 seconds are all shorter than a frame of 1/60 second, so the ten are
    // due at the first step; being distinct, they do not collide.
    for (int i = 0; i < 10; ++i) manager->QueueObjectRelease(copies[static_cast<std::size_t>(i)], 0.001f * (i + 1));
    auto active = [&] {
        int n = 0;
        for (const Handle& h : copies) n += h->gameObject()->activeSelf();
        return n;
    };
    for (int frame = 1; frame <= 10; ++frame) {
        e.Step();
        // One entry is served per frame: nine copies are still active after the first step and
        // none after the tenth.
        EXPECT_EQ(active(), 10 - frame) << "frame " << frame;
        EXPECT_FALSE(copies[static_cast<std::size_t>(frame - 1)]->gameObject()->activeSelf()) << "earliest due first";
    }
    EXPECT_TRUE(manager->QueuedReleaseTimes().empty());
}

TEST_F(PoolingManagerTest, ReleasesLeaveInDueOrderAndAManualReleaseMakesTheQueuedOneHarmless) {
    Handle early = manager->GetObject(bullet, {}, Quaternion::identity());
    Handle late = manager->GetObject(bullet, {}, Quaternion::identity());
    // Queued before the earlier one, so leaving in queuing order would fail the checks below.
    manager->QueueObjectRelease(late, 0.2f);
    manager->QueueObjectRelease(early, 0.1f);
    int releasesOfLate = 0;
    late->OnReleasedEvent.AddListener([&] { ++releasesOfLate; });
    EXPECT_TRUE(manager->ReleaseObject(late));
    // Seven frames are about 0.117 seconds, past the 0.1 of early; ten more reach about 0.283,
    // past the 0.2 of late.
    Frames(7);
    EXPECT_FALSE(early->gameObject()->activeSelf());
    Frames(10);
    EXPECT_EQ(releasesOfLate, 1) << "the queued release of a copy already back is ignored";
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PoolingManagerTest, ADelayThatIsNotANumberIsRefused) {
    Handle copy = manager->GetObject(bullet, {}, Quaternion::identity());
    // NaN compares false with every number, so it has no place in an order of due times and would
    // never count as due.
    manager->QueueObjectRelease(copy, std::nanf(""));
    EXPECT_TRUE(manager->QueuedReleaseTimes().empty());
    EXPECT_TRUE(LoggedError("delay is not a number"));
}

TEST_F(PoolingManagerTest, ASceneLoadTakesTheManagerItsPoolsAndCopies) {
    e.RegisterScene(1, [](engine::Scene&) {});
    Handle copy = manager->GetObject(bullet, {}, Quaternion::identity());
    // The load destroys the manager and the copies in the old scene, so the fixture's manager
    // pointer must not be used from here on.
    e.LoadSceneNow(1);
    EXPECT_EQ(copy->gameObject(), nullptr);
    PoolingManager* fresh = PoolingManager::Instance();
    EXPECT_EQ(fresh->GetPool(copy->PoolId()), nullptr);
    Handle again = fresh->GetObject(bullet, {}, Quaternion::identity());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PoolId(), copy->PoolId()) << "the template keeps its id across scenes";
    // The new pool has the same id, so the old copy is routed to it, and the refusal is about its
    // missing object, not an unknown key.
    EXPECT_FALSE(fresh->ReleaseObject(copy));
    EXPECT_TRUE(LoggedError(msg::kNullObject));
}

}  // namespace
