// Stones between the camera and a block turn see-through, eased, and opaque again once they
// hide nothing: as the camera turns, as the board changes, and never after the level ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "game/level.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "play/stone_fade.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector3;
using kbtest::HeadlessGame;
using play::StoneFade;

// The camera orbits the origin tilted down 30 degrees; at turn k (Rotate by quarter turns from
// the start at 45 degrees) it looks from above the corner (sx, sz) of kCorners[k].
const int kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

// A stone hanging in the line of sight from the camera at turn `turn` to the origin.
app::ObstacleData StoneBeforeTurn(int turn) {
    return {{1.5f * static_cast<float>(kCorners[turn][0]), 1.2f, 1.5f * static_cast<float>(kCorners[turn][1])}, {1, 1, 1}, {}};
}
// A slab under the origin, in no line of sight from above.
const app::ObstacleData kFloor{{0, -2, 0}, {3, 1, 3}, {}};

app::SceneData OneLevel(app::LevelData level) {
    app::SceneData setup;
    setup.levels = {std::move(level)};
    setup.bossLevels = setup.levels;
    setup.bossLevelFrequency = 0;
    setup.pivotPosition = {0, 0, 0};
    setup.pivotRotation = {30, 45, 0};
    return setup;
}

// The stones of the level in play, in the level's order.
std::vector<engine::MeshRenderer*> Stones(HeadlessGame& g) {
    std::vector<engine::MeshRenderer*> out;
    for (const auto& t : g.gm()->LevelCopy()->obstacles) out.push_back(t->GetComponent<engine::MeshRenderer>());
    return out;
}

// The alpha the renderer draws `r` with.
float Alpha(engine::MeshRenderer* r) {
    engine::Material* m = r->material();
    return (m->HasProperty("_BaseColor") ? m->GetColor("_BaseColor") : m->color()).a;
}

StoneFade* Fade(HeadlessGame& g) { return g.engine().scene().FindObjectOfType<StoneFade>(); }

// Long enough for a quarter turn and the fade after it.
constexpr double kSettle = 0.8;

TEST(StoneFade, TheStonesInFrontOfABlockAreSeeThroughAtEachCameraTurn) {
    app::LevelData level = kbtest::UnitBlocksLevel("stones_around.json", {{0, 0, 0}});
    for (int turn = 0; turn < 4; ++turn) level.obstacles.push_back(StoneBeforeTurn(turn));
    level.obstacles.push_back(kFloor);
    HeadlessGame g(OneLevel(level), kbtest::TutorialsDone);
    g.Seconds(kSettle);
    const std::vector<engine::MeshRenderer*> stones = Stones(g);
    ASSERT_EQ(stones.size(), 5u);
    // Round the orbit twice, so each turn is also reached from the turn before it.
    for (int step = 0; step < 8; ++step) {
        const int turn = step % 4;
        SCOPED_TRACE("turn " + std::to_string(turn));
        for (int s = 0; s < 4; ++s) {
            if (s == turn) EXPECT_NEAR(Alpha(stones[s]), StoneFade::kSeeThroughAlpha, 1e-6f) << "stone " << s << " hides the block";
            else EXPECT_EQ(Alpha(stones[s]), 1.0f) << "stone " << s << " hides nothing: drawn opaque";
        }
        EXPECT_EQ(Alpha(stones[4]), 1.0f) << "the floor never hides the block";
        g.input()->Rotate(1);
        g.Seconds(kSettle);
    }
}

TEST(StoneFade, AStoneEasesOutAndBackInWhenTheCameraTurns) {
    app::LevelData level = kbtest::UnitBlocksLevel("stone_ahead.json", {{0, 0, 0}});
    level.obstacles.push_back(StoneBeforeTurn(0));
    HeadlessGame g(OneLevel(level), kbtest::TutorialsDone);
    g.Seconds(kSettle);
    engine::MeshRenderer* stone = Stones(g).at(0);
    ASSERT_NEAR(Alpha(stone), StoneFade::kSeeThroughAlpha, 1e-6f);

    // A drag across empty space turns the camera away (a quarter turn and more): the stone comes
    // back, a little more each frame, over a short while, and ends exactly opaque.
    struct Way {
        const char* what;
        float from, to;
    };
    const Way ways[] = {{"back to opaque", StoneFade::kSeeThroughAlpha, 1.0f}, {"to see-through again", 1.0f, StoneFade::kSeeThroughAlpha}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        g.input()->Rotate(way.to == 1.0f ? 1 : -1);
        float last = way.from;
        int between = 0;
        for (int frame = 0; frame < 60; ++frame) {
            g.Frames(1);
            const float a = Alpha(stone);
            EXPECT_TRUE(way.to > way.from ? a >= last : a <= last) << "frame " << frame << ": " << last << " then " << a;
            between += a > StoneFade::kSeeThroughAlpha + 1e-3f && a < 1.0f - 1e-3f;
            last = a;
        }
        EXPECT_GE(between, 8) << "eased over several frames, not switched";
        EXPECT_LE(between, 20) << "a short fade";
        if (way.to == 1.0f) EXPECT_EQ(last, 1.0f);
        else EXPECT_NEAR(last, way.to, 1e-6f);
    }

    // The same through the player's hands: a drag on empty space turns the view away.
    g.Swipe({150, 200}, {900, 200}, 6);
    g.Seconds(1.5);
    EXPECT_NE(g.input()->rotation.y, 45.0f);
    EXPECT_EQ(Alpha(stone), 1.0f) << "turned away by the drag, the stone hides nothing";
}

TEST(StoneFade, TheStonesAreDecidedOnlyWhenTheCameraOrTheBoardChanged) {
    // Block A behind the stone from the start, block B to the camera's right, in no stone's shade.
    app::LevelData level = kbtest::UnitBlocksLevel("stone_and_two.json", {{0, 0, 0}, {3, 0, -3}});
    level.obstacles.push_back(StoneBeforeTurn(0));
    HeadlessGame g(OneLevel(level), kbtest::TutorialsDone);
    g.Seconds(kSettle);
    engine::MeshRenderer* stone = Stones(g).at(0);
    StoneFade* fade = Fade(g);
    ASSERT_NE(fade, nullptr);
    ASSERT_NEAR(Alpha(stone), StoneFade::kSeeThroughAlpha, 1e-6f);

    const std::uint64_t still = fade->decisions();
    g.Frames(30);
    EXPECT_EQ(fade->decisions(), still) << "nothing moved: nothing is worked out again";

    // Holding B fades A as before; the stone is still see-through, and the hold decides nothing.
    play::Block* a = g.BlocksLeft().at(0);
    play::Block* b = g.BlocksLeft().at(1);
    ASSERT_EQ(a->transform()->position(), Vector3(0, 0, 0));
    g.Press(g.ScreenOf(b->transform()->position()));
    g.Seconds(0.5);
    ASSERT_EQ(g.input()->hitBlock.get(), b);
    EXPECT_NEAR(Alpha(a->BodyRenderer()), 0.4f, 1e-3f);
    EXPECT_NEAR(Alpha(stone), StoneFade::kSeeThroughAlpha, 1e-6f);
    g.Release();
    g.Seconds(0.5);
    EXPECT_EQ(fade->decisions(), still);

    // A leaves upwards, out of the stone's shade: the stone hides nothing.
    g.DragBlock(a, Vector3::up());
    g.Seconds(1.5);
    ASSERT_FALSE(g.blocks()->board().present(g.blocks()->IdOf(a)));
    EXPECT_EQ(Alpha(stone), 1.0f);

    // The leave taken back, with the camera where it is: the board alone changed, and A is
    // behind the stone again.
    const Vector3 eye = g.input()->cam->transform()->position();
    const std::uint64_t before = fade->decisions();
    ASSERT_TRUE(g.blocks()->Undo());
    g.Seconds(kSettle);
    ASSERT_EQ(g.input()->cam->transform()->position(), eye);
    EXPECT_EQ(fade->decisions(), before + 1);
    EXPECT_NEAR(Alpha(stone), StoneFade::kSeeThroughAlpha, 1e-6f);

    // Once the level is passed the stones are left as they are, whatever the camera does.
    g.DragBlock(a, Vector3::up());
    g.DragBlock(b, Vector3::right());
    g.Frames(2);
    ASSERT_TRUE(g.gm()->_levelPassed);
    const std::uint64_t ended = fade->decisions();
    g.input()->Rotate(2);
    g.Seconds(kSettle);
    EXPECT_EQ(fade->decisions(), ended);
}

}  // namespace
