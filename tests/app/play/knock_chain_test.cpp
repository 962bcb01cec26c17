// The knock chain, end to end: a block pushed against others through the input panel bumps at
// once, and the knock travels on block by block along the push, one `controlForNewBlockFrequency`
// apart, each step one tenth higher in pitch. A recorder samples every block's model tweens
// frame by frame, so each bump's start time is known whether or not its sound was let through.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_files.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "tests/support/headless_game.h"

using engine::Vector2;
using engine::Vector3;
using play::Block;

namespace {

constexpr float kPiece = kbtest::kUnitPiece;
constexpr float kFrequency = 0.25f;  // controlForNewBlockFrequency
constexpr float kHit = 0.08f;        // blockModelHitDuration
constexpr double kFrame = 1.0 / 60;

using kbtest::TutorialsDone;
using kbtest::UnitBlock;

app::BlockData Pieces(Vector3 p, std::vector<Vector3> offsets) {
    app::BlockData b;
    b.position = p;
    for (Vector3 o : offsets) b.pieces.push_back({o, {kPiece, kPiece, kPiece}});
    return b;
}

std::vector<float> NegativePitches(const std::vector<engine::AudioPlay>& plays) {
    std::vector<float> out;
    for (const auto& p : plays)
        if (p.clip == "Negative") out.push_back(p.pitch);
    return out;
}

class KnockChain : public ::testing::Test {
public:
    void Play(std::vector<app::BlockData> blocks, std::vector<app::ObstacleData> obstacles = {}, float hit = kHit) {
        app::SceneData setup;
        app::LevelData level;
        level.file = "knock.json";
        level.totalMoveCount = 20;
        level.blocks = std::move(blocks);
        level.obstacles = std::move(obstacles);
        setup.levels.push_back(level);
        setup.bossLevelFrequency = 0;
        setup.blockModelHitDuration = hit;
        setup.controlForNewBlockFrequency = kFrequency;
        // The push measured in reference pixels: 30 px choose the direction (the threshold is a
        // fixed 20 px) and the 40 px step slides the block several units, up to its neighbour.
        setup.firstTouchSensitivity = 20;
        setup.firstTouchShortSideShare = 0;
        setup.moveSensitivity = 10;
        setup.dragAlongAxisImage = false;
        game_ = std::make_unique<kbtest::HeadlessGame>(setup, TutorialsDone);
        game_->Frames(1);
        blocks_ = game_->BlocksLeft();
    }

    kbtest::HeadlessGame& g() { return *game_; }
    Block* B(std::size_t i) { return blocks_.at(i); }
    static Vector3 Pos(Block* b) { return b->transform()->position(); }
    Vector2 Pointer() { return g().engine().input().pointerPosition(); }
    Vector2 Image(Block* b, Vector3 axis) { return (g().ScreenOf(Pos(b) + axis) - g().ScreenOf(Pos(b))).normalized(); }

    // Frame steps, recording every new tween on a block's model as a bump starting now.
    void Frame() {
        g().Frames(1);
        Sample();
    }
    void Run(double seconds) {
        double end = g().now() + seconds - 1e-9;
        while (g().now() < end) Frame();
    }
    void Sample() {
        for (Block* b : blocks_) {
            for (const engine::Tween& t : g().engine().tweens().TweensOf(b->model->transform())) {
                bool known = false;
                for (const auto& s : seen_) known |= s == t;
                if (known) continue;
                seen_.push_back(t);
                bumps_[b].push_back(g().now());
            }
        }
    }
    const std::vector<double>& BumpsOf(Block* b) { return bumps_[b]; }

    // Press on `b`, choose `axis`, push one long step along it; returns the push time.
    double Push(Block* b, Vector3 axis) {
        Vector2 p = g().ScreenOf(Pos(b));
        g().Press(p);
        EXPECT_EQ(g().input()->hitBlock.get(), b);
        g().MoveTo(Pointer() + Image(b, axis) * 30.0f);
        EXPECT_TRUE((g().input()->direction - axis).isZero());
        g().MoveTo(Pointer() + Image(b, axis) * 40.0f);
        Sample();
        return g().now();
    }

    std::unique_ptr<kbtest::HeadlessGame> game_;
    std::vector<Block*> blocks_;
    std::vector<engine::Tween> seen_;
    std::map<Block*, std::vector<double>> bumps_;
};

// ---- the chain along a row --------------------------------------------------------------

TEST_F(KnockChain, TravelsAlongARowOneStepApartWithRisingPitch) {
    // Pushed block 0.52 short of a row of four, each well within one unit of the one before;
    // and one block beside the pushed block's resting place, which the knock passes by.
    Play({UnitBlock({0, 0, 0}), UnitBlock({1.5f, 0, 0}), UnitBlock({3, 0, 0}), UnitBlock({4, 0, 0}), UnitBlock({5.4f, 0, 0}),
          UnitBlock({0.5f, 0, 1})});
    const double t0 = Push(B(0), Vector3::right());
    EXPECT_NEAR(Pos(B(0)).x, 1.5f - kPiece - 0.01f, 1e-5f);
    const Vector3 modelRest = B(2)->model->transform()->position();
    float peak = 0;
    for (int i = 0; i < 80; ++i) {
        Frame();
        peak = std::max(peak, B(2)->model->transform()->position().x - modelRest.x);
    }
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(testing::Message() << "block " << k << " of the row");
        ASSERT_EQ(BumpsOf(B(k)).size(), 1u);
        double expected = t0 + static_cast<double>(k) * kFrequency;
        EXPECT_GE(BumpsOf(B(k))[0], expected - 1e-6);
        EXPECT_LE(BumpsOf(B(k))[0], expected + kFrame + 1e-6);
    }
    EXPECT_TRUE(BumpsOf(B(5)).empty()) << "knocks travel only along the push";

    // Pitches 1.0, 1.1, 1.2, ... accumulated as floats, one sound per step.
    std::vector<float> pitches = NegativePitches(g().sounds());
    ASSERT_EQ(pitches.size(), 5u);
    float expected = 1.0f;
    for (float p : pitches) {
        EXPECT_EQ(p, expected);
        expected += 0.1f;
    }
    EXPECT_FLOAT_EQ(pitches[1], 1.1f);
    EXPECT_FLOAT_EQ(pitches[2], 1.2f);

    // Each bump goes out 0.2 along the push and ends exactly where it began.
    EXPECT_GT(peak, 0.15f);
    EXPECT_LE(peak, 0.2f + 1e-5f);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_FALSE(engine::Tweens::IsTweening(B(k)->model->transform()));
        EXPECT_EQ(B(k)->model->transform()->localPosition(), B(k)->modelStartPosition);
    }
}

TEST_F(KnockChain, SoundsComeOneFrequencyApart) {
    Play({UnitBlock({0, 0, 0}), UnitBlock({1.5f, 0, 0}), UnitBlock({3, 0, 0})});
    Push(B(0), Vector3::right());
    Run(1.0);
    std::vector<engine::AudioPlay> knocks;
    for (const auto& p : g().sounds())
        if (p.clip == "Negative") knocks.push_back(p);
    ASSERT_EQ(knocks.size(), 3u);
    for (std::size_t k = 1; k < knocks.size(); ++k) {
        EXPECT_NEAR(knocks[k].time - knocks[k - 1].time, kFrequency, kFrame + 1e-6);
        EXPECT_NEAR(knocks[k].time - BumpsOf(B(k))[0], knocks[0].time - BumpsOf(B(0))[0], 1e-9) << "each sound goes with its bump";
    }
}

// The knock step of the pushed block casts from where the block was when the drag step began:
// a push that closes a gap of more than one unit bumps the pushed block alone; the next step,
// resting 0.01 short, knocks the row.
TEST_F(KnockChain, APushFromAfarKnocksTheRowOnTheNextStep) {
    Play({UnitBlock({0, 0, 0}), UnitBlock({2, 0, 0}), UnitBlock({3, 0, 0})});
    const double t0 = Push(B(0), Vector3::right());
    EXPECT_NEAR(Pos(B(0)).x, 2 - kPiece - 0.01f, 1e-5f);
    Run(0.6);
    EXPECT_EQ(BumpsOf(B(0)).size(), 1u);
    EXPECT_TRUE(BumpsOf(B(1)).empty());
    g().MoveTo(Pointer() + Image(B(0), Vector3::right()) * 10.0f);
    Sample();
    const double t1 = g().now();
    Run(1.0);
    ASSERT_EQ(BumpsOf(B(0)).size(), 2u);
    ASSERT_EQ(BumpsOf(B(1)).size(), 1u);
    ASSERT_EQ(BumpsOf(B(2)).size(), 1u);
    EXPECT_NEAR(BumpsOf(B(1))[0] - t1, kFrequency, kFrame + 1e-6);
    EXPECT_NEAR(BumpsOf(B(2))[0] - t1, 2 * kFrequency, kFrame + 1e-6);
    EXPECT_GT(t1 - t0, 0.5);
}

// Gaps measured between the faces of the knocking block and the next one.
TEST_F(KnockChain, AGapOfMoreThanOneUnitEndsTheChain) {
    struct Case {
        float gap;
        bool knocked;
    };
    for (const Case& c : {Case{0.95f, true}, Case{1.05f, false}}) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap);
        const float x2 = 1.5f + kPiece + c.gap;
        Play({UnitBlock({0, 0, 0}), UnitBlock({1.5f, 0, 0}), UnitBlock({x2, 0, 0}), UnitBlock({x2 + 1, 0, 0})});
        Push(B(0), Vector3::right());
        Run(1.2);
        EXPECT_EQ(BumpsOf(B(1)).size(), 1u);
        EXPECT_EQ(BumpsOf(B(2)).size(), c.knocked ? 1u : 0u);
        EXPECT_EQ(BumpsOf(B(3)).size(), c.knocked ? 1u : 0u) << "nothing passes beyond the end";
        EXPECT_EQ(NegativePitches(g().sounds()).size(), c.knocked ? 4u : 2u);
    }
}

// The pushed block has a piece in front of B and a piece in front of C; B is in front of C
// too. C is knocked once, by the pushed block, and B's knock one step later finds it already
// reached (its first bump is over by then, so a second knock would show).
TEST_F(KnockChain, ABlockReachedTwiceIsKnockedOnce) {
    Play({Pieces({0, 0, 0}, {{0, 0, 0}, {1, 1, 0}}), UnitBlock({1.5f, 0, 0}), Pieces({2.5f, 0, 0}, {{0, 0, 0}, {0, 1, 0}})});
    const double t0 = Push(B(0), Vector3::right());
    EXPECT_NEAR(Pos(B(0)).x, 0.51f, 1e-5f);
    Run(1.2);
    ASSERT_EQ(BumpsOf(B(1)).size(), 1u);
    ASSERT_EQ(BumpsOf(B(2)).size(), 1u);
    EXPECT_NEAR(BumpsOf(B(2))[0], t0 + kFrequency, kFrame + 1e-6) << "knocked by the pushed block";
    EXPECT_EQ(BumpsOf(B(2))[0], BumpsOf(B(1))[0]);
    for (float p : NegativePitches(g().sounds())) EXPECT_LT(p, 1.15f) << "no third step";
}

// B is still bumping from its own push when A's knock reaches it: B is not knocked, and C
// behind it gets nothing. Once B's bump is over, the same push knocks B and C.
TEST_F(KnockChain, ABlockStillBumpingIsSkippedAndPassesNothingOn) {
    struct Case {
        double wait;  // between the end of B's push and A's push
        bool through;
    };
    for (const Case& c : {Case{0, false}, Case{0.6, true}}) {
        SCOPED_TRACE(testing::Message() << "wait " << c.wait);
        // A, B, C in a row within one unit; E just above B. Bumps last 0.4 s.
        Play({UnitBlock({0, 0, 0}), UnitBlock({1.5f, 0, 0}), UnitBlock({2.5f, 0, 0}), UnitBlock({1.5f, 1.0f, 0})}, {}, 0.2f);
        const double t1 = Push(B(1), Vector3::up());  // B moves 0.01 up and knocks E
        g().Release();
        Sample();
        Run(c.wait);
        const double t2 = Push(B(0), Vector3::right());
        if (!c.through) {
            ASSERT_LT(t2 + kFrequency, t1 + 2 * 0.2) << "B still bumps when the knock arrives";
        }
        Run(1.5);
        EXPECT_EQ(BumpsOf(B(0)).size(), 1u);
        EXPECT_EQ(BumpsOf(B(3)).size(), 1u) << "E, knocked by B";
        EXPECT_EQ(BumpsOf(B(1)).size(), c.through ? 2u : 1u);
        EXPECT_EQ(BumpsOf(B(2)).size(), c.through ? 1u : 0u);
    }
}

TEST_F(KnockChain, AnObstacleStopsTheSlideButIsNotKnockedAndPassesNothingOn) {
    // The block behind the obstacle would be reached if the obstacle passed the knock on.
    app::ObstacleData wall;
    wall.position = {1.5f, 0, 0};
    wall.size = {kPiece, kPiece, kPiece};
    Play({UnitBlock({0, 0, 0}), UnitBlock({2.5f, 0, 0})}, {wall});
    game::Level* level = engine::Objects::FindObjectOfType<game::Level>();
    ASSERT_EQ(level->obstacles.size(), 1u);
    const Vector3 wallAt = level->obstacles[0]->position();
    Push(B(0), Vector3::right());
    EXPECT_NEAR(Pos(B(0)).x, 1.5f - kPiece - 0.01f, 1e-5f) << "stopped 0.01 short of the obstacle";
    EXPECT_EQ(g().input()->hitBlock.get(), B(0)) << "the obstacle blocks the way out";
    Run(1.0);
    EXPECT_EQ(BumpsOf(B(0)).size(), 1u);
    EXPECT_TRUE(BumpsOf(B(1)).empty());
    EXPECT_EQ(level->obstacles[0]->position(), wallAt);
    EXPECT_EQ(NegativePitches(g().sounds()), std::vector<float>{1.0f});
}

// A block whose only piece is switched off has no colliders: it still sounds and bumps but
// knocks nobody, and it counts as free to leave whatever lies ahead.
TEST_F(KnockChain, ABlockWithoutCollidersSoundsAndBumpsButKnocksNobody) {
    Play({UnitBlock({0, 0, 0}), UnitBlock({1, 0, 0})});
    B(0)->transform()->Find("Piece 0")->gameObject()->SetActive(false);
    ASSERT_TRUE(play::CollidersOf(*B(0)).empty());
    auto chain = std::make_shared<std::vector<engine::Ref<Block>>>();
    B(0)->StartCoroutine(B(0)->HitObject(Vector3::right(), chain, 1.0f));
    EXPECT_TRUE(engine::Tweens::IsTweening(B(0)->model->transform()));
    Sample();
    Run(1.0);
    EXPECT_EQ(NegativePitches(g().sounds()), std::vector<float>{1.0f});
    EXPECT_TRUE(BumpsOf(B(1)).empty());

    g().input()->CheckDestroy(B(0), Vector3::right());
    EXPECT_EQ(g().BlocksLeft().size(), 1u) << "left despite the block ahead";
}

// With the shipped tuning every knock of a chain is heard: the repeat window of the sound
// manager closes before the next step's knock, at the usual frame rate and at slower and faster
// ones. A pushed block and a row of six, each within one unit of the one before.
TEST(KnockChainSound, EveryKnockOfAChainOfSevenPlaysWithTheShippedTuning) {
    const app::SceneData shipped = app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json");
    app::LevelData row;
    row.file = "row.json";
    row.totalMoveCount = 20;
    row.blocks.push_back(UnitBlock({0, 0, 0}));
    for (int k = 0; k < 6; ++k) row.blocks.push_back(UnitBlock({1.5f + static_cast<float>(k), 0, 0}));
    for (double frame : {1.0 / 60, 1.0 / 30, 1.0 / 45, 1.0 / 20, 1.0 / 120}) {
        SCOPED_TRACE(testing::Message() << "frames of " << frame << " s");
        app::SceneData setup = shipped;
        setup.levels = {row};
        setup.bossLevels = {row};
        setup.bossLevelFrequency = 0;
        kbtest::HeadlessGame g(setup, [frame](engine::Engine& e) {
            e.clock().fixedStep = frame;
            TutorialsDone(e);
        });
        g.Seconds(0.3);
        std::vector<Block*> blocks = g.BlocksLeft();
        ASSERT_EQ(blocks.size(), 7u);
        const Vector3 at = blocks[0]->transform()->position();
        const Vector2 image = (g.ScreenOf(at + Vector3::right()) - g.ScreenOf(at)).normalized();
        g.Press(g.ScreenOf(at));
        const float chosen = g.input()->firstTouchSensitivity + 10.0f;  // past the direction threshold
        g.MoveTo(g.ScreenOf(at) + image * chosen);
        g.MoveTo(g.ScreenOf(at) + image * (chosen + 40.0f));
        g.Seconds(2.0);
        std::vector<float> pitches = NegativePitches(g.sounds());
        ASSERT_EQ(pitches.size(), 7u);
        EXPECT_FLOAT_EQ(pitches.back(), 1.6f) << "one knock per step, up to the sixth";
    }
}

}  // namespace
