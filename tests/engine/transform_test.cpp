// Transforms: local and world placement, Euler angles (degrees; z, then x, then y about the
// parent's axes, left-handed, y up) and parenting with and without keeping the world placement.
#include "engine/core/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
    // Compares each component with an absolute tolerance. A NaN makes its comparison false and so
    // counts as a mismatch. Returning an AssertionResult lets a failed check print both vectors.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y << ", " << b.z
                                         << ")";
}
// Same rotation (q and -q are the same rotation).
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float degrees = 0.01f) {
    // The tolerance is in degrees and applies to the whole angle between the two rotations, so it
    // does not depend on how the quaternions or Euler angles are written.
    float angle = Quaternion::Angle(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << angle << " degrees";
}

class TransformTest : public ::testing::Test {
protected:
    // Makes an object in the engine's current scene, as a root when no parent is given. The scene
    // owns the object, so tests keep the plain pointer and do not delete it.
    Transform* Make(const char* name, Transform* parent = nullptr) { return e.scene().CreateGameObject(name, parent)->transform(); }
    engine::Engine e;
};

// ---- Euler angles --------------------------------------------------------------------------------

struct EulerCase {
    // Angles in degrees; turning input by them must give expected.
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, AppliesZThenXThenYAboutFixedAxes) {
    const EulerCase& c = GetParam();
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected))
        << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
}

// The cases with two angles settle the order. For {90, 0, 90}, z turns right to up and x then
// turns up to forward; with x first, right would stay put and z would end at up. For {90, 90, 0},
// x turns forward to down, which y leaves alone; with y first the result would be right.
INSTANTIATE_TEST_SUITE_P(Rotations, EulerTest,
                         ::testing::Values(EulerCase{{0, 90, 0}, Vector3::forward(), Vector3::right()},  // left-handed turn
                                           EulerCase{{0, 90, 0}, Vector3::right(), Vector3::back()},
                                           EulerCase{{90, 0, 0}, Vector3::forward(), Vector3::down()},  // tilt forward down
                                           EulerCase{{0, 0, 90}, Vector3::right(), Vector3::up()},
                                           EulerCase{{90, 0, 90}, Vector3::right(), Vector3::forward()},  // z first, then x
                                           EulerCase{{90, 90, 0}, Vector3::forward(), Vector3::down()},   // x, then y
                                           EulerCase{{0, 90, 90}, Vector3::right(), Vector3::up()},
                                           EulerCase{{0, 180, 0}, Vector3::forward(), Vector3::back()},
                                           EulerCase{{0, -90, 0}, Vector3::forward(), Vector3::left()}));

// The y angle is applied last and about the fixed vertical, so adding a step to it must equal
// turning the finished direction by that step about up, whatever the tilt. If y were applied
// before the tilt, the axis would lean with it and the height of the direction would change.
TEST(EulerOrbitTest, ChangingTheYAngleAlwaysTurnsAboutTheVertical) {
    for (float tilt : {0.0f, 30.0f, 60.0f, -45.0f, 85.0f})
        for (float turn : {0.0f, 45.0f, 170.0f, -120.0f})
            for (float step : {10.0f, 90.0f, -33.0f}) {
                Vector3 before = Quaternion::Euler(tilt, turn, 0) * Vector3::forward();
                Vector3 after = Quaternion::Euler(tilt, turn + step, 0) * Vector3::forward();
                EXPECT_TRUE(Near(after, Quaternion::AngleAxis(step, Vector3::up()) * before))
                    << "tilt " << tilt << " turn " << turn << " step " << step;
                EXPECT_NEAR(after.y, before.y, 1e-5f) << "the height of the view direction stays";
            }
}

// Angles to set and the angles expected back. They differ when an input lies outside [0, 360): -10
// reads as 350, 405 as 45 and -30 as 330.
struct RoundTripCase {
    Vector3 set;
    Vector3 read;  // [0, 360) form of the same angles
};

class EulerRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(EulerRoundTripTest, EulerAnglesReadBackTheAnglesThatWereSet) {
    const RoundTripCase& c = GetParam();
    // This fixture has no engine of its own, so each case makes one to get a scene.
    engine::Engine e;
    Transform* t = e.scene().CreateGameObject("T")->transform();
    t->SetLocalEulerAngles(c.set);
    // Near compares plain numbers, so the angles must come back in the expected form as well as
    // describe the same turn. The tilts in the list stay within 80 degrees of level; at 90, y and
    // z would turn about the same line and could not be told apart when read back.
    EXPECT_TRUE(Near(t->localEulerAngles(), c.read, 2e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Euler(t->localEulerAngles()), Quaternion::Euler(c.set)));
    EXPECT_TRUE(Near(t->eulerAngles(), c.read, 2e-3f)) << "a root's world angles are its local ones";
}

// The x angles stay clear of 90 and -90, where many pairs of y and z give the same rotation and a
// round trip could return a different pair. A case added at those tilts would need to compare
// rotations, not angles.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTripTest,
                         ::testing::Values(RoundTripCase{{30, 45, 60}, {30, 45, 60}}, RoundTripCase{{10, 200, 300}, {10, 200, 300}},
                                           RoundTripCase{{80, 10, 0}, {80, 10, 0}}, RoundTripCase{{-10, 0, 0}, {350, 0, 0}},
                                           RoundTripCase{{0, -90, 0}, {0, 270, 0}}, RoundTripCase{{0, 360, 0}, {0, 0, 0}},
                                           RoundTripCase{{45, 405, -30}, {45, 45, 330}}));

// ---- placement under a parent --------------------------------------------------------------------

TEST_F(TransformTest, WorldValuesComposeThePlacementOfEveryAncestor) {
    Transform* parent = Make("Parent");
    parent->SetLocalPosition({1, 2, 3});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    Transform* child = Make("Child", parent);
    child->SetLocalPosition({1, 0, 0});
    child->SetLocalEulerAngles({90, 0, 0});

    // The order is scale, then turn, then move: (1,0,0) becomes (2,0,0), the quarter turn makes it
    // (0,0,-2), and adding the parent's (1,2,3) gives (1,2,1).
    EXPECT_TRUE(Near(child->position(), {1, 2, 1})) << "(1,0,0) scaled by 2 and turned to -z";
    // The child's tilt about x comes first and the parent's turn about y second, which is the
    // order of a single Euler(90, 90, 0).
    EXPECT_TRUE(SameRotation(child->rotation(), Quaternion::Euler(90, 90, 0)));
    EXPECT_TRUE(Near(child->forward(), Vector3::down()));
    // The child's tilt is about its own right axis and leaves it alone, so only the parent's turn
    // shows: right becomes back.
    EXPECT_TRUE(Near(child->right(), Vector3::back()));
    EXPECT_TRUE(Near(child->lossyScale(), {2, 2, 2}));
    // The child's forward points down in the world and the scale is 2, so (0,0,1) becomes
    // (0,-2,0). Added to the child's position (1,2,1), that gives (1,0,1).
    EXPECT_TRUE(Near(child->TransformPoint({0, 0, 1}), {1, 0, 1}));
    EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint({0.5f, -1, 4})), {0.5f, -1, 4}));
}

TEST_F(TransformTest, SettingWorldValuesUnderAParentWritesTheMatchingLocalOnes) {
    Transform* parent = Make("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    Transform* child = Make("Child", parent);

    // The target lies (0,0,5) from the parent. Undoing the parent's quarter turn brings forward to
    // left, so the local position is (-5,0,0).
    child->SetPosition({10, 0, 5});
    EXPECT_TRUE(Near(child->localPosition(), {-5, 0, 0}));
    EXPECT_TRUE(Near(child->position(), {10, 0, 5}));

    // To face along the world axes the child has to cancel its parent's turn, so its local
    // rotation is the inverse, -90 about y.
    child->SetRotation(Quaternion::identity());
    EXPECT_TRUE(SameRotation(child->localRotation(), Quaternion::Euler(0, -90, 0)));
    // Both turns are about y and therefore simply subtract: 120 in the world minus the parent's 90
    // leaves 30.
    child->SetEulerAngles({0, 120, 0});
    EXPECT_TRUE(Near(child->localEulerAngles(), {0, 30, 0}, 1e-3f));

    // The child is turned about the vertical alone, so its own up and the world's up agree and the
    // step of 1 raises y by 1.
    child->Translate({0, 1, 0});
    EXPECT_TRUE(Near(child->position(), {10, 1, 5}));
}

TEST_F(TransformTest, ChangingTheParentsYAngleOrbitsAChildAboutTheVertical) {
    Transform* pivot = Make("Pivot");
    Transform* camera = Make("Camera", pivot);
    // The camera sits 10 behind the pivot, which stays at the origin. Tilting the pivot by 30
    // lifts the camera to a height of 10 * sin 30 = 5, at a horizontal distance of 10 * cos 30,
    // about 8.66. Turning about y must then change neither number.
    camera->SetLocalPosition({0, 0, -10});
    pivot->SetLocalEulerAngles({30, 0, 0});
    float height = camera->position().y;
    for (float turn : {40.0f, 90.0f, 250.0f}) {
        pivot->SetLocalEulerAngles({30, turn, 0});
        EXPECT_NEAR(camera->position().y, height, 1e-4f) << "turn " << turn;
        EXPECT_NEAR(std::hypot(camera->position().x, camera->position().z), 10 * std::cos(30 * engine::Mathf::Deg2Rad), 1e-4f);
        // The camera has no rotation of its own, so its forward is the pivot's. Ten units along it
        // must lead from the camera back to the origin.
        EXPECT_TRUE(Near(camera->forward() * 10, -camera->position())) << "still looking at the pivot";
    }
}

// ---- parenting -------------------------------------------------------------------------------------

TEST_F(TransformTest, SetParentKeepsTheWorldPlacementWhenAsked) {
    Transform* parent = Make("Parent");
    parent->SetLocalPosition({5, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    // The scale differs on y alone, and the rotations here are about y, so the stretched axis
    // stays lined up with the child's. With a lopsided scale across the turn the result would be
    // sheared, and a position, rotation and scale could not reproduce it.
    parent->SetLocalScale({2, 4, 2});
    Transform* t = Make("T");
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalEulerAngles({0, 45, 0});
    t->SetLocalScale({2, 2, 2});

    // The local values are worked out again from the world ones. The offset from the parent is
    // (-4,2,3); undoing the turn gives (-3,2,-4), and dividing by the scale gives (-1.5,0.5,-2).
    // The local scale becomes (1,0.5,1).
    t->SetParent(parent);  // worldPositionStays defaults to true
    EXPECT_EQ(t->parent(), parent);
    EXPECT_TRUE(Near(t->position(), {1, 2, 3}));
    EXPECT_TRUE(SameRotation(t->rotation(), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(Near(t->lossyScale(), {2, 2, 2}));
    // The local turn is 45 - 90 = -45, which reads back as 315.
    EXPECT_TRUE(Near(t->localEulerAngles(), {0, 315, 0}, 1e-3f));

    // Without a parent, local and world values are the same, so the kept placement can be read
    // straight from the local ones.
    t->SetParent(nullptr, true);
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_TRUE(Near(t->localPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(t->localScale(), {2, 2, 2}));
}

TEST_F(TransformTest, SetParentWithoutWorldPositionStaysKeepsTheLocalPlacement) {
    Transform* parent = Make("Parent");
    parent->SetLocalPosition({5, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    Transform* t = Make("T");
    t->SetLocalPosition({1, 0, 0});
    t->SetLocalEulerAngles({0, 10, 0});

    // The local numbers stay and the world placement changes: (1,0,0) is turned to (0,0,-1) and
    // moved by (5,0,0), giving (5,0,-1), and the turns add up to 10 + 90 = 100.
    t->SetParent(parent, false);
    EXPECT_TRUE(Near(t->localPosition(), {1, 0, 0}));
    EXPECT_TRUE(Near(t->position(), {5, 0, -1}));
    EXPECT_TRUE(SameRotation(t->rotation(), Quaternion::Euler(0, 100, 0)));
}

TEST_F(TransformTest, HierarchyQueriesFollowReparenting) {
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* b = Make("B", root);
    Transform* deep = Make("Deep", a);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    // Deep is a child of A and not of Root, so a bare name is searched for below the direct
    // children too. A name that is not found gives null.
    EXPECT_EQ(root->Find("Deep"), deep);
    EXPECT_EQ(root->Find("Missing"), nullptr);
    EXPECT_EQ(deep->root(), root);
    EXPECT_TRUE(deep->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(deep));

    // A takes its own child along, so Deep is now below B. Root's list closes the gap, which moves
    // B from index 1 to 0.
    a->SetParent(b);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(b->GetChild(0), a);
    EXPECT_EQ(b->GetSiblingIndex(), 0);
    EXPECT_TRUE(deep->IsChildOf(b));
}

TEST_F(TransformTest, SetParentRefusesCyclesAndOtherScenes) {
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    // Child is below Root, so this link would close a loop in which walking up the parents would
    // not end. The next line is the shortest such loop, a transform as its own parent.
    EXPECT_THROW(root->SetParent(child), std::logic_error);
    EXPECT_THROW(root->SetParent(root), std::logic_error);
    // Templates are kept in a scene apart from the running one, and a parent link may not cross
    // between the two.
    Transform* stored = e.templates().CreateGameObject("Stored")->transform();
    EXPECT_THROW(stored->SetParent(root), std::logic_error);
    // A refused call must leave the links as they were, so the hierarchy is checked after the
    // three throws.
    EXPECT_EQ(child->parent(), root);
    EXPECT_EQ(root->parent(), nullptr);
}

// Counts the calls it receives. Being a component is not enough to be called: it has to be
// registered with AddChangeListener, and after removal the count stands still although the
// component still exists.
class ChangeListener : public engine::Component {
public:
    int changes = 0;
    void OnTransformChanged() override { ++changes; }
};

// Every descendant follows an ancestor's move, however deep, even when its world values were
// read (and kept) just before the move: a grandchild's world position, a great-grandchild's,
// the point it maps back, each after each kind of move of the top transform.
TEST_F(TransformTest, DescendantsFollowAMoveOfAnyAncestorAfterTheirWorldValuesWereRead) {
    struct Case {
        const char* name;
        std::function<void(Transform*)> move;
        Vector3 grandchild, greatGrandchild;  // world positions after the move
    };
    // The chain's offsets are (1,0,0), (0,1,0) and (0,0,1), so the last two start at (1,1,0) and
    // (1,1,1). A quarter turn about y sends x to -z and z to x, which takes them to (0,1,-1) and
    // (1,1,-1).
    const Case cases[] = {
        {"moved",
         [](Transform* t) {
             t->SetLocalPosition({5, 0, 0});
         },
         {6, 1, 0},
         {6, 1, 1}},
        {"moved in world values",
         [](Transform* t) {
             t->SetPosition({0, 0, -3});
         },
         {1, 1, -3},
         {1, 1, -2}},
        {"turned a quarter about y",
         [](Transform* t) {
             t->SetLocalEulerAngles({0, 90, 0});
         },
         {0, 1, -1},
         {1, 1, -1}},
        {"scaled twice",
         [](Transform* t) {
             t->SetLocalScale({2, 2, 2});
         },
         {2, 2, 0},
         {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* top = Make("Top");
        Transform* child = Make("Child", top);
        child->SetLocalPosition({1, 0, 0});
        Transform* grandchild = Make("Grandchild", child);
        grandchild->SetLocalPosition({0, 1, 0});
        Transform* greatGrandchild = Make("GreatGrandchild", grandchild);
        greatGrandchild->SetLocalPosition({0, 0, 1});
        // Read first, so that every matrix is kept.
        ASSERT_TRUE(Near(grandchild->position(), {1, 1, 0}));
        ASSERT_TRUE(Near(greatGrandchild->position(), {1, 1, 1}));
        // Mapping a world point back needs the inverse matrix, so that one is read before the move
        // as well.
        ASSERT_TRUE(Near(greatGrandchild->InverseTransformPoint({1, 1, 1}), {0, 0, 0}));

        c.move(top);
        EXPECT_TRUE(Near(grandchild->position(), c.grandchild));
        EXPECT_TRUE(Near(greatGrandchild->position(), c.greatGrandchild));
        // An inverse left from before the move would fail here: after the top moves by 5 on x, it
        // would map (6,1,1) to (5,0,0) instead of the origin.
        EXPECT_TRUE(Near(greatGrandchild->InverseTransformPoint(c.greatGrandchild), {0, 0, 0}));
        EXPECT_TRUE(Near(greatGrandchild->TransformPoint({0, 0, 0}), c.greatGrandchild));
        engine::Object::Destroy(top->gameObject());
        e.Step();
    }
}

TEST_F(TransformTest, ChangeListenersHearTheirOwnAndTheirAncestorsMoves) {
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    auto* l = child->gameObject()->AddComponent<ChangeListener>();
    child->AddChangeListener(l);
    // The parent's move, the child's own turn and the parent's scale each call the listener once,
    // which makes 3.
    parent->SetLocalPosition({1, 0, 0});
    child->SetLocalEulerAngles({0, 5, 0});
    parent->SetLocalScale({2, 2, 2});
    EXPECT_EQ(l->changes, 3);
    child->RemoveChangeListener(l);
    parent->SetLocalPosition({2, 0, 0});
    EXPECT_EQ(l->changes, 3);
}

}  // namespace
