// Component helpers: showing and hiding (and the null-safe forms on missing receivers), the
// whole-vector and per-coordinate setters in both receiver forms, AddIfNotExists, the
// screen-point-to-plane intersection, colour parsing and coloured console lines.
#include "toolkit/component_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::Camera;
using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::LogLevel;
using engine::MissingReferenceError;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using std::nullopt;
using toolkit::CameraExtensions;
using toolkit::ColorExtensions;
using toolkit::ComponentExtensions;
using toolkit::DebugExtensions;
using toolkit::TransformExtensions;

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
    // The tolerance holds for each axis by itself, not for the distance. A NaN coordinate fails,
    // because its comparison is false.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not " << b;
}
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b) {
    // Rotations are compared by the angle between them, so different Euler triples for one
    // rotation count as equal. The limit is 0.01 degrees, and a NaN angle fails.
    float angle = Quaternion::Angle(a, b);
    if (angle <= 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << angle << " degrees";
}

// The smallest possible component: it serves as the receiver for the component forms and can be
// counted on an object by its type.
class Marker : public engine::Behaviour {
public:
    int value = 0;
};

// The child hangs under a moved and turned parent, so local and world values differ. A local {1,
// 2, 3} lies about 3.7 units from the parent at {10, 0, 0}, a world {1, 2, 3} about 9.7, so a
// setter that mixes the two spaces cannot pass. The scene owns the objects; the raw pointers are
// valid only until an object is destroyed.
class ComponentHelpersTest : public ::testing::Test {
protected:
    ComponentHelpersTest() {
        parent = e.scene().CreateGameObject("Parent");
        parent->transform()->SetPosition({10, 0, 0});
        parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
        go = e.scene().CreateGameObject("Child", parent->transform());
        marker = go->AddComponent<Marker>();
    }
    engine::Engine e;
    GameObject* parent = nullptr;
    GameObject* go = nullptr;
    Marker* marker = nullptr;
};

// ---- showing and hiding ----------------------------------------------------------------------

TEST_F(ComponentHelpersTest, ShowAndHideSwitchTheSceneObjectInBothForms) {
    // Each call reverses the state left by the one before, so a call that does nothing is caught.
    // Object, marker and transform all switch the same scene object.
    TransformExtensions::Hide(go);
    EXPECT_FALSE(go->activeSelf());
    TransformExtensions::Show(go);
    EXPECT_TRUE(go->activeSelf());
    TransformExtensions::Hide(marker);
    EXPECT_FALSE(go->activeSelf());
    TransformExtensions::Show(marker);
    EXPECT_TRUE(go->activeSelf());
    TransformExtensions::SafeHide(go);
    EXPECT_FALSE(go->activeSelf());
    TransformExtensions::SafeShow(marker);
    EXPECT_TRUE(go->activeSelf());
    TransformExtensions::SafeHide(go->transform());
    EXPECT_FALSE(go->activeSelf());
    TransformExtensions::SafeShow(go);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(ComponentHelpersTest, SafeFormsDoNothingOnMissingReceiversAndReportNothing) {
    // The references are taken while the objects still live, in three static types, so that each
    // overload meets a destroyed receiver and not just an empty one.
    Ref<GameObject> object(go);
    Ref<Component> component(marker);
    Ref<Marker> typed(marker);
    engine::Object::Destroy(go);
    // After this step the object is gone, and the raw go and marker must not be used again; only
    // the references can still be asked.
    e.Step();
    ASSERT_FALSE(object.alive());
    EXPECT_NO_THROW({
        TransformExtensions::SafeHide(object);
        TransformExtensions::SafeShow(object);
        TransformExtensions::SafeHide(component);
        TransformExtensions::SafeShow(typed);
        TransformExtensions::SafeShow(Ref<GameObject>());
        TransformExtensions::SafeHide(Ref<Component>());
    });
    EXPECT_TRUE(e.log().Entries().empty());
}

TEST_F(ComponentHelpersTest, UnguardedOperationsOnAMissingReceiverRaiseTheCheckedError) {
    // These references were never set. The unguarded operations must throw on them, where the safe
    // forms in the test above return quietly.
    Ref<GameObject> empty;
    Ref<Component> emptyComponent;
    EXPECT_THROW(TransformExtensions::Show(empty), MissingReferenceError);
    EXPECT_THROW(TransformExtensions::Hide(emptyComponent), MissingReferenceError);
    EXPECT_THROW(TransformExtensions::SetScale(empty, 1.0f), MissingReferenceError);
    EXPECT_THROW(ComponentExtensions::AddIfNotExists<Marker>(empty), MissingReferenceError);
}

// ---- setters ---------------------------------------------------------------------------------

TEST_F(ComponentHelpersTest, OptionalCoordinatesReplaceOnlyTheOnesGiven) {
    go->transform()->SetLocalPosition({1, 5, 3});
    // Absent coordinates are read from the current value: {1, 5, 3} with only y given becomes {1,
    // 2, 3}, and x and z given through the marker then make {7, 2, 9}. Local values pass through
    // no parent transform, so exact equality can be asked.
    TransformExtensions::SetLocalPosition(go, nullopt, 2.0f);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{1, 2, 3}));
    TransformExtensions::SetLocalPosition(marker, 7.0f, nullopt, 9.0f);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{7, 2, 9}));

    go->transform()->SetLocalScale({2, 3, 4});
    TransformExtensions::SetScale(go);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{2, 3, 4})) << "no coordinates: written back unchanged";
    TransformExtensions::SetScale(marker, nullopt, nullopt, 8.0f);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{2, 3, 8}));

    go->transform()->SetPosition({1, 2, 3});
    // The world form keeps the current world coordinates, not the local ones. The value passes
    // through the turned parent and back, which costs some rounding, so the checks use Near.
    TransformExtensions::SetPosition(go, nullopt, nullopt, -4.0f);
    EXPECT_TRUE(Near(go->transform()->position(), {1, 2, -4}));
    // A given zero counts as present: x becomes 0, while the omitted y and z stay.
    TransformExtensions::SetPosition(marker, 0.0f);
    EXPECT_TRUE(Near(go->transform()->position(), {0, 2, -4}));
}

TEST_F(ComponentHelpersTest, OptionalEulerAnglesKeepTheCurrentValueOfTheAbsentOnes) {
    go->transform()->SetLocalEulerAngles({10, 20, 30});
    // The angles kept are x = 10 and z = 30, so the result is the rotation of (10, 45, 30).
    // Rotations are compared instead of angles, because reading angles back from a rotation may
    // give another triple for the same turn.
    TransformExtensions::SetLocalEulerAngles(go, nullopt, 45.0f);
    EXPECT_TRUE(SameRotation(go->transform()->localRotation(), Quaternion::Euler(10, 45, 30)));
    TransformExtensions::SetLocalEulerAngles(marker, 0.0f, nullopt, nullopt);
    EXPECT_TRUE(SameRotation(go->transform()->localRotation(), Quaternion::Euler(0, 45, 30)));

    // The same rule for world angles, beneath the parent's 90 degree turn: x = 15 joins the kept y
    // = 30, then z = 5 joins both.
    go->transform()->SetEulerAngles({0, 30, 0});
    TransformExtensions::SetEulerAngles(go, 15.0f);
    EXPECT_TRUE(SameRotation(go->transform()->rotation(), Quaternion::Euler(15, 30, 0)));
    TransformExtensions::SetEulerAngles(marker, nullopt, nullopt, 5.0f);
    EXPECT_TRUE(SameRotation(go->transform()->rotation(), Quaternion::Euler(15, 30, 5)));
}

TEST_F(ComponentHelpersTest, WholeValueSettersInBothFormsUnderARotatedParent) {
    // One table of (setter, check) pairs, each run once per receiver form.
    struct Case {
        // The two setters of a row have the same text, but their generic parameter is a reference
        // to an object in one and to a component in the other. Each row therefore compiles against
        // both overloads, and a missing one breaks the build.
        const char* name;
        std::function<void(const Ref<GameObject>&)> byObject;
        std::function<void(const Ref<Component>&)> byComponent;
        std::function<::testing::AssertionResult(Transform*)> check;
    };
    // q and euler describe one rotation, so setters that take angles can be checked against the
    // quaternion. The lambdas capture both by reference, so they must outlive the table.
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    const Vector3 euler{10, 20, 30};
    const std::vector<Case> cases = {
        {"SetLocalPosition",
         [](auto& r) {
             // The type Vector3 is spelled out so that the call picks the whole-vector overload
             // and not the one with optional coordinates.
             TransformExtensions::SetLocalPosition(r, Vector3{1, 2, 3});
         },
         [](auto& r) {
             TransformExtensions::SetLocalPosition(r, Vector3{1, 2, 3});
         },
         [](Transform* t) {
             return Near(t->localPosition(), {1, 2, 3});
         }},
        {"SetPosition",
         [](auto& r) {
             TransformExtensions::SetPosition(r, Vector3{1, 2, 3});
         },
         [](auto& r) {
             TransformExtensions::SetPosition(r, Vector3{1, 2, 3});
         },
         [](Transform* t) {
             return Near(t->position(), {1, 2, 3});
         }},
        {"SetLocalRotation(quaternion)", [&](auto& r) { TransformExtensions::SetLocalRotation(r, q); },
         [&](auto& r) { TransformExtensions::SetLocalRotation(r, q); }, [&](Transform* t) { return SameRotation(t->localRotation(), q); }},
        {"SetLocalRotation(euler)", [&](auto& r) { TransformExtensions::SetLocalRotation(r, euler); },
         [&](auto& r) { TransformExtensions::SetLocalRotation(r, euler); },
         [&](Transform* t) { return SameRotation(t->localRotation(), q); }},
        {"SetRotation(quaternion)", [&](auto& r) { TransformExtensions::SetRotation(r, q); },
         [&](auto& r) { TransformExtensions::SetRotation(r, q); }, [&](Transform* t) { return SameRotation(t->rotation(), q); }},
        {"SetRotation(euler)", [&](auto& r) { TransformExtensions::SetRotation(r, euler); },
         [&](auto& r) { TransformExtensions::SetRotation(r, euler); }, [&](Transform* t) { return SameRotation(t->rotation(), q); }},
        {"SetEulerAngles", [&](auto& r) { TransformExtensions::SetEulerAngles(r, euler); },
         [&](auto& r) { TransformExtensions::SetEulerAngles(r, euler); }, [&](Transform* t) { return SameRotation(t->rotation(), q); }},
        {"SetLocalEulerAngles", [&](auto& r) { TransformExtensions::SetLocalEulerAngles(r, euler); },
         [&](auto& r) { TransformExtensions::SetLocalEulerAngles(r, euler); },
         [&](Transform* t) { return SameRotation(t->localRotation(), q); }},
        {"SetScale",
         [](auto& r) {
             TransformExtensions::SetScale(r, Vector3{2, 3, 4});
         },
         [](auto& r) {
             TransformExtensions::SetScale(r, Vector3{2, 3, 4});
         },
         [](Transform* t) {
             return Near(t->localScale(), {2, 3, 4});
         }},
    };
    for (const Case& c : cases) {
        for (int form = 0; form < 2; ++form) {
            // A fresh target for each run keeps a setter that does nothing from passing on the
            // values an earlier row or form has left.
            Transform* t = e.scene().CreateGameObject("Target", parent->transform())->transform();
            Marker* m = t->gameObject()->AddComponent<Marker>();
            if (form == 0) c.byObject(t->gameObject());
            else c.byComponent(m);
            EXPECT_TRUE(c.check(t)) << c.name << (form == 0 ? " (object form)" : " (component form)");
        }
    }
}

// ---- components ------------------------------------------------------------------------------

TEST_F(ComponentHelpersTest, AddIfNotExistsAddsOnceAndReturnsTheSameComponent) {
    GameObject* bare = e.scene().CreateGameObject("Bare");
    Marker* first = ComponentExtensions::AddIfNotExists<Marker>(bare);
    Marker* second = ComponentExtensions::AddIfNotExists<Marker>(bare);
    // The receiver here is the transform, so the lookup has to go through its game object to find
    // the marker already there.
    Marker* third = ComponentExtensions::AddIfNotExists<Marker>(bare->transform());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    int markers = 0;
    // Equal pointers do not show that no second marker was added, so the markers are counted. The
    // cast gives null for components of other types, which add 0.
    for (const auto& c : bare->components()) markers += dynamic_cast<Marker*>(c.get()) != nullptr;
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(ComponentExtensions::AddIfNotExists<Marker>(go), marker) << "an existing one is returned";
}

// ---- screen point to plane -------------------------------------------------------------------

class ScreenToPlaneTest : public ::testing::Test {
protected:
    // The camera looks along +z from z = -10, and on the 800 x 600 screen the pixel {400, 300} is
    // the centre.
    ScreenToPlaneTest() {
        e.screen().width = 800;
        e.screen().height = 600;
        camera = e.scene().CreateGameObject("Camera")->AddComponent<Camera>();
        camera->gameObject()->SetTag("MainCamera");
        camera->transform()->SetPosition({0, 0, -10});
    }
    engine::Engine e;
    Camera* camera = nullptr;
};

TEST_F(ScreenToPlaneTest, TheCentreOfTheScreenMeetsThePlaneOfDepthZStraightAhead) {
    // The last argument is the plane's world z, not a distance from the camera: the ray starts at
    // z = -10 and travels 15 units to reach z = 5.
    EXPECT_TRUE(Near(CameraExtensions::GetWorldPositionOnPlane(camera, {400, 300, 0}, 5.0f), {0, 0, 5}));
    // Off centre, the point lies on the plane and on the camera's ray through the pixel.
    Vector3 p = CameraExtensions::GetWorldPositionOnPlane(camera, {700, 100, 0}, 0.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    // Projecting the point back must return the pixel it came from, which proves that it lies on
    // the ray through that pixel.
    Vector3 back = camera->WorldToScreenPoint(p);
    EXPECT_NEAR(back.x, 700.0f, 0.05f);
    EXPECT_NEAR(back.y, 100.0f, 0.05f);
}

TEST_F(ScreenToPlaneTest, APlaneBehindTheCameraStillGivesTheIntersection) {
    // The plane lies 10 units behind the camera, so the ray is followed backwards, with a negative
    // distance, instead of being reported as a miss.
    Vector3 p = CameraExtensions::GetWorldPositionOnPlane(camera, {400, 300, 0}, -20.0f);
    EXPECT_TRUE(Near(p, {0, 0, -20}));
}

TEST_F(ScreenToPlaneTest, AGeneralPlaneAndTheParallelAndDegenerateCases) {
    // A floor 2 below the camera, seen through a pixel below the centre; the normal's length
    // does not matter.
    Vector3 floor = CameraExtensions::GetWorldPositionOnPlane(camera, {400, 100, 0}, {0, 5, 0}, {0, -2, 0});
    EXPECT_NEAR(floor.y, -2.0f, 1e-4f);
    // A z above -10 puts the hit ahead of the camera, as expected for a ray that points down at
    // the floor.
    EXPECT_GT(floor.z, -10.0f);
    // The expected origin is taken from the camera's own ray, so the test does not depend on where
    // along its line that ray starts.
    engine::Ray ray = camera->ScreenPointToRay({400, 300, 0});
    // The central ray runs along z: parallel to a plane with normal x, so the origin comes back.
    EXPECT_TRUE(Near(CameraExtensions::GetWorldPositionOnPlane(camera, {400, 300, 0}, {1, 0, 0}, {3, 0, 0}), ray.origin));
    // A normal too short to have a direction counts as none: the origin again.
    EXPECT_TRUE(Near(CameraExtensions::GetWorldPositionOnPlane(camera, {400, 300, 0}, {0, 0, 1e-6f}, {0, 0, 5}), ray.origin));
}

// ---- colours and coloured lines ----------------------------------------------------------------

TEST_F(ComponentHelpersTest, TryGetColorParsesHtmlColoursAndLeavesTheColourOnFailure) {
    Color c = Color::black();
    EXPECT_TRUE(ColorExtensions::TryGetColor(marker, "#00FF00", c));
    EXPECT_EQ(c, Color::green());
    EXPECT_TRUE(ColorExtensions::TryGetColor(nullptr, "blue", c)) << "the receiver is not used";
    EXPECT_EQ(c, Color::blue());
    // Neither text is a colour: one has no hex digits after the sign, the other lacks the sign.
    // Both must leave the blue of the last success in c.
    EXPECT_FALSE(ColorExtensions::TryGetColor(marker, "#nothex", c));
    EXPECT_FALSE(ColorExtensions::TryGetColor(marker, "00FF00", c));
    EXPECT_EQ(c, Color::blue());
}

TEST_F(ComponentHelpersTest, LogWritesOneColouredPlainLineInEachForm) {
    int anything = 0;
    DebugExtensions::Log(go, "hit", Color::red());
    DebugExtensions::Log(&anything, "miss", Color(0, 0.5f, 1));
    // Channels are clamped to 0..1 before they are turned into hex: 2 becomes FF, -1 becomes 00,
    // and 0.2 * 255 = 51 becomes 33. In the line above, 0.5 * 255 = 127.5 rounds up to 128, hex
    // 80.
    DebugExtensions::Log(e.log(), "plain", Color(2, -1, 0.2f));
    const auto& lines = e.log().Entries();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "<color=#FF0000>hit</color>");
    EXPECT_EQ(lines[1].text, "<color=#0080FF>miss</color>");
    EXPECT_EQ(lines[2].text, "<color=#FF0033>plain</color>");
    for (const auto& line : lines) EXPECT_EQ(line.level, LogLevel::Info);
}

}  // namespace
