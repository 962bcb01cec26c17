// The board as data against the game: a level's solution played through the block controller's
// own drag code (holds that slide in steps and end on the live board) and through
// puzzle::Board::Apply leaves every block in the same place, or gone from the board, after every
// move, and each hold is exactly one move of the live board. Random moves on shipped levels,
// then as many undos, give back the first board bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "app/scene_files.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "puzzle/board.h"
#include "puzzle/slide_rules.h"
#include "puzzle/solver.h"
#include "tests/support/drawn_level.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Vector2;
using engine::Vector3;

bool OnBoard(kbtest::HeadlessGame& g, play::Block* b) {
    const std::vector<play::Block*> left = g.BlocksLeft();
    return std::find(left.begin(), left.end(), b) != left.end();
}

// Plays `m` as one hold of the block controller with its direction chosen: drag steps along
// the direction's screen image, each asking for a quarter unit (a slide to what it meets asks
// until a step meets something), each followed by the way-out test unless it met something;
// a leave is a drag step of zero length from where the block rests. The release ends the hold.
void PlayInGame(kbtest::HeadlessGame& g, play::Block* b, const puzzle::Move& m) {
    play::InputManager* im = g.input();
    im->hitBlock = b;
    im->direction = puzzle::SlideAxes(b->transform()->rotation())[static_cast<std::size_t>(m.axis)];
    im->direction2D = {1, 0};
    // A drag step against direction2D slides by its length over moveSensitivity.
    auto step = [&](float distance) { im->Drag(Vector2{-distance * im->moveSensitivity, 0}); };
    if (m.leaves) {
        step(0);
    } else {
        float left = m.toContact ? 2 * puzzle::kLeaveDistance : m.distance;
        while (left > 0 && im->Holding()) {
            const float ask = std::min(0.25f, left);
            const Vector3 before = b->transform()->position();
            step(ask);
            if (Vector3::Distance(before, b->transform()->position()) < ask - 1e-4f) break;  // it met something
            left -= ask;
        }
    }
    if (im->Holding()) im->Up();
}

// Where the game and the model disagree: blocks on or off the board, or a block's position.
std::string Differences(kbtest::HeadlessGame& g, const std::vector<play::Block*>& blocks, const puzzle::Board& model) {
    std::ostringstream out;
    const puzzle::Board& live = g.blocks()->board();
    for (int i = 0; i < model.blockCount(); ++i) {
        play::Block* b = blocks[static_cast<std::size_t>(i)];
        const bool inGame = OnBoard(g, b);
        if (inGame != model.present(i) || live.present(i) != model.present(i)) {
            out << " block " << i << (inGame ? " is still in the game" : " left the game") << ";";
            continue;
        }
        const Vector3 at = b->transform()->position(), want = model.Position(i);
        if (inGame && (Vector3::Distance(at, want) > 1e-4f || Vector3::Distance(live.Position(i), want) > 1e-4f))
            out << " block " << i << " is at " << at << " in the game, " << want << " in the model;";
    }
    return out.str();
}

// Solves `level`, then plays the way through the game and through the model side by side.
void PlayBothWays(app::SceneData setup, const puzzle::LevelData& level) {
    const puzzle::SolveResult solved = puzzle::SolveLevel(level, level.totalMoveCount);
    ASSERT_TRUE(solved.verdict == puzzle::Verdict::Fewest || solved.verdict == puzzle::Verdict::Cleared) << puzzle::VerdictText(solved);
    setup.levels = {level};
    setup.bossLevels.clear();
    setup.bossLevelFrequency = 0;
    setup.dragAlongAxisImage = false;
    kbtest::HeadlessGame g(setup);
    g.Seconds(1.0);  // the opening fade
    const std::vector<play::Block*> blocks = g.BlocksLeft();
    puzzle::Board model(level);
    ASSERT_EQ(static_cast<int>(blocks.size()), model.blockCount());
    ASSERT_EQ(Differences(g, blocks, model), "") << "at the start";

    int slides = 0;
    for (std::size_t n = 0; n < solved.moves.size(); ++n) {
        const puzzle::Move& m = solved.moves[n];
        SCOPED_TRACE("move " + std::to_string(n + 1) + ": block " + std::to_string(m.block) + " " + puzzle::SlideAxisName(m.axis) +
                     (m.leaves      ? " leaves"
                      : m.toContact ? " slides to contact"
                                    : " slides"));
        PlayInGame(g, blocks[static_cast<std::size_t>(m.block)], m);
        ASSERT_TRUE(model.Apply(m).applied);
        slides += !m.leaves;
        EXPECT_EQ(g.blocks()->board().history().size(), n + 1) << "one move of the live board per hold";
        g.Frames(1);
        ASSERT_EQ(Differences(g, blocks, model), "");
    }
    EXPECT_GT(slides, 0) << "the level's way has slides";
    EXPECT_TRUE(g.BlocksLeft().empty());
}

TEST(BoardInGame, PlaysALateShippedLevelLikeTheGame) {
    const app::SceneData scene = app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json");
    const auto it =
        std::find_if(scene.levels.begin(), scene.levels.end(), [](const puzzle::LevelData& l) { return l.file == "level190.json"; });
    ASSERT_NE(it, scene.levels.end());
    PlayBothWays(scene, *it);
}

TEST(BoardInGame, PlaysAHandBuiltLevelLikeTheGame) {
    // A slide stopped short (A), a slide to what it meets (C), one of a block of two cells (E),
    // and a long one towards a stone far off but within the leave distance (G).
    const puzzle::LevelData level = kbtest::DrawnLevel({"##.###.##..#", "#A..#C.#EE.#", "############", "#G.........#", "##########.#"});
    PlayBothWays(app::SceneData{}, level);
}

// Every block's pose and presence, bit for bit.
std::string Snapshot(const puzzle::Board& b) {
    std::string out;
    for (int i = 0; i < b.blockCount(); ++i) {
        const puzzle::BoardBlock& k = b.block(i);
        out.append(reinterpret_cast<const char*>(&k.position), sizeof k.position);
        out.append(reinterpret_cast<const char*>(&k.rotation), sizeof k.rotation);
        out.push_back(k.present ? 1 : 0);
    }
    return out;
}

// What the rules answer for every block and axis of the board.
std::string Answers(const puzzle::Board& b) {
    std::ostringstream out;
    for (int i = 0; i < b.blockCount(); ++i) {
        if (!b.present(i)) continue;
        for (int a = 0; a < puzzle::kSlideAxisCount; ++a) out << b.CanLeave(i, a) << b.SlideLimit(i, a) << ",";
    }
    return out.str();
}

TEST(BoardInGame, RandomMovesOnShippedLevelsUndoneGiveBackTheFirstBoard) {
    const app::SceneData scene = app::LoadSceneFile(KB_SOURCE_DIR "/assets/scenes/game.json");
    std::mt19937 rng(5);
    std::vector<const puzzle::LevelData*> levels;
    for (std::size_t i = 0; i < scene.levels.size(); i += 9) levels.push_back(&scene.levels[i]);
    for (std::size_t i = 0; i < scene.bossLevels.size(); i += 5) levels.push_back(&scene.bossLevels[i]);
    for (const puzzle::LevelData* level : levels) {
        SCOPED_TRACE(level->file);
        puzzle::Board board(*level);
        const std::string first = Snapshot(board), firstAnswers = Answers(board);
        std::uint64_t version = board.version();
        int applied = 0;
        for (int k = 0; k < 40 && board.remaining() > 0; ++k) {
            puzzle::Move m;
            do m.block = static_cast<int>(rng() % static_cast<unsigned>(board.blockCount()));
            while (!board.present(m.block));
            m.axis = static_cast<int>(rng() % 6);
            m.leaves = board.CanLeave(m.block, m.axis);
            // A slide to what it meets, or one that stops short at a random point before.
            m.toContact = rng() % 2 == 0;
            m.distance = m.toContact || m.leaves ? 0 : static_cast<float>(rng() % 100) / 37.0f;
            if (!m.leaves && board.SlideLimit(m.block, m.axis) == puzzle::kUnlimited<float>) continue;
            const puzzle::MoveResult r = board.Apply(m);
            ASSERT_TRUE(r.applied) << r.refusal;
            EXPECT_EQ(r.left, m.leaves);
            EXPECT_GT(board.version(), version) << "every change raises the version";
            version = board.version();
            ++applied;
        }
        ASSERT_GT(applied, 0);
        for (int k = 0; k < applied; ++k) ASSERT_TRUE(board.Undo().has_value());
        EXPECT_FALSE(board.Undo().has_value()) << "nothing left to undo";
        EXPECT_GT(board.version(), version);
        EXPECT_TRUE(Snapshot(board) == first) << "undone, the board is the first one bit for bit";
        EXPECT_EQ(Answers(board), firstAnswers) << "and the rules answer as they did";
    }
}

}  // namespace
