// Animator helpers: the null-safe play and cross-fade, play by type, and the clip lookups of
// Duration and YieldDuration by name and by instance id (with the number doubling as the state
// id), including the wait a timed routine gets.
#include "toolkit/animation_helpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

using engine::AnimationClip;
using engine::Animator;
using engine::AnimatorController;
using engine::MissingReferenceError;
using engine::Ref;
using toolkit::AnimationPlayType;
using toolkit::AnimatorExtensions;

// Gives each test a fresh engine with one animator whose states bear the same names as their
// clips. Idle is added first and is the state the animator is in before anything is played.
class AnimationHelpersTest : public ::testing::Test {
protected:
    AnimationHelpersTest() {
        controller = std::make_shared<AnimatorController>();
        idle = controller->AddClip("Idle", 1.0f);
        wave = controller->AddClip("Wave", 2.5f);
        controller->AddClip("Wave", 9.0f);  // a second clip of the same name is never found
        controller->AddState("Idle", idle);
        controller->AddState("Wave", wave);
        animator = e.scene().CreateGameObject("Hero")->AddComponent<Animator>();
        animator->controller = controller;
    }
    // The number the helpers take as a state id; it is unrelated to a clip's instance id.
    int Hash(const char* name) { return Animator::StringToHash(name); }

    // Declared first, so it exists before the constructor body asks it for a scene and is
    // destroyed after the other members.
    engine::Engine e;
    std::shared_ptr<AnimatorController> controller;
    AnimationClip* idle = nullptr;
    AnimationClip* wave = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimationHelpersTest, SafeFormsPlayOrCrossFadeALiveAnimatorAndSkipAMissingOne) {
    AnimatorExtensions::SafePlay(animator, "Wave");
    EXPECT_EQ(animator->currentState()->name, "Wave");
    AnimatorExtensions::SafePlay(animator, Hash("Idle"));
    EXPECT_EQ(animator->currentState()->name, "Idle");
    AnimatorExtensions::SafeCrossFade(animator, "Wave");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_FLOAT_EQ(animator->transitionDuration(), 0.1f) << "the default fade time";
    AnimatorExtensions::SafeCrossFade(animator, Hash("Idle"), 0.4f);
    EXPECT_FLOAT_EQ(animator->transitionDuration(), 0.4f);
    EXPECT_EQ(animator->nextState()->name, "Idle");

    // The reference is taken while the animator is alive. After the destroy and the frame that
    // follows, the tests below must go through it, as the plain pointer is no longer valid.
    Ref<Animator> gone(animator);
    engine::Object::Destroy(animator);
    e.Step();
    // Covers both kinds of missing animator, one destroyed and one never set, with states given by
    // name and by number.
    EXPECT_NO_THROW({
        AnimatorExtensions::SafePlay(gone, "Wave");
        AnimatorExtensions::SafePlay(gone, 1);
        AnimatorExtensions::SafeCrossFade(gone, "Wave");
        AnimatorExtensions::SafeCrossFade(Ref<Animator>(), 1, 0.2f);
    });
    // Playing an unknown state id logs a warning, so an empty log also shows that the calls with
    // id 1 never got as far as looking for a state.
    EXPECT_TRUE(e.log().Entries().empty());
}

TEST_F(AnimationHelpersTest, PlayByTypeCrossFadesPlaysOrDoesNothing) {
    AnimatorExtensions::PlayAnimationByType(animator, "Wave", AnimationPlayType::DurationOnly);
    // A value outside the enum must fall through like DurationOnly; the play count of 0 covers
    // both calls.
    AnimatorExtensions::PlayAnimationByType(animator, "Wave", static_cast<AnimationPlayType>(7));
    EXPECT_EQ(animator->playCount(), 0);
    AnimatorExtensions::PlayAnimationByType(animator, "Wave", AnimationPlayType::Regular);
    EXPECT_EQ(animator->currentState()->name, "Wave");
    EXPECT_FALSE(animator->IsInTransition());
    // A cross-fade shows in the next state, with the transition still running, while the regular
    // play above changed the current state at once.
    AnimatorExtensions::PlayAnimationByType(animator, Hash("Idle"), AnimationPlayType::CrossFade, 0.3f);
    EXPECT_EQ(animator->nextState()->name, "Idle");
    EXPECT_FLOAT_EQ(animator->transitionDuration(), 0.3f);
}

TEST_F(AnimationHelpersTest, DurationByNameGivesTheFirstClipsLengthAndPlaysByType) {
    // Two clips are called Wave, 2.5 s and 9 s long; getting 2.5 shows that the search stops at
    // the first.
    EXPECT_FLOAT_EQ(AnimatorExtensions::Duration(animator, "Wave"), 2.5f);
    EXPECT_EQ(animator->playCount(), 0) << "DurationOnly plays nothing";
    EXPECT_FLOAT_EQ(AnimatorExtensions::Duration(animator, "Wave", AnimationPlayType::Regular), 2.5f);
    EXPECT_EQ(animator->currentState()->name, "Wave");
    EXPECT_FLOAT_EQ(AnimatorExtensions::Duration(animator, "Idle", AnimationPlayType::CrossFade, 0.2f), 1.0f);
    EXPECT_EQ(animator->nextState()->name, "Idle");
    // Earlier calls have already played something, so the count is compared with this snapshot and
    // not with 0.
    const int plays = animator->playCount();
    EXPECT_EQ(AnimatorExtensions::Duration(animator, "Run", AnimationPlayType::Regular), 0.0f);
    EXPECT_EQ(animator->playCount(), plays) << "no clip: nothing played";
}

TEST_F(AnimationHelpersTest, DurationByNumberLooksUpTheClipsInstanceIdAndPlaysThatNumberAsAState) {
    // The number is used twice: first to find a clip by instance id, then, if the type asks for a
    // play, as a state id. The length therefore comes back right even when the play finds nothing.
    EXPECT_FLOAT_EQ(AnimatorExtensions::Duration(animator, wave->GetInstanceID()), 2.5f);
    EXPECT_EQ(animator->playCount(), 0);
    // The clip's instance id is no state's id, so the play that follows finds no state.
    EXPECT_FLOAT_EQ(AnimatorExtensions::Duration(animator, wave->GetInstanceID(), AnimationPlayType::Regular), 2.5f);
    EXPECT_EQ(animator->currentState()->name, "Idle");
    EXPECT_TRUE(e.log().Contains(engine::LogLevel::Warning, "with id " + std::to_string(wave->GetInstanceID())));
    // A state id is no clip's instance id: no clip, nothing played.
    EXPECT_EQ(AnimatorExtensions::Duration(animator, Hash("Wave"), AnimationPlayType::Regular), 0.0f);
    // Wave's state id would have switched the state had it been played, so still being in Idle
    // shows that the failed clip lookup stopped the call first.
    EXPECT_EQ(animator->currentState()->name, "Idle");
}

// A clip that is found gives a wait holding its length; an unknown name or number gives an empty
// optional, not a wait of zero seconds. The check with 42 relies on no clip having that instance
// id.
TEST_F(AnimationHelpersTest, YieldDurationGivesAWaitOfTheClipsLengthOrNone) {
    auto wait = AnimatorExtensions::YieldDuration(animator, "Wave", AnimationPlayType::Regular);
    ASSERT_TRUE(wait.has_value());
    EXPECT_FLOAT_EQ(wait->seconds, 2.5f);
    EXPECT_EQ(animator->currentState()->name, "Wave");
    auto byId = AnimatorExtensions::YieldDuration(animator, idle->GetInstanceID());
    ASSERT_TRUE(byId.has_value());
    EXPECT_FLOAT_EQ(byId->seconds, 1.0f);
    EXPECT_FALSE(AnimatorExtensions::YieldDuration(animator, "Run").has_value());
    EXPECT_FALSE(AnimatorExtensions::YieldDuration(animator, 42).has_value());

    // A live animator without a controller counts as having no clips and gives 0; only a missing
    // animator is an error.
    Animator* bare = e.scene().CreateGameObject("Bare")->AddComponent<Animator>();
    EXPECT_EQ(AnimatorExtensions::Duration(bare, "Wave"), 0.0f) << "no controller, no clips";
}

// A routine that waits for the length of a clip.
engine::Routine WaitForWave(Animator* animator, float* doneAt) {
    // Without a clip there is nothing to await and the routine runs straight on to write the time.
    // `doneAt` has to outlive the wait, since it is written only afterwards.
    if (auto wait = AnimatorExtensions::YieldDuration(animator, "Wave", AnimationPlayType::Regular)) co_await *wait;
    *doneAt = engine::Time::time();
}

TEST_F(AnimationHelpersTest, ARoutineWaitsForTheClipsLength) {
    // Game time is never negative here, so -1 marks a routine that has not finished.
    float doneAt = -1.0f;
    animator->StartCoroutine(WaitForWave(animator, &doneAt));
    while (engine::Time::time() < 2.4f) e.Step();
    // At about 2.4 s the 2.5 s wait must still be pending, which rules out a routine that went on
    // without waiting.
    EXPECT_EQ(doneAt, -1.0f);
    while (engine::Time::time() < 2.6f) e.Step();
    EXPECT_GE(doneAt, 2.5f);
    // The routine resumes on a frame boundary, not at exactly 2.5 s; the margin of 0.05 s is three
    // frames of 1/60 s.
    EXPECT_LT(doneAt, 2.55f);
}

// Counterpart of the safe forms, which skip a missing animator silently. The error comes even with
// DurationOnly, where nothing would be played, so a missing animator cannot pass for a missing
// clip.
TEST_F(AnimationHelpersTest, TheUncheckedFormsRaiseTheCheckedErrorOnAMissingAnimator) {
    Ref<Animator> empty;
    EXPECT_THROW(AnimatorExtensions::PlayAnimationByType(empty, "Wave", AnimationPlayType::DurationOnly), MissingReferenceError);
    EXPECT_THROW(AnimatorExtensions::Duration(empty, "Wave"), MissingReferenceError);
    EXPECT_THROW(AnimatorExtensions::YieldDuration(empty, 3), MissingReferenceError);
}

}  // namespace
