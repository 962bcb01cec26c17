// Tweens: eases (default out-quad), delay, loops, scaled and unscaled time, kills that never
// complete, completion on exactly the right frame, rotations beyond 360 degrees, int values,
// tweens made while tweens step, and tweens dropped with their target.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/ui/canvas_group.h"

namespace {

using engine::Ease;
using engine::Engine;
using engine::GameObject;
using engine::LoopType;
using engine::Transform;
using engine::Tween;
using engine::Vector3;
namespace Tweens = engine::Tweens;

class TweenTest : public ::testing::Test {
protected:
    // Loading scene 1 runs the registered function, which makes the box and stores its pointer.
    // Each later load of scene 1 runs it again, so box then refers to the new object and the old
    // pointer must not be used.
    void SetUp() override {
        e.RegisterScene(1, [this](engine::Scene& s) { box = s.CreateGameObject("Box")->transform(); });
        e.LoadSceneNow(1);
    }
    // A linear float tween of `value` to `end`.
    Tween Value(float end, float seconds) {
        // The tween reads and writes the fixture's field through the two lambdas and knows no
        // object, so it can only be ended by its handle, its id or the scene unless a test gives
        // it a target or link. Being linear, its value at a given frame is a plain fraction that
        // tests can state.
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, seconds).SetEase(Ease::Linear);
    }
    // Each step moves the clock by 1/60 s at the normal time scale, so 60 frames are one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }

    Engine e;
    Transform* box = nullptr;
    float value = 0;
};

// ---- eases ---------------------------------------------------------------------------------------

TEST_F(TweenTest, TheDefaultEaseIsOutQuad) {
    Tweens::To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f);
    // 15 frames are a quarter of the way. Out-quad gives 1 - (1 - t)^2, so t = 0.25 yields 0.4375
    // and t = 0.5 yields 0.75; a linear tween would still be at 0.25 and 0.5.
    Frames(15);
    EXPECT_NEAR(value, 1 - 0.75f * 0.75f, 1e-5f);
    Frames(15);
    EXPECT_NEAR(value, 0.75f, 1e-5f);
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

// One point on a curve: t is the share of the time that has passed, and expected the share of the
// way covered by then.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTest, NamedEasesAreTheStandardCurves) {
    const EaseCase& c = GetParam();
    EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.expected, 1e-5f);
    // The ends are compared exactly, without a tolerance, so that a tween neither jumps at its
    // start nor stops a rounding error short of its end.
    EXPECT_EQ(engine::EaseValue(c.ease, 0), 0.0f);
    EXPECT_EQ(engine::EaseValue(c.ease, 1), 1.0f);
}

// The back curves leave the range 0 to 1: InBack first dips below 0 and OutBack rises above 1.
// They mirror each other, so at 0.5 the values are -0.0876975 and 1 + 0.0876975. Code that uses an
// eased value must not assume that it stays between the ends.
INSTANTIATE_TEST_SUITE_P(Curves, EaseTest,
                         ::testing::Values(EaseCase{Ease::Linear, 0.25f, 0.25f},
                                           EaseCase{Ease::InSine, 0.5f, 1 - std::cos(0.25f * 3.14159265f)},
                                           EaseCase{Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
                                           EaseCase{Ease::InQuad, 0.5f, 0.25f}, EaseCase{Ease::OutQuad, 0.5f, 0.75f},
                                           EaseCase{Ease::InBack, 0.5f, -0.0876975f}, EaseCase{Ease::OutBack, 0.5f, 1.0876975f},
                                           EaseCase{Ease::OutBack, 0.8f, 1.0464506f}));

// ---- timing ----------------------------------------------------------------------------------------

struct FrameCase {
    float seconds;
    int frame;  // the 1/60 s frame in which the tween completes
};

class TweenFrameTest : public TweenTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TweenFrameTest, CompletesOnExactlyTheRightFrameAtExactlyTheEndValue) {
    const FrameCase& c = GetParam();
    int completions = 0, completedAt = -1;
    Tween t = Value(3.0f, c.seconds).OnComplete([&] {
        ++completions;
        // Each test has a new engine, so the frame count at completion is the number of steps
        // taken since the tween was made.
        completedAt = static_cast<int>(engine::Time::frameCount());
    });
    // Stops one frame short of the expected end, so that both finishing early and finishing late
    // are caught.
    Frames(c.frame - 1);
    EXPECT_TRUE(t.IsActive()) << "one frame before the end";
    EXPECT_EQ(completions, 0);
    if (c.frame > 1) {
        EXPECT_LT(value, 3.0f);
    }
    e.Step();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completedAt, c.frame);
    EXPECT_EQ(value, 3.0f) << "the last step lands exactly on the end";
    // Steps on past the end to show that a finished tween does not complete a second time.
    Frames(5);
    EXPECT_EQ(completions, 1);
}

// A length between two frames ends on the later one: 0.51 s is 30.6 frames, so frame 31. A length
// of zero still needs one step and does not complete when it is made. For lengths such as 0.1 s,
// which a float cannot hold exactly, rounding must not add a seventh frame.
INSTANTIATE_TEST_SUITE_P(SixtyFramesASecond, TweenFrameTest,
                         ::testing::Values(FrameCase{0.0f, 1}, FrameCase{1.0f / 60.0f, 1}, FrameCase{0.1f, 6}, FrameCase{0.25f, 15},
                                           FrameCase{0.5f, 30}, FrameCase{0.51f, 31}, FrameCase{1.0f, 60}, FrameCase{3.0f, 180}));

TEST_F(TweenTest, ADelayHoldsTheStartAndTheStartValueIsReadWhenTheDelayEnds) {
    int completedAt = -1;
    // The delay takes 30 frames and the run 60, so completion is due on frame 90.
    Value(1.0f, 1.0f).SetDelay(0.5f).OnComplete([&] { completedAt = static_cast<int>(engine::Time::frameCount()); });
    Frames(10);
    EXPECT_EQ(value, 0.0f);
    value = 2.0f;  // changed during the delay: the tween starts from here
    Frames(20);
    EXPECT_EQ(value, 2.0f) << "frame 30: the delay just ended";
    Frames(30);
    // Halfway from the changed start 2 to the end 1. Had the start been read when the tween was
    // made, the value would be 0.5.
    EXPECT_NEAR(value, 1.5f, 1e-5f);
    // This makes 89 frames, one short of the end.
    Frames(29);
    EXPECT_EQ(completedAt, -1);
    e.Step();
    EXPECT_EQ(completedAt, 90);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, RestartLoopsRunFromTheStartEachTime) {
    int completions = 0;
    Value(1.0f, 0.5f).SetLoops(3, LoopType::Restart).OnComplete([&] { ++completions; });
    // Each run takes 30 frames. After 15 the first run is half done; after 45 the second is. Frame
    // 89 is still inside the third, and frame 90 ends it.
    Frames(15);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    Frames(30);
    EXPECT_NEAR(value, 0.5f, 1e-5f) << "halfway through the second run";
    Frames(44);
    EXPECT_EQ(completions, 0);
    e.Step();
    // OnComplete belongs to the tween as a whole: it is called once after the last run and not at
    // the end of each.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, YoyoLoopsGoOutAndBack) {
    Tween t = Value(1.0f, 0.5f).SetLoops(2, LoopType::Yoyo);
    Frames(15);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    Frames(21);  // 0.6 s: 0.1 s into the way back
    // 36 frames are 0.6 s. The way out took 0.5 s, and 0.1 s of the 0.5 s back covers a fifth, so
    // the value is 1 - 0.2 = 0.8.
    EXPECT_NEAR(value, 0.8f, 1e-4f);
    Frames(24);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(value, 0.0f) << "an even number of runs ends at the start";

    // The first tween already ended at 0. Three runs of 30 frames go out, back and out again, so
    // they end at 1 after frame 90.
    value = 0;
    Value(1.0f, 0.5f).SetLoops(3, LoopType::Yoyo);
    Frames(90);
    EXPECT_EQ(value, 1.0f) << "an odd number ends at the end";
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    bool completed = false;
    // A count of -1 means no last run. The 600 frames below are 10 s, or 100 runs of 0.1 s.
    Tween t = Value(1.0f, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completed = true; });
    Frames(600);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroAndUnscaledOnesRun) {
    float unscaledValue = 0;
    Tween scaled = Value(1.0f, 0.5f);
    // SetUpdate(true) makes this tween follow unscaled time, so it runs its 0.5 s while the game's
    // time stands still.
    Tween unscaled = Tweens::To([&] { return unscaledValue; }, [&](float v) { unscaledValue = v; }, 1.0f, 0.5f).SetUpdate(true);
    engine::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(unscaledValue, 1.0f);
    EXPECT_FALSE(unscaled.IsActive());
    EXPECT_TRUE(scaled.IsActive());
    EXPECT_EQ(value, 0.0f);
    // The scaled tween has not moved so far, so it still needs its whole 0.5 s. At scale 2 each
    // frame counts for 1/30 s, and 15 frames are enough.
    engine::Time::SetTimeScale(2);
    Frames(15);
    EXPECT_FALSE(scaled.IsActive()) << "double speed: 0.5 s of game time in 15 frames";
}

// ---- kills, pauses, queries ------------------------------------------------------------------------

TEST_F(TweenTest, KillingByTargetLeavesTheValueWhereItWasAndNeverCompletes) {
    bool completed = false;
    Tween move = Tweens::Move(box, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    Tween scale = Tweens::Scale(box, 3.0f, 1.0f);
    Frames(30);
    EXPECT_TRUE(Tweens::IsTweening(box));
    // The count covers both tweens on the box, the move and the scale, because a kill by target
    // does not look at what a tween changes.
    EXPECT_EQ(Tweens::Kill(box), 2);
    Vector3 left = box->position();
    EXPECT_NEAR(left.x, 5.0f, 1e-4f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(box));
    Frames(60);
    EXPECT_FALSE(completed);
    // Compared exactly: after the kill nothing may write to the position, not even a last tiny
    // step.
    EXPECT_EQ(box->position(), left);
    EXPECT_EQ(Tweens::Kill(box), 0) << "nothing left to kill";
}

TEST_F(TweenTest, KillingByIdTakesOnlyThatIdAndNeverCompletes) {
    std::vector<std::string> completed;
    float other = 0;
    Value(1.0f, 0.5f).SetId("fade").OnComplete([&] { completed.push_back("a"); });
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 0.5f).SetId("fade").OnComplete([&] { completed.push_back("b"); });
    Tweens::Move(box, {1, 1, 1}, 0.5f).SetId("move").OnComplete([&] { completed.push_back("move"); });
    Frames(10);
    EXPECT_TRUE(Tweens::IsTweening("fade"));
    EXPECT_EQ(Tweens::Kill("fade"), 2);
    EXPECT_FALSE(Tweens::IsTweening("fade"));
    Frames(30);
    EXPECT_EQ(completed, std::vector<std::string>{"move"});
    // The kill came after 10 of 30 linear frames, so the value stays at about a third. A kill that
    // jumped to an end would leave exactly 0 or 1.
    EXPECT_GT(value, 0.0f);
    EXPECT_LT(value, 1.0f);
}

TEST_F(TweenTest, KillsAndQueriesFollowANewTargetOrIdAndCompleteInCreationOrder) {
    Transform* other = e.scene().CreateGameObject("Other")->transform();
    std::vector<std::string> completed;
    // Makes a callback that adds its name to the list. The name is copied into the callback, while
    // the list is held by reference and so must outlive the tweens.
    auto note = [&](const char* name) { return [&completed, name] { completed.push_back(name); }; };
    Tweens::Move(box, {1, 0, 0}, 1.0f).OnComplete(note("first"));
    // This tween had no target until now. It is made between the two that start on the box, so the
    // order below shows that tweens gathered under one target complete by creation and not by when
    // they were given to it.
    Tween moved = Value(1.0f, 1.0f).SetTarget(box).SetId("a").OnComplete(note("second"));
    Tweens::Scale(box, 2.0f, 1.0f).OnComplete(note("third"));
    // Retargeted and renamed before the kill: found under the new ones only.
    Tween retargeted = Tweens::Move(other, {2, 0, 0}, 1.0f).SetTarget(box).SetTarget(other).SetId("b").SetId("c");
    Frames(3);
    // The move, the scale and the retargeted float tween count. The one that passed through the
    // box and back to the other object does not, so leaving a target removes its entry.
    EXPECT_EQ(e.tweens().TweensOf(box).size(), 3u);
    EXPECT_FALSE(Tweens::IsTweening("b"));
    EXPECT_TRUE(Tweens::IsTweening("c"));
    // Changing the id must take the tween out of the entry for "a", while it stays active and is
    // still found by its target.
    moved.SetId("");
    EXPECT_FALSE(Tweens::IsTweening("a"));
    EXPECT_EQ(Tweens::Kill(box, true), 3);
    EXPECT_EQ(completed, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(retargeted.IsActive());
    // Swept and reused slots leave nothing behind under the old target.
    Frames(1);
    // The three killed tweens have been swept, so this new one may take over a slot that once
    // belonged to the box. A stale entry under the box would then wrongly find it.
    Tweens::Move(other, {3, 0, 0}, 1.0f);
    EXPECT_FALSE(Tweens::IsTweening(box));
    // Two tweens are on the other object: the retargeted one and the move just made. The kill by
    // target must clear the id entry too, so the kill by "c" finds nothing.
    EXPECT_EQ(Tweens::Kill(other), 2);
    EXPECT_EQ(Tweens::Kill("c"), 0);
}

// Checks the lookup by target on a large scale. 3000 objects each have a move, and each fifth one
// a scale as well, 3600 tweens in all. They last 10 s, so none ends by itself in the two frames
// stepped here.
TEST_F(TweenTest, KillsByTargetStayExactAmongThousandsOfTargets) {
    std::vector<Transform*> movers;
    for (int i = 0; i < 3000; ++i) {
        movers.push_back(e.scene().CreateGameObject("Mover")->transform());
        Tweens::Move(movers.back(), {1, 0, 0}, 10.0f);
        if (i % 5 == 0) Tweens::Scale(movers.back(), 2.0f, 10.0f);
    }
    // Scattered kills, swept at the next step, then queries of every target.
    for (std::size_t i = 0; i < movers.size(); i += 3) EXPECT_EQ(Tweens::Kill(movers[i]), i % 5 == 0 ? 2 : 1);
    Frames(1);
    // Objects whose index divides by 3 were killed and the others must still be found, also after
    // the sweep has removed the dead tweens from among them.
    for (std::size_t i = 0; i < movers.size(); ++i) ASSERT_EQ(Tweens::IsTweening(movers[i]), i % 3 != 0) << i;
    int left = 0;
    for (Transform* t : movers) left += Tweens::Kill(t);
    // 1000 of the 3000 moves were killed, leaving 2000. Of the 600 scales, the 200 on indexes that
    // divide by 15 went with them, leaving 400.
    EXPECT_EQ(left, 2000 + 400);
    Frames(1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletes) {
    bool completed = false;
    Tween t = Value(4.0f, 1.0f).OnComplete([&] { completed = true; });
    Frames(6);
    // The jump and the callback happen inside this call: no frame is stepped between it and the
    // checks.
    t.Kill(true);
    EXPECT_TRUE(completed);
    EXPECT_EQ(value, 4.0f);
}

TEST_F(TweenTest, IsTweeningCountsPausedTweensAndPausedTweensDoNotMove) {
    Tween t = Tweens::LocalMove(box, {6, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Frames(30);
    // Half of the 60 frames have passed. The 100 frames spent paused must not count, so 30 more
    // after Play finish the move.
    t.Pause();
    EXPECT_TRUE(Tweens::IsTweening(box));
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    Frames(100);
    EXPECT_NEAR(box->localPosition().x, 3.0f, 1e-4f);
    t.Play();
    Frames(30);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(box->localPosition(), (Vector3{6, 0, 0}));
}

TEST_F(TweenTest, AHandleToAnEndedTweenIsInertEvenWhenItsSlotIsReused) {
    Tween old = Value(1.0f, 0.1f);
    Frames(6);
    ASSERT_FALSE(old.IsActive());
    float other = 0;
    Tween fresh = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    // The ended tween's slot may now belong to the fresh one. A handle therefore has to recognise
    // that its own tween is over; otherwise these calls would kill, pause or prolong a tween it
    // does not own.
    old.Kill();
    old.Pause();
    old.SetLoops(5);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_TRUE(fresh.IsPlaying());
    EXPECT_FALSE(old == fresh);
    Frames(60);
    EXPECT_EQ(other, 1.0f);
}

// ---- particular values ----------------------------------------------------------------------------

TEST_F(TweenTest, LocalRotateBeyond360ReallyTurnsAFullCircle) {
    // 360 degrees is the same rotation as 0, so a tween along the shortest way would not move at
    // all. This mode turns through the angle itself, which the checks at each quarter confirm.
    Tween t = Tweens::LocalRotate(box, {0, 360, 0}, 1.0f, engine::RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(box->forward().x, 1.0f, 1e-4f) << "a quarter turn: facing right";
    Frames(15);
    EXPECT_NEAR(box->forward().z, -1.0f, 1e-4f) << "half a turn: facing back";
    Frames(15);
    EXPECT_NEAR(box->forward().x, -1.0f, 1e-4f);
    Frames(15);
    EXPECT_FALSE(t.IsActive());
    EXPECT_NEAR(box->forward().z, 1.0f, 1e-5f);

    // After the full circle the box faces forward again, so halfway to 90 is 45.
    Tweens::LocalRotate(box, {0, 90, 0}, 1.0f).SetEase(Ease::Linear);  // the shortest way
    Frames(30);
    EXPECT_NEAR(box->localEulerAngles().y, 45.0f, 1e-2f);
}

TEST_F(TweenTest, IntTweensStepThroughWholeValuesAndEndExactly) {
    int money = 0;
    std::vector<int> seen;
    Tweens::To([&] { return money; },
               [&](int v) {
                   money = v;
                   seen.push_back(v);
               },
               10, 1.0f)
        .SetEase(Ease::Linear);
    Frames(30);
    EXPECT_EQ(money, 5);
    Frames(30);
    EXPECT_EQ(money, 10);
    // The sequence may repeat a whole value, since 60 frames share 11 values, but it must not step
    // back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // A float at this size can hold only multiples of 8, so a tween computed in floats would end
    // at 123456792 and miss the end by one.
    int big = 123456789;
    Tweens::To([&] { return big; }, [&](int v) { big = v; }, 123456791, 0.5f);
    Frames(30);
    EXPECT_EQ(big, 123456791) << "large totals are not rounded to float precision";
}

TEST_F(TweenTest, OtherValueKindsReachTheirEnds) {
    auto* group = box->gameObject()->AddComponent<engine::CanvasGroup>();
    // The material and the vector below are locals that the tweens write to. The 30 frames stepped
    // here end those tweens before the locals go out of scope.
    engine::Material mat("Paint");
    Tweens::Fade(group, 0.25f, 0.5f);
    Tweens::Color(&mat, engine::Color::red(), "_BaseColor", 0.5f);
    Tweens::Rotate(box, Vector3{0, 90, 0}, 0.5f);
    Vector3 v{};
    Tweens::To([&] { return v; }, [&](Vector3 x) { v = x; }, Vector3{1, 2, 3}, 0.5f);
    Frames(30);
    EXPECT_EQ(group->alpha(), 0.25f);
    EXPECT_EQ(mat.GetColor("_BaseColor"), engine::Color::red());
    EXPECT_NEAR(box->forward().x, 1.0f, 1e-5f);
    EXPECT_EQ(v, (Vector3{1, 2, 3}));
}

// A world move under a parent walks the straight world line whatever the parent does meanwhile:
// moved, turned, scaled, or swapped for another parent or none.
TEST_F(TweenTest, AParentedMoveFollowsItsWorldLineWhileItsParentChanges) {
    Transform* parent = e.scene().CreateGameObject("Parent")->transform();
    Transform* other = e.scene().CreateGameObject("Other")->transform();
    parent->SetPosition({1, 2, 3});
    parent->SetLocalScale({2, 2, 2});
    other->SetPosition({-4, 0, 1});
    other->SetEulerAngles({0, 30, 10});
    Transform* mover = e.scene().CreateGameObject("Mover", parent)->transform();
    const Vector3 from{0, 1, 0}, to{6, 7, -6};
    // Set after parenting and in world values, so the start point does not depend on the parent's
    // place or scale.
    mover->SetPosition(from);
    Tweens::Move(mover, to, 1.0f).SetEase(Ease::Linear);
    // The expected point lies frame/60 of the way along the straight line. At frame 10 that is
    // (0,1,0) plus a sixth of (6,6,-6), which is (1,2,-1).
    auto expectOnLine = [&](int frame, const char* after) {
        const Vector3 want = from + (to - from) * (static_cast<float>(frame) / 60.0f);
        const Vector3 got = mover->position();
        EXPECT_NEAR(got.x, want.x, 1e-4f) << after;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << after;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << after;
    };
    Frames(10);
    expectOnLine(10, "the parent as it was");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the parent moved",
         [&] {
             parent->SetPosition({-2, 5, 1});
         }},
        {"the parent turned",
         [&] {
             parent->SetEulerAngles({20, 45, 0});
         }},
        {"the parent scaled",
         [&] {
             parent->SetLocalScale({0.5f, 3, 1});
         }},
        {"the parent's matrix read, then the parent moved",
         [&] {
             (void)mover->position();
             // Reading the position first makes the transforms work out and keep their matrices,
             // so the tween has to notice that the parent's matrix changed afterwards.
             parent->SetPosition({0, 0, 9});
         }},
        {"another parent", [&] { mover->SetParent(other); }},
        {"no parent", [&] { mover->SetParent(nullptr); }},
        {"a parent again", [&] { mover->SetParent(parent); }},
    };
    int frame = 10;
    for (const auto& [what, change] : changes) {
        change();
        // The change itself may push the mover off its line; the steps that follow must bring it
        // back, because the tween works out the local position from the parent of the moment.
        Frames(5);
        frame += 5;
        expectOnLine(frame, what);
    }
    // Seven changes of 5 frames each bring the count from 10 to 45, so 15 frames remain.
    Frames(60 - frame);
    expectOnLine(60, "the end");
}

// ---- tweens made while stepping, dropped tweens --------------------------------------------------

TEST_F(TweenTest, ATweenMadeInsideOnCompleteStartsNextFrame) {
    float second = 0;
    int secondDoneAt = -1;
    // Declared outside the callback so that the test can look at the second tween after the
    // callback has returned.
    Tween next;
    Value(1.0f, 0.5f).OnComplete([&] {
        next = Tweens::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
            secondDoneAt = static_cast<int>(engine::Time::frameCount());
        });
    });
    Frames(30);
    ASSERT_TRUE(next.IsActive());
    EXPECT_EQ(second, 0.0f) << "not stepped in the frame it was made";
    e.Step();
    EXPECT_NEAR(second, 1.0f / 60.0f, 1e-5f);
    // The first tween ends on frame 30 and the second is first stepped on 31, so its 60 frames end
    // on 90. This brings the count to 89.
    Frames(58);
    EXPECT_EQ(secondDoneAt, -1);
    e.Step();
    EXPECT_EQ(secondDoneAt, 90);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedIsDroppedWithoutACall) {
    int updates = 0;
    bool completed = false;
    Tween t = Tweens::Move(box, {1, 0, 0}, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] { completed = true; });
    GameObject* owner = e.scene().CreateGameObject("Owner");
    // This tween changes a plain field, so it has no object whose end could stop it. SetLink ties
    // its life to the owner instead.
    Tween linked = Value(1.0f, 1.0f).SetLink(owner);
    Frames(10);
    engine::Object::Destroy(box->gameObject());
    engine::Object::Destroy(owner);
    e.Step();
    // The counts are taken after the step in which the objects go, so an update within that frame
    // is allowed. From here on there may be none.
    int updatesThen = updates;
    float valueThen = value;
    Frames(60);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(linked.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_EQ(updates, updatesThen);
    EXPECT_EQ(value, valueThen);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenIsDroppedWhenTheObjectItMovesIsDestroyedEvenWithAnotherTarget) {
    GameObject* keeper = e.scene().CreateGameObject("Keeper");
    bool completed = false;
    // SetTarget changes where queries and kills find the tween, not what it writes to. It still
    // moves the box, so it has to end with the box even though the keeper lives on.
    Tween t = Tweens::Move(box, {1, 0, 0}, 1.0f).SetTarget(keeper).OnComplete([&] { completed = true; });
    EXPECT_TRUE(Tweens::IsTweening(keeper));
    engine::Object::Destroy(box->gameObject());
    Frames(2);
    EXPECT_FALSE(t.IsActive()) << "the moved transform is gone, so the tween is too";
    // The handle is already inert, so asking for completion must neither call the callback nor
    // write to the destroyed transform.
    t.Kill(true);
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, ASceneLoadKillsEveryTweenWithoutCompletingIt) {
    bool completed = false;
    Value(1.0f, 1.0f).OnComplete([&] { completed = true; });
    Tweens::Move(box, {1, 0, 0}, 1.0f);
    // Loading the same scene again destroys the box and makes a new one. The float tween is tied
    // to no object, so it shows that a load ends tweens by itself and not just through their
    // targets. No frame is stepped before the count.
    e.LoadSceneNow(1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Frames(90);
    EXPECT_FALSE(completed);
}

// Starts a tween on its own field when it is switched off (as a fade-out would).
class FadeOnDisable : public engine::Behaviour {
public:
    float level = 1;
    // The lambdas write to this component, but the tween is given neither target nor link, so the
    // component's destruction does not end it.
    void OnDisable() override {
        Tweens::To([this] { return level; }, [this](float v) { level = v; }, 0.0f, 1.0f);
    }
};

TEST_F(TweenTest, ASceneLoadAlsoKillsTweensMadeWhileTheOldSceneIsTornDown) {
    e.RegisterScene(2, [](engine::Scene& s) { s.CreateGameObject("Fader")->AddComponent<FadeOnDisable>(); });
    e.LoadSceneNow(2);
    e.Step();
    e.LoadSceneNow(1);  // the fader's OnDisable makes a tween on an object that is going away
    // The tween is made during the load, so tweens have to be killed after the old scene's
    // OnDisable calls; killing them only beforehand would leave this one active.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Frames(3);  // under the address sanitizer, a surviving tween would write to freed memory
}

}  // namespace
