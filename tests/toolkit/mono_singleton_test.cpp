// Tests of the scene singleton: the live instance is kept without a new scene search, a missing
// one is created on an object named "T", a destroyed one (scene reload, destroy, a finished
// engine) or one of another engine is found again in the scene that runs now, and each class
// has its own slot.

#include "toolkit/mono_singleton.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

// Passes itself as the template argument, which gives the class its own slot and lets Instance
// return its own type. The tag tells one instance from another.
class Manager : public toolkit::MonoSingleton<Manager> {
public:
    int tag = 0;
};
class OtherManager : public toolkit::MonoSingleton<OtherManager> {};

// An engine whose scene 1 is built by `build`, loaded before the test starts.
class SingletonTest : public ::testing::Test {
protected:
    // The scene is built before this returns, so pointers that the build function assigns can be
    // used right after it.
    void Load(std::function<void(engine::Scene&)> build) {
        e.RegisterScene(1, std::move(build));
        e.LoadSceneNow(1);
    }
    static Manager* AddManager(engine::Scene& s, const std::string& name, int tag) {
        auto* m = s.CreateGameObject(name)->AddComponent<Manager>();
        m->tag = tag;
        return m;
    }
    // The count belongs to the current scene, so compare two readings only if no load lies between
    // them.
    std::uint64_t Searches() { return e.scene().searchCount(); }
    std::size_t ObjectsNamed(const std::string& name) {
        std::size_t n = 0;
        // Adds 1 for each match, as a true condition counts as 1. Destroyed objects are left out
        // even if the scene still lists them.
        for (const auto& go : e.scene().objects()) n += go->IsAlive() && go->name() == name;
        return n;
    }

    engine::Engine e;
};

TEST_F(SingletonTest, ReadingTwiceReturnsTheSceneObjectWithOneSearch) {
    Manager* placed = nullptr;
    Load([&](engine::Scene& s) { placed = AddManager(s, "Manager", 1); });
    // Read after the load, so the difference covers just the two reads: one search for the first
    // and none for the second.
    std::uint64_t before = Searches();
    Manager* first = Manager::Instance();
    Manager* second = Manager::Instance();
    EXPECT_EQ(first, placed);
    EXPECT_EQ(second, placed);
    EXPECT_EQ(Searches() - before, 1u) << "the second read uses the slot";
}

TEST_F(SingletonTest, WithNoObjectInTheSceneOneObjectNamedTIsCreatedOnce) {
    Load([](engine::Scene& s) { s.CreateGameObject("Unrelated"); });
    // Includes the unrelated object, so exactly one more is expected after the first read.
    const std::size_t objects = e.scene().objects().size();
    Manager* made = Manager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsAlive());
    EXPECT_EQ(made->gameObject()->name(), "T");
    EXPECT_EQ(made->gameObject()->scene(), &e.scene());
    EXPECT_EQ(e.scene().objects().size(), objects + 1);

    std::uint64_t searches = Searches();
    EXPECT_EQ(Manager::Instance(), made);
    EXPECT_EQ(e.scene().objects().size(), objects + 1) << "nothing more is created";
    EXPECT_EQ(Searches(), searches);
    // The made object is a proper scene object: the scene search finds it too.
    EXPECT_EQ(engine::Objects::FindObjectOfType<Manager>(), made);
}

TEST_F(SingletonTest, AfterASceneReloadTheNewScenesObjectIsReturned) {
    int builds = 0;
    // Numbers the builds: the first load makes tag 1 and the reload tag 2, which tells the new
    // object from the old without comparing addresses.
    Load([&](engine::Scene& s) { AddManager(s, "Manager", ++builds); });
    Manager* old = Manager::Instance();
    // The plain pointer must not be followed after the reload, so this reference is kept to ask
    // whether the object still lives.
    engine::Ref<Manager> oldRef(old);
    EXPECT_EQ(old->tag, 1);

    engine::SceneManager::LoadScene(1);  // at the end of the next frame
    e.Step();
    ASSERT_EQ(builds, 2);
    EXPECT_FALSE(oldRef.alive());
    Manager* fresh = Manager::Instance();
    EXPECT_TRUE(fresh->IsAlive());
    EXPECT_EQ(fresh->tag, 2) << "the object built by the second load, never the destroyed one";
    EXPECT_EQ(fresh->gameObject()->scene(), &e.scene());
    EXPECT_EQ(ObjectsNamed("T"), 0u) << "found, not created";
}

TEST_F(SingletonTest, AReloadOfASceneWithoutTheObjectCreatesANewOne) {
    Load([](engine::Scene&) {});
    engine::Ref<Manager> first(Manager::Instance());
    e.Step();
    engine::SceneManager::LoadScene(1);
    e.Step();
    EXPECT_FALSE(first.alive());
    Manager* second = Manager::Instance();
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(second->gameObject()->scene(), &e.scene());
    // The object made for the first scene went with it, so the single one counted is that of the
    // second read.
    EXPECT_EQ(ObjectsNamed("T"), 1u);
}

TEST_F(SingletonTest, OfTwoObjectsOneIsKeptWhileItLivesThenTheOtherIsFound) {
    Load([&](engine::Scene& s) {
        AddManager(s, "A", 1);
        AddManager(s, "B", 2);
    });
    Manager* chosen = Manager::Instance();
    const int chosenTag = chosen->tag;
    // Which of the two is found first is left open; the rest of the test works with either.
    ASSERT_TRUE(chosenTag == 1 || chosenTag == 2);
    for (int i = 0; i < 3; ++i) {
        e.Step();
        EXPECT_EQ(Manager::Instance(), chosen);
    }
    // Switched off, it is still live, so the slot keeps it.
    chosen->gameObject()->SetActive(false);
    EXPECT_EQ(Manager::Instance(), chosen);
    chosen->gameObject()->SetActive(true);

    engine::Object::Destroy(chosen->gameObject());
    e.Step();
    Manager* other = Manager::Instance();
    EXPECT_TRUE(other->IsAlive());
    // Gives the tag of the other object: 3 - 1 is 2 and 3 - 2 is 1.
    EXPECT_EQ(other->tag, 3 - chosenTag);
    EXPECT_EQ(ObjectsNamed("T"), 0u);
}

TEST_F(SingletonTest, EachClassHasItsOwnSlot) {
    Manager* placed = nullptr;
    Load([&](engine::Scene& s) { placed = AddManager(s, "Manager", 1); });
    EXPECT_EQ(Manager::Instance(), placed);
    OtherManager* other = OtherManager::Instance();
    ASSERT_NE(other, nullptr);
    // The two classes are unrelated, so both pointers are cast to their shared base to be
    // compared.
    EXPECT_NE(static_cast<engine::Component*>(other), static_cast<engine::Component*>(placed));
    EXPECT_EQ(other->gameObject()->name(), "T");
    EXPECT_EQ(Manager::Instance(), placed) << "reading another class changes nothing here";
}

TEST(SingletonAcrossEngines, AFinishedEnginesInstanceIsNeverReturned) {
    // Declared outside the block so that it outlives the engine and can be asked about its object
    // afterwards.
    engine::Ref<Manager> first;
    {
        engine::Engine e1;
        first = Manager::Instance();
        EXPECT_TRUE(first.alive());
    }
    EXPECT_FALSE(first.alive());
    engine::Engine e2;
    Manager* second = Manager::Instance();
    EXPECT_TRUE(second->IsAlive());
    // Checks the scene rather than the address, since a new object may be placed where the old one
    // was.
    EXPECT_EQ(second->gameObject()->scene(), &e2.scene());
}

TEST(SingletonAcrossEngines, WithTwoEnginesAliveEachGetsTheObjectOfItsOwnScene) {
    engine::Engine outer;
    Manager* outerInstance = Manager::Instance();
    {
        engine::Engine inner;  // current while it lives
        Manager* innerInstance = Manager::Instance();
        EXPECT_NE(innerInstance, outerInstance) << "the outer engine's object is not in this scene";
        EXPECT_EQ(innerInstance->gameObject()->scene(), &inner.scene());
        EXPECT_EQ(Manager::Instance(), innerInstance);
    }
    // The slot last held the inner engine's object. With that engine gone the outer one is current
    // again, and its existing object is returned instead of a new one.
    EXPECT_EQ(Manager::Instance(), outerInstance) << "found again in the outer scene";
}

}  // namespace
