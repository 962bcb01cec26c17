// puzzle/board_search.h — the fewest-slides search's model of a board off the unit grid.
//
// A level whose boxes do not fill whole unit cells (thin walls, a block a hundredth short after
// a slide, pieces of odd sizes) is searched over Board itself, the code the game runs: a block
// leaves along an axis when Board::CanLeave says so, and a slide runs to Board::SlideLimit (the
// full slide, kStopGap short of what it meets) or stops a whole number of units short of that
// (more than nothing), as a hold can stop it. As on the grid, where a block can leave that one
// leave is the only move taken (taking out is never worse), and a block that could not leave
// from where it stands with only the stones about must slide at least once more (the search's
// bound).
//
// A board is keyed by each block's offset from its start, in thousandths of a unit per axis
// (three numbers per block, all kGone once it left), so boards a float's rounding apart are one
// board; a move that would take a block more than 32 units from its start is not searched. The
// moves are the block controller's moves (Move) of the level's own blocks.
//
// Owns a Board of the level (and, per block, a board of that block among the stones alone);
// depends on puzzle/board.h and puzzle/search_tables.h.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/level.h"
#include "puzzle/search_tables.h"

namespace puzzle {

class BoardSearchModel {
public:
    using Move = puzzle::Move;
    // The level's board; with `touchableFrom`, only blocks that some turn of that camera
    // touches are moved (the playable-move rule).
    explicit BoardSearchModel(const LevelData& level, const CameraView* touchableFrom = nullptr);

    std::size_t width() const { return 3 * static_cast<std::size_t>(sim_.blockCount()); }
    std::vector<std::uint16_t> Start() const { return std::vector<std::uint16_t>(width(), kZero); }
    static bool Slides(const Move& m) { return !m.leaves; }
    int MustSlide(const std::uint16_t* key, SearchBudget& budget);
    void Expand(const std::uint16_t* key, bool slides, std::vector<Move>& moves, std::vector<std::uint16_t>& children);

    static constexpr std::uint16_t kGone = 0xFFFF;

private:
    static constexpr std::uint16_t kZero = 0x8000;  // the key of no offset
    static constexpr float kPerUnit = 1000;         // key steps per unit
    // Puts the board's blocks where `key` has them.
    void Place(const std::uint16_t* key);
    engine::Vector3 PositionOf(const std::uint16_t* key, int id) const;
    // The key numbers of block `id` at `at`; false when it lies beyond what a key holds.
    bool KeyOf(int id, engine::Vector3 at, std::uint16_t* out) const;

    Board sim_;
    std::optional<CameraView> camera_;
    std::vector<std::optional<Board>> alone_;            // per block: it among the stones alone
    std::unordered_map<std::uint64_t, bool> stoneFree_;  // (block, key) -> it can leave among the stones alone
    std::vector<SlideStep<float>> steps_;                // per block and axis, its push from rest
    std::vector<bool> movable_;                          // per block: on the board (and touchable, with a camera)
};

}  // namespace puzzle
