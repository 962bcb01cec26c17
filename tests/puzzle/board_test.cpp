// The board as data: what a move does (a slide, a stop against a block or a stone, a leave, a
// refusal), its undo, the version every change raises, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "tests/support/drawn_level.h"

namespace {

using engine::Vector3;

// Axes of an unturned block: forward +z (down the rows) and right +x.
constexpr int kForward = 0, kRight = 2;

puzzle::Move Slide(int block, int axis, float distance, bool toContact) {
    puzzle::Move m;
    m.block = block;
    m.axis = axis;
    m.distance = distance;
    m.toContact = toContact;
    return m;
}

puzzle::Move Leave(int block, int axis, float distance = 0) {
    puzzle::Move m = Slide(block, axis, distance, false);
    m.leaves = true;
    return m;
}

TEST(Board, AMoveSaysHowFarItSlidAndWhatStoppedIt) {
    // Blocks A (0) and B (1) in one row with a gap of two cells; C (2) with a stone one cell
    // to its right. Stone slabs above and below.
    const puzzle::LevelData level = kbtest::DrawnLevel({"A..B.", "C.#..", "....."});
    struct Case {
        const char* name;
        puzzle::Move move;
        bool applied;
        float slid;
        int stoppedBy;
        bool left;
    };
    const Case cases[] = {
        // Faces 2.02 apart (0.98 wide blocks two cells apart): the slide ends kStopGap short.
        {"to contact with a block", Slide(0, kRight, 0, true), true, 2.02f - puzzle::kStopGap, 1, false},
        {"short of it", Slide(0, kRight, 1, false), true, 1, -1, false},
        {"asked farther than the block ahead", Slide(0, kRight, 5, false), true, 2.02f - puzzle::kStopGap, 1, false},
        {"to contact with a stone", Slide(2, kRight, 0, true), true, 1.02f - puzzle::kStopGap, puzzle::kStoneStop, false},
        {"back along the axis (a negative distance)", Slide(1, kRight, -1, false), true, -1, -1, false},
        {"a leave with its way clear", Leave(1, kRight), true, 0, -1, true},
        {"a slide the other way, then a leave", Leave(1, kRight, -1), true, -1, -1, true},
        {"a slide to contact that meets nothing", Slide(1, kRight, 0, true), false, 0, -1, false},
        {"a leave through a block", Leave(0, kRight), false, 0, -1, false},
        {"a leave through a stone", Leave(2, kRight), false, 0, -1, false},
        {"no such block", Slide(9, kRight, 1, false), false, 0, -1, false},
        {"no such axis", Slide(0, 6, 1, false), false, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puzzle::Board board(level);
        const std::uint64_t version = board.version();
        const Vector3 before = board.Position(c.move.block < board.blockCount() ? c.move.block : 0);
        const puzzle::MoveResult r = board.Apply(c.move);
        EXPECT_EQ(r.applied, c.applied) << r.refusal;
        if (!c.applied) {
            EXPECT_FALSE(r.refusal.empty());
            EXPECT_EQ(board.version(), version) << "a refused move changes nothing";
            EXPECT_TRUE(board.history().empty());
            continue;
        }
        EXPECT_NEAR(r.slid, c.slid, 1e-5f);
        EXPECT_EQ(r.stoppedBy, c.stoppedBy);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(board.present(c.move.block), !c.left);
        EXPECT_GT(board.version(), version);
        if (!c.move.leaves) {
            EXPECT_NEAR(Vector3::Distance(board.Position(c.move.block), before), std::fabs(c.slid), 1e-5f);
        }
    }
}

TEST(Board, UndoTakesBackMovesInTurnAndTheBlocksAnswerAsBefore) {
    const puzzle::LevelData level = kbtest::DrawnLevel({"A..B", "...."});
    puzzle::Board board(level);
    const Vector3 a = board.Position(0), b = board.Position(1);
    ASSERT_TRUE(board.Apply(Slide(0, kRight, 0, true)).applied);  // A against B
    ASSERT_TRUE(board.Apply(Leave(1, kRight)).applied);           // B out
    ASSERT_TRUE(board.Apply(Leave(0, kRight)).applied);           // then A out the same way
    EXPECT_EQ(board.remaining(), 0);
    EXPECT_EQ(board.history().size(), 3u);

    // Each undo puts one block back where it was before its move, on the board again.
    ASSERT_TRUE(board.Undo().has_value());
    EXPECT_TRUE(board.present(0));
    EXPECT_FALSE(board.present(1));
    ASSERT_TRUE(board.Undo().has_value());
    EXPECT_TRUE(board.present(1));
    EXPECT_EQ(board.Position(1), b);
    EXPECT_FALSE(board.CanLeave(0, kRight)) << "B stands in A's way again";
    const std::optional<puzzle::Move> first = board.Undo();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->block, 0);
    EXPECT_EQ(board.Position(0), a);
    EXPECT_NEAR(board.SlideLimit(0, kRight), 2.02f - puzzle::kStopGap, 1e-5f);
    EXPECT_FALSE(board.Undo().has_value());
}

TEST(Board, ACopyIsABoardOfItsOwn) {
    const puzzle::LevelData level = kbtest::DrawnLevel({"A.B"});
    puzzle::Board board(level);
    ASSERT_TRUE(board.Apply(Slide(0, kForward, 0, false)).applied);
    puzzle::Board copy = board;
    EXPECT_EQ(copy.version(), board.version());
    ASSERT_TRUE(copy.Apply(Leave(1, kRight)).applied);
    EXPECT_TRUE(board.present(1)) << "the original is untouched";
    EXPECT_TRUE(board.CanLeave(1, kRight));
    EXPECT_FALSE(copy.present(1));
    EXPECT_TRUE(copy.CanLeave(0, kRight)) << "the copy's world lost B";
    EXPECT_FALSE(board.CanLeave(0, kRight));
    ASSERT_TRUE(copy.Undo().has_value());
    ASSERT_TRUE(copy.Undo().has_value()) << "the copy keeps the history it was made with";
    EXPECT_FALSE(copy.Undo().has_value());
}

TEST(Board, ToLevelDescribesTheBlocksStillOnIt) {
    const puzzle::LevelData level = kbtest::DrawnLevel({"A.B", "C.."});
    puzzle::Board board(level);
    ASSERT_TRUE(board.Apply(Leave(1, kRight)).applied);
    ASSERT_TRUE(board.Apply(Slide(0, kForward, 0, true)).applied);  // A against C
    std::vector<int> ids;
    const puzzle::LevelData now = board.ToLevel(&ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2}));
    ASSERT_EQ(now.blocks.size(), 2u);
    EXPECT_EQ(now.blocks[0].position, board.Position(0));
    EXPECT_EQ(now.obstacles.size(), level.obstacles.size());
}

}  // namespace
