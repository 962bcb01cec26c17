// The level model (the solver's and the bot's view of a move) against the game: a level's
// solution played through the block controller's own slide code and through puzzle::Board leaves
// every block in the same place, or gone from the board, after every move.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "puzzle/board.h"
#include "puzzle/solver.h"
#include "app/scene_files.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "puzzle/slide_rules.h"
#include "tests/support/drawn_level.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector3;

bool OnBoard(kbtest::HeadlessGame& g, play::Block* b) {
    const std::vector<play::Block*> left = g.BlocksLeft();
    return std::find(left.begin(), left.end(), b) != left.end();
}

// Plays `m` through the block controller as a hold does: the slide in steps of a quarter unit,
// each followed by the leave test unless it met something; a slide to what it meets asks for
// more until a step meets something. A leave is the leave test from where the block rests.
void PlayInGame(kbtest::HeadlessGame& g, play::Block* b, const puzzle::Move& m) {
    play::InputManager* im = g.input();
    const Vector3 dir = puzzle::SlideAxes(b->transform()->rotation())[static_cast<std::size_t>(m.axis)];
    if (m.leaves) {
        im->CheckDestroy(b, dir);
        return;
    }
    float left = m.toContact ? 2 * puzzle::kLeaveDistance : m.distance;
    while (left > 0 && OnBoard(g, b)) {
        const float ask = std::min(0.25f, left);
        const Vector3 offset = im->CalculateNextPosition(b, dir, ask);
        b->transform()->SetPosition(b->transform()->position() + offset);
        if (Vector3::Dot(offset, dir) < ask - 1e-4f) return;  // it met something
        im->CheckDestroy(b, dir);
        left -= ask;
    }
}

// Where the game and the model disagree: blocks on or off the board, or a block's position.
std::string Differences(kbtest::HeadlessGame& g, const std::vector<play::Block*>& blocks, const puzzle::Board& sim) {
    std::ostringstream out;
    for (int i = 0; i < sim.blockCount(); ++i) {
        play::Block* b = blocks[static_cast<std::size_t>(i)];
        const bool inGame = OnBoard(g, b);
        if (inGame != sim.present(i)) {
            out << " block " << i << (inGame ? " is still in the game" : " left the game") << ";";
            continue;
        }
        const Vector3 at = b->transform()->position(), model = sim.Position(i);
        if (inGame && Vector3::Distance(at, model) > 1e-4f)
            out << " block " << i << " is at " << at << " in the game, " << model << " in the model;";
    }
    return out.str();
}

// Solves `level`, then plays the way through the game and through the model side by side.
void PlayBothWays(app::SceneData setup, const app::LevelData& level) {
    const puzzle::SolveResult solved = puzzle::SolveLevel(level, level.totalMoveCount);
    ASSERT_TRUE(solved.verdict == puzzle::Verdict::Fewest || solved.verdict == puzzle::Verdict::Cleared)
        << puzzle::VerdictText(solved);
    setup.levels = {level};
    setup.bossLevels.clear();
    setup.bossLevelFrequency = 0;
    kbtest::HeadlessGame g(setup);
    g.Seconds(1.0);  // the opening fade
    const std::vector<play::Block*> blocks = g.BlocksLeft();
    puzzle::Board sim(level);
    ASSERT_EQ(static_cast<int>(blocks.size()), sim.blockCount());
    ASSERT_EQ(Differences(g, blocks, sim), "") << "at the start";

    int slides = 0;
    for (std::size_t n = 0; n < solved.moves.size(); ++n) {
        const puzzle::Move& m = solved.moves[n];
        SCOPED_TRACE("move " + std::to_string(n + 1) + ": block " + std::to_string(m.block) + " " +
                     puzzle::SlideAxisName(m.axis) + (m.leaves ? " leaves" : m.toContact ? " slides to contact" : " slides"));
        PlayInGame(g, blocks[static_cast<std::size_t>(m.block)], m);
        ASSERT_TRUE(sim.Apply(m).applied);
        slides += !m.leaves;
        g.Frames(1);
        ASSERT_EQ(Differences(g, blocks, sim), "");
    }
    EXPECT_GT(slides, 0) << "the level's way has slides";
    EXPECT_TRUE(g.BlocksLeft().empty());
}

TEST(BoardInGame, PlaysALateShippedLevelLikeTheGame) {
    const app::SceneData scene = app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json");
    const auto it = std::find_if(scene.levels.begin(), scene.levels.end(),
                                 [](const app::LevelData& l) { return l.file == "level190.json"; });
    ASSERT_NE(it, scene.levels.end());
    PlayBothWays(scene, *it);
}

TEST(BoardInGame, PlaysAHandBuiltLevelLikeTheGame) {
    // A slide stopped short (A), a slide to what it meets (C), one of a block of two cells (E),
    // and a long one towards a stone far off but within the leave distance (G).
    const app::LevelData level = kbtest::DrawnLevel({"##.###.##..#",
                                                     "#A..#C.#EE.#",
                                                     "############",
                                                     "#G.........#",
                                                     "##########.#"});
    PlayBothWays(app::SceneData{}, level);
}

}  // namespace
