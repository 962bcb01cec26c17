// Scenes: the lifecycle order of components, switching objects on and off, destroys, scene
// loads and copies of templates from the engine's template store.
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

using engine::Behaviour;
using engine::Engine;
using engine::GameObject;
using engine::Ref;
using engine::Scene;
using engine::Transform;
using engine::Objects::FindObjectOfType;
using engine::Objects::FindObjectsOfType;

// Points at the running fixture's log and owns nothing. It is null outside a test body, and Note
// then drops its line, so a hook that runs late writes nowhere.
std::vector<std::string>* gLog = nullptr;
void Note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Writes "<object>.<hook>" for every lifecycle call; optional hooks let a test act inside one.
class Probe : public Behaviour {
public:
    // Each is empty unless a test sets it, and an empty one is skipped. They receive the probe
    // itself, so a hook can act on its own object without capturing a pointer to it.
    std::function<void(Probe&)> onAwake, onStart, onUpdate, onDestroy;
    // Counts Update calls on this probe. It goes up before onUpdate runs, so a hook that tests for
    // updates == 1 acts in the first Update only.
    int updates = 0;

    void Awake() override { Hook("Awake", onAwake); }
    void OnEnable() override { Note(Name() + ".OnEnable"); }
    void Start() override { Hook("Start", onStart); }
    void Update() override {
        ++updates;
        Hook("Update", onUpdate);
    }
    void LateUpdate() override { Note(Name() + ".LateUpdate"); }
    void OnDisable() override { Note(Name() + ".OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy", onDestroy); }

private:
    // Reads the name through the owning object at call time, so every hook, OnDestroy included,
    // needs that object to be still alive.
    std::string Name() const { return gameObject()->name(); }
    void Hook(const char* what, std::function<void(Probe&)>& f) {
        // The line is logged before the extra hook runs, so whatever the hook causes appears after
        // it. A probe made inside A's Awake therefore logs between "A.Awake" and "A.OnEnable".
        Note(Name() + "." + what);
        if (f) f(*this);
    }
};

// A component that points at other objects; copies of it are remapped with the hierarchy.
class Linker : public engine::Component {
public:
    // Set to an object inside the copied hierarchy, so a copy must end up pointing at its own
    // child and not at the template's.
    Ref<Transform> child;
    // Set to an object that is not part of the copied hierarchy, or left null; a copy keeps the
    // same target.
    Ref<GameObject> outside;
    // Points at the very component that holds it, which checks that refs to components are
    // remapped as well as refs to transforms.
    Ref<Linker> self;
    int computed = 0;  // a value worked out on the template
    bool awoken = false;
    // Recorded inside Awake because a check after Instantiate returns could not tell whether the
    // refs were remapped before or after the hook ran.
    bool childLinkedAtAwake = false;
    void Awake() override {
        awoken = true;
        // The null test comes first, so a Linker without a child records false instead of calling
        // through an empty ref.
        childLinkedAtAwake = child && child->IsChildOf(transform());
    }
};

// Gives each test its own engine and a log that the probes write to through gLog. Tests follow one
// pattern: build with Load, drop the lines of the setup with Take, act, then compare the next Take
// with the exact order expected.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    // Members are destroyed in reverse order, so log goes before the engine does. Clearing the
    // pointer here keeps a hook that runs during the engine's destruction from writing to a dead
    // vector.
    void TearDown() override { gLog = nullptr; }

    // Registers `build` as scene 1 and loads it.
    void Load(std::function<void(Scene&)> build) {
        // The engine keeps the builder and runs it again on a later load of scene 1, so whatever
        // it captures by reference must outlive the last load in the test.
        e.RegisterScene(1, std::move(build));
        e.LoadSceneNow(1);
    }
    static Probe* MakeProbe(Scene& s, const std::string& name, Transform* parent = nullptr) {
        return s.CreateGameObject(name, parent)->AddComponent<Probe>();
    }
    // The log so far; clears it.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Swapping empties log but leaves the vector itself in place, so gLog stays valid.
        out.swap(log);
        return out;
    }
    static std::vector<std::string> Without(std::vector<std::string> v, const std::string& hook) {
        // The dot is part of the match. Removing "Update" takes out "A.Update" but keeps
        // "A.LateUpdate", which ends in "Update" but not in ".Update".
        std::erase_if(v, [&](const std::string& s) { return s.ends_with("." + hook); });
        return v;
    }

    Engine e;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

// ---- scene start, Start, Update ----------------------------------------------------------------

TEST_F(SceneTest, AwakeRunsAfterTheBuilderReturnsInBuildOrder) {
    // C is put under B and D under A so that build order differs from hierarchy order: walking the
    // tree would give A, D, B, C, while the expected order is A, B, C, D.
    Load([&](Scene& s) {
        Probe* a = MakeProbe(s, "A");
        Probe* b = MakeProbe(s, "B");
        MakeProbe(s, "C", b->transform());
        MakeProbe(s, "D", a->transform());
        Note("built");
    });
    // "built" comes first, which shows that AddComponent inside the builder wakes nothing. Each
    // object then gets Awake and OnEnable as a pair before the next object's turn.
    EXPECT_EQ(Take(), (Lines{"built", "A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake", "C.OnEnable", "D.Awake", "D.OnEnable"}));
}

TEST_F(SceneTest, StartRunsOnceBeforeTheFirstUpdateThenUpdateAndLateUpdateEveryFrame) {
    Load([&](Scene& s) {
        MakeProbe(s, "A");
        MakeProbe(s, "B");
    });
    Take();
    e.Step();
    // The frame runs in passes: every Start, then every Update, then every LateUpdate, rather than
    // all the hooks of A followed by all the hooks of B.
    EXPECT_EQ(Take(), (Lines{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    e.Step();
    EXPECT_EQ(Take(), (Lines{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(SceneTest, ObjectsCreatedInAwakeWakeAtOnceAndStartWithTheScene) {
    Load([&](Scene& s) {
        Probe* a = MakeProbe(s, "A");
        // The hook gets no Scene argument, so it reaches the scene being started through
        // RunningScene.
        a->onAwake = [](Probe&) { MakeProbe(engine::RunningScene(), "FromAwake"); };
        MakeProbe(s, "B");
    });
    EXPECT_EQ(Take(), (Lines{"A.Awake", "FromAwake.Awake", "FromAwake.OnEnable", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    e.Step();
    // FromAwake woke before B but was created after it, so it comes last in both Start and Update:
    // these passes follow creation order, not wake order.
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"A.Start", "B.Start", "FromAwake.Start", "A.Update", "B.Update", "FromAwake.Update"}));
}

TEST_F(SceneTest, ObjectsCreatedInStartStartAndUpdateInTheSameFrame) {
    Load([&](Scene& s) {
        Probe* a = MakeProbe(s, "A");
        a->onStart = [](Probe&) { MakeProbe(engine::RunningScene(), "FromStart"); };
    });
    Take();
    e.Step();
    // The Start pass picks up an object added while it is running, so FromStart is started before
    // the first Update of the frame.
    EXPECT_EQ(Without(Take(), "LateUpdate"),
              (Lines{"A.Start", "FromStart.Awake", "FromStart.OnEnable", "FromStart.Start", "A.Update", "FromStart.Update"}));
}

TEST_F(SceneTest, ObjectsCreatedInUpdateWakeAtOnceAndStartNextFrame) {
    Load([&](Scene& s) {
        Probe* a = MakeProbe(s, "A");
        a->onUpdate = [](Probe& p) {
            // Without this guard A would create another object in every frame, and the second Step
            // would log more than one newcomer.
            if (p.updates == 1) MakeProbe(engine::RunningScene(), "FromUpdate");
        };
    });
    // This frame creates FromUpdate. Its lines are dropped, so the next frame shows on its own
    // that the pending Start runs before any Update.
    e.Step();
    Take();
    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"FromUpdate.Start", "A.Update", "FromUpdate.Update"}));
}

// ---- switching on and off ----------------------------------------------------------------------

TEST_F(SceneTest, SetActiveSendsOnDisableAndOnEnableAndStopsUpdates) {
    Probe* a = nullptr;
    Probe* child = nullptr;
    Load([&](Scene& s) {
        a = MakeProbe(s, "A");
        child = MakeProbe(s, "Child", a->transform());
    });
    e.Step();
    Take();

    a->gameObject()->SetActive(false);
    // Switching off the parent reaches the child as well. The child's own flag stays on, which is
    // why activeInHierarchy turns false below while activeSelf remains true.
    EXPECT_EQ(Take(), (Lines{"A.OnDisable", "Child.OnDisable"}));
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    e.Step();
    EXPECT_EQ(Take(), Lines{}) << "switched-off objects get no calls";
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr) << "searches skip inactive objects";

    a->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"A.OnEnable", "Child.OnEnable"})) << "no second Awake";
    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"A.Update", "Child.Update"})) << "no second Start";

    a->gameObject()->SetActive(true);  // already on: nothing
    // Disables the component only; its object stays active. The call above must log nothing, or
    // its line would show up in this same Take.
    child->SetEnabled(false);
    EXPECT_EQ(Take(), Lines{"Child.OnDisable"});
    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), Lines{"A.Update"});
}

TEST_F(SceneTest, AnObjectBuiltInactiveWakesWhenFirstSwitchedOn) {
    Probe* a = nullptr;
    Load([&](Scene& s) {
        a = MakeProbe(s, "A");
        // Switched off while still building, before any Awake, so no OnDisable is logged: the
        // probe was never enabled.
        a->gameObject()->SetActive(false);
        MakeProbe(s, "B");
    });
    EXPECT_EQ(Take(), (Lines{"B.Awake", "B.OnEnable"}));
    // Frames pass while A is off, to show that neither its Awake nor its Start is spent on an
    // object that is asleep.
    e.Step();
    e.Step();
    Take();
    a->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable"}));
    e.Step();
    // Start waits for the first frame after waking, however many frames the scene has run. A then
    // updates ahead of B, in creation order.
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"A.Start", "A.Update", "B.Update"}));
}

TEST_F(SceneTest, MovingUnderAnInactiveParentSwitchesTheChildOff) {
    Probe *off = nullptr, *mover = nullptr;
    Load([&](Scene& s) {
        off = MakeProbe(s, "Off");
        mover = MakeProbe(s, "Mover");
    });
    off->gameObject()->SetActive(false);
    Take();
    // Mover's own active flag is not touched here. The hooks follow from the change in
    // activeInHierarchy that comes with the new parent, and moving back to the root reverses it.
    mover->transform()->SetParent(off->transform());
    EXPECT_EQ(Take(), Lines{"Mover.OnDisable"});
    mover->transform()->SetParent(nullptr);
    EXPECT_EQ(Take(), Lines{"Mover.OnEnable"});
}

// ---- destroys ----------------------------------------------------------------------------------

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirst) {
    Probe *a = nullptr, *child = nullptr, *watcher = nullptr;
    Load([&](Scene& s) {
        watcher = MakeProbe(s, "Watcher");
        a = MakeProbe(s, "A");
        child = MakeProbe(s, "Child", a->transform());
    });
    // Refs turn false once their object is destroyed, whereas the raw pointers a and child must
    // not be used after the Step below.
    Ref<Probe> ra(a), rchild(child);
    Take();
    watcher->onUpdate = [&](Probe& p) {
        // Watcher was created first, so this runs before A and Child have updated. Their Update
        // and LateUpdate lines below prove that the destroy is deferred.
        if (p.updates == 1) engine::Object::Destroy(a->gameObject());
    };
    e.Step();
    // Teardown finishes one object before the next: Child gets OnDisable and OnDestroy, and only
    // then does A.
    EXPECT_EQ(Take(), (Lines{"Watcher.Start", "A.Start", "Child.Start", "Watcher.Update", "A.Update", "Child.Update", "Watcher.LateUpdate",
                             "A.LateUpdate", "Child.LateUpdate", "Child.OnDisable", "Child.OnDestroy", "A.OnDisable", "A.OnDestroy"}))
        << "the destroyed objects still run the rest of the frame";
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rchild);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_EQ(watcher->transform()->childCount(), 0);
    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), Lines{"Watcher.Update"});
}

TEST_F(SceneTest, AChildMovedAwayWhileItsParentIsTornDownStillGoesAndLeavesItsNewParent) {
    Probe *a = nullptr, *keeper = nullptr;
    Load([&](Scene& s) {
        keeper = MakeProbe(s, "Keeper");
        a = MakeProbe(s, "A");
        Probe* first = MakeProbe(s, "First", a->transform());
        MakeProbe(s, "Second", a->transform());
        MakeProbe(s, "Third", a->transform());
        // Runs while A's children are being torn down and moves a sibling whose turn has not come
        // yet. Neither the move nor the changed child list may let Second escape or cause Third to
        // be skipped.
        first->onDestroy = [&](Probe&) { GameObject::Find("Second")->transform()->SetParent(keeper->transform()); };
    });
    e.Step();
    Take();
    engine::Object::Destroy(a->gameObject());
    e.Step();
    EXPECT_EQ(Without(Without(Take(), "LateUpdate"), "Update"),
              (Lines{"First.OnDisable", "First.OnDestroy", "Second.OnDisable", "Second.OnDestroy", "Third.OnDisable", "Third.OnDestroy",
                     "A.OnDisable", "A.OnDestroy"}));
    // Second was under Keeper when it was destroyed, so it must also be taken off its new parent's
    // child list.
    EXPECT_EQ(keeper->transform()->childCount(), 0);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
}

// Reads its object while it is destroyed.
class Inspector : public engine::Component {
public:
    // Points at a bool owned by the test, because the component is gone by the time the result is
    // checked. It must be set before the object is destroyed, as OnDestroy writes through it
    // without a null check.
    bool* sawWholeObject = nullptr;
    void OnDestroy() override {
        *sawWholeObject = Ref<Transform>(transform()).alive() && GetComponent<Probe>() != nullptr && GetComponent<Inspector>() == this;
    }
};

TEST_F(SceneTest, OnDestroySeesItsWholeObjectWhileItIsTakenApart) {
    bool whole = false;
    Probe* a = nullptr;
    Load([&](Scene& s) {
        a = MakeProbe(s, "A");
        // The Probe was added before the Inspector. A teardown that removed components one by one
        // in that order would make GetComponent<Probe>() return null in the Inspector's OnDestroy.
        a->gameObject()->AddComponent<Inspector>()->sawWholeObject = &whole;
    });
    Ref<Probe> ref(a);
    engine::Object::Destroy(a->gameObject());
    e.Step();
    EXPECT_TRUE(whole) << "the transform and the other components are still there in OnDestroy";
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, DestroyingAComponentLeavesItsObject) {
    Probe* a = nullptr;
    Load([&](Scene& s) { a = MakeProbe(s, "A"); });
    // Fetched while the probe is alive, since a cannot be used to reach its object after the Step.
    GameObject* go = a->gameObject();
    Ref<Probe> ref(a);
    engine::Object::Destroy(a);
    e.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(GameObject::Find("A"), go);
    // The transform counts as a component, so an object stripped of everything else still reports
    // one.
    EXPECT_EQ(go->components().size(), 1u) << "only the transform is left";
}

TEST_F(SceneTest, DelayedDestroyWaitsForGameTime) {
    Probe* a = nullptr;
    Load([&](Scene& s) { a = MakeProbe(s, "A"); });
    Ref<Probe> ref(a);
    engine::Object::Destroy(a->gameObject(), 0.5f);
    // Runs frames 1 to 29, which is 29/60 = 0.483 s of game time and just short of the delay. The
    // single Step after the check brings it to 30/60 = 0.5 s.
    for (int frame = 1; frame < 30; ++frame) e.Step();
    EXPECT_TRUE(ref) << "still there after 29 frames of 1/60 s";
    e.Step();
    EXPECT_FALSE(ref) << "gone at the end of frame 30 (0.5 s)";
}

TEST_F(SceneTest, DestroyingTwiceOrAMissingObjectDoesNothingMore) {
    Probe* a = nullptr;
    Load([&](Scene& s) { a = MakeProbe(s, "A"); });
    GameObject* go = a->gameObject();
    engine::Object::Destroy(go);
    // Asks for a second destroy of an object that is already due to go at the end of the next
    // frame.
    engine::Object::Destroy(go, 2.0f);
    engine::Object::Destroy(nullptr);
    Take();
    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"A.Start", "A.Update", "A.OnDisable", "A.OnDestroy"}));
    // 130 frames of 1/60 s are about 2.17 s, longer than the 2 s delay, so a second destroy still
    // waiting would have come due and logged something.
    for (int i = 0; i < 130; ++i) e.Step();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(SceneTest, HooksThatCreateOrAddWhileObjectsAreTornDownAreSafe) {
    // OnDisable adds a component to its own dying object; OnDestroy leaves an object behind.
    auto build = [&](Scene& s) {
        Probe* a = MakeProbe(s, "A");
        a->onDestroy = [](Probe& p) {
            // Adds a component to an object whose OnDestroy is running, so the component list
            // changes in the middle of the teardown.
            p.gameObject()->AddComponent<Probe>();
            // Twenty objects make the scene's object list grow well beyond its six entries while
            // the teardown is still going on.
            for (int i = 0; i < 20; ++i) MakeProbe(engine::RunningScene(), "Left" + std::to_string(i));
        };
        for (int i = 0; i < 5; ++i) MakeProbe(s, "B" + std::to_string(i), a->transform());
    };
    Load(build);
    e.Step();
    engine::Object::Destroy(GameObject::Find("A"));
    e.Step();  // the destroy at the end of the frame
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_NE(GameObject::Find("Left19"), nullptr);
    e.LoadSceneNow(1);  // and a scene load: every object, also those made while unloading, goes
    e.Step();
    // Six are A and B0 to B4 from the second build. Any leftover "Left" object would raise the
    // count.
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 6u) << "exactly the new scene's objects";
}

TEST_F(SceneTest, InstantiatingAnObjectUnderItselfCopiesItOnce) {
    GameObject* root = nullptr;
    Load([&](Scene& s) {
        root = s.CreateGameObject("Root");
        s.CreateGameObject("Leaf", root->transform());
    });
    // The copy becomes a child of its own source, so the child list being copied is also the one
    // that receives the result.
    GameObject* copy = engine::Objects::Instantiate(*root, root->transform());
    // One child is the original Leaf and the other is the copy. The checks below follow the copy
    // down to its own Leaf, which must have no children, to show that the copying stopped there.
    ASSERT_EQ(root->transform()->childCount(), 2);
    EXPECT_EQ(root->transform()->GetChild(1), copy->transform());
    ASSERT_EQ(copy->transform()->childCount(), 1);
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->name(), "Leaf");
    EXPECT_EQ(copy->transform()->GetChild(0)->childCount(), 0);
}

// ---- scene loads ---------------------------------------------------------------------------------

TEST_F(SceneTest, ASceneLoadDestroysTheOldSceneAndBuildsTheNewOneAtTheEndOfTheFrame) {
    int builds = 0;
    Probe* a = nullptr;
    e.RegisterScene(2, [&](Scene& s) {
        ++builds;
        // The build number goes into the name, so the log tells the old scene's A1 from the new
        // scene's A2.
        a = MakeProbe(s, "A" + std::to_string(builds));
        a->onUpdate = [](Probe& p) {
            // Requests a load of the scene that is already running. Only a request is made here,
            // so A1 still gets its LateUpdate in this frame.
            if (p.updates == 1) engine::SceneManager::LoadScene(2);
        };
    });
    e.LoadSceneNow(2);
    // Taken before the Step because the second build overwrites a.
    Ref<Probe> first(a);
    Take();
    e.Step();
    // The old scene is torn down completely before the new one wakes, all within one Step. A2 has
    // no Start yet; that belongs to the next frame.
    EXPECT_EQ(Take(), (Lines{"A1.Start", "A1.Update", "A1.LateUpdate", "A1.OnDisable", "A1.OnDestroy", "A2.Awake", "A2.OnEnable"}));
    EXPECT_FALSE(first);
    EXPECT_EQ(builds, 2);
    // Counts both the direct LoadSceneNow and the load requested from Update.
    EXPECT_EQ(e.sceneLoadCount(), 2);
    EXPECT_EQ(e.activeSceneIndex(), 2);
    // The error comes from the request itself, not later when the load would be carried out at the
    // end of a frame.
    EXPECT_THROW(e.RequestSceneLoad(9), std::logic_error) << "unregistered scene";
}

TEST_F(SceneTest, LoadSceneNowInsideAFrameIsRefused) {
    bool refused = false;
    Load([&](Scene& s) {
        MakeProbe(s, "A")->onUpdate = [&](Probe&) {
            // Caught inside the hook, so the exception does not travel out through Step. The same
            // call succeeded in Load because no frame was running then.
            try {
                e.LoadSceneNow(1);
            } catch (const std::logic_error&) {
                refused = true;
            }
        };
    });
    e.Step();
    EXPECT_TRUE(refused);
}

// ---- templates -----------------------------------------------------------------------------------

class TemplateTest : public SceneTest {
protected:
    // A template root "Level" with a child "Piece" and a Linker pointing at both and outside.
    GameObject* MakeTemplate(GameObject* outsideTarget) {
        // Built in the engine's template store rather than in a scene, with the ordinary creation
        // calls; the store is what keeps these objects asleep.
        Scene& store = e.templates();
        GameObject* root = store.CreateGameObject("Level");
        GameObject* piece = store.CreateGameObject("Piece", root->transform());
        // Three different values, so a mixed-up axis or a lost offset shows when a copy's piece is
        // checked.
        piece->transform()->SetLocalPosition({1, 2, 3});
        root->AddComponent<Probe>();
        piece->AddComponent<Probe>();
        Linker* l = root->AddComponent<Linker>();
        // Child and self lie inside the hierarchy and outside does not, so one Linker covers both
        // the refs that must be remapped and those that must be kept.
        l->child = piece->transform();
        l->outside = outsideTarget;
        l->self = l;
        return root;
    }
};

TEST_F(TemplateTest, ATemplateNeverWakesAndNoSceneSearchFindsIt) {
    Load([&](Scene&) {});
    GameObject* t = MakeTemplate(nullptr);
    // Two frames would be enough for an ordinary object to wake, start and update, so the empty
    // log below means something.
    e.Step();
    e.Step();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_FALSE(t->GetComponent<Linker>()->awoken);
    // Nobody switched the template off, yet it counts as inactive.
    EXPECT_FALSE(t->activeInHierarchy());
    EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
    EXPECT_EQ(GameObject::Find("Level"), nullptr);
}

TEST_F(TemplateTest, InstantiateCopiesTheHierarchyWakesItAtOnceAndRemapsInnerRefs) {
    GameObject* outside = nullptr;
    Load([&](Scene& s) { outside = s.CreateGameObject("Outside"); });
    GameObject* t = MakeTemplate(outside);
    // Moves the template's root so that the copy's place can be checked: the root lands at (5, 0,
    // 0) and the piece at (5+1, 0+2, 0+3) = (6, 2, 3).
    t->transform()->SetLocalPosition({5, 0, 0});
    Take();

    GameObject* copy = engine::Objects::Instantiate(*t);
    EXPECT_EQ(Take(), (Lines{"Level.Awake", "Level.OnEnable", "Piece.Awake", "Piece.OnEnable"}))
        << "parents before children, after the whole copy is made";
    ASSERT_NE(copy, t);
    EXPECT_EQ(copy->scene(), &e.scene());
    EXPECT_EQ(copy->transform()->position(), (engine::Vector3{5, 0, 0}));
    ASSERT_EQ(copy->transform()->childCount(), 1);
    Transform* piece = copy->transform()->GetChild(0);
    EXPECT_EQ(piece->gameObject()->name(), "Piece");
    EXPECT_EQ(piece->position(), (engine::Vector3{6, 2, 3}));

    Linker* l = copy->GetComponent<Linker>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->awoken);
    EXPECT_TRUE(l->childLinkedAtAwake) << "refs are remapped before Awake";
    EXPECT_EQ(l->child.get(), piece) << "a ref into the template points into the copy";
    EXPECT_EQ(l->self.get(), l);
    EXPECT_EQ(l->outside.get(), outside) << "a ref outside the template is kept";
    EXPECT_FALSE(t->GetComponent<Linker>()->awoken) << "the template itself never wakes";
    // The template holds a Linker too, so finding exactly l shows that the search covers the scene
    // and not the store.
    EXPECT_EQ(FindObjectOfType<Linker>(), l);

    e.Step();
    EXPECT_EQ(Without(Take(), "LateUpdate"), (Lines{"Level.Start", "Piece.Start", "Level.Update", "Piece.Update"}));
}

TEST_F(TemplateTest, TemplatesOutliveSceneLoadsAndKeepWhatWasComputedOnThem) {
    GameObject* t = MakeTemplate(nullptr);
    Ref<Linker> onTemplate(t->GetComponent<Linker>());
    Ref<Linker> inScene;
    e.RegisterScene(1, [&](Scene&) {
        GameObject* copy = engine::Objects::Instantiate(*t);
        inScene = copy->GetComponent<Linker>();
        // Raised after the copy is made. The first build copies 0 and leaves 10 on the template;
        // the second copies 10 and leaves 20.
        onTemplate->computed += 10;
    });
    e.LoadSceneNow(1);
    // Keeps hold of the first copy, since the next load assigns a new one to inScene.
    Ref<Linker> firstCopy = inScene;
    EXPECT_TRUE(firstCopy->awoken) << "a copy made while building wakes with the scene";
    e.LoadSceneNow(1);
    EXPECT_FALSE(firstCopy) << "the old copy went with its scene";
    ASSERT_TRUE(onTemplate);
    EXPECT_EQ(onTemplate->computed, 20);
    EXPECT_EQ(inScene->computed, 10) << "the copy was made before the value changed again";
}

TEST_F(TemplateTest, ChangingACopyLeavesTheTemplateAsItWas) {
    Load([&](Scene&) {});
    GameObject* t = MakeTemplate(nullptr);
    GameObject* copy = engine::Objects::Instantiate(*t);
    copy->transform()->GetChild(0)->SetLocalPosition({9, 9, 9});
    // Changes the copy first and then destroys it, so both an edit and a teardown get the chance
    // to reach the template through shared state.
    engine::Object::Destroy(copy);
    e.Step();
    ASSERT_EQ(t->transform()->childCount(), 1);
    EXPECT_EQ(t->transform()->GetChild(0)->localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_TRUE(t->GetComponent<Linker>()->child) << "the template's own refs are untouched";
}

// Holds something that cannot be copied, so neither can its object.
class Unique : public engine::Component {
public:
    // A unique_ptr member removes the implicit copy constructor, which is what makes this
    // component impossible to copy.
    std::unique_ptr<int> data = std::make_unique<int>(1);
};

TEST_F(TemplateTest, AHierarchyThatCannotBeCopiedIsRefusedWithoutLeavingHalfACopy) {
    GameObject* holder = nullptr;
    Load([&](Scene& s) { holder = s.CreateGameObject("Holder"); });
    GameObject* t = MakeTemplate(nullptr);
    // Put on the child rather than the root, so the obstacle sits below an object that could be
    // copied by itself.
    t->transform()->GetChild(0)->gameObject()->AddComponent<Unique>();
    // Taken before the attempt and compared after a Step, so that any object waiting for the end
    // of the frame to be removed is no longer counted.
    std::size_t objects = e.scene().objects().size();
    Take();
    try {
        engine::Objects::Instantiate(*t, holder->transform());
        ADD_FAILURE() << "copied a hierarchy with a component that cannot be copied";
    } catch (const std::logic_error& err) {
        // The message must name the component type that blocked the copy, which is why the
        // exception is caught by hand instead of only being expected.
        EXPECT_NE(std::string(err.what()).find("Unique"), std::string::npos) << err.what();
    }
    EXPECT_EQ(Take(), Lines{}) << "nothing of the copy woke";
    EXPECT_EQ(GameObject::Find("Level"), nullptr);
    EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
    EXPECT_EQ(holder->transform()->childCount(), 0);
    e.Step();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(e.scene().objects().size(), objects);
}

TEST_F(TemplateTest, AnInactiveTemplateChildStaysAsleepInTheCopy) {
    Load([&](Scene&) {});
    GameObject* t = MakeTemplate(nullptr);
    // Clears the child's own flag, which the copy takes over. The copied root wakes while its
    // piece is left waiting.
    t->transform()->GetChild(0)->gameObject()->SetActive(false);
    Take();
    GameObject* copy = engine::Objects::Instantiate(*t);
    EXPECT_EQ(Take(), (Lines{"Level.Awake", "Level.OnEnable"}));
    copy->transform()->GetChild(0)->gameObject()->SetActive(true);
    // The piece gets its first Awake here, like an object that was built inactive in a scene.
    EXPECT_EQ(Take(), (Lines{"Piece.Awake", "Piece.OnEnable"}));
}

}  // namespace

// Calls Instantiate on the scene directly, with no scene loaded and the target two levels below
// the root being copied. The tree becomes Root, Child, Grandchild, then the copy.
TEST(SceneCopies, ACopyPlacedDeepInsideItsOwnSourceCopiesTheSourceOnce) {
    engine::Engine e;
    engine::Scene& s = e.scene();
    engine::GameObject* root = s.CreateGameObject("Root");
    engine::GameObject* child = s.CreateGameObject("Child", root->transform());
    engine::GameObject* grandchild = s.CreateGameObject("Grandchild", child->transform());
    engine::GameObject* copy = s.Instantiate(*root, grandchild->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), grandchild->transform());
    ASSERT_EQ(copy->transform()->childCount(), 1);
    engine::Transform* copiedChild = copy->transform()->GetChild(0);
    ASSERT_EQ(copiedChild->childCount(), 1);
    // This is the copied Grandchild. Its source has the copy as a child by now, so a copier that
    // read the live tree after attaching the result would find itself here and go on.
    EXPECT_EQ(copiedChild->GetChild(0)->childCount(), 0) << "the copy itself is not copied again";
}
