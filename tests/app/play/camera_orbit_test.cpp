// The camera orbit, end to end: dragging on empty space turns the pivot about the vertical by
// the horizontal drag step times cameraRotateSensitivity; the release coasts on by the drag's
// step (its speed over the last 50 ms, per 1/60 s frame) times cameraAfterTurnStrength over one
// second; a new touch stops the coast where it is;
// Rotate(value) turns by quarter turns from the starting angles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/scene_files.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "tests/support/headless_game.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kSensitivity = 0.25f;     // degrees per reference pixel
constexpr float kAfterTurnStrength = 60;  // the release coasts 60 times the drag's step
const Vector2 kEmpty{150, 260};           // a point of the play area below the cluster, with no block under it

class CameraOrbit : public ::testing::Test {
public:
    void Play(int screenWidth = 1536) {
        app::SceneData setup;
        setup.levels.push_back(kbtest::UnitBlocksLevel("orbit.json", {{0, 0, 0}}));
        setup.bossLevelFrequency = 0;
        setup.cameraRotateSensitivity = kSensitivity;
        setup.cameraAfterTurnStrength = kAfterTurnStrength;
        setup.pivotRotation = {30, 45, 0};
        game_ = std::make_unique<kbtest::HeadlessGame>(setup, kbtest::ScreenWithPlayHintShown(screenWidth, 2048));
        game_->Frames(1);
        ASSERT_TRUE(im()->cameraParent);
    }
    kbtest::HeadlessGame& g() { return *game_; }
    play::InputManager* im() { return g().input(); }
    engine::Transform* pivot() { return im()->cameraParent.get(); }
    Vector2 Pointer() { return g().engine().input().pointerPosition(); }
    void Step(Vector2 d) { g().MoveTo(Pointer() + d); }

    // How far (in degrees, about) the pivot is from the orientation of `euler`.
    float Off(Vector3 euler) {
        Quaternion want = Quaternion::Euler(euler);
        Quaternion have = pivot()->rotation();
        float f = Vector3::Distance(have * Vector3::forward(), want * Vector3::forward());
        float u = Vector3::Distance(have * Vector3::up(), want * Vector3::up());
        return std::max(f, u) * engine::Mathf::Rad2Deg;
    }
    Vector3 Yaw(float y) { return {30, y, 0}; }

    std::unique_ptr<kbtest::HeadlessGame> game_;
};

TEST_F(CameraOrbit, SetsUpFromTheCameraParent) {
    Play();
    EXPECT_EQ(pivot()->gameObject()->name(), "CameraPivot");
    EXPECT_EQ(im()->cam->transform()->parent(), pivot());
    EXPECT_NEAR(im()->startDegree.x, 30, 1e-3f);
    EXPECT_NEAR(im()->startDegree.y, 45, 1e-3f);
    EXPECT_EQ(im()->rotation, im()->startDegree);
    EXPECT_EQ(im()->rotationIndex, 0);
}

TEST_F(CameraOrbit, AHorizontalDragTurnsThePivotByTheStepTimesTheSensitivity) {
    struct Case {
        int width;
        Vector2 step;  // screen pixels, sent twice
        float turn;    // degrees in all
    };
    const Case cases[] = {
        {1536, {20, 0}, 2 * 20 * kSensitivity},
        {1536, {-20, 0}, -2 * 20 * kSensitivity},
        {1536, {0, 30}, 0},  // the vertical part is ignored
        {1536, {20, -30}, 2 * 20 * kSensitivity},
        {768, {20, 0}, 2 * 40 * kSensitivity},  // reference pixels: twice the screen pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " step " << c.step);
        Play(c.width);
        Vector3 start = im()->rotation;
        g().Press(kEmpty);
        ASSERT_EQ(im()->hitBlock.get(), nullptr);
        Step(c.step);
        Step(c.step);
        EXPECT_FLOAT_EQ(im()->rotation.y, start.y + c.turn);
        EXPECT_EQ(im()->rotation.x, start.x);
        EXPECT_EQ(im()->rotation.z, start.z);
        EXPECT_FLOAT_EQ(im()->lastDelta, c.turn / 2);
        EXPECT_LT(Off(im()->rotation), 1e-3f);
    }
}

TEST_F(CameraOrbit, TheReleaseCoastsSixtyTimesTheDragStepOverOneSecond) {
    Play();
    g().Press(kEmpty);
    Step({20, 0});  // 5 degrees, then 2 degrees a frame over the last 50 ms and more
    for (int i = 0; i < 4; ++i) Step({8, 0});
    const float released = im()->rotation.y;
    EXPECT_FLOAT_EQ(released, 45 + 13);
    EXPECT_FLOAT_EQ(im()->lastDelta, 2);
    g().Release();
    EXPECT_TRUE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    g().Seconds(0.5);
    float half = im()->rotation.y - released;
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 120);
    EXPECT_LT(Off(im()->rotation), 1e-3f) << "the pivot follows every update";
    g().Seconds(0.5);
    g().Frames(1);
    EXPECT_FALSE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    EXPECT_NEAR(im()->rotation.y, released + 120, 1e-3f);
    EXPECT_LT(Off(Yaw(released + 120)), 2e-3f);
    g().Seconds(0.5);
    EXPECT_LT(Off(Yaw(released + 120)), 2e-3f) << "and stays";
}

// The coast's step is the drag's speed over the last 50 ms of the hold, per 1/60 s frame: one
// jolt of a frame weighs a third, and a finger held still before it lifts coasts nothing.
TEST_F(CameraOrbit, TheCoastStepIsTheDragSpeedOverTheLastFiftyMilliseconds) {
    struct Case {
        const char* name;
        std::vector<float> steps;  // screen pixels a frame (0: the pointer rests)
        float coast;               // degrees, with the strength 60 the fixture sets
    };
    const std::vector<float> steady(10, 8.0f);  // 2 degrees a frame
    std::vector<float> jolt = steady;
    jolt.push_back(16);
    std::vector<float> rested = steady;
    rested.insert(rested.end(), 6, 0.0f);
    std::vector<float> slowing = steady;
    slowing.insert(slowing.end(), {4, 4, 4});
    const Case cases[] = {
        {"steady", steady, 60 * 2},
        {"a last frame twice as long", jolt, 60 * (2 + 2 + 4) / 3.0f},
        {"held still for 0.1 s before the release", rested, 0},
        {"slowed down for the last 50 ms", slowing, 60 * 1},
        {"a flick of two frames", {40, 40}, 60 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play();
        g().Press(kEmpty);
        for (float px : c.steps) Step({px, 0});
        const float released = im()->rotation.y;
        g().Release();
        g().Seconds(1.1);
        EXPECT_NEAR(im()->rotation.y - released, c.coast, 1e-2f);
    }
}

// A steady 300 px swipe across a phone screen with the shipped tuning: the view turns by what
// the finger did, then coasts on by less than that, starting at about the finger's speed and
// slowing to rest.
TEST(CameraCoast, ASteadySwipeCoastsOnByLessThanTheFingerTurned) {
    app::SceneData setup = app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json");
    setup.levels = {kbtest::UnitBlocksLevel("one.json", {{0, 0, 0}})};
    setup.bossLevels = setup.levels;
    setup.bossLevelFrequency = 0;
    kbtest::HeadlessGame g(setup, kbtest::ScreenWithPlayHintShown(1080, 1920));
    g.Seconds(0.3);
    play::InputManager* im = g.input();
    const float start = im->rotation.y;
    const int frames = 30;  // half a second
    g.Press({300, 500});
    ASSERT_EQ(im->hitBlock.get(), nullptr);
    for (int i = 1; i <= frames; ++i) g.MoveTo({300 + 300.0f * static_cast<float>(i) / frames, 500});
    const float finger = im->rotation.y - start;
    EXPECT_NEAR(finger, 300 * 1536 / 1080.0f * setup.cameraRotateSensitivity, 1e-2f);
    g.Release();
    const float released = im->rotation.y;
    std::vector<float> perFrame;
    for (int i = 0; i < 70; ++i) {
        const float before = im->rotation.y;
        g.Frames(1);
        perFrame.push_back(im->rotation.y - before);
    }
    const float coast = im->rotation.y - released;
    EXPECT_GT(coast, finger * 0.3f) << "the view coasts on";
    EXPECT_LT(coast, finger) << "by less than the finger turned it";
    const float fingerPerFrame = finger / frames;
    EXPECT_GT(perFrame.front(), fingerPerFrame * 0.6f);
    EXPECT_LT(perFrame.front(), fingerPerFrame * 1.1f) << "starting at about the finger's speed";
    for (std::size_t i = 1; i < perFrame.size(); ++i) EXPECT_LE(perFrame[i], perFrame[i - 1] + 1e-3f) << "frame " << i;
    EXPECT_NEAR(perFrame.back(), 0, 1e-4f) << "and comes to rest";
}

TEST_F(CameraOrbit, ANewTouchStopsTheCoastWhereItIs) {
    for (bool onBlock : {false, true}) {
        SCOPED_TRACE(onBlock ? "touch on a block" : "touch on empty space");
        Play();
        g().Press(kEmpty);
        Step({8, 0});
        g().Release();
        g().Seconds(0.3);
        g().Press(onBlock ? g().ScreenOf({0, 0, 0}) : kEmpty);
        EXPECT_EQ(im()->hitBlock.get() != nullptr, onBlock);
        EXPECT_FALSE(engine::Tweens::IsTweening(std::string("CameraRotation")));
        EXPECT_EQ(im()->lastDelta, 0);
        EXPECT_TRUE(im()->canRotate);
        const float reached = im()->rotation.y;
        EXPECT_GT(reached, 45 + 2 + 10);
        EXPECT_LT(reached, 45 + 2 + 120);
        EXPECT_LT(Off(im()->rotation), 1e-3f);
        g().Seconds(1.2);
        EXPECT_EQ(im()->rotation.y, reached);
        EXPECT_LT(Off(Yaw(reached)), 1e-3f);
        g().Release();
    }
}

TEST_F(CameraOrbit, ATapOnEmptySpaceCoastsByZero) {
    Play();
    Quaternion before = pivot()->rotation();
    Vector3 rotation = im()->rotation;
    g().Press(kEmpty);
    g().Release();
    EXPECT_TRUE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    g().Seconds(1.1);
    EXPECT_EQ(im()->rotation, rotation);
    EXPECT_LT(Off(rotation), 1e-3f);
    EXPECT_LT(Vector3::Distance(pivot()->rotation() * Vector3::forward(), before * Vector3::forward()), 1e-5f);
}

TEST_F(CameraOrbit, DraggingAHeldBlockNeverTurnsTheCamera) {
    Play();
    Quaternion before = pivot()->rotation();
    g().Press(g().ScreenOf({0, 0, 0}));
    ASSERT_NE(im()->hitBlock.get(), nullptr);
    Step({10, 0});
    Step({10, 0});
    EXPECT_EQ(pivot()->rotation(), before);
}

TEST_F(CameraOrbit, RotateTurnsByQuarterTurnsFromTheStartingAngles) {
    struct Case {
        std::vector<int> values;
        int index;
    };
    const Case cases[] = {
        {{1}, 1}, {{1, 1}, 2}, {{1, 1, 1}, 3}, {{1, 1, 1, 1}, 0}, {{-1}, 3}, {{-1, -1}, 2}, {{2}, 2}, {{1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " calls, ending at index " << c.index);
        Play();
        const Vector3 start = im()->startDegree;
        for (int v : c.values) {
            im()->Rotate(v);
            g().Seconds(0.3);
        }
        EXPECT_EQ(im()->rotationIndex, c.index);
        Vector3 target = start + Vector3{0, 90.0f * static_cast<float>(c.index), 0};
        EXPECT_EQ(im()->rotation, target);
        EXPECT_LT(Off(target), 1e-3f);
    }
}

TEST_F(CameraOrbit, ATouchDuringAQuarterTurnStopsItPartWay) {
    Play();
    const Vector3 start = im()->startDegree;
    const Vector3 target = start + Vector3{0, 90, 0};
    im()->Rotate(1);
    g().Seconds(0.1);
    g().Press(kEmpty);
    EXPECT_EQ(im()->rotation, target) << "rotation holds the step's target at once";
    const float fromStart = Off(start), fromTarget = Off(target);
    EXPECT_GT(fromStart, 1);
    EXPECT_GT(fromTarget, 1);
    g().Seconds(0.3);
    EXPECT_NEAR(Off(start), fromStart, 1e-3f) << "stopped";
    // The next drag step sets the pivot from the target angle.
    Step({8, 0});
    EXPECT_LT(Off(target + Vector3{0, 2, 0}), 1e-3f);
}

TEST_F(CameraOrbit, RotateStepsFromTheLastQuarterTurnAndDropsTheDraggedAngle) {
    Play();
    const Vector3 start = im()->startDegree;
    g().Press(kEmpty);
    Step({40, 0});  // 10 degrees of free drag
    g().Release();
    g().Seconds(1.1);
    ASSERT_GT(im()->rotation.y, start.y + 10);
    EXPECT_EQ(im()->rotationIndex, 0);
    im()->Rotate(1);
    EXPECT_FALSE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    g().Seconds(0.3);
    EXPECT_EQ(im()->rotationIndex, 1);
    EXPECT_EQ(im()->rotation, (start + Vector3{0, 90, 0}));
    EXPECT_LT(Off(start + Vector3{0, 90, 0}), 1e-3f);
}

TEST_F(CameraOrbit, RotateStopsACoast) {
    Play();
    g().Press(kEmpty);
    Step({8, 0});
    g().Release();
    g().Seconds(0.2);
    im()->Rotate(-1);
    EXPECT_FALSE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    g().Seconds(1.0);
    const Vector3 target = im()->startDegree + Vector3{0, 270, 0};
    EXPECT_EQ(im()->rotation, target);
    EXPECT_LT(Off(target), 1e-3f) << "the coast did not carry on after the quarter turn";
}

}  // namespace
