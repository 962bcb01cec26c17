// puzzle/board_search.h — the fewest-slides search's model of a board off the unit grid.
//
// A level whose boxes do not fill whole unit cells (thin walls, a block a hundredth short after
// a slide, pieces of odd sizes) is searched over Board itself, the code the game runs: a block
// leaves along an axis when its cast finds nothing within the leave distance (Board::CanLeave),
// and a slide runs to Board::SlideLimit (the full slide, kStopGap short of what it meets) or
// stops a whole number of units short of that (moving the block 0.05 units or more: less only
// takes up the gap it keeps from its neighbours), as a hold can stop it. As on
// the grid, where a block can leave that one leave is the only move taken (taking out is never
// worse), and a block that could not leave from where it stands with only the stones about
// must slide at least once more (the search's bound).
//
// A board is keyed by each block's position, in thousandths of a unit per axis from the first
// block's start (three numbers per block, all kGone once it left), so boards a float's rounding
// apart are one board; blocks of one shape and turn are interchangeable, so their positions
// are kept sorted and boards that differ only in which of them stands where are one board. A
// level wider than the key holds gets coarser steps; a move that takes a block beyond it is
// not searched. The search's moves name the block by where it stood (BoardStep); ToMoves turns
// a way into the block controller's moves of the level's own blocks.
//
// Owns a Board of the level (and, per shape, a board of one such block among the stones alone);
// depends on puzzle/board.h and puzzle/search_tables.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/level.h"
#include "puzzle/search_tables.h"

namespace puzzle {

// One move of the search: the move of a block of the board as the key placed it, and where
// that block stood (its key numbers).
struct BoardStep {
    puzzle::Move move;
    std::array<std::uint16_t, 3> from{};
};

class BoardSearchModel {
public:
    using Move = BoardStep;
    // The level's board; with `touchableFrom`, only blocks that some turn of that camera
    // touches are moved (the playable-move rule).
    explicit BoardSearchModel(const LevelData& level, const CameraView* touchableFrom = nullptr);

    std::size_t width() const { return 3 * slotBlock_.size(); }
    std::vector<std::uint16_t> Start() const;
    static bool Slides(const BoardStep& m) { return !m.move.leaves; }
    int MustSlide(const std::uint16_t* key, SearchBudget& budget);
    void Expand(const std::uint16_t* key, bool slides, std::vector<BoardStep>& moves, std::vector<std::uint16_t>& children);
    // The way `path` (from Start()) as moves of the level's blocks.
    std::vector<puzzle::Move> ToMoves(const std::vector<BoardStep>& path) const;

    static constexpr std::uint16_t kGone = 0xFFFF;

private:
    static constexpr std::uint16_t kZero = 0x8000;  // the key number of the origin
    // Puts the board's blocks where `key` has them: slot j's block is slotBlock_[j].
    void Place(const std::uint16_t* key);
    engine::Vector3 PositionOf(const std::uint16_t* key, int slot) const;
    // The key numbers of a block at `at`; false when it lies beyond what a key holds.
    bool KeyOf(engine::Vector3 at, std::uint16_t* out) const;
    // Sorts the positions of interchangeable blocks.
    void Canonical(std::uint16_t* key) const;

    Board sim_;
    std::optional<CameraView> camera_;
    engine::Vector3 origin_;
    float perUnit_ = 1000;                               // key steps per unit
    std::vector<int> slotBlock_;                         // per slot: the level's block placed there
    std::vector<int> slotShape_;                         // per slot: its shape (interchangeable blocks share one)
    std::vector<std::pair<int, int>> shapeRuns_;         // per shape: its [first, end) slots
    std::vector<std::optional<Board>> alone_;            // per shape: one such block among the stones alone
    std::unordered_map<std::uint64_t, bool> stoneFree_;  // (shape, key) -> it can leave among the stones alone
    std::vector<SlideStep<float>> steps_;                // per slot and axis, its push from rest
    std::vector<bool> movable_;                          // per slot: on the board (and touchable, with a camera)
    std::vector<std::uint16_t> child_;
};

}  // namespace puzzle
