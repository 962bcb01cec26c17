// Pop effects and delayed calls: each pop's grow and shrink values and times on unscaled time,
// the in-sine shrink, a new pop or a kill cutting an earlier one short, the spin that turns a
// whole time on game time (and stops while the time scale is 0), and Delay calling later,
// never within the call, on game time, and only while its host lives.

#include "presentation/extra_extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"

namespace {

using engine::Ease;
using engine::Transform;
using engine::Vector3;
using presentation::ExtraExtensions;

// Adds nothing to Behaviour. The delayed-call tests need a component that can run coroutines and
// whose object they can switch off or destroy without touching the button.
class Host : public engine::Behaviour {};

class Effects : public ::testing::Test {
protected:
    // The builder registered here fills button and host when LoadSceneNow runs it, so both
    // pointers are set before a test body starts.
    void SetUp() override {
        e.RegisterScene(1, [this](engine::Scene& s) {
            button = s.CreateGameObject("Button")->transform();
            host = s.CreateGameObject("Host")->AddComponent<Host>();
        });
        e.LoadSceneNow(1);
    }
    // At time scale 1 a step is worth 1/60 s of game time; the tests count on this when they take
    // 0.25 s as 15 frames and 0.4 s as 24.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }
    float Scale() const { return button->localScale().x; }
    void ExpectUniform(float s) const {
        EXPECT_NEAR(button->localScale().x, s, 1e-5f);
        EXPECT_NEAR(button->localScale().y, s, 1e-5f);
        EXPECT_NEAR(button->localScale().z, s, 1e-5f);
    }

    engine::Engine e;
    Transform* button = nullptr;
    Host* host = nullptr;
};

// ---- pops --------------------------------------------------------------------------------

struct PopCase {
    std::string name;
    std::function<void(Transform*)> pop;
    // Peak scale of a pop that starts from scale 1.
    float growTo;
    int growFrames, shrinkFrames;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const PopCase& c, std::ostream* os) { *os << c.name; }

class Pops : public Effects, public ::testing::WithParamInterface<std::tuple<PopCase, float>> {};

TEST_P(Pops, GrowAndShrinkOnUnscaledTimeWithAnInSineShrink) {
    const auto& [c, timeScale] = GetParam();
    engine::Time::SetTimeScale(timeScale);
    c.pop(button);
    // Grow with the default ease: after 40 % of the grow time.
    const int early = c.growFrames * 2 / 5;
    Frames(early);
    // Taken from the whole frames run rather than from 0.4, because the integer division
    // truncates: 15 * 2 / 5 is 6 frames, exactly 0.4, but 24 * 2 / 5 is 9 frames, which is 0.375.
    float f = static_cast<float>(early) / static_cast<float>(c.growFrames);
    ExpectUniform(1 + (c.growTo - 1) * engine::EaseValue(engine::kDefaultEase, f));
    Frames(c.growFrames - early);
    ExpectUniform(c.growTo);
    // Shrink with in-sine: after 40 % of the shrink time.
    Frames(c.shrinkFrames * 2 / 5);
    float g = static_cast<float>(c.shrinkFrames * 2 / 5) / static_cast<float>(c.shrinkFrames);
    // The shrink runs from the peak down to 1. For a peak of 1.2 and g = 0.4, in-sine gives 1 -
    // cos(0.4 * pi / 2), about 0.19, so the scale is still about 1.16.
    ExpectUniform(c.growTo - (c.growTo - 1) * engine::EaseValue(Ease::InSine, g));
    // Stops one frame short: for 15 frames this runs 15 - 6 - 1 = 8 after the 6 above, 14 in all.
    Frames(c.shrinkFrames - c.shrinkFrames * 2 / 5 - 1);
    EXPECT_GT(Scale(), 1.0f) << "one frame before the end";
    Frames(1);
    EXPECT_EQ(button->localScale(), Vector3::one());
    // At time scale 0 the spin of SizeUpTransformAndRotate is still waiting for game time, so the
    // transform counts as tweening although its pop is over.
    if (timeScale > 0) {
        EXPECT_FALSE(engine::Tweens::IsTweening(button));
    }
}

// Three pops at two time scales make six tests, with names such as SizeUpAnimationPaused. The
// names must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    AllPops, Pops,
    ::testing::Combine(::testing::Values(PopCase{"SizeUpAnimation", ExtraExtensions::SizeUpAnimation, 1.2f, 15, 15},
                                         PopCase{"SizeUpTransform", ExtraExtensions::SizeUpTransform, 1.4f, 15, 15},
                                         PopCase{"SizeUpTransformAndRotate", ExtraExtensions::SizeUpTransformAndRotate, 1.8f, 24, 24}),
                       ::testing::Values(1.0f, 0.0f)),
    [](const auto& info) { return std::get<0>(info.param).name + (std::get<1>(info.param) == 0 ? "Paused" : "Running"); });

TEST_F(Effects, ASecondPopStartsFromTheScaleReachedAndEndsAtOne) {
    ExtraExtensions::SizeUpAnimation(button);
    Frames(6);
    const float reached = Scale();
    ASSERT_GT(reached, 1.05f);
    ASSERT_LT(reached, 1.2f);
    ExtraExtensions::SizeUpAnimation(button);
    EXPECT_FLOAT_EQ(Scale(), reached) << "the first pop stops where it is";
    Frames(6);
    // The second grow covers only the stretch from the reached scale to 1.2, but still takes the
    // full 15 frames, so 6 frames are 0.4 of it.
    ExpectUniform(reached + (1.2f - reached) * engine::EaseValue(engine::kDefaultEase, 0.4f));
    Frames(9);
    ExpectUniform(1.2f);
    Frames(15);
    EXPECT_EQ(button->localScale(), Vector3::one());
    // The first pop had 24 frames left when it was cut; with these, 60 have passed since, so any
    // leftover step of it would have shown.
    Frames(30);
    EXPECT_EQ(button->localScale(), Vector3::one()) << "nothing of the first pop is left";
}

TEST_F(Effects, APopDuringTheShrinkOfAnotherCutsItShort) {
    ExtraExtensions::SizeUpAnimation(button);
    Frames(20);  // shrinking from 1.2
    const float reached = Scale();
    ASSERT_LT(reached, 1.2f);
    ExtraExtensions::SizeUpTransform(button);
    // The cut shrink had 10 frames to go, so had it survived it would have been pulling towards 1
    // during this grow.
    Frames(15);
    ExpectUniform(1.4f);  // the shrink of the first did not carry on
    Frames(15);
    EXPECT_EQ(button->localScale(), Vector3::one());
}

TEST_F(Effects, AnyKillOnTheTransformLeavesItWhereItIsWithoutTheShrink) {
    ExtraExtensions::SizeUpTransform(button);
    Frames(10);
    const float reached = Scale();
    // Killed 10 frames into the grow. A kill does not restore the scale, so code that kills a
    // transform's tweens must reset the scale itself if it needs 1.
    engine::Tweens::Kill(button);
    Frames(60);
    EXPECT_FLOAT_EQ(Scale(), reached);
}

TEST_F(Effects, APopKillsEveryOtherTweenOnItsTransform) {
    engine::Tweens::Move(button, {10, 0, 0}, 1.0f);
    Frames(10);
    const Vector3 at = button->localPosition();
    ExtraExtensions::SizeUpAnimation(button);
    // Enough for the 50 frames the move had left. A pop started on a moving transform therefore
    // strands it part of the way.
    Frames(60);
    EXPECT_EQ(button->localPosition(), at);
}

TEST_F(Effects, TheSpinTurnsOnceOnGameTimeAndWaitsWhileTheTimeScaleIsZero) {
    ExtraExtensions::SizeUpTransformAndRotate(button);
    Frames(12);  // half of 0.4 s
    // A whole turn with the default ease: 360 * ease(0.5) degrees so far (not the shortest way to
    // (0, 360, 0), which would not turn at all).
    EXPECT_NEAR(button->localEulerAngles().y, 360.0f * engine::EaseValue(engine::kDefaultEase, 0.5f), 0.05f);
    Frames(12);
    // Compares the direction rather than the angle, since a finished turn can read as 0 or as 360
    // degrees.
    EXPECT_NEAR(std::fabs(button->forward().z), 1.0f, 1e-5f);
    EXPECT_NEAR(button->forward().x, 0.0f, 1e-5f);

    // The first pop has only finished its grow here, so this one also cuts off its shrink and
    // starts at the peak.
    ExtraExtensions::SizeUpTransformAndRotate(button);
    engine::Time::SetTimeScale(0);
    // 24 frames of grow and 24 of shrink.
    Frames(48);
    EXPECT_EQ(button->localScale(), Vector3::one()) << "the pop ran on unscaled time";
    EXPECT_NEAR(button->forward().z, 1.0f, 1e-5f) << "no spin while the time scale is 0";
    EXPECT_TRUE(engine::Tweens::IsTweening(button)) << "the spin waits";
    engine::Time::SetTimeScale(1);
    Frames(12);
    EXPECT_NEAR(button->localEulerAngles().y, 360.0f * engine::EaseValue(engine::kDefaultEase, 0.5f), 0.05f);
    Frames(12);
    EXPECT_FALSE(engine::Tweens::IsTweening(button));
    EXPECT_NEAR(button->forward().z, 1.0f, 1e-5f);
}

TEST_F(Effects, APopOnNoTransformDoesNothing) {
    ExtraExtensions::SizeUpAnimation(nullptr);
    ExtraExtensions::SizeUpTransform(nullptr);
    ExtraExtensions::SizeUpTransformAndRotate(nullptr);
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
}

// ---- delayed calls -----------------------------------------------------------------------

TEST_F(Effects, ADelayOfZeroCallsInTheNextFrameNeverWithinTheCall) {
    int calls = 0;
    ExtraExtensions::Delay(
        host, [&] { ++calls; }, 0.0f);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(10);
    EXPECT_EQ(calls, 1) << "once";

    // Also when asked for within a frame (from a routine, like every game caller).
    calls = 0;
    std::int64_t calledIn = -1;
    // The state comes in as parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would die with this temporary lambda at the end of the statement.
    host->StartCoroutine([](Host* h, int& n, std::int64_t& frame) -> engine::Routine {
        co_await engine::NextFrame{};
        ExtraExtensions::Delay(
            h,
            [&n, &frame] {
                ++n;
                frame = engine::Time::frameCount();
            },
            0.0f);
        EXPECT_EQ(n, 0) << "not within the call";
    }(host, calls, calledIn));
    const std::int64_t before = engine::Time::frameCount();
    Frames(3);
    EXPECT_EQ(calls, 1);
    // The routine asks in frame before + 1, once its NextFrame is over, so a call in that same
    // frame would fail here.
    EXPECT_GT(calledIn, before + 1) << "a later frame than the one that asked";
}

TEST_F(Effects, ADelayWaitsGameTime) {
    struct Case {
        float delay, timeScale;
        int frames;  // the frame that calls
    };
    // Frames are delay / time scale * 60: 0.5 / 1, 0.25 / 0.5 and 1 / 2 all come to 0.5 s, or 30
    // frames.
    for (const Case c : {Case{0.5f, 1.0f, 30}, Case{0.25f, 0.5f, 30}, Case{1.0f, 2.0f, 30}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " at time scale " + std::to_string(c.timeScale));
        engine::Time::SetTimeScale(c.timeScale);
        int calls = 0;
        ExtraExtensions::Delay(
            host, [&] { ++calls; }, c.delay);
        Frames(c.frames - 1);
        EXPECT_EQ(calls, 0);
        Frames(1);
        EXPECT_EQ(calls, 1);
    }
    engine::Time::SetTimeScale(0);
    int calls = 0;
    ExtraExtensions::Delay(
        host, [&] { ++calls; }, 0.1f);
    Frames(60);
    EXPECT_EQ(calls, 0) << "game time stands still";
    engine::Time::SetTimeScale(1);
    // The full 0.1 s is still to wait, as the 60 frames at time scale 0 counted for nothing.
    Frames(6);
    EXPECT_EQ(calls, 1);
}

TEST_F(Effects, ADelayedCallIsDroppedWithItsHostAndWithoutAnActionCallsNothing) {
    int calls = 0;
    ExtraExtensions::Delay(
        host, [&] { ++calls; }, 0.1f);
    host->gameObject()->SetActive(false);
    Frames(10);
    // Switched on again to show that the wait is gone for good and does not resume; 10 frames
    // would cover the 6 it needed.
    host->gameObject()->SetActive(true);
    Frames(10);
    EXPECT_EQ(calls, 0) << "switching the host off drops the call";

    ExtraExtensions::Delay(
        host, [&] { ++calls; }, 0.1f);
    engine::Object::Destroy(host->gameObject());
    Frames(10);
    EXPECT_EQ(calls, 0) << "destroying the host drops the call";
}

TEST_F(Effects, CallWithDelayRoutineCanBeHostedByTheCaller) {
    int calls = 0;
    host->StartCoroutine(ExtraExtensions::CallWithDelayRoutine([&] { ++calls; }, 0.25f));
    // 0.25 s is 15 frames, so the call is due in the next one.
    Frames(14);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);

    host->StartCoroutine(ExtraExtensions::CallWithDelayRoutine(nullptr, 0.0f));
    ExtraExtensions::Delay(host, nullptr, 0.0f);
    Frames(2);  // nothing to call, nothing fails
    EXPECT_EQ(calls, 1);
}

}  // namespace
