// The hint's search: a first move of a shortest way that the player can touch, whether the
// search takes it at once or a board at a time.
#include <gtest/gtest.h>

#include <optional>

#include "play/dead_end.h"
#include "puzzle/board.h"
#include "puzzle/solver.h"
#include "tests/support/drawn_level.h"

namespace {

std::optional<puzzle::Move> Hint(const puzzle::LevelData& level, int maxMoves, std::int64_t slice) {
    play::HintSearch search(level, maxMoves, kbtest::NookView(), {});
    while (!search.Advance(slice)) {}
    return search.answer();
}

}  // namespace

TEST(HintSearch, ShowsAFirstMoveOfAShortestWayThatCanBeTouched) {
    // The fewest way of the nook level starts with the hidden block H (0) leaving. With the
    // free block Q there, its leave is as good; without it, only P's slide right (block 2,
    // axis 2) starts a shortest way among the touchable blocks' moves (X's slide does not).
    puzzle::LevelData withoutQ = kbtest::NookLevel();
    withoutQ.blocks.pop_back();
    const puzzle::LevelData stuck = kbtest::DrawnLevel({"######", "#A.B.#", "#..C.#", "######"});
    const struct {
        const char* name;
        puzzle::LevelData level;
        int maxMoves;
        std::optional<puzzle::Move> hint;
    } cases[] = {
        {"a touchable leave", kbtest::NookLevel(), 7, puzzle::Move{3, 0, true, 0, true}},
        {"a touchable slide", withoutQ, 6, puzzle::Move{2, 2, false, 1, true}},
        {"no way out", stuck, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(puzzle::Board(kbtest::NookLevel()).Touchable(0, kbtest::NookView()));
        for (std::int64_t slice : {std::int64_t{1} << 40, std::int64_t{1}}) {
            SCOPED_TRACE("slices of " + std::to_string(slice) + " boards");
            const std::optional<puzzle::Move> hint = Hint(c.level, c.maxMoves, slice);
            ASSERT_EQ(hint.has_value(), c.hint.has_value());
            if (!hint) continue;
            EXPECT_EQ(hint->block, c.hint->block);
            EXPECT_EQ(hint->axis, c.hint->axis);
            EXPECT_EQ(hint->leaves, c.hint->leaves);
            EXPECT_NEAR(hint->distance, c.hint->distance, 0.02f);
        }
    }
}
