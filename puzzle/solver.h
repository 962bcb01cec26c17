// puzzle/solver.h — the exact, bounded search for the fewest moves that clear a level.
//
// Most levels are searched on a unit-grid model: every box of a block or stone must fill
// whole cells of a grid of unit cells (less a small gap, give or take a few hundredths) and
// every block must be turned by quarter turns, which is how levels are built. On that grid the
// block controller's rules (puzzle/slide_rules.h, over casts that walk lanes of cells) are
// exact and cheap: a block leaves along a direction when no cell of another block or stone lies
// in front of any of its cells (the level fits in the leave distance), and a slide stops in the
// cell before the nearest thing it meets (kStopGap short of it is still that cell). A level off
// the grid is searched over Board's own casts instead (puzzle/board_search.h).
// A hold may also stop a slide short, at any whole unit before that; those stops are searched
// too. Taking out a block that can leave is never worse than any other move: with it gone,
// every later move of the others is still possible or becomes a leave (its lane only clears,
// and a stop it gave can be reached by stopping short), and it stops hiding blocks from the
// camera; so where a block can leave, the search takes only that move. One move is one hold,
// so the fewest moves are (blocks) + (slides): the search (SlideSearch, puzzle/search_tables.h)
// is a breadth-first search over the number of slides in which leaving costs nothing (A* with
// the blocks left as its bound), over integer states (on the grid one cell index per block, in
// which blocks of the same shape are interchangeable), and it can be taken a slice at a time
// (LevelSolve). Every answer is replayed through Board's casts, the code the game runs, before
// it is reported. Proofs rest on the game's rules alone; the camera's touch test is a filter
// stated beside them.
//
// Owns nothing beyond one search; depends on puzzle/board.h (the replay) and puzzle/level.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/level.h"
#include "puzzle/board.h"

namespace puzzle {

// What the search may spend before it gives up.
struct SolverLimits {
    std::int64_t maxNodes = 3'000'000;  // states stored
    // Bytes of every table the search grows (the states, their index, the search's nodes and
    // queues), counted before each growth: the search never holds more. The default keeps a
    // whole `levels check` run under 384 MiB.
    std::size_t maxBytes = kDefaultSearchBytes;
    // When given and set (from another thread), the search stops at its next board, with the
    // verdict Unknown: the game is quitting and must not wait for it.
    const std::atomic<bool>* cancel = nullptr;
    static constexpr std::size_t kDefaultSearchBytes = 320u * 1024 * 1024;
};

enum class Verdict {
    Fewest,   // the fewest moves, proved
    Cleared,  // a way to clear it, not proved to be the fewest
    Cannot,   // proved: no way to clear it within the budget
    Unknown,  // the search ran out before it could tell
};

struct GridMove {
    int slot;        // a slot of the board (blocks grouped by shape, each group sorted by place)
    int dir;         // world direction 0..5: +x, -x, +y, -y, +z, -z
    int cells;       // 0: the block leaves; else it slides this many whole cells
    bool toContact;  // the slide ends at what it meets
};

// What the search over touchable moves alone found, where the way of the whole search moves a
// block that no camera turn touches: a filter beside the verdict, never part of its proof.
struct TouchFilter {
    Verdict verdict = Verdict::Unknown;  // Fewest, Cleared: `moves` moves clear it that way
    int moves = 0;
    std::string note;  // why it is Unknown, when that is not the budget
};

struct SolveResult {
    Verdict verdict = Verdict::Unknown;
    std::vector<Move> moves;     // the way found (Fewest, Cleared)
    std::vector<GridMove> path;  // the same on the grid (empty off the grid)
    std::int64_t nodes = 0;      // states stored
    std::string note;            // why the verdict is Unknown, when that is not the budget
    std::size_t peakBytes = 0;   // the most the search's tables held at once
    // With a camera: every move of `moves` is of a block that some camera turn touches.
    bool touchable = false;
    // With a camera, where the way found is not touchable and no touchable way of as many
    // moves was found: what the search over touchable moves found.
    std::optional<TouchFilter> overTouchable;
};

// The verdict as `levels check` prints it: "fewest 12 (proved)", "cleared in 14 (not proved
// fewest)", "cannot be cleared within the budget (proved)", "unknown: search budget reached";
// with a touch filter that differs, after "; ": "fewest 13 over touchable moves", "cleared in
// 15 over touchable moves (not proved fewest)", "no way over touchable moves within the
// budget" or "over touchable moves unknown: search budget reached".
std::string VerdictText(const SolveResult& r);
// The exit code of `levels check` for a level with this verdict: 0, 3, 1 and 4 (the touch
// filter does not change it).
int VerdictExitCode(Verdict v);

// A level on the unit grid, and the search over it.
class GridLevel {
public:
    // The grid model of `level`, or nothing (with the reason in `why`) when a box does not
    // fill whole cells, a block is not turned by quarter turns, or the level spans more than
    // the leave distance.
    static std::optional<GridLevel> From(const LevelData& level, std::string* why = nullptr);

    int blockCount() const { return static_cast<int>(blocks_.size()); }

    // A state: the anchor cell of the block in each slot, kRemoved for a block that left.
    using State = std::vector<std::uint16_t>;
    static constexpr std::uint16_t kRemoved = 0xFFFF;
    State Start() const;

    // Every move from `s`, leaves first.
    void Moves(const State& s, std::vector<GridMove>& out) const;
    // `s` after `m`.
    void Apply(State& s, const GridMove& m) const;

    // Decides the fewest moves within `maxMoves` (-1: no budget). `allowed(state, block)`, when
    // given, says whether the block in a slot may be moved in a state (the playable-move rule).
    SolveResult Solve(int maxMoves, const SolverLimits& limits = {}, const std::function<bool(const State&, int)>& allowed = {}) const;
    // The same from the board `start` (`moves` is then left empty; `path` holds the way).
    SolveResult SolveFrom(const State& start, int maxMoves, const SolverLimits& limits = {},
                          const std::function<bool(const State&, int)>& allowed = {}) const;

    // The moves of a solution as the block controller's moves (level block index, local axis).
    std::vector<Move> ToMoves(const std::vector<GridMove>& path) const;
    // Puts `sim`'s blocks where `s` has them; the block in slot `slot` is then the level's
    // block RealBlockOfSlot(slot) (blocks of one shape stand in for each other).
    void Place(const State& s, Board& sim) const;
    int RealBlockOfSlot(int slot) const { return blocks_[static_cast<std::size_t>(slot)].real; }

    // The grid as the fewest-slides search's model (SlideSearch, in solver.cpp).
    struct SearchModel;

private:
    struct GBlock {
        std::vector<int> cells;          // cell index offsets from the anchor
        int anchor = 0;                  // starting anchor cell
        int real = 0;                    // index in the level's blocks
        std::array<int, 6> localAxis{};  // controller axis (0..5) along each world direction
    };
    static constexpr std::int16_t kEmpty = -1, kStone = -2, kOutside = -3;
    int Index(int x, int y, int z) const { return (z * dims_[1] + y) * dims_[0] + x; }
    // Who holds each cell in `s`: a slot, or kEmpty, kStone, kOutside.
    void Fill(const State& s, std::vector<std::int16_t>& owner) const;
    // The moves of the block in `slot`.
    void SlotMoves(const State& s, const std::vector<std::int16_t>& owner, int slot, std::vector<GridMove>& out) const;
    // World offset from cell `from` to cell `to`.
    engine::Vector3 CellOffset(int from, int to) const;
    // Blocks of one shape sorted by anchor, so that equal boards share one key.
    void Canonical(State& s) const;

    int dims_[3] = {0, 0, 0};
    int stride_[6] = {0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> fixed_;             // per cell: 0 empty, 1 stone, 2 outside the grid
    std::vector<GBlock> blocks_;                  // in slot order: grouped by shape
    std::vector<std::pair<int, int>> shapeRuns_;  // [first, end) slots of one shape
    std::vector<int> runOf_;                      // slot -> its run
};

// The whole decision for a level, under the game's rules: the grid search, or, for a level
// off the unit grid, the search over Board's own casts (puzzle/board_search.h); each move of
// the way found replayed through Board's casts (a disagreement makes the verdict Unknown). The
// verdict never rests on the camera. With a camera given, the way is also tested for blocks
// that some camera turn touches (`touchable`); when it moves one that none does:
//   - with `searchTouchable`, a second search over touchable moves only (it tests every block
//     it moves, which costs far more) is a filter beside the verdict: a touchable way of as
//     many moves replaces `moves` (then `touchable`), else its answer is `overTouchable`;
//   - without it, the verdict is Unknown with the note "the way found moves a block no camera
//     turn touches": a caller that keeps only a proved fewest way the player can touch (the
//     generator) tells it by the verdict Fewest.
SolveResult SolveLevel(const LevelData& level, int maxMoves, const SolverLimits& limits = {}, const CameraView* camera = nullptr,
                       bool searchTouchable = true);

// SolveLevel's decision taken a slice at a time, for a caller that keeps a frame rate (the
// browser build without threads advances one a few milliseconds per frame): Advance expands
// at most about `boards` boards and is true once result() holds SolveLevel's answer.
class LevelSolve {
public:
    LevelSolve(const LevelData& level, int maxMoves, const SolverLimits& limits = {}, const CameraView* camera = nullptr,
               bool searchTouchable = true);
    ~LevelSolve();
    LevelSolve(const LevelSolve&) = delete;
    LevelSolve& operator=(const LevelSolve&) = delete;
    bool Advance(std::int64_t boards);
    bool done() const;
    const SolveResult& result() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How hard a level plays.
struct Difficulty {
    int slides = -1;        // sliding moves of a shortest way (-1: not decided)
    int chain = 0;          // rounds of taking out every block that can leave, from the start
    double firstMoves = 0;  // share of the possible first moves after which a win within the budget remains
    double randomWins = 0;  // share of random games won within the budget
};
// Measures a level that `solved` (SolveLevel's answer) decided. A random game drags a random
// block in a random one of its six directions, all the way, until the budget is spent. Off the
// unit grid only `slides` is measured.
Difficulty MeasureLevel(const LevelData& level, const SolveResult& solved, int games = 200, unsigned seed = 1);

// Replays `moves` from the start of `level` through Board; returns "" when every move does
// what it says and the board ends empty, else what went wrong ("move 3: ...").
std::string ReplayMoves(const LevelData& level, const std::vector<Move>& moves, const CameraView* camera = nullptr);

}  // namespace puzzle
