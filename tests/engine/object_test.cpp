// Engine objects and Ref<T>: a reference reads as missing once its target is destroyed (at the
// end of the frame, or by a scene load), and using a missing reference is a checked error.
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace {

using engine::Engine;
using engine::GameObject;
using engine::IsMissing;
using engine::MissingReferenceError;
using engine::Object;
using engine::Ref;
using engine::Scene;

// Follows references to engine objects through each way a target can go away: a destroy completed
// by Step, a scene load, a destroyed parent and the end of the engine itself. The fixture loads a
// scene with one holder object and one marker, and tests make their references before the target
// goes, then read them afterwards. Templates are the contrast, since they outlive scene loads. The
// last test covers instance ids.
class Marker : public engine::Behaviour {
public:
    // A recognisable number, so reading 7 through a reference shows that it reached a real marker.
    int value = 7;
};
// Exists to have a derived type whose reference can be converted to one of the base type.
class Special : public Marker {};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs on every load of scene 1, so both pointers are replaced on a reload. A test that
        // needs the old object must take its reference before loading again.
        e.RegisterScene(1, [this](Scene& s) {
            go = s.CreateGameObject("Holder");
            marker = go->AddComponent<Marker>();
        });
        e.LoadSceneNow(1);
    }
    Engine e;
    GameObject* go = nullptr;
    Marker* marker = nullptr;
};

// The message of the MissingReferenceError raised by `use`, or "" when none was raised.
template <class F>
std::string MissingMessage(F use) {
    // Catches only the missing-reference error; any other exception passes through and fails the
    // test. When nothing is thrown the text is empty, so the callers' searches for a word fail.
    try {
        use();
    } catch (const MissingReferenceError& err) {
        return err.what();
    }
    return "";
}

TEST_F(RefTest, ARefReadsItsTargetUntilTheEndOfTheFrameItWasDestroyedIn) {
    Ref<Marker> ref(marker);
    Ref<GameObject> refGo(go);
    Object::Destroy(go);
    EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
    EXPECT_EQ(ref->value, 7);
    // Finishing the frame carries out the destroy. References to the object and to its component
    // both turn missing, though only the object was passed to Destroy.
    e.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(refGo);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(IsMissing(ref));
    EXPECT_TRUE(IsMissing(refGo));
}

TEST_F(RefTest, ARefReadsMissingAfterASceneLoad) {
    Ref<Marker> ref(marker);
    Ref<GameObject> refGo(go);
    // Unlike Destroy, the load ends the old objects before it returns, so no Step is needed.
    e.LoadSceneNow(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(refGo);
    ASSERT_TRUE(Ref<Marker>(marker)) << "the new scene made a new marker";
    EXPECT_NE(Ref<Marker>(marker).get(), ref.get());
}

TEST_F(RefTest, UsingAMissingRefRaisesAnErrorThatNamesTheType) {
    Ref<Marker> ref(marker);
    // Destroys the component alone. Its object stays alive, which is why it can still be asked for
    // a marker at the end and answers null.
    Object::Destroy(marker);
    e.Step();
    std::string msg = MissingMessage([&] { (void)ref->value; });
    EXPECT_NE(msg.find("Marker"), std::string::npos) << msg;
    EXPECT_NE(msg.find("destroyed"), std::string::npos) << msg;
    EXPECT_THROW((void)*ref, MissingReferenceError);

    // A reference that was never set gets a different message from one whose target was destroyed,
    // so a maintainer can tell the two mistakes apart.
    Ref<GameObject> empty;
    msg = MissingMessage([&] { (void)empty->name(); });
    EXPECT_NE(msg.find("GameObject"), std::string::npos) << msg;
    EXPECT_NE(msg.find("empty"), std::string::npos) << msg;
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
}

TEST_F(RefTest, CopiesAndBaseClassRefsFollowTheSameTarget) {
    Special* special = go->AddComponent<Special>();
    Ref<Special> derived(special);
    // The chain of conversion, copy and assignment gives four references to one component, and all
    // of them must turn missing together.
    Ref<Marker> base(derived);
    Ref<Marker> copy = base;
    Ref<Marker> assigned;
    assigned = copy;
    EXPECT_EQ(base.get(), special);
    EXPECT_EQ(assigned, base);
    Object::Destroy(special);
    e.Step();
    EXPECT_FALSE(derived);
    EXPECT_FALSE(base);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(assigned);
    EXPECT_TRUE(Ref<Marker>(marker)) << "the other component lives on";
}

TEST_F(RefTest, ARefToAChildReadsMissingWhenItsParentIsDestroyed) {
    // Placed under the holder's transform, so destroying the holder takes this child with it.
    GameObject* child = e.scene().CreateGameObject("Child", go->transform());
    Ref<Marker> childMarker(child->AddComponent<Marker>());
    Ref<engine::Transform> childTransform(child->transform());
    Object::Destroy(go);
    e.Step();
    EXPECT_FALSE(childMarker);
    EXPECT_FALSE(childTransform);
}

TEST_F(RefTest, RefsToTemplatesSurviveSceneLoads) {
    // Made outside any scene, so neither the load nor the Step after it ends its life.
    GameObject* t = e.templates().CreateGameObject("Template");
    Ref<Marker> ref(t->AddComponent<Marker>());
    e.LoadSceneNow(1);
    e.Step();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->value, 7);
}

TEST(RefLifetimeTest, ARefThatOutlivesItsEngineReadsMissing) {
    // Declared before the inner block so that it outlives the engine. Reading it afterwards must
    // still give a clear answer and not touch freed memory.
    Ref<GameObject> ref;
    {
        Engine e;
        e.RegisterScene(0, [&](Scene& s) { ref = s.CreateGameObject("Short-lived"); });
        e.LoadSceneNow(0);
        ASSERT_TRUE(ref);
    }
    EXPECT_FALSE(ref);
    EXPECT_THROW((void)ref->name(), MissingReferenceError);
}

TEST(InstanceIdTest, RunTimeObjectsGetDistinctIdsAndLoadersMaySetStableOnes) {
    Engine e;
    GameObject* a = e.templates().CreateGameObject("A");
    GameObject* b = e.templates().CreateGameObject("B");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    // An object and its own transform are separate engine objects, so they may not share an id.
    EXPECT_NE(a->GetInstanceID(), a->transform()->GetInstanceID());
    a->SetInstanceID(123456);
    EXPECT_EQ(a->GetInstanceID(), 123456);
}

}  // namespace
