// Timed routines: run at once up to the first wait, resumed by the frame loop (never in the frame
// their wait began), exact frame counts at 1/60 s steps, the time scale, waits for tweens, and
// dropped with their host.
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"

namespace {

using engine::Engine;
using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::Scene;
using engine::WaitForSeconds;
using engine::WaitForSecondsRealtime;
using engine::WaitForTween;

// Runs coroutines on a host object and checks the exact frame in which each one resumes, finishes
// or is dropped. Host lets a test act from inside Update, FrameGuard counts the routine frames
// still alive, and the RoutineTest fixture holds the engine, the scene's host and the out log they
// share. StartCoroutine runs a routine up to its first wait; after that each e.Step() runs Update,
// then waiting routines, then tweens. A step is 1/60 s, so a wait of s seconds at normal speed
// ends s * 60 frames later, rounded up and at least one.
class Host : public engine::Behaviour {
public:
    // Called after updates has gone up, so a callback sees 1 in the first frame.
    std::function<void(Host&)> onUpdate;
    int updates = 0;
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate(*this);
    }
};

// Counts how many routine frames are alive: a routine's locals are destroyed with its frame.
struct FrameGuard {
    int* alive;
    explicit FrameGuard(int* a) : alive(a) { ++*alive; }
    // Also runs when a routine is dropped at a wait, because destroying a suspended coroutine
    // destroys the locals alive at that point.
    ~FrameGuard() { --*alive; }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder runs on every load of scene 1, so a second LoadSceneNow(1) points go and
        // host at new objects.
        e.RegisterScene(1, [this](Scene& s) {
            go = s.CreateGameObject("Host");
            host = go->AddComponent<Host>();
        });
        e.LoadSceneNow(1);
    }
    // Steps until `done` or `limit` frames; returns the frame count at which `done` held.
    std::int64_t StepUntil(const std::function<bool()>& done, int limit = 1000) {
        // The condition is tested before each step, so nothing is stepped if it already holds.
        // Running out of frames returns the count as well, so callers must check their own result.
        for (int i = 0; i < limit && !done(); ++i) e.Step();
        return e.clock().frameCount;
    }

    Routine Steps(float seconds) {
        out.push_back("begin");
        co_await WaitForSeconds{seconds};
        out.push_back("after wait");
    }
    // seconds is copied into the coroutine's frame, but resumedAt stays a reference: the caller's
    // variable has to live until the routine resumes or is dropped.
    Routine WaitThenMark(float seconds, std::int64_t& resumedAt) {
        co_await WaitForSeconds{seconds};
        resumedAt = engine::Time::frameCount();
    }
    // Never finishes by itself, so alive falls only when the routine is dropped. The first tick
    // comes from the starting call, so n steps leave n + 1 ticks.
    Routine Guarded() {
        FrameGuard g(&alive);
        for (int i = 0;; ++i) {
            out.push_back("tick " + std::to_string(i));
            co_await NextFrame{};
        }
    }

    // Declared before the engine: routines still held when a test ends are freed with the
    // engine and write here as they go.
    int alive = 0;
    std::vector<std::string> out;
    Engine e;
    GameObject* go = nullptr;
    Host* host = nullptr;
};

TEST_F(RoutineTest, ARoutineRunsAtOnceUpToItsFirstWait) {
    host->StartCoroutine(Steps(0.1f));
    EXPECT_EQ(out, std::vector<std::string>{"begin"}) << "within the starting call";
    EXPECT_EQ(e.routines().Count(), 1u);
}

TEST_F(RoutineTest, AZeroSecondWaitResumesInTheNextFrameNeverTheSameOne) {
    std::int64_t startedAt = -1, resumedAt = -1;
    // Starting from Update puts the wait ahead of the same frame's routine pass, the one place
    // where a zero wait could wrongly end at once.
    host->onUpdate = [&](Host& h) {
        if (h.updates != 3) return;
        startedAt = engine::Time::frameCount();
        h.StartCoroutine(WaitThenMark(0.0f, resumedAt));
    };
    StepUntil([&] { return resumedAt >= 0; });
    EXPECT_EQ(startedAt, 3);
    EXPECT_EQ(resumedAt, 4) << "a wait started in frame 3's Update is over in frame 4, not in frame 3's routine step";
}

struct WaitCase {
    float seconds;
    std::int64_t frame;  // the frame (1/60 s each) in which the routine resumes
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, WaitForSecondsResumesOnExactlyTheFrameTheTimeIsReached) {
    const WaitCase& c = GetParam();
    std::int64_t resumedAt = -1;
    host->StartCoroutine(WaitThenMark(c.seconds, resumedAt));
    // Steps through the frames before the expected one, checking after each; for frame 1 the loop
    // does not run at all.
    for (std::int64_t f = 1; f < c.frame; ++f) {
        e.Step();
        ASSERT_EQ(resumedAt, -1) << "resumed too early, in frame " << f;
    }
    e.Step();
    EXPECT_EQ(resumedAt, c.frame);
}

// 0.02 s is 1.2 frames and ends in frame 2; 0.51 s is 30.6 and ends in frame 31. Whole counts are
// the delicate ones: 0.1f is slightly more than 0.1, so comparing it directly in double with 6 /
// 60 would end the wait in frame 7 instead of 6.
INSTANTIATE_TEST_SUITE_P(SixtyFramesASecond, RoutineWaitTest,
                         ::testing::Values(WaitCase{0.0f, 1}, WaitCase{1.0f / 60.0f, 1}, WaitCase{0.02f, 2}, WaitCase{0.1f, 6},
                                           WaitCase{0.25f, 15}, WaitCase{0.5f, 30}, WaitCase{0.51f, 31}, WaitCase{1.0f, 60},
                                           WaitCase{2.5f, 150}));

TEST_F(RoutineTest, AWaitStartedInsideAFrameCountsFromThatFramesTime) {
    std::int64_t resumedAt = -1;
    host->onUpdate = [&](Host& h) {
        if (h.updates == 10) h.StartCoroutine(WaitThenMark(0.5f, resumedAt));
    };
    StepUntil([&] { return resumedAt >= 0; });
    // Started in frame 10, and 0.5 s is 30 frames, hence 40.
    EXPECT_EQ(resumedAt, 40);
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    std::int64_t scaled = -1, real = -1;
    // A coroutine lambda reaches its captures through the lambda object, so that object must
    // outlive the routine. Started from a temporary lambda, it would resume with dangling
    // captures.
    auto realWait = [&]() -> Routine {
        co_await WaitForSecondsRealtime{0.5f};
        real = engine::Time::frameCount();
    };
    engine::Time::SetTimeScale(0.5f);
    host->StartCoroutine(WaitThenMark(0.5f, scaled));
    host->StartCoroutine(realWait());
    StepUntil([&] { return scaled >= 0; });
    EXPECT_EQ(real, 30);
    EXPECT_EQ(scaled, 60) << "half speed: 0.5 s of game time takes 60 frames";

    engine::Time::SetTimeScale(0.0f);
    scaled = real = -1;
    host->StartCoroutine(WaitThenMark(0.01f, scaled));
    host->StartCoroutine(realWait());
    for (int i = 0; i < 100; ++i) e.Step();
    EXPECT_EQ(scaled, -1) << "time stands still";
    // The second pair of waits began at frame 60, where the first loop ended, and 30 frames of
    // real time lead to 90.
    EXPECT_EQ(real, 90);
}

TEST_F(RoutineTest, WaitForTweenResumesInTheFrameAfterTheTweenCompletesOrIsKilled) {
    float value = 0;
    std::int64_t completedAt = -1, resumedAt = -1;
    engine::Tween t = engine::Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f);
    t.OnComplete([&] { completedAt = engine::Time::frameCount(); });
    auto waiter = [&](engine::Tween tw) -> Routine {
        co_await WaitForTween{tw};
        resumedAt = engine::Time::frameCount();
    };
    host->StartCoroutine(waiter(t));
    StepUntil([&] { return resumedAt >= 0; });
    // 0.5 s is 30 frames, and the tween finishes after that frame's routine pass, so the waiter
    // first sees it in frame 31.
    EXPECT_EQ(completedAt, 30);
    EXPECT_EQ(resumedAt, 31) << "routines run before tweens in a frame";

    resumedAt = -1;
    // Ten seconds is far more than the frames stepped here, so only Kill can end this wait.
    engine::Tween killed = engine::Tweens::To([&] { return value; }, [&](float v) { value = v; }, 0.0f, 10.0f);
    host->StartCoroutine(waiter(killed));
    e.Step();
    e.Step();
    // Killed between frames, so the very next routine pass notices it.
    killed.Kill();
    std::int64_t killedAfter = e.clock().frameCount;
    e.Step();
    EXPECT_EQ(resumedAt, killedAfter + 1) << "a killed tween ends the wait too";
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    host->StartCoroutine(Guarded());
    e.Step();
    e.Step();
    EXPECT_EQ(out, (std::vector<std::string>{"tick 0", "tick 1", "tick 2"}));
}

// ---- dropped with the host ----------------------------------------------------------------------

TEST_F(RoutineTest, DestroyingTheHostDropsItsRoutinesAtTheEndOfTheFrame) {
    host->StartCoroutine(Guarded());
    ASSERT_EQ(alive, 1);
    engine::Object::Destroy(go);
    e.Step();
    EXPECT_EQ(out.back(), "tick 1") << "it still runs in the frame of the destroy";
    EXPECT_EQ(alive, 0) << "its frame is freed";
    EXPECT_EQ(e.routines().Count(), 0u);
    e.Step();
    // Just "tick 0" from the start and "tick 1" from the frame of the destroy; the later step adds
    // nothing.
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(RoutineTest, SwitchingTheHostOffDropsItsRoutinesAtOnce) {
    host->StartCoroutine(Guarded());
    go->SetActive(false);
    // No step lies in between: the routine's frame is freed inside SetActive itself.
    EXPECT_EQ(alive, 0);
    go->SetActive(true);
    e.Step();
    EXPECT_EQ(out.size(), 1u) << "switching back on does not bring it back";

    host->StartCoroutine(Guarded());
    host->SetEnabled(false);
    EXPECT_EQ(alive, 0) << "disabling the host component drops them too";
    host->SetEnabled(true);

    host->StartCoroutine(Guarded());
    host->StopAllCoroutines();
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, ARoutineThatSwitchesItsOwnHostOffStopsThere) {
    auto selfStopping = [&](bool beforeFirstWait) -> Routine {
        FrameGuard g(&alive);
        if (!beforeFirstWait) co_await NextFrame{};
        out.push_back("switching off");
        // A coroutine must not be destroyed while it is executing, so the drop has to wait until
        // it suspends. The next line is therefore still logged, and the routine goes at the
        // following co_await.
        go->SetActive(false);
        out.push_back("after switching off");
        co_await NextFrame{};
        out.push_back("never");
    };
    host->StartCoroutine(selfStopping(false));
    e.Step();
    EXPECT_EQ(out, (std::vector<std::string>{"switching off", "after switching off"}));
    EXPECT_EQ(alive, 0);

    out.clear();
    // The host must be on again first, since a routine started on an inactive one does not run.
    go->SetActive(true);
    host->StartCoroutine(selfStopping(true));
    EXPECT_EQ(alive, 0) << "stopped during its first run";
    EXPECT_EQ(e.routines().Count(), 0u);
    e.Step();
    EXPECT_EQ(out, (std::vector<std::string>{"switching off", "after switching off"}));
}

TEST_F(RoutineTest, ARoutineSwitchingOffTheHostOfTheRoutineThatStartedItStopsBoth) {
    // A second object hosts the inner routine, so switching go off leaves that one alone.
    Host* other = e.scene().CreateGameObject("Other")->AddComponent<Host>();
    auto inner = [&]() -> Routine {
        FrameGuard g(&alive);
        out.push_back("inner");
        go->SetActive(false);  // the outer routine's host, while the outer one is executing
        co_await NextFrame{};
        out.push_back("inner again");
    };
    auto outer = [&]() -> Routine {
        FrameGuard g(&alive);
        co_await NextFrame{};
        // The inner routine runs inside this call and switches off this routine's host. Control
        // then comes back here, so the outer frame must survive until its next wait.
        other->StartCoroutine(inner());
        out.push_back("outer finishes its step");
        co_await NextFrame{};
        out.push_back("never");
    };
    host->StartCoroutine(outer());
    e.Step();
    EXPECT_EQ(alive, 1) << "only the inner routine, hosted elsewhere, is left";
    // The inner routine resumes, logs its last entry and ends, which brings alive to 0.
    e.Step();
    EXPECT_EQ(out, (std::vector<std::string>{"inner", "outer finishes its step", "inner again"}));
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, ARoutineStartedOnASwitchedOffHostDoesNotRun) {
    go->SetActive(false);
    // Calling Steps only builds the routine, with its body still suspended, so not even "begin" is
    // logged when the start is turned down.
    host->StartCoroutine(Steps(0.0f));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(e.routines().Count(), 0u);
}

TEST_F(RoutineTest, ASceneLoadDropsEveryRoutine) {
    host->StartCoroutine(Guarded());
    // Dropped within the load itself, with no step needed.
    e.LoadSceneNow(1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(e.routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutinesStartedByRoutinesRunAtOnceAndResumeLater) {
    auto inner = [&]() -> Routine {
        out.push_back("inner begin");
        co_await NextFrame{};
        out.push_back("inner end");
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame{};
        out.push_back("outer");
        // Runs the inner routine up to its wait before returning, so "inner begin" lands between
        // the two outer entries. That wait began in this frame, so it ends in the next one.
        host->StartCoroutine(inner());
        out.push_back("outer after start");
    };
    host->StartCoroutine(outer());
    e.Step();
    EXPECT_EQ(out, (std::vector<std::string>{"outer", "inner begin", "outer after start"}));
    e.Step();
    EXPECT_EQ(out.back(), "inner end");
}

// ---- errors ------------------------------------------------------------------------------------

TEST_F(RoutineTest, AnErrorInARoutineReachesTheCaller) {
    auto failing = [](bool atOnce) -> Routine {
        // The flag picks where the error comes out: from StartCoroutine if thrown before the first
        // wait, from Step if thrown after it.
        if (!atOnce) co_await NextFrame{};
        throw std::runtime_error("routine failed");
    };
    EXPECT_THROW(host->StartCoroutine(failing(true)), std::runtime_error);
    host->StartCoroutine(failing(false));
    EXPECT_THROW(e.Step(), std::runtime_error);
    // The failed routine must be off the list before the error leaves Step, or the next step would
    // resume a coroutine that has already ended.
    EXPECT_EQ(e.routines().Count(), 0u);
    e.Step();  // the engine carries on
}

TEST_F(RoutineTest, StartingOnAMissingHostIsAReportedError) {
    // The routine is already built when the null host is refused, and it is discarded without its
    // body having started.
    EXPECT_THROW(e.routines().Start(nullptr, Steps(0)), std::logic_error);
    EXPECT_TRUE(out.empty()) << "the routine never ran";
}

}  // namespace
