// Animators: states played by name or id, cross-fades that finish after their duration, unknown
// states refused with a warning, the default state, and copies that share the controller.
#include "engine/render/animator.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::LogLevel;

class AnimatorTest : public ::testing::Test {
protected:
    // The order of the states matters to the tests: Idle is added first and so becomes the
    // starting state, and Empty, added without a clip, is index 2 with a null motion.
    void SetUp() override {
        controller = std::make_shared<AnimatorController>();
        auto* idle = controller->AddClip("Idle", 1.0f);
        auto* jump = controller->AddClip("Jump", 0.5f);
        controller->AddState("Idle", idle);
        controller->AddState("Jump", jump);
        controller->AddState("Empty");
        animator = e.scene().CreateGameObject("Hero")->AddComponent<Animator>();
        animator->controller = controller;
    }
    // Advances by the engine's default step, which the expected times take to be 1/60 s: 6 frames
    // are 0.1 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e.Step();
    }
    int Hash(const char* name) { return Animator::StringToHash(name); }

    engine::Engine e;
    std::shared_ptr<AnimatorController> controller;
    // A plain pointer to a component created through the engine's scene, so it is usable only
    // while the engine member lives.
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ControllerKeepsClipsWithNamesIdsAndLengthsInOrder) {
    const auto& clips = controller->animationClips();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->name(), "Idle");
    EXPECT_EQ(clips[1]->length(), 0.5f);
    EXPECT_NE(clips[0]->GetInstanceID(), clips[1]->GetInstanceID());
    EXPECT_EQ(controller->states()[2].motion, nullptr);
    EXPECT_EQ(controller->FindState(Hash("Jump")), 1);
    // An unknown id gives -1, which cannot be mistaken for the index of a state.
    EXPECT_EQ(controller->FindState(Hash("Run")), -1);
}

TEST_F(AnimatorTest, StringToHashIsStableAndTellsNamesApart) {
    // The literal and std::string forms must agree, because callers may play by name or by a hash
    // taken earlier.
    EXPECT_EQ(Hash("Jump"), Animator::StringToHash(std::string("Jump")));
    EXPECT_NE(Hash("Jump"), Hash("jump"));
    EXPECT_NE(Hash(""), Hash("Idle"));
}

TEST_F(AnimatorTest, StartsInTheFirstStateAndPlaysByNameOrIdAtOnce) {
    EXPECT_EQ(animator->currentState()->name, "Idle");
    animator->Play("Jump");
    EXPECT_EQ(animator->currentStateNameHash(), Hash("Jump"));
    EXPECT_FALSE(animator->IsInTransition());
    Frames(6);
    EXPECT_NEAR(animator->currentStateTime(), 0.1f, 1e-5f);
    animator->Play(Hash("Idle"));
    EXPECT_EQ(animator->currentState()->name, "Idle");
    EXPECT_EQ(animator->currentStateTime(), 0.0f) << "playing restarts the state";
    // Both Play calls count, whether they were given a name or an id.
    EXPECT_EQ(animator->playCount(), 2);
}

TEST_F(AnimatorTest, CrossFadeReachesItsTargetOnlyOnceTheDurationHasPassed) {
    animator->CrossFade("Jump", 0.25f);  // 15 frames
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->nextState()->name, "Jump");
    EXPECT_EQ(animator->transitionDuration(), 0.25f);
    EXPECT_EQ(animator->currentState()->name, "Idle");
    // 14 frames are 0.233 s, short of the 0.25 s fade, and two more make 0.267 s. Going one frame
    // past the nominal 15 keeps float rounding from deciding the result.
    Frames(14);
    EXPECT_TRUE(animator->IsInTransition());
    Frames(2);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->currentState()->name, "Jump");
    EXPECT_EQ(animator->transitionDuration(), 0.0f);
    // The target's clock starts with the fade, not when it ends; otherwise it would read close to
    // 0 here.
    EXPECT_GE(animator->currentStateTime(), 0.25f) << "the target played during the fade";

    animator->CrossFade(Hash("Idle"), 0.0f);
    EXPECT_FALSE(animator->IsInTransition()) << "no duration: at once";
    EXPECT_EQ(animator->currentState()->name, "Idle");
}

TEST_F(AnimatorTest, UnknownStatesWarnAndChangeNothing) {
    animator->Play("Jump");
    animator->Play("Run");
    animator->CrossFade(12345, 0.2f);
    EXPECT_EQ(animator->currentState()->name, "Jump");
    EXPECT_FALSE(animator->IsInTransition());
    // Only the first Play counts: the refused Play and CrossFade leave the counter, the current
    // state and the transition as they were.
    EXPECT_EQ(animator->playCount(), 1);
    EXPECT_TRUE(e.log().Contains(LogLevel::Warning, "no state named 'Run'"));
    EXPECT_TRUE(e.log().Contains(LogLevel::Warning, "no state with id 12345"));

    // Without a controller there is no state to report, so the current state is null and its hash
    // 0, and Play warns instead of failing.
    Animator* bare = e.scene().CreateGameObject("Bare")->AddComponent<Animator>();
    bare->Play("Idle");
    EXPECT_EQ(bare->currentState(), nullptr);
    EXPECT_EQ(bare->currentStateNameHash(), 0);
    EXPECT_TRUE(e.log().Contains(LogLevel::Warning, "no controller"));
}

TEST_F(AnimatorTest, ACopySharesTheControllerAndStartsAfresh) {
    // Moves the source out of its default state first, so that the copy being in Idle shows that
    // playback state is not copied, while the controller is the same object.
    animator->Play("Jump");
    engine::GameObject* copy = e.scene().Instantiate(*animator->gameObject());
    auto* other = copy->GetComponent<Animator>();
    EXPECT_EQ(other->controller, controller);
    EXPECT_EQ(other->currentState()->name, "Idle");
    EXPECT_EQ(other->playCount(), 0);
}

}  // namespace
