// Block picking and sliding, end to end through the headless fixture: a pointer pressed, moved
// and released at screen points over small real levels reaches InputManager through the input
// panel. Covers the pick and the fade of the other blocks, the direction threshold and choice
// (ties included), the slide as a linear function of the drag angle, the stop 0.01 short of a
// neighbour, multi-piece blocks, a block leaving the cluster with its two tweens, the move
// count, and the last block passing the level before its move is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "presentation/ui_manager.h"
#include "app/scene_files.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;
using play::Block;

namespace {

constexpr float kPiece = kbtest::kUnitPiece;
using kbtest::TutorialsDone;
using kbtest::UnitBlock;

app::LevelData Level(std::vector<app::BlockData> blocks, int budget = 10, std::vector<app::ObstacleData> obstacles = {}) {
    app::LevelData l;
    l.file = "picking.json";
    l.totalMoveCount = budget;
    l.blocks = std::move(blocks);
    l.obstacles = std::move(obstacles);
    return l;
}

int CountClip(const std::vector<engine::AudioPlay>& plays, const std::string& clip) {
    int n = 0;
    for (const auto& p : plays) n += p.clip == clip;
    return n;
}

class BlockPicking : public ::testing::Test {
public:
    void Play(app::LevelData level, std::function<void(app::SceneData&)> tune = {}) {
        app::SceneData setup;
        setup.levels.push_back(std::move(level));
        setup.bossLevelFrequency = 0;
        setup.blockModelHitDuration = 0.08f;
        setup.controlForNewBlockFrequency = 0.25f;
        // The drag measured in reference pixels: a fixed 20 px threshold chooses the direction,
        // and 10 reference px of drag slide the block one unit.
        setup.firstTouchSensitivity = 20;
        setup.firstTouchShortSideShare = 0;
        setup.moveSensitivity = 10;
        setup.dragAlongAxisImage = false;
        // The view's centre is the origin, where the cases place their blocks.
        setup.pivotAtClusterCentre = false;
        if (tune) tune(setup);
        game_ = std::make_unique<kbtest::HeadlessGame>(setup, [this](engine::Engine& e) {
            e.screen().width = screenWidth;
            e.screen().height = screenHeight;
            TutorialsDone(e);
        });
        game_->Frames(1);
        blocks_ = game_->BlocksLeft();
    }

    int screenWidth = 1080, screenHeight = 1920;
    kbtest::HeadlessGame& g() { return *game_; }
    play::InputManager* im() { return g().input(); }
    // The block of the level data's index `i` (the block list keeps the level's order).
    Block* B(std::size_t i) { return blocks_.at(i); }
    static Vector3 Pos(Block* b) { return b->transform()->position(); }
    Vector2 Pointer() { return g().engine().input().pointerPosition(); }
    // Unit screen vector along which the image of `axis` runs from the block's image.
    Vector2 Image(Block* b, Vector3 axis) { return (g().ScreenOf(Pos(b) + axis) - g().ScreenOf(Pos(b))).normalized(); }
    // Reference pixels per screen pixel.
    float K() { return play::kReferenceWidth / static_cast<float>(g().engine().screen().width); }

    // Presses on the block's image (rounded to whole pixels) and checks that it was picked.
    void Hold(Block* b) {
        Vector2 p = g().ScreenOf(Pos(b));
        g().Press({std::round(p.x), std::round(p.y)});
        ASSERT_EQ(im()->hitBlock.get(), b);
    }
    // Passes the threshold along the image of `axis`; the direction must come out as `axis`.
    void Choose(Block* b, Vector3 axis) {
        g().MoveTo(Pointer() + Image(b, axis) * 30.0f);
        ASSERT_TRUE((im()->direction - axis).isZero()) << "chose " << im()->direction;
    }
    // One drag step of `px` screen pixels along the image of `axis` turned by `degrees`.
    void Step(Block* b, Vector3 axis, float px, float degrees = 0) {
        Vector2 d = Image(b, axis);
        float r = degrees * engine::Mathf::Deg2Rad;
        Vector2 turned{d.x * std::cos(r) - d.y * std::sin(r), d.x * std::sin(r) + d.y * std::cos(r)};
        g().MoveTo(Pointer() + turned * px);
    }
    float Alpha(Block* b) { return b->model->material()->GetColor("_BaseColor").a; }

    std::unique_ptr<kbtest::HeadlessGame> game_;
    std::vector<Block*> blocks_;
};

// ---- pick and fade ----------------------------------------------------------------------

TEST_F(BlockPicking, TapWithoutDragFadesTheOtherBlocksAndBringsThemBack) {
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({3, 0, 0}), UnitBlock({0, 0, 3})}));
    // In the third block an arrow marker comes before the body in the hierarchy: the fade
    // passes over it to the body.
    engine::Transform* third = B(2)->transform();
    engine::Transform* body = B(2)->model->transform();
    engine::Transform* marker = body->Find("Arrow Up");
    ASSERT_NE(marker, nullptr);
    marker->SetParent(third);
    body->SetParent(nullptr);
    body->SetParent(third);
    ASSERT_EQ(B(2)->GetComponentInChildren<engine::MeshRenderer>()->gameObject()->layer(), play::kArrowLayer);
    const engine::Color before = B(1)->model->material()->GetColor("_BaseColor");
    Hold(B(0));
    EXPECT_EQ(g().haptics().back().preset, engine::HapticPreset::SoftImpact);
    EXPECT_EQ(im()->startInput, Pointer());

    g().Seconds(0.15);
    EXPECT_GT(Alpha(B(1)), 0.4f);
    EXPECT_LT(Alpha(B(1)), 1.0f);
    g().Seconds(0.25);
    for (Block* other : {B(1), B(2)}) {
        engine::Color c = other->model->material()->GetColor("_BaseColor");
        EXPECT_FLOAT_EQ(c.a, 0.4f);
        EXPECT_FLOAT_EQ(c.r, before.r);
        EXPECT_FLOAT_EQ(c.g, before.g);
        EXPECT_FLOAT_EQ(c.b, before.b);
        // The arrow markers (layer 8) keep their colour.
        for (auto* r : other->GetComponentsInChildren<engine::MeshRenderer>(true))
            if (r->gameObject()->layer() == play::kArrowLayer) {
                EXPECT_FLOAT_EQ(r->material()->GetColor("_BaseColor").a, 1.0f);
            }
    }
    EXPECT_FLOAT_EQ(Alpha(B(0)), 1.0f);

    // Less than 20 pixels from the touch point: no direction, no slide.
    Vector3 rest = Pos(B(0));
    g().MoveTo(Pointer() + Vector2{12, 12});
    EXPECT_TRUE(im()->direction.isZero());
    EXPECT_EQ(Pos(B(0)), rest);

    g().Release();
    EXPECT_EQ(im()->hitBlock.get(), nullptr);
    EXPECT_EQ(g().gm()->movesMade, 0);
    g().Seconds(0.4);
    EXPECT_FLOAT_EQ(Alpha(B(1)), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(B(2)), 1.0f);
}

TEST_F(BlockPicking, TouchOnEmptySpacePicksNothingAndFadesNothing) {
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({3, 0, 0})}));
    g().Press({150, 960});
    EXPECT_EQ(im()->hitBlock.get(), nullptr);
    EXPECT_TRUE(im()->canRotate);
    EXPECT_TRUE(g().haptics().empty());
    g().Seconds(0.4);
    EXPECT_FLOAT_EQ(Alpha(B(0)), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(B(1)), 1.0f);
}

TEST_F(BlockPicking, PickingLooksThroughObstaclesToTheBlockBehind) {
    // An obstacle right on the line of sight to the block's centre: picking casts against the
    // "Block" layer only.
    Play(Level({UnitBlock({0, 0, 0})}, 10, {app::ObstacleData{}}));
    engine::Camera* cam = engine::Camera::main();
    game::Level* level = engine::Objects::FindObjectOfType<game::Level>();
    ASSERT_EQ(level->obstacles.size(), 1u);
    level->obstacles[0]->SetPosition(cam->transform()->position() * 0.3f);
    const Vector2 p = g().ScreenOf({0, 0, 0});
    engine::PhysicsHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(cam->ScreenPointToRay({p.x, p.y, 0}), hit));
    EXPECT_EQ(hit.collider->gameObject()->layer(), game::kObstacleLayer) << "the obstacle is in front";
    Hold(B(0));
}

// ---- direction --------------------------------------------------------------------------

TEST_F(BlockPicking, TheStepThatReachesTwentyPixelsOnlyChoosesTheDirection) {
    // Walled in at 4 units on every side: whichever axis the drag picks, the block stays.
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({-4, 0, 0}), UnitBlock({4, 0, 0}), UnitBlock({0, -4, 0}), UnitBlock({0, 4, 0}),
                UnitBlock({0, 0, -4}), UnitBlock({0, 0, 4})}));
    Hold(B(0));
    Vector2 start = im()->startInput;
    Vector3 rest = Pos(B(0));
    g().MoveTo(start + Vector2{19.5f, 0});
    EXPECT_TRUE(im()->direction.isZero()) << "19.5 px is short of the threshold";
    g().MoveTo(start + Vector2{20, 0});
    EXPECT_FALSE(im()->direction.isZero()) << "exactly 20 px chooses";
    EXPECT_EQ(Pos(B(0)), rest) << "the choosing step does not move the block";
    Vector3 chosen = im()->direction;
    g().MoveTo(start + Vector2{30, 0});
    EXPECT_GT(Vector3::Distance(Pos(B(0)), rest), 0.1f) << "the next step slides";
    EXPECT_TRUE((im()->direction - chosen).isZero()) << chosen << " then " << im()->direction;
}

TEST_F(BlockPicking, ADragAlongTheImageOfAnAxisChoosesThatAxis) {
    const Vector3 rotations[] = {{0, 0, 0}, {0, 30, 0}, {20, -50, 10}};
    for (Vector3 rot : rotations) {
        Play(Level({UnitBlock({0, 0, 0}, rot)}));
        engine::Transform* t = B(0)->transform();
        const Vector3 axes[] = {t->forward(), -t->forward(), t->right(), -t->right(), t->up(), -t->up()};
        for (Vector3 axis : axes) {
            SCOPED_TRACE(testing::Message() << "rotation " << rot << " axis " << axis);
            Hold(B(0));
            Choose(B(0), axis);
            // direction2D runs from the image of the axis tip to the image of the block.
            Vector2 expected = (g().ScreenOf(Pos(B(0))) - g().ScreenOf(Pos(B(0)) + axis)).normalized();
            EXPECT_NEAR(im()->direction2D.x, expected.x, 1e-5f);
            EXPECT_NEAR(im()->direction2D.y, expected.y, 1e-5f);
            g().Release();
            EXPECT_TRUE(im()->direction.isZero());
            EXPECT_NEAR(im()->direction2D.x, expected.x, 1e-5f) << "kept after release";
        }
    }
}

// With the camera looking straight along +z, a block above the centre of the view has exactly
// coinciding images for back and up (both straight up the screen) and for forward and down, so
// the drags below meet exact ties; the earlier candidate of forward, back, right, left, up,
// down wins.
TEST_F(BlockPicking, TiesGoToTheEarlierCandidate) {
    struct Case {
        Vector2 drag;
        Vector3 chosen;
    };
    const Case cases[] = {
        {{0, 40}, {0, 0, -1}},    // back ties with up at 0 degrees
        {{0, -40}, {0, 0, 1}},    // forward ties with down
        {{40, 0}, {1, 0, 0}},     // right alone
        {{-40, 0}, {-1, 0, 0}},   // left alone
        {{30, 30}, {0, 0, -1}},   // back, right and up all at 45 degrees
        {{-30, 30}, {0, 0, -1}},  // back, left and up
        {{30, -30}, {0, 0, 1}},   // forward, right and down
        {{-30, -30}, {0, 0, 1}},  // forward, left and down
    };
    Play(Level({UnitBlock({0, 3, 0})}), [](app::SceneData& s) { s.pivotRotation = {0, 0, 0}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag);
        Hold(B(0));
        g().MoveTo(Pointer() + c.drag);
        EXPECT_TRUE((im()->direction - c.chosen).isZero()) << "chose " << im()->direction;
        g().Release();
        g().Seconds(0.3);  // let the camera's zero coast and the fades finish
    }
}

// ---- sliding ----------------------------------------------------------------------------

// The slide distance is |step| / 90 / moveSensitivity x (angle - 90): linear in the angle
// between the drag and the axis image, not its cosine (60 degrees off gives a third, not half).
TEST_F(BlockPicking, SlideDistanceIsLinearInTheDragAngle) {
    struct Case {
        float degreesOff;
        float factor;
    };
    const Case cases[] = {{0, 1}, {45, 0.5f}, {60, 1.0f / 3}, {90, 0}, {135, -0.5f}, {180, -1}, {-60, 1.0f / 3}};
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({-5, 0, 0}), UnitBlock({5, 0, 0})}));
    Hold(B(0));
    Choose(B(0), Vector3::right());
    const float px = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degreesOff << " degrees off the axis image");
        Vector3 before = Pos(B(0));
        Step(B(0), Vector3::right(), px, c.degreesOff);
        Vector3 moved = Pos(B(0)) - before;
        EXPECT_NEAR(moved.x, px * K() / 10.0f * c.factor, 0.03f);
        EXPECT_EQ(moved.y, 0.0f);  // only along the chosen axis
        EXPECT_EQ(moved.z, 0.0f);
    }
    EXPECT_TRUE((im()->direction - Vector3::right()).isZero()) << "never chosen again during the hold";
    EXPECT_EQ(g().sounds().size(), 0u) << "nothing was reached";
}

TEST_F(BlockPicking, ReversingTheDragSlidesBackAlongTheSameAxis) {
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({-5, 0, 0}), UnitBlock({5, 0, 0})}));
    Hold(B(0));
    Choose(B(0), Vector3::right());
    Step(B(0), Vector3::right(), 10);
    Step(B(0), Vector3::right(), 10);
    float out = Pos(B(0)).x;
    EXPECT_NEAR(out, 2 * 10 * K() / 10, 0.05f);
    Step(B(0), -Vector3::right(), 10);
    Step(B(0), -Vector3::right(), 10);
    EXPECT_NEAR(Pos(B(0)).x, 0.0f, 0.05f);
    EXPECT_TRUE((im()->direction - Vector3::right()).isZero());
    g().Release();
    EXPECT_EQ(g().gm()->movesMade, 1);
}

TEST_F(BlockPicking, StopsJustShortOfANeighbourAndStartsTheChainAtThePushedBlock) {
    // Gap of 1.02 between the faces; the drag asks for about 2.8 units.
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({2, 0, 0})}));
    Hold(B(0));
    Choose(B(0), Vector3::right());
    Step(B(0), Vector3::right(), 20);
    EXPECT_NEAR(Pos(B(0)).x, 2 - kPiece - 0.01f, 1e-5f);
    EXPECT_EQ(Pos(B(0)).y, 0.0f);
    ASSERT_TRUE(engine::Tweens::IsTweening(B(0)->model->transform())) << "the pushed block bumps at once";
    EXPECT_FALSE(engine::Tweens::IsTweening(B(1)->model->transform()));
    g().Frames(1);
    ASSERT_EQ(g().sounds().size(), 1u);
    EXPECT_EQ(g().sounds()[0].clip, "Negative");
    EXPECT_FLOAT_EQ(g().sounds()[0].pitch, 1.0f);
    EXPECT_EQ(im()->hitBlock.get(), B(0)) << "still held: the path is not clear";

    // Resting 0.01 short: a further push moves no closer and restarts the bump.
    engine::Tween first = engine::Engine::Current().tweens().TweensOf(B(0)->model->transform()).at(0);
    float x = Pos(B(0)).x;
    Step(B(0), Vector3::right(), 20);
    EXPECT_NEAR(Pos(B(0)).x, x, 1e-5f);
    auto now = engine::Engine::Current().tweens().TweensOf(B(0)->model->transform());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0] == first) << "a new bump replaced the old one";
    EXPECT_FALSE(first.IsActive());
    // The first step's knock cast from 1.02 away and reached nobody; the second, from 0.01
    // short, knocks the neighbour one knock interval later.
    g().Seconds(0.2);
    EXPECT_FALSE(engine::Tweens::IsTweening(B(1)->model->transform()));
    g().Seconds(0.1);
    EXPECT_TRUE(engine::Tweens::IsTweening(B(1)->model->transform()));
}

// A T-shaped block: a tall piece and a small piece in front of its lower part. The neighbour
// sits in front of the tall piece's upper part, beside (not in front of) the small piece. The
// tall piece's own small piece is nearer than the neighbour along the slide; the block must
// still stop at the neighbour, keep its place when the way out is checked, and knock it.
TEST_F(BlockPicking, AMultiPieceBlockStopsAtWhatItsTrailingPieceMeets) {
    app::BlockData t;
    t.position = {0, 0, 0};
    t.pieces = {{{0, 0, 0}, {kPiece, 2.98f, kPiece}}, {{1, 0, 0}, {kPiece, kPiece, kPiece}}};
    Play(Level({t, UnitBlock({1.5f, 1, 0})}));
    Hold(B(0));
    Choose(B(0), Vector3::right());
    Step(B(0), Vector3::right(), 20);
    // The tall piece's right face (0.49) stops 0.01 short of the neighbour's left face (1.01).
    EXPECT_NEAR(Pos(B(0)).x, 0.51f, 1e-5f);
    EXPECT_EQ(im()->hitBlock.get(), B(0)) << "the neighbour blocks the way out";
    g().Seconds(0.3);
    EXPECT_TRUE(engine::Tweens::IsTweening(B(1)->model->transform())) << "the neighbour is knocked";
    g().Release();
    EXPECT_EQ(g().BlocksLeft().size(), 2u);
}

TEST_F(BlockPicking, AMultiPieceBlockSlidesAlongItsLengthAsOne) {
    app::BlockData bar;
    bar.position = {0, 0, 0};
    bar.pieces = {{{0, 0, 0}, {kPiece, kPiece, kPiece}}, {{1, 0, 0}, {kPiece, kPiece, kPiece}}};
    Play(Level({bar, UnitBlock({3, 0, 0}), UnitBlock({-3, 0, 0})}));
    // Towards the neighbour: the leading piece's face (1.49) stops 0.01 short of 2.51.
    Hold(B(0));
    Choose(B(0), Vector3::right());
    Step(B(0), Vector3::right(), 20);
    EXPECT_NEAR(Pos(B(0)).x, 1.01f, 1e-5f);
    g().Release();
    // And back the other way: the trailing piece leads now and stops short of the other one.
    g().Seconds(0.5);
    Hold(B(0));
    Choose(B(0), -Vector3::right());
    Step(B(0), -Vector3::right(), 40);
    EXPECT_NEAR(Pos(B(0)).x, -3 + kPiece + 0.01f, 1e-5f);
}

// ---- leaving ----------------------------------------------------------------------------

TEST_F(BlockPicking, AnEdgeBlockLeavesOnTheFirstSlideStep) {
    // The leaver is nearest the camera; its neighbour is behind it along +x.
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({1, 0, 0})}));
    Block* leaver = B(0);
    const Vector3 out = -Vector3::right();
    Hold(leaver);
    Choose(leaver, out);
    EXPECT_TRUE(g().sounds().empty());
    Step(leaver, out, 10);

    // Left at once: the hold is over and the move counted.
    EXPECT_EQ(im()->hitBlock.get(), nullptr);
    EXPECT_TRUE(im()->direction.isZero());
    EXPECT_FALSE(im()->canRotate);
    EXPECT_EQ(g().gm()->movesMade, 1);
    EXPECT_EQ(g().ui()->moveCountText->text(), "9 Moves Left");
    ASSERT_EQ(g().BlocksLeft().size(), 1u);
    EXPECT_EQ(g().BlocksLeft()[0], B(1));
    for (auto* c : leaver->GetComponentsInChildren<engine::BoxCollider>(true)) EXPECT_FALSE(c->enabled());
    g().Frames(1);
    ASSERT_EQ(CountClip(g().sounds(), "Drop"), 1);
    EXPECT_FLOAT_EQ(g().sounds().back().pitch, 1.0f);

    // The two tweens: a linear flight of 6 units over 0.66 s and, from 0.33 s, an in-back
    // shrink to nothing over 0.33 s.
    auto tweens = engine::Engine::Current().tweens().TweensOf(leaver->transform());
    ASSERT_EQ(tweens.size(), 2u);
    engine::Tween fly = tweens[0];
    EXPECT_FLOAT_EQ(fly.Duration(), 0.66f);
    EXPECT_FLOAT_EQ(tweens[1].Duration(), 0.33f);
    const float startX = Pos(leaver).x + 6.0f * fly.Elapsed() / 0.66f;
    int samples = 0;
    while (fly.IsActive()) {
        float e = fly.Elapsed();
        SCOPED_TRACE(testing::Message() << "elapsed " << e);
        EXPECT_NEAR(Pos(leaver).x, startX - 6.0f * e / 0.66f, 1e-4f);
        EXPECT_EQ(Pos(leaver).y, 0.0f);
        float s = leaver->transform()->localScale().x;
        if (e < 0.33f) {
            EXPECT_FLOAT_EQ(s, 1.0f);
        } else {
            EXPECT_NEAR(s, 1.0f - engine::EaseValue(engine::Ease::InBack, (e - 0.33f) / 0.33f), 1e-4f);
        }
        g().Frames(1);
        ++samples;
    }
    EXPECT_GE(samples, 38);
    EXPECT_NEAR(Pos(leaver).x, startX - 6.0f, 1e-4f);
    g().Frames(1);
    EXPECT_EQ(leaver->transform()->localScale(), Vector3::zero());
    EXPECT_TRUE(leaver->gameObject()->activeInHierarchy()) << "it stays in the scene";

    // The rest of the touch moves nothing and turns nothing; the release coasts by zero.
    engine::Quaternion pivot = im()->cameraParent->rotation();
    Vector3 other = Pos(B(1));
    for (int i = 0; i < 4; ++i) g().MoveTo(Pointer() + Vector2{25, 5});
    EXPECT_EQ(Pos(B(1)), other);
    EXPECT_EQ(im()->cameraParent->rotation(), pivot);
    g().Release();
    EXPECT_TRUE(engine::Tweens::IsTweening(std::string("CameraRotation")));
    g().Seconds(1.1);
    EXPECT_LT(engine::Quaternion::Angle(im()->cameraParent->rotation(), pivot), 1e-3f);
    EXPECT_EQ(g().gm()->movesMade, 1);
}

// A drag step of zero length moves nothing but still checks the way out, along +direction.
TEST_F(BlockPicking, AZeroLengthStepStillChecksTheWayOut) {
    struct Case {
        Vector3 axis;
        bool leaves;
    };
    for (const Case& c : {Case{-Vector3::right(), true}, Case{Vector3::right(), false}}) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis);
        Play(Level({UnitBlock({0, 0, 0}), UnitBlock({1, 0, 0})}));
        Hold(B(0));
        Choose(B(0), c.axis);
        Vector3 rest = Pos(B(0));
        engine::PointerEventData e;
        e.position = Pointer();
        e.delta = {0, 0};
        play::InputPanel::Instance()->OnDrag(e);
        EXPECT_EQ(Pos(B(0)), rest);
        EXPECT_EQ(im()->hitBlock.get() == nullptr, c.leaves);
        g().Frames(1);
        EXPECT_EQ(CountClip(g().sounds(), "Drop"), c.leaves ? 1 : 0);
        EXPECT_EQ(CountClip(g().sounds(), "Negative"), 0) << "nothing was reached";
        EXPECT_EQ(g().BlocksLeft().size(), c.leaves ? 1u : 2u);
    }
}

// ---- moves and the level ----------------------------------------------------------------

TEST_F(BlockPicking, OneMoveIsCountedPerHoldInWhichADirectionWasChosen) {
    struct Case {
        const char* what;
        std::function<void(BlockPicking&)> hold;
        int moves;
    };
    const Case cases[] = {
        {"released short of the threshold",
         [](BlockPicking& t) {
             t.g().MoveTo(t.Pointer() + Vector2{10, 0});
         },
         0},
        {"direction chosen, no slide", [](BlockPicking& t) { t.Choose(t.B(0), Vector3::right()); }, 1},
        {"stopped at once by the neighbour",
         [](BlockPicking& t) {
             t.Choose(t.B(0), Vector3::up());
             for (int i = 0; i < 3; ++i) t.Step(t.B(0), Vector3::up(), 15);
         },
         1},
        {"slid back and forth",
         [](BlockPicking& t) {
             t.Choose(t.B(0), Vector3::right());
             t.Step(t.B(0), Vector3::right(), 5);
             t.Step(t.B(0), -Vector3::right(), 5);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Walled in on every side but with room to slide along x.
        Play(Level({UnitBlock({0, 0, 0}), UnitBlock({-4, 0, 0}), UnitBlock({4, 0, 0}), UnitBlock({0, 0.99f, 0}), UnitBlock({0, -4, 0}),
                    UnitBlock({0, 0, 4}), UnitBlock({0, 0, -4})}));
        Hold(B(0));
        c.hold(*this);
        EXPECT_EQ(g().gm()->movesMade, 0) << "counted only at the end of the hold";
        g().Release();
        EXPECT_EQ(g().gm()->movesMade, c.moves);
        EXPECT_EQ(g().BlocksLeft().size(), 7u);
    }
}

TEST_F(BlockPicking, TheLastBlockPassesTheLevelBeforeItsMoveIsCounted) {
    struct Case {
        std::vector<app::BlockData> blocks;
        bool passed, failed;
    };
    const Case cases[] = {
        {{UnitBlock({0, 0, 0})}, true, false},                         // last block on the last move: passed
        {{UnitBlock({0, 0, 0}), UnitBlock({-1, 0, 0})}, false, true},  // a block left: the budget fails it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks.size() << " blocks, budget 1");
        Play(Level(c.blocks, 1));
        Hold(B(0));
        Choose(B(0), Vector3::right());
        Step(B(0), Vector3::right(), 10);
        EXPECT_EQ(g().gm()->movesMade, 1);
        EXPECT_EQ(g().gm()->_levelPassed, c.passed);
        EXPECT_EQ(g().BlocksLeft().empty(), c.passed);
        bool completed = false, failed = false;
        for (const auto& a : g().analytics()) {
            completed |= a.call == engine::AnalyticsCall::LevelCompleted;
            failed |= a.call == engine::AnalyticsCall::LevelFailed;
        }
        EXPECT_EQ(completed, c.passed);
        EXPECT_EQ(failed, c.failed);
        g().Release();
        g().Seconds(1.2);
        EXPECT_EQ(CountClip(g().sounds(), "LevelCompleted"), c.passed ? 1 : 0);
        EXPECT_EQ(CountClip(g().sounds(), "Fail"), c.failed ? 1 : 0);
    }
}

TEST_F(BlockPicking, AfterThePassOrFailureNoPointerEventReachesTheBlocks) {
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({-1, 0, 0})}, 1));
    Hold(B(0));
    Choose(B(0), Vector3::right());
    Step(B(0), Vector3::right(), 10);  // leaves, and the budget is used up
    g().Release();
    ASSERT_FALSE(g().gm()->_levelPassed);
    // Straight into the panel (the failure panel may cover the play area by now).
    play::InputPanel* panel = play::InputPanel::Instance();
    const Vector3 rest = Pos(B(1));
    engine::PointerEventData e;
    e.position = g().ScreenOf(rest);
    g().engine().input().SetPointerPosition(e.position);
    panel->OnPointerDown(e);
    EXPECT_EQ(im()->hitBlock.get(), nullptr);
    for (int i = 0; i < 3; ++i) {
        e.delta = {-40, 0};
        e.position = e.position + e.delta;
        g().engine().input().SetPointerPosition(e.position);
        panel->OnDrag(e);
    }
    panel->OnPointerUp(e);
    EXPECT_EQ(Pos(B(1)), rest);
    EXPECT_EQ(g().gm()->movesMade, 1);
}

// ---- bumps ------------------------------------------------------------------------------

TEST_F(BlockPicking, TouchingABlockDuringItsBumpPutsItsModelBackAtRest) {
    // The pusher comes from behind (as the camera sees it), so the knocked block stays in view.
    Play(Level({UnitBlock({0, 0, 0}), UnitBlock({1.5f, 0, 0})}, 10), [](app::SceneData& s) { s.blockModelHitDuration = 0.3f; });
    Hold(B(1));
    Choose(B(1), -Vector3::right());
    Step(B(1), -Vector3::right(), 20);
    g().Release();
    engine::Transform* model = B(0)->model->transform();
    // The neighbour is knocked after 0.25 s and bumps for 0.6 s.
    int frames = 0;
    while (!engine::Tweens::IsTweening(model) && frames++ < 60) g().Frames(1);
    g().Frames(5);
    ASSERT_TRUE(engine::Tweens::IsTweening(model));
    ASSERT_NE(model->localPosition(), B(0)->modelStartPosition) << "mid-bump";
    Hold(B(0));
    EXPECT_FALSE(engine::Tweens::IsTweening(model));
    EXPECT_EQ(model->localPosition(), B(0)->modelStartPosition);
    g().Frames(10);
    EXPECT_EQ(model->localPosition(), B(0)->modelStartPosition);
}

// ---- the drag feel of the shipped scene ----------------------------------------------------

// The shipped scene's block controller and camera values, over a test level.
void ShippedFeel(app::SceneData& s) {
    static const app::SceneData shipped =
        app::LoadSceneFile((std::filesystem::path(KB_SOURCE_DIR) / "assets" / "scenes" / "game.json").string());
    s.firstTouchSensitivity = shipped.firstTouchSensitivity;
    s.firstTouchShortSideShare = shipped.firstTouchShortSideShare;
    s.moveSensitivity = shipped.moveSensitivity;
    s.dragAlongAxisImage = shipped.dragAlongAxisImage;
    s.pivotRotation = shipped.pivotRotation;
    s.cameraDistance = shipped.cameraDistance;
    s.fieldOfView = shipped.fieldOfView;
}

// Over a whole slide (about five units, up to a neighbour) along each of the block's axes, the
// block's image stays within a quarter of a block's width of the finger, at every phone size.
TEST_F(BlockPicking, ShippedDragKeepsTheBlockUnderTheFinger) {
    struct Screen {
        int width, height;
    };
    const Screen screens[] = {{1080, 1920}, {720, 1280}, {1080, 2400}};
    const Vector3 axes[] = {Vector3::right(), Vector3::up(), Vector3::forward(), -Vector3::right()};
    for (const Screen& sc : screens) {
        for (const Vector3& axis : axes) {
            SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height << " along " << axis);
            screenWidth = sc.width;
            screenHeight = sc.height;
            // Neighbours six units out on every side stop the slide before it leaves.
            Play(Level({UnitBlock({0, 0, 0}), UnitBlock({6, 0, 0}), UnitBlock({-6, 0, 0}), UnitBlock({0, 6, 0}), UnitBlock({0, -6, 0}),
                        UnitBlock({0, 0, 6}), UnitBlock({0, 0, -6})}),
                 ShippedFeel);
            Hold(B(0));
            const Vector2 start = Pointer();
            const Vector2 along = Image(B(0), axis);
            g().MoveTo(start + along * (im()->firstTouchSensitivity + 1));
            ASSERT_TRUE((im()->direction - axis).isZero()) << "chose " << im()->direction;
            float worst = 0, width = 0;
            for (int i = 0; i < 200 && Vector3::Dot(Pos(B(0)), axis) < 4.9f; ++i) {
                Step(B(0), axis, 8);
                const Vector2 at = g().ScreenOf(Pos(B(0)));
                // A block's width on screen where it is now: the image of a unit across the view.
                width = (g().ScreenOf(Pos(B(0)) + engine::Camera::main()->transform()->right()) - at).magnitude();
                worst = std::max(worst, (Pointer() - at).magnitude() / width);
            }
            EXPECT_GT(Vector3::Dot(Pos(B(0)), axis), 4.9f) << "slid all the way to the neighbour";
            EXPECT_LT(worst, 0.25f) << "the finger ran ahead of the block or fell behind it (block widths)";
            g().Release();
        }
    }
}

// The drag that chooses a direction is a comfortable few millimetres on every phone, whatever
// its pixel count: measured on a phone whose shorter side is 68 mm, 2.5 mm chooses nothing yet
// and 4 mm has chosen.
TEST_F(BlockPicking, ShippedDirectionThresholdIsTheSamePhysicalDistanceOnEveryPhone) {
    struct Screen {
        int width, height;
    };
    const Screen screens[] = {{1080, 1920}, {720, 1280}, {1080, 2400}, {1440, 3200}, {1920, 1080}};
    for (const Screen& sc : screens) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        screenWidth = sc.width;
        screenHeight = sc.height;
        Play(Level({UnitBlock({0, 0, 0}), UnitBlock({6, 0, 0})}), ShippedFeel);
        const float pxPerMm = static_cast<float>(std::min(sc.width, sc.height)) / 68.0f;
        Hold(B(0));
        const Vector2 start = Pointer();
        g().MoveTo(start + Image(B(0), Vector3::right()) * (2.5f * pxPerMm));
        EXPECT_TRUE(im()->direction.isZero()) << "a 2.5 mm wobble chose a direction";
        g().MoveTo(start + Image(B(0), Vector3::right()) * (4.0f * pxPerMm));
        EXPECT_FALSE(im()->direction.isZero()) << "4 mm chose nothing";
        g().Release();
    }
}

}  // namespace
