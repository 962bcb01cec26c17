// The engine context: the frame order of one Step, the headless clock, and one current engine
// per test that the facades talk to.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace {

using engine::Engine;
using engine::Scene;

std::vector<std::string>* gOrder = nullptr;
void Note(const std::string& s) { gOrder->push_back(s); }

// Takes part in every step of a frame: a tween made when the scene wakes (between frames), a
// routine made in Start, and in the second Update a destroy and a scene load.
class Everything : public engine::Behaviour, public engine::IPointerDownHandler {
public:
    int updates = 0;
    void Awake() override {
        Note("Awake");
        engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.5f).OnUpdate([] { Note("tween"); });
    }
    void Start() override {
        Note("Start");
        StartCoroutine(Resumed());
    }
    void Update() override {
        Note("Update");
        if (++updates != 2) return;
        engine::Object::Destroy(engine::GameObject::Find("Doomed"));
        engine::SceneManager::LoadScene(2);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnPointerDown(engine::PointerEventData&) override { Note("pointer down"); }

private:
    engine::Routine Resumed() {
        co_await engine::NextFrame{};
        Note("routine");
    }
};

class Doomed : public engine::Component {
public:
    void OnDestroy() override { Note("OnDestroy"); }
};

TEST(EngineTest, OneFrameRunsInputStartUpdateRoutinesTweensLateUpdateGuiDestroysThenTheLoad) {
    std::vector<std::string> order;
    gOrder = &order;
    Engine e;
    e.RegisterScene(1, [](Scene& s) {
        auto* canvas = s.CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* panel = s.CreateGameObject("Panel", canvas->transform());
        panel->AddComponent<engine::RectTransform>()->sizeDelta = {2000, 2000};
        panel->AddComponent<engine::Image>();
        panel->AddComponent<Everything>();
        s.CreateGameObject("Doomed")->AddComponent<Doomed>();
        Note("build scene 1");
    });
    e.RegisterScene(2, [](Scene&) { Note("build scene 2"); });
    e.SetRenderHook([] { Note("render"); });
    e.SetSceneLoadedHook([](int index) { Note("loaded " + std::to_string(index)); });
    e.LoadSceneNow(1);
    EXPECT_EQ(order, (std::vector<std::string>{"build scene 1", "Awake", "loaded 1"}));
    order.clear();

    e.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"Start", "Update", "tween", "LateUpdate", "render", "OnGUI"}))
        << "the routine made in Start waits for the next frame; the tween made before the frame steps in it";
    order.clear();

    e.input().SetPointerPosition({540, 960});
    e.input().SetPointerDown(true);
    e.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"pointer down", "Update", "routine", "tween", "LateUpdate", "render", "OnGUI", "OnDestroy",
                                               "build scene 2", "loaded 2"}));
    gOrder = nullptr;
}

TEST(EngineTest, TheHeadlessClockStepsAFixedSixtiethOfASecondScaledByTheTimeScale) {
    Engine e;
    e.Step();
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 1.0f / 60.0f);
    EXPECT_EQ(engine::Time::frameCount(), 1);
    engine::Time::SetTimeScale(0.5f);
    e.Step();
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 1.0f / 60.0f);
    EXPECT_DOUBLE_EQ(engine::Time::timeAsDouble(), 1.0 / 60.0 + 1.0 / 120.0);
    e.Step(0.25);
    EXPECT_DOUBLE_EQ(engine::Time::unscaledTimeAsDouble(), 2.0 / 60.0 + 0.25);
    engine::Time::SetTimeScale(-3);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "no negative time scale";
    for (int i = 0; i < 600; ++i) e.Step();
    EXPECT_DOUBLE_EQ(engine::Time::timeAsDouble(), 1.0 / 60.0 + 1.0 / 120.0 + 0.125);
}

TEST(EngineTest, EachEngineIsItsOwnContextAndTheNewestIsCurrent) {
    EXPECT_FALSE(Engine::HasCurrent());
    EXPECT_THROW(engine::Time::time(), std::logic_error) << "a facade without an engine is a reported error";
    Engine outer;
    engine::Debug::Log("to outer");
    {
        Engine inner;
        EXPECT_EQ(&Engine::Current(), &inner);
        engine::Debug::Log("to inner");
        outer.Step();  // stepping an engine makes it current for its frame
        EXPECT_EQ(&Engine::Current(), &inner);
        EXPECT_TRUE(inner.log().Contains("to inner"));
        EXPECT_FALSE(inner.log().Contains("to outer"));
        EXPECT_EQ(inner.clock().frameCount, 0);
    }
    EXPECT_EQ(&Engine::Current(), &outer);
    EXPECT_TRUE(outer.log().Contains("to outer"));
    EXPECT_FALSE(outer.log().Contains("to inner"));
    EXPECT_EQ(outer.clock().frameCount, 1);
}

// Engines torn down in any order: destroying one that is not current leaves the current one;
// destroying the current one makes the newest engine still alive current.
TEST(EngineTest, EnginesMayBeDestroyedInAnyOrder) {
    struct Case {
        const char* order;             // creation is always a, b, c; the letters say the order of destruction
        const char* currentAfterEach;  // the current engine after each destruction ('-': none)
    };
    const Case cases[] = {{"abc", "cc-"}, {"cba", "ba-"}, {"acb", "cb-"}, {"bac", "cc-"}, {"bca", "ca-"}, {"cab", "bb-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        std::unique_ptr<Engine> engines[3];
        for (auto& e : engines) e = std::make_unique<Engine>();
        Engine* raw[3] = {engines[0].get(), engines[1].get(), engines[2].get()};
        for (int i = 0; i < 3; ++i) {
            engines[c.order[i] - 'a'].reset();
            char want = c.currentAfterEach[i];
            if (want == '-') {
                EXPECT_FALSE(Engine::HasCurrent());
            } else {
                ASSERT_TRUE(Engine::HasCurrent());
                EXPECT_EQ(&Engine::Current(), raw[want - 'a']) << "after destroying " << c.order[i];
                engine::Debug::Log("still usable");  // the facade reaches a live engine
            }
        }
    }
}

}  // namespace
