// The hint and the dead-end watch answer from a copy of the board: an answer that arrives for
// an older board than the one in play is dropped.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/dead_end.h"
#include "puzzle/board.h"
#include "tests/support/drawn_level.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector3;
using kbtest::HeadlessGame;

// The corridor level (kbtest::CorridorLevel) as the only level.
app::SceneData Corridor(int budget) {
    app::SceneData setup;
    setup.levels = {kbtest::CorridorLevel(budget)};
    setup.bossLevels = setup.levels;
    setup.bossLevelFrequency = 0;
    return setup;
}

bool Failed(HeadlessGame& g) {
    for (const auto& r : g.analytics())
        if (r.call == engine::AnalyticsCall::LevelFailed) return true;
    return false;
}

TEST(BoardWatchers, TheDeadEndOfAnOlderBoardIsNotTold) {
    for (bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "the move taken back before the answer arrives" : "the move kept");
        HeadlessGame g(Corridor(2));
        g.Seconds(0.3);
        ASSERT_EQ(g.BlocksLeft().size(), 1u);
        // Against the wall with one move left: two are needed.
        g.DragBlock(g.BlocksLeft()[0], Vector3::right(), 900);
        ASSERT_EQ(g.gm()->leftMoveCount(), 1);
        ASSERT_EQ(g.BlocksLeft().size(), 1u);
        // The watch asked at the release; the board goes back before its answer is picked up.
        if (undo) {
            ASSERT_TRUE(g.blocks()->Undo());
        }
        const bool told = g.FramesUntil([&] { return Failed(g); });
        EXPECT_EQ(told, !undo);
    }
}

// Headless frames run far faster than real time; the answer is still met at the frame after the
// question, as a window meets it within a frame or two.
TEST(BoardWatchers, HeadlessRunsMeetADeadEndAtTheNextFrame) {
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        app::SceneData setup;
        setup.levels = {kbtest::UnitBlocksLevel("three.json", {{0, 0, 0}, {0, 3, 0}, {0, 6, 0}}, 2)};
        setup.bossLevels = setup.levels;
        setup.bossLevelFrequency = 0;
        HeadlessGame g(setup, kbtest::TutorialsDone);
        g.Seconds(0.3);
        g.DragBlock(g.BlocksLeft()[0], Vector3::right());
        ASSERT_EQ(g.gm()->leftMoveCount(), 1) << "one move left for two blocks";
        g.Frames(2);
        EXPECT_TRUE(g.gm()->_levelFailed);
    }
}

TEST(BoardWatchers, AHintForAnOlderBoardIsNotShown) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "the board changed before the answer arrived" : "the board as it was");
        app::SceneData setup = Corridor(5);
        HeadlessGame g(setup);
        g.Seconds(0.3);
        auto* hint = engine::Objects::FindObjectOfType<play::HintControl>();
        ASSERT_NE(hint, nullptr);
        hint->Ask();
        ASSERT_EQ(g.gm()->leftMoveCount(), 5) << "a hint costs no move";
        if (moved) {
            // A move on the live board before any frame could pick the answer up.
            puzzle::Move m;
            m.block = 0;
            m.axis = 2;  // right, against the wall
            ASSERT_TRUE(g.blocks()->Apply(m).applied);
        }
        const bool shown = g.FramesUntil([&] { return hint->hinted() != nullptr; });
        EXPECT_EQ(shown, !moved);
        EXPECT_EQ(game::Registry::FreeHints(), moved ? 3 : 2) << "only a hint that shows uses a free one";
    }
}

}  // namespace
