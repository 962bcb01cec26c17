// Box colliders on scene objects and the Physics facade: a collider is its object's unit cube
// scaled, placed and turned by the transform; it follows every move of the object or of an
// ancestor, leaves the queries while switched off or inactive and for good once destroyed,
// takes its parent as its group, and never joins the world from the template store.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::PhysicsHit;
using engine::Quaternion;
using engine::Ray;
using engine::Vector3;
namespace Physics = engine::Physics;

namespace {

class SceneColliders : public ::testing::Test {
public:
    engine::Engine e;
    engine::Scene& scene() { return e.scene(); }

    BoxCollider* Box(const std::string& name, Vector3 at, Vector3 size = {1, 1, 1}, engine::Transform* parent = nullptr) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform()->SetLocalPosition(at);
        go->transform()->SetLocalScale(size);
        return go->AddComponent<BoxCollider>();
    }
    // Distance along +x from `from` to the first collider, or -1.
    float RayX(Vector3 from, BoxCollider** who = nullptr) {
        PhysicsHit hit;
        if (!Physics::Raycast(Ray{from, {1, 0, 0}}, hit)) return -1;
        if (who) *who = hit.collider;
        return hit.distance;
    }
    // A unit box swept along +x from `from`.
    bool SweepX(Vector3 from, PhysicsHit& hit, float max = engine::Mathf::Infinity, const BoxCollider* ignore = nullptr,
                std::uint64_t group = 0) {
        return Physics::BoxCast(from, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, hit, Quaternion::identity(), max, Physics::DefaultRaycastLayers,
                                ignore, group);
    }
};

TEST_F(SceneColliders, TheBoxIsTheUnitCubeScaledPlacedAndTurnedByTheTransform) {
    BoxCollider* c = Box("wide", {5, 0, 0}, {2, 1, 1});
    BoxCollider* who = nullptr;
    // Centre 5 less half of the length 2 puts the near face at 4.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}, &who), 4.0f);
    EXPECT_EQ(who, c);
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_EQ(hit.transform, c->transform());
    // Turned a quarter about y: the long side now runs along z.
    c->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    // The side along x is now 1 long, so the near face is at 5 - 0.5.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 4.5f);
    engine::BoxShape s = c->shape();
    EXPECT_EQ(s.center, (Vector3{5, 0, 0}));
    // The half extents stay in the box's own axes: the quarter turn does not swap x and z here,
    // although the ray meets the narrow side.
    EXPECT_EQ(s.halfExtents, (Vector3{1, 0.5f, 0.5f}));
}

TEST_F(SceneColliders, FollowsMovesOfItsObjectAndOfAnyAncestor) {
    GameObject* root = scene().CreateGameObject("root");
    GameObject* mid = scene().CreateGameObject("mid", root->transform());
    BoxCollider* c = Box("piece", {3, 0, 0}, {1, 1, 1}, mid->transform());
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 2.5f);
    c->transform()->SetLocalPosition({4, 0, 0});
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 3.5f);
    root->transform()->SetPosition({10, 0, 0});
    // The root adds 10 to the local 4, and half a unit comes off: 14 - 0.5.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 13.5f);
    mid->transform()->SetLocalScale({2, 2, 2});  // scales the box and its offset
    // The offset 4 becomes 8 and the half size 1, so the centre is at 18 and the near face at 17.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 17.0f);
    root->transform()->SetRotation(Quaternion::Euler(0, 180, 0));  // swings the piece to -x of the root
    // The centre is now at 10 - 8 = 2 with half size 1. The tolerance allows for rounding in the
    // half turn.
    EXPECT_NEAR(RayX({0, 0, 0}), 1.0f, 1e-4f);
    // The check returns text describing what is wrong, so empty text is a pass and anything else
    // is printed. It runs last, after moves made through the object and both ancestors.
    EXPECT_TRUE(e.physics().ValidateBroadphase().empty()) << e.physics().ValidateBroadphase();
}

TEST_F(SceneColliders, LeavesTheQueriesWhileSwitchedOffOrInactive) {
    BoxCollider* c = Box("a", {3, 0, 0});
    struct Case {
        const char* what;
        void (*off)(BoxCollider*);
        void (*on)(BoxCollider*);
    };
    const Case cases[] = {
        {"collider switched off", [](BoxCollider* b) { b->SetEnabled(false); }, [](BoxCollider* b) { b->SetEnabled(true); }},
        {"object inactive", [](BoxCollider* b) { b->gameObject()->SetActive(false); },
         [](BoxCollider* b) { b->gameObject()->SetActive(true); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.off(c);
        EXPECT_EQ(RayX({0, 0, 0}), -1);
        PhysicsHit hit;
        EXPECT_FALSE(SweepX({0, 0, 0}, hit));
        EXPECT_EQ(hit.collider, nullptr) << "a miss resets the hit";
        // Moved while off: back on, it is found where it is now.
        c->transform()->SetLocalPosition({6, 0, 0});
        k.on(c);
        EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 5.5f);
        // Back to 3, so that the next case also makes a real move to 6 while off.
        c->transform()->SetLocalPosition({3, 0, 0});
    }
}

TEST_F(SceneColliders, ADestroyedColliderIsGoneAtTheEndOfTheFrame) {
    BoxCollider* near = Box("near", {3, 0, 0});
    Box("far", {8, 0, 0});
    const std::size_t count = e.physics().Count();
    engine::Object::Destroy(near->gameObject());
    // Destroy only marks the object; the Step carries it out. `near` must not be used after this.
    e.Step();
    EXPECT_EQ(e.physics().Count(), count - 1);
    // With the near box gone the ray reaches the one at 8, whose face is at 7.5.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 7.5f);
}

TEST_F(SceneColliders, TemplatesNeverJoinTheWorldButTheirCopiesDo) {
    GameObject* t = e.templates().CreateGameObject("template");
    GameObject* piece = e.templates().CreateGameObject("piece", t->transform());
    piece->transform()->SetLocalPosition({3, 0, 0});
    piece->AddComponent<BoxCollider>();
    // The count shows that the template is absent from the world altogether, not merely missed by
    // the ray.
    EXPECT_EQ(e.physics().Count(), 0u);
    EXPECT_EQ(RayX({0, 0, 0}), -1);
    GameObject* copy = engine::Objects::Instantiate(*t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(e.physics().Count(), 1u);
    BoxCollider* who = nullptr;
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}, &who), 2.5f);
    ASSERT_NE(who, nullptr);
    // The collider found hangs under the copy's root, so it is the copied piece and not the
    // template's.
    EXPECT_EQ(who->transform()->parent(), copy->transform());
    // Moving the copy moves its collider, and only the copy's.
    copy->transform()->SetPosition({5, 0, 0});
    // Copy at 5 plus piece at 3, less half a unit.
    EXPECT_FLOAT_EQ(RayX({0, 0, 0}), 7.5f);
    EXPECT_EQ(piece->transform()->position(), (Vector3{3, 0, 0}));
}

TEST_F(SceneColliders, AColliderIsGroupedWithItsSiblings) {
    GameObject* block = scene().CreateGameObject("block");
    BoxCollider* first = Box("first", {0, 0, 0}, {1, 1, 1}, block->transform());
    BoxCollider* second = Box("second", {1.5f, 0, 0}, {1, 1, 1}, block->transform());
    BoxCollider* other = Box("other", {4, 0, 0});
    EXPECT_EQ(first->group(), second->group());
    EXPECT_NE(first->group(), 0u);
    EXPECT_EQ(other->group(), 0u) << "a root collider has no group";

    PhysicsHit hit;
    // The sweep starts in the very place of `first`, which therefore has to be ignored. The swept
    // box's front is at 0.5 and the near face of `second` at 1, hence 0.5.
    ASSERT_TRUE(SweepX({0, 0, 0}, hit, engine::Mathf::Infinity, first));
    EXPECT_EQ(hit.collider, second);
    EXPECT_NEAR(hit.distance, 0.5f, 1e-6f);
    ASSERT_TRUE(SweepX({0, 0, 0}, hit, engine::Mathf::Infinity, first, first->group()));
    EXPECT_EQ(hit.collider, other) << "the sibling is left out with the group";
    // The near face of `other` is at 3.5, and 3.5 - 0.5 = 3, which is also why the limit of 2
    // below finds nothing once the sibling is left out.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-6f);
    ASSERT_TRUE(SweepX({0, 0, 0}, hit, 2.0f, first));
    EXPECT_FALSE(SweepX({0, 0, 0}, hit, 2.0f, first, first->group())) << "nothing else within 2";

    // Moved to another parent, the collider takes that parent's group.
    second->transform()->SetParent(nullptr);
    EXPECT_EQ(second->group(), 0u);
    ASSERT_TRUE(SweepX({0, 0, 0}, hit, engine::Mathf::Infinity, first, first->group()));
    EXPECT_EQ(hit.collider, second);
}

TEST_F(SceneColliders, AZeroDirectionCastFindsNothing) {
    Box("a", {1, 0, 0});
    PhysicsHit hit;
    // The box at 1 touches the cast box at 0.5 from the start, so the miss comes from the missing
    // direction and not from distance.
    EXPECT_FALSE(Physics::BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, hit, Quaternion::identity()));
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(SceneColliders, TheRayAndBoxMasksSelectLayers) {
    BoxCollider* block = Box("block", {3, 0, 0});
    BoxCollider* ignored = nullptr;
    {
        GameObject* go = scene().CreateGameObject("ignored");
        go->SetLayer(engine::Layers::IgnoreRaycast);
        go->transform()->SetLocalPosition({2, 0, 0});
        go->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
        ignored = go->AddComponent<BoxCollider>();
    }
    (void)ignored;
    block->gameObject()->SetLayer(engine::Layers::Block);  // the collider follows the new layer at once
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_EQ(hit.collider, block) << "the ignore-raycast layer is left out of the default mask";
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit, engine::Mathf::Infinity, engine::LayerMask::GetMask({"Block"})));
    EXPECT_EQ(hit.collider, block);
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit, engine::Mathf::Infinity, engine::LayerMask::Of(engine::Layers::Default)));
}

}  // namespace
