/*
 * Decides whether a level can be cleared within a move budget and in how few moves, and rates its
 * difficulty. LevelSolve first tries to build a GridLevel; when From refuses, it searches with
 * BoardSearchModel instead. Either model runs inside a ModelSearcher, which steps a SlideSearch
 * and turns the way found into moves of the level's own blocks. Those moves are replayed on a
 * Board before they count, and a camera can call for a second search over touchable moves. A grid
 * state holds one anchor per slot, sorted among blocks of the same shape, so a slot number holds
 * just for the board it was read from.
 */
#include "puzzle/solver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "engine/physics/box_sweep.h"
#include "puzzle/board_search.h"
#include "puzzle/search_tables.h"
#include "puzzle/slide_rules.h"

namespace puzzle {

using engine::Quaternion;
using engine::Vector3;

namespace {

// The verdict of `v` for a way of `moves` moves: "fewest 12", "cleared in 14", ...
std::string VerdictWords(Verdict v, std::size_t moves, const std::string& note, const char* over, const char* cannot) {
    switch (v) {
        case Verdict::Fewest: return "fewest " + std::to_string(moves) + over + (*over ? "" : " (proved)");
        case Verdict::Cleared: return "cleared in " + std::to_string(moves) + over + " (not proved fewest)";
        case Verdict::Cannot: return cannot;
        case Verdict::Unknown: break;
    }
    return std::string(*over ? "over touchable moves " : "") + (note.empty() ? "unknown: search budget reached" : "unknown: " + note);
}

}  // namespace

// When the result carries a touch filter, its verdict follows the main one after a semicolon, for
// example "cleared in 14 over touchable moves (not proved fewest)".
std::string VerdictText(const SolveResult& r) {
    std::string text = VerdictWords(r.verdict, r.moves.size(), r.note, "", "cannot be cleared within the budget (proved)");
    if (r.overTouchable)
        text += "; " + VerdictWords(r.overTouchable->verdict, static_cast<std::size_t>(r.overTouchable->moves), r.overTouchable->note,
                                    " over touchable moves", "no way over touchable moves within the budget");
    return text;
}

// Zero is kept for a proved fewest way; a way without that proof gives 3, so a script that tests
// for success does not take it for one. Proved impossibility gives 1, and an undecided search
// leaves the switch and gives 4.
int VerdictExitCode(Verdict v) {
    switch (v) {
        case Verdict::Fewest: return 0;
        case Verdict::Cleared: return 3;
        case Verdict::Cannot: return 1;
        case Verdict::Unknown: break;
    }
    return 4;
}

// ---- the grid model ------------------------------------------------------------------------

namespace {

// World unit directions in the grid's order: +x, -x, +y, -y, +z, -z.
const int kDirAxis[6] = {0, 0, 1, 1, 2, 2};
// Together with kDirAxis this makes a direction number equal to axis * 2, plus 1 when the sign is
// negative: direction 3 is axis 1 with sign -1, so -y. GridLevel::From uses that formula to index
// localAxis, so the tables and the formula must change together.
const int kDirSign[6] = {1, -1, 1, -1, 1, -1};

// The world axis (0..2) and sign that `v` lies along, or false when it is not a unit axis.
bool AxisOf(Vector3 v, int& axis, int& sign) {
    const float c[3] = {v.x, v.y, v.z};
    // One component must be within 0.001 of 1 or -1 and the other two, reached cyclically, within
    // 0.001 of 0. The tolerance absorbs the rounding of a rotation built from Euler angles. On
    // false, axis and sign are left untouched.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(std::fabs(c[i]) - 1) < 1e-3f && std::fabs(c[(i + 1) % 3]) < 1e-3f && std::fabs(c[(i + 2) % 3]) < 1e-3f) {
            axis = i;
            sign = c[i] > 0 ? 1 : -1;
            return true;
        }
    return false;
}

// Both ends are inclusive, so a single cell has lo equal to hi and a span is hi - lo + 1. The
// numbers are level cells and may be negative; forCells subtracts base to get grid coordinates.
struct CellBox {
    int lo[3], hi[3];
};

}  // namespace

// Works in stages, any of which can refuse: world boxes, the offset of the cells, whole cells, the
// padded grid, then the blocks sorted by shape. A refusal is an ordinary outcome: LevelSolve goes
// on with the other model and MeasureLevel returns just the slide count. The reason is dropped
// when `why` is null.
std::optional<GridLevel> GridLevel::From(const LevelData& level, std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::optional<GridLevel> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The world boxes: per block its pieces, then the stones.
    struct WorldBox {
        double lo[3], hi[3];
    };
    auto worldBox = [](const engine::BoxShape& shape, WorldBox& out) {
        engine::OrientedBox::FromShape(shape, "piece").WorldBounds(out.lo, out.hi);
    };
    auto quarterTurns = [](const Quaternion& q) {
        int axis, sign;
        return AxisOf(q * Vector3::right(), axis, sign) && AxisOf(q * Vector3::up(), axis, sign) &&
               AxisOf(q * Vector3::forward(), axis, sign);
    };
    const LevelBoxes placed = PlacedBoxesOf(level);
    std::vector<std::vector<WorldBox>> blockBoxes;
    std::vector<WorldBox> stoneBoxes;
    std::vector<std::array<int, 6>> localAxis;
    for (std::size_t b = 0; b < level.blocks.size(); ++b) {
        const BlockData& bd = level.blocks[b];
        const Quaternion q = Quaternion::Euler(bd.rotation);
        if (!quarterTurns(q)) return refuse("blocks[" + std::to_string(b) + "] is not turned by quarter turns");
        // The inverse of SlideAxes: indexed by grid direction, it gives the block's local axis. If
        // the block's forward points along world +x, axes[0] yields axis 0 and sign 1, so la[0] is
        // 0 (forward), and la[1] becomes 1 (back). ToMoves needs it to name pushes as the game
        // does.
        std::array<int, 6> la{};
        const auto axes = SlideAxes(q);
        for (int i = 0; i < kSlideAxisCount; ++i) {
            int axis, sign;
            // The result can be ignored because quarterTurns has already accepted these three
            // directions, and the same tolerances accept their negatives.
            AxisOf(axes[static_cast<std::size_t>(i)], axis, sign);
            la[static_cast<std::size_t>(axis * 2 + (sign > 0 ? 0 : 1))] = i;
        }
        localAxis.push_back(la);
        std::vector<WorldBox> boxes;
        for (const engine::BoxShape& shape : placed.blocks[b]) {
            WorldBox w;
            worldBox(shape, w);
            boxes.push_back(w);
        }
        blockBoxes.push_back(boxes);
    }
    for (std::size_t o = 0; o < level.obstacles.size(); ++o) {
        const ObstacleData& od = level.obstacles[o];
        const Quaternion q = Quaternion::Euler(od.rotation);
        if (!quarterTurns(q)) return refuse("obstacles[" + std::to_string(o) + "] is not turned by quarter turns");
        WorldBox w;
        worldBox(placed.stones[o], w);
        stoneBoxes.push_back(w);
    }
    // The offset below is read from the first block's first box, so this test has to come before
    // it.
    if (blockBoxes.empty()) return refuse("the level has no blocks");

    // The grid's offset per axis (cells start at whole or half units), from the first box.
    double offset[3];
    for (int i = 0; i < 3; ++i) {
        // `a` is the centre of the box's first cell. Rounded to the nearest half and stripped of
        // its whole part, it leaves 0 or 0.5: a low face at 0.02 gives 0.52, then 0.5. Using floor
        // keeps the result in that range for negative positions too, so -0.5 also gives 0.5.
        const double a = blockBoxes[0][0].lo[i] + 0.5;
        offset[i] = std::round(a * 2) / 2 - std::floor(std::round(a * 2) / 2);
    }
    // A box fills whole cells when each face lies at a cell boundary, up to 0.05 inside it or
    // 0.03 outside it (slides leave blocks a hundredth or two off their cells).
    static_assert(kStopGap < 0.03f, "a block stopped short of a cell boundary must still fill its cell");
    // Maps the faces to the first and last cell numbers. With offset 0.5, a box from 0.01 to 2.01
    // gives a = 0.01 and b = 1.01, so it fills cells 0 and 1, with both errors of a hundredth
    // inside the tolerances. The test ib < ia turns away a box too thin to hold one cell.
    auto cells = [&](const WorldBox& w, CellBox& c, std::string& fault) {
        for (int i = 0; i < 3; ++i) {
            const double a = w.lo[i] - offset[i] + 0.5, b = w.hi[i] - offset[i] - 0.5;
            const double ia = std::round(a), ib = std::round(b);
            if (a - ia < -0.03 || a - ia > 0.05 || ib - b < -0.03 || ib - b > 0.05 || ib < ia) {
                fault = "a box does not fill whole unit cells";
                return false;
            }
            c.lo[i] = static_cast<int>(ia);
            c.hi[i] = static_cast<int>(ib);
        }
        return true;
    };
    std::vector<std::vector<CellBox>> blockCells;
    std::vector<CellBox> stoneCells;
    // The extremes are swapped on purpose, so that the first cell box passed to grow replaces both
    // of them.
    int lo[3] = {INT_MAX, INT_MAX, INT_MAX}, hi[3] = {INT_MIN, INT_MIN, INT_MIN};
    // The largest span of a single block on each axis, at least 1. Stones do not count towards it,
    // since they do not move and need no room beyond the level.
    int extent[3] = {1, 1, 1};
    std::string fault;
    auto grow = [&](const CellBox& c) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c.lo[i]);
            hi[i] = std::max(hi[i], c.hi[i]);
        }
    };
    for (std::size_t b = 0; b < blockBoxes.size(); ++b) {
        std::vector<CellBox> cs;
        int blo[3] = {INT_MAX, INT_MAX, INT_MAX}, bhi[3] = {INT_MIN, INT_MIN, INT_MIN};
        for (const WorldBox& w : blockBoxes[b]) {
            CellBox c;
            if (!cells(w, c, fault)) return refuse("blocks[" + std::to_string(b) + "]: " + fault);
            grow(c);
            for (int i = 0; i < 3; ++i) {
                blo[i] = std::min(blo[i], c.lo[i]);
                bhi[i] = std::max(bhi[i], c.hi[i]);
            }
            cs.push_back(c);
        }
        for (int i = 0; i < 3; ++i) extent[i] = std::max(extent[i], bhi[i] - blo[i] + 1);
        blockCells.push_back(cs);
    }
    for (std::size_t o = 0; o < stoneBoxes.size(); ++o) {
        CellBox c;
        if (!cells(stoneBoxes[o], c, fault)) return refuse("obstacles[" + std::to_string(o) + "]: " + fault);
        grow(c);
        stoneCells.push_back(c);
    }
    // With at most 20 cells on an axis, two cells of the starting level lie at most 19 apart, so
    // at the start a stopper in line with a piece is within the leave distance.
    for (int i = 0; i < 3; ++i)
        if (hi[i] - lo[i] + 1 > static_cast<int>(kLeaveDistance)) return refuse("the level spans more than the leave distance");

    // The grid: the level's cells, room for a block to slide past the outermost stopper by its
    // own size, and one border layer that stands for "outside".
    GridLevel g;
    int base[3];
    // For level cells 0 to 4 and an extent of 3, base is -4 and the dimension is 5 + 6 + 2 = 13.
    // Cell 0 then lands on index 4 and cell 4 on index 8, with three free cells on either side and
    // the border at 0 and 12.
    for (int i = 0; i < 3; ++i) {
        base[i] = lo[i] - extent[i] - 1;
        g.dims_[i] = hi[i] - lo[i] + 1 + 2 * extent[i] + 2;
    }
    const long total = static_cast<long>(g.dims_[0]) * g.dims_[1] * g.dims_[2];
    // Anchors are stored as 16-bit cell indices, and kRemoved marks a block that left. Keeping the
    // cell count at or below kRemoved ensures that no real cell has that value.
    if (total >= kRemoved) return refuse("the level is too large for the grid search");
    const int strides[3] = {1, g.dims_[0], g.dims_[0] * g.dims_[1]};
    // Adding stride_[d] to a cell index moves one cell along direction d. In a grid of 13 by 9 by
    // 9 the strides are 1, 13 and 117, so direction 3 (-y) is -13.
    for (int d = 0; d < 6; ++d) g.stride_[d] = kDirSign[d] * strides[kDirAxis[d]];
    // Each entry is 0 for a cell that blocks may use, 1 for a stone and 2 for the border. Fill and
    // MustSlide rely on these numbers.
    g.fixed_.assign(static_cast<std::size_t>(total), 0);
    // The casts walk the flat array by stride alone, so the border is what ends a cast that meets
    // nothing. Without it an index would run on from the end of one row into the next.
    for (int z = 0; z < g.dims_[2]; ++z)
        for (int y = 0; y < g.dims_[1]; ++y)
            for (int x = 0; x < g.dims_[0]; ++x)
                if (x == 0 || y == 0 || z == 0 || x == g.dims_[0] - 1 || y == g.dims_[1] - 1 || z == g.dims_[2] - 1)
                    g.fixed_[static_cast<std::size_t>(g.Index(x, y, z))] = 2;
    auto forCells = [&](const CellBox& c, auto&& f) {
        for (int z = c.lo[2]; z <= c.hi[2]; ++z)
            for (int y = c.lo[1]; y <= c.hi[1]; ++y)
                for (int x = c.lo[0]; x <= c.hi[0]; ++x) f(g.Index(x - base[0], y - base[1], z - base[2]));
    };
    for (const CellBox& c : stoneCells) forCells(c, [&](int i) { g.fixed_[static_cast<std::size_t>(i)] = 1; });

    // Blocks: their cells as offsets from the lowest one (the anchor), grouped by shape.
    struct Raw {
        // Cell indices relative to the block's lowest one, in rising order and starting with 0.
        // They do not depend on where the block stands, so two blocks of the same shape and turn
        // have equal lists.
        std::vector<int> offsets;
        int anchor;
        int real;
    };
    std::vector<Raw> raw;
    for (std::size_t b = 0; b < blockCells.size(); ++b) {
        std::vector<int> idx;
        for (const CellBox& c : blockCells[b]) forCells(c, [&](int i) { idx.push_back(i); });
        std::sort(idx.begin(), idx.end());
        // Pieces of one block may cover the same cell. Dropping the repeats gives blocks with
        // equal cells equal offsets however they are cut into pieces, and keeps a block from
        // clashing with itself in the shared-cell check below.
        idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
        for (int i : idx)
            if (g.fixed_[static_cast<std::size_t>(i)] == 1) return refuse("blocks[" + std::to_string(b) + "] overlaps a stone");
        Raw r{{}, idx[0], static_cast<int>(b)};
        for (int i : idx) r.offsets.push_back(i - idx[0]);
        raw.push_back(r);
    }
    // Brings equal shapes next to each other, which the runs below depend on. From here on a slot
    // is a position in this order, and `real` leads back to the block's number in the level.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.offsets < b.offsets; });
    for (std::size_t j = 0; j < raw.size(); ++j) {
        GBlock gb;
        gb.cells = raw[j].offsets;
        gb.anchor = raw[j].anchor;
        gb.real = raw[j].real;
        gb.localAxis = localAxis[static_cast<std::size_t>(raw[j].real)];
        // A run is a half-open range of slots with one shape. For shapes A, A, B the runs become
        // {0, 2} and {2, 3}, and runOf_ holds 0, 0, 1.
        if (j == 0 || raw[j].offsets != raw[j - 1].offsets) g.shapeRuns_.push_back({static_cast<int>(j), static_cast<int>(j)});
        g.shapeRuns_.back().second = static_cast<int>(j) + 1;
        g.runOf_.push_back(static_cast<int>(g.shapeRuns_.size()) - 1);
        g.blocks_.push_back(std::move(gb));
    }
    {
        // No two blocks may share a cell.
        std::vector<std::uint8_t> seen(g.fixed_.size(), 0);
        for (const GBlock& b : g.blocks_)
            for (int c : b.cells) {
                // The post-increment lets the first block through on a cell and refuses the
                // second. The later code depends on this: a cell has room for one owner, and
                // ToMoves tells blocks apart by their anchors.
                if (seen[static_cast<std::size_t>(b.anchor + c)]++) return refuse("two blocks share a cell");
            }
    }
    return g;
}

GridLevel::State GridLevel::Start() const {
    State s;
    for (const GBlock& b : blocks_) s.push_back(static_cast<std::uint16_t>(b.anchor));
    Canonical(s);
    return s;
}

// Boards that differ just by swapping blocks of one shape get the same key, so the search does not
// visit them twice. A run {57, 40} becomes {40, 57}. Cell indices are below kRemoved, so blocks
// that left sort to the end of their run.
void GridLevel::Canonical(State& s) const {
    for (const auto& [f, e] : shapeRuns_)
        if (e - f > 1) std::sort(s.begin() + f, s.begin() + e);
}

void GridLevel::Fill(const State& s, std::vector<std::int16_t>& owner) const {
    owner.resize(fixed_.size());
    // Writes the stones, the border and the free cells first, then lays the blocks still on the
    // board over them. Every entry is rewritten, so the caller can reuse the buffer from board to
    // board.
    for (std::size_t i = 0; i < fixed_.size(); ++i) owner[i] = fixed_[i] == 0 ? kEmpty : fixed_[i] == 1 ? kStone : kOutside;
    for (std::size_t j = 0; j < s.size(); ++j) {
        if (s[j] == kRemoved) continue;
        for (int c : blocks_[j].cells) owner[static_cast<std::size_t>(s[j] + c)] = static_cast<std::int16_t>(j);
    }
}

// For each direction, adds either one leave or the possible slides. `owner` must have been filled
// from the same state, because the casts tell the block's own cells from others by comparing with
// its slot number.
void GridLevel::SlotMoves(const State& s, const std::vector<std::int16_t>& owner, int slot, std::vector<GridMove>& out) const {
    const int anchor = s[static_cast<std::size_t>(slot)];
    const std::vector<int>& cells = blocks_[static_cast<std::size_t>(slot)].cells;
    const int pieces = static_cast<int>(cells.size());
    for (int d = 0; d < 6; ++d) {
        const int step = stride_[d];
        // The slide rules' cast of one cell: the whole free cells in front of it before a cell
        // of another block or a stone (its own block's cells let it through; the border is open).
        auto cast = [&](int piece, int reach, int& freeCells) {
            // Own cells count as free, and the smallest count wins. For a block on cells 0 and 1
            // with a stone at 4, the rear cell counts 3 and the front cell 2, so the block slides
            // 2. The starting reach is the largest int, which `t` does not get near because the
            // border ends the walk.
            int j = anchor + cells[static_cast<std::size_t>(piece)] + step, t = 0;
            while (owner[static_cast<std::size_t>(j)] == kEmpty || owner[static_cast<std::size_t>(j)] == slot) {
                if (++t > reach) return false;
                j += step;
            }
            if (owner[static_cast<std::size_t>(j)] == kOutside) return false;
            freeCells = t;
            return true;
        };
        SlideStep<int> slide;
        if (LeavesElseSlides(pieces, cast, slide)) {
            out.push_back({slot, d, 0, true});
            continue;
        }
        // Shorter stops are moves as well, since a block parked midway can open or close other
        // paths. With 3 free cells the moves are 3, 2 and 1, and just the first has toContact set.
        // A block already in contact has distance 0 and adds nothing.
        for (int k = slide.distance; k >= 1; --k) out.push_back({slot, d, k, k == slide.distance});
    }
}

void GridLevel::Moves(const State& s, std::vector<GridMove>& out) const {
    std::vector<std::int16_t> owner;
    Fill(s, owner);
    out.clear();
    for (int j = 0; j < static_cast<int>(s.size()); ++j)
        if (s[static_cast<std::size_t>(j)] != kRemoved) SlotMoves(s, owner, j, out);
    // Slides cover at least one cell, so a count of 0 can stand for a leave. The partition puts
    // the leaves first and keeps the order within both groups.
    std::stable_partition(out.begin(), out.end(), [](const GridMove& m) { return m.cells == 0; });
}

void GridLevel::Apply(State& s, const GridMove& m) const {
    std::uint16_t& a = s[static_cast<std::size_t>(m.slot)];
    // The index moves by whole strides, and Canonical may then carry the anchor to another slot of
    // its run. After this call m.slot, and moves generated earlier for this state, may name a
    // different block.
    a = m.cells == 0 ? kRemoved : static_cast<std::uint16_t>(a + m.cells * stride_[m.dir]);
    Canonical(s);
}

// Undoes the flat index: with dimensions 13, 9, 9, index 135 is x = 5, y = 1, z = 1, because 135 =
// 117 + 13 + 5. Cells are one unit wide, so the differences are already world units.
Vector3 GridLevel::CellOffset(int from, int to) const {
    auto xyz = [&](int i, int out[3]) {
        out[0] = i % dims_[0];
        out[1] = (i / dims_[0]) % dims_[1];
        out[2] = i / (dims_[0] * dims_[1]);
    };
    int a[3], b[3];
    xyz(from, a);
    xyz(to, b);
    return {static_cast<float>(b[0] - a[0]), static_cast<float>(b[1] - a[1]), static_cast<float>(b[2] - a[2])};
}

void GridLevel::Place(const State& s, Board& sim) const {
    for (std::size_t j = 0; j < s.size(); ++j) {
        const int real = blocks_[j].real;
        if (s[j] == kRemoved) {
            sim.Place(real, sim.StartPosition(real), false);
            continue;
        }
        // The shift is a whole number of cells added to the block's start position, so a start
        // slightly off its cell stays off by the same amount. Sorting may have given this slot the
        // anchor of another block in its run; as their shapes are equal, the same cells are
        // filled.
        sim.Place(real, sim.StartPosition(real) + CellOffset(blocks_[j].anchor, s[j]), true);
    }
}

// ---- the search ----------------------------------------------------------------------------

SolveResult GridLevel::Solve(int maxMoves, const SolverLimits& limits, const std::function<bool(const State&, int)>& allowed) const {
    return SolveFrom(Start(), maxMoves, limits, allowed);
}

// The grid as SlideSearch's model: keys are states, moves grid moves, `allowed` the
// playable-move rule when given.
struct GridLevel::SearchModel {
    using Move = GridMove;
    SearchModel(const GridLevel& grid, std::function<bool(const State&, int)> allow)
        : g(grid), allowed(std::move(allow)), stoneFree(grid.shapeRuns_.size()) {}
    std::size_t width() const { return g.blocks_.size(); }
    static bool Slides(const GridMove& m) { return m.cells != 0; }

    // A block that could not leave from where it stands even with every other block gone
    // (stones close each of its ways) must slide at least once.
    int MustSlide(const std::uint16_t* st, SearchBudget& budget) {
        // Counts the blocks that need at least one slide whatever the others do. Other blocks can
        // just add stoppers, so a block shut in by stones alone stays shut in until it moves. Each
        // slide moves one block, so the sum is a lower bound on the slides still to come.
        int h = 0;
        for (std::size_t j = 0; j < width(); ++j) {
            if (st[j] == kRemoved) continue;
            // The answer depends on shape and anchor alone, since the stones are fixed, so all
            // blocks of a run share one table across all boards of the search.
            std::vector<std::int8_t>& memo = stoneFree[static_cast<std::size_t>(g.runOf_[j])];
            if (memo.empty()) {
                (void)budget.Take(g.fixed_.size());  // small; a refusal still ends the search
                memo.assign(g.fixed_.size(), -1);
            }
            std::int8_t& f = memo[st[j]];
            if (f < 0) {
                // Storing 0 first both records the answer for a block with no way out and lets the
                // loop stop at the first direction that sets it to 1.
                f = 0;
                const std::vector<int>& cells = g.blocks_[j].cells;
                for (int d = 0; d < 6 && !f; ++d) {
                    // A cell's cast when only the stones stand.
                    auto cast = [&](int piece, int reach, int& freeCells) {
                        int i = st[j] + cells[static_cast<std::size_t>(piece)] + g.stride_[d], t = 0;
                        while (g.fixed_[static_cast<std::size_t>(i)] == 0) {
                            if (++t > reach) return false;
                            i += g.stride_[d];
                        }
                        if (g.fixed_[static_cast<std::size_t>(i)] != 1) return false;
                        freeCells = t;
                        return true;
                    };
                    // CanLeave casts up to 20 cells: a stone after 20 free cells still blocks the
                    // way and one after 21 does not. SlotMoves draws the same line through
                    // LeavesElseSlides, so the bound and the moves agree.
                    f = CanLeave<int>(static_cast<int>(cells.size()), cast) ? 1 : 0;
                }
            }
            h += f ? 0 : 1;
        }
        return h;
    }

    // Fills `moves` and, in the same order, `children` with width() key numbers per move, so child
    // i starts at i * width(). With `slides` false the caller gets a leave or nothing.
    void Expand(const std::uint16_t* k, bool slides, std::vector<GridMove>& moves, std::vector<std::uint16_t>& children) {
        s.assign(k, k + width());
        g.Fill(s, owner);
        moves.clear();
        children.clear();
        // The playable-move rule is asked once per slot, before any cast. The leave chosen below
        // is therefore also one that the rule permits.
        for (int j = 0; j < static_cast<int>(width()); ++j)
            if (s[static_cast<std::size_t>(j)] != kRemoved && (!allowed || allowed(s, j))) g.SlotMoves(s, owner, j, moves);
        // Taking out a block that can leave is never worse than any other move (see the
        // header): when one can, that one leave is the only move.
        for (const GridMove& m : moves)
            if (m.cells == 0) {
                // The braces copy m before the vector that holds it is overwritten. The loop has
                // to end here, because the assignment replaces the elements it is walking over.
                moves = {m};
                break;
            }
        // If a leave had been found it would now be the sole entry, so a first move that slides
        // means all of them do.
        if (!slides && !moves.empty() && moves[0].cells != 0) moves.clear();
        for (const GridMove& m : moves) {
            child = s;
            g.Apply(child, m);
            children.insert(children.end(), child.begin(), child.end());
        }
    }

    // Held by reference: the grid has to outlive the model.
    const GridLevel& g;
    std::function<bool(const State&, int)> allowed;
    std::vector<std::vector<std::int8_t>> stoneFree;  // per shape, per cell: can leave with only the stones (-1: not asked)
    // This buffer and the two states below are scratch space, overwritten by each Expand and kept
    // as members so that their memory is reused.
    std::vector<std::int16_t> owner;
    State s, child;
};

namespace {

// A finished search's verdict, counts and way (`path`); a search out of budget tries a quick way.
template <class Search>
SolveResult Outcome(Search& search, std::vector<typename Search::MoveT>& path) {
    using Status = typename Search::Status;
    SolveResult r;
    r.nodes = search.nodes();
    r.peakBytes = search.peakBytes();
    path.clear();
    // Each block leaves exactly once on a way that clears the board, so the fewest slides also
    // mean the fewest moves. A search that stopped early proves nothing about that, which is why a
    // quick way earns just Cleared; without one the verdict stays as it was constructed.
    switch (search.status()) {
        case Status::Found:
            r.verdict = Verdict::Fewest;
            path = search.Path();
            break;
        case Status::Exhausted: r.verdict = Verdict::Cannot; break;
        case Status::Cancelled: r.note = "the search was stopped"; break;
        case Status::OutOfBudget:
        case Status::Running:
            // A quick way through, if there is one, still shows the level can be cleared.
            path = search.QuickWay();
            if (!path.empty()) r.verdict = Verdict::Cleared;
            break;
    }
    return r;
}

// A result with just this verdict.
SolveResult Decided(Verdict v) {
    SolveResult r;
    r.verdict = v;
    return r;
}

// Both models mark a block that left as the search does.
static_assert(GridLevel::kRemoved == SlideSearch<GridLevel::SearchModel>::kGone && BoardSearchModel::kGone == GridLevel::kRemoved);

// Blocks on a board of `key` (kRemoved for every number of a block that left).
int Present(const std::vector<std::uint16_t>& key, std::size_t perBlock) {
    int n = 0;
    // Looks at the first number of each block. A key of 9 numbers with 3 per block is read at 0, 3
    // and 6.
    for (std::size_t i = 0; i < key.size(); i += perBlock) n += key[i] != GridLevel::kRemoved;
    return n;
}

// The most slides within `maxMoves` for `left` blocks (each needs a move of its own to leave):
// INT_MAX without a budget, -1 when the budget cannot take them out at all.
int SlidesWithin(int maxMoves, int left) { return maxMoves < 0 ? INT_MAX : maxMoves - left; }

}  // namespace

// Expects a path that begins at Start(). Suppose blocks 2 and 5 share a shape and stand at 40 and
// 57: when slot 0 moves by 26 to 66, the state sorts to {57, 66} and slot 0 now means block 5. The
// anchors kept per real block resolve this.
std::vector<Move> GridLevel::ToMoves(const std::vector<GridMove>& path) const {
    // Slots name blocks by shape and place; follow the level's own blocks through the moves.
    std::vector<int> realAnchor(blocks_.size());
    for (const GBlock& b : blocks_) realAnchor[static_cast<std::size_t>(b.real)] = b.anchor;
    std::vector<std::array<int, 6>> axes(blocks_.size());
    for (const GBlock& b : blocks_) axes[static_cast<std::size_t>(b.real)] = b.localAxis;
    State s = Start();
    std::vector<Move> out;
    for (const GridMove& m : path) {
        const int anchor = s[static_cast<std::size_t>(m.slot)];
        const auto [f, e] = shapeRuns_[static_cast<std::size_t>(runOf_[static_cast<std::size_t>(m.slot)])];
        int real = -1;
        // Looking through the slot's own run is enough, and the match is unique: an anchor is a
        // cell of its block, and no two blocks share a cell.
        for (int j = f; j < e && real < 0; ++j)
            if (realAnchor[static_cast<std::size_t>(blocks_[static_cast<std::size_t>(j)].real)] == anchor)
                real = blocks_[static_cast<std::size_t>(j)].real;
        Move sm{real, axes[static_cast<std::size_t>(real)][static_cast<std::size_t>(m.dir)], m.cells == 0, static_cast<float>(m.cells),
                m.toContact};
        out.push_back(sm);
        // Has to use the anchor read before Apply, which may reorder the slots. A block that left
        // gets -1, which matches no cell index.
        realAnchor[static_cast<std::size_t>(real)] = m.cells == 0 ? -1 : anchor + m.cells * stride_[m.dir];
        Apply(s, m);
    }
    return out;
}

// ---- difficulty ----------------------------------------------------------------------------

Difficulty MeasureLevel(const LevelData& level, const SolveResult& solved, int games, unsigned seed) {
    Difficulty d;
    // Slides are counted from a proved fewest way alone; another way could contain needless ones
    // and overstate the level.
    if (solved.verdict == Verdict::Fewest)
        d.slides = static_cast<int>(std::count_if(solved.moves.begin(), solved.moves.end(), [](const Move& m) { return !m.leaves; }));
    std::optional<GridLevel> grid = GridLevel::From(level);
    if (!grid) return d;  // off the grid only the slides are measured
    const GridLevel& g = *grid;
    const GridLevel::State start = g.Start();
    auto empty = [](const GridLevel::State& s) {
        return std::all_of(s.begin(), s.end(), [](std::uint16_t a) { return a == GridLevel::kRemoved; });
    };
    // Rounds of taking out everything that can leave.
    std::vector<GridMove> moves;
    for (GridLevel::State s = start;;) {
        g.Moves(s, moves);
        bool any = false;
        // Leaves are judged on `s` but taken out of `next`, so one round removes exactly the
        // blocks that were free at its start. The copy is not sorted inside the loop, because that
        // would shift the slots that the remaining moves refer to. A block free in several
        // directions is simply marked again.
        GridLevel::State next = s;
        for (const GridMove& m : moves)
            if (m.cells == 0) {
                next[static_cast<std::size_t>(m.slot)] = GridLevel::kRemoved;
                any = true;
            }
        if (!any) break;
        ++d.chain;
        s = next;
        if (empty(s)) break;
    }
    const int budget = level.totalMoveCount;
    // First moves that keep a win within the budget.
    g.Moves(start, moves);
    SolverLimits small;
    // The cap applies to each first move separately. A search that ends undecided is not counted
    // as keeping a win, so the share below can come out low on hard levels.
    small.maxNodes = 200'000;
    int keep = 0;
    const bool clearable = solved.verdict == Verdict::Fewest || solved.verdict == Verdict::Cleared;
    for (const GridMove& m : moves) {
        // A leave keeps every way open (it is never worse than another move).
        if (m.cells == 0 && clearable) {
            ++keep;
            continue;
        }
        GridLevel::State s = start;
        g.Apply(s, m);
        const SolveResult r = empty(s) ? Decided(Verdict::Fewest) : g.SolveFrom(s, budget < 0 ? -1 : budget - 1, small);
        keep += r.verdict == Verdict::Fewest || r.verdict == Verdict::Cleared;
    }
    // Every stopping distance is a move of its own here, so a block with a long free path weighs
    // more than one with a short path. With 9 of 12 moves keeping a win the share is 0.75.
    d.firstMoves = moves.empty() ? 0 : static_cast<double>(keep) / static_cast<double>(moves.size());
    // Random drags.
    const int limit = budget < 0 ? 4 * g.blockCount() + 16 : budget;
    // The xorshift below would stay at zero for good if it started there; adding 1 makes seed 0
    // start from 1. One stream serves all games, so the same seed and game count repeat the same
    // result.
    std::uint64_t x = seed * 2654435761ull + 1;
    auto next = [&](std::uint64_t n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<int>(x % n);
    };
    int wins = 0;
    std::vector<GridMove> all;
    for (int game = 0; game < games; ++game) {
        GridLevel::State s = start;
        for (int move = 0; move < limit && !empty(s); ++move) {
            std::vector<int> present;
            for (std::size_t j = 0; j < s.size(); ++j)
                if (s[j] != GridLevel::kRemoved) present.push_back(static_cast<int>(j));
            const int slot = present[static_cast<std::size_t>(next(present.size()))];
            const int dir = next(6);
            g.Moves(s, all);
            // A drag goes as far as it can, so partial slides are passed over. A block that cannot
            // move in the chosen direction matches nothing, yet the drag still uses up a move. The
            // loop stops after Apply because `all` describes the board before it.
            for (const GridMove& m : all)
                if (m.slot == slot && m.dir == dir && (m.cells == 0 || m.toContact)) {
                    g.Apply(s, m);
                    break;
                }
        }
        wins += empty(s);
    }
    d.randomWins = games > 0 ? static_cast<double>(wins) / games : 0;
    return d;
}

// ---- the whole decision --------------------------------------------------------------------

std::string ReplayMoves(const LevelData& level, const std::vector<Move>& moves, const CameraView* camera) {
    Board sim(level);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const std::string at = "move " + std::to_string(i + 1) + " (block " + std::to_string(m.block) + " " + SlideAxisName(m.axis) + ")";
        if (m.block < 0 || m.block >= sim.blockCount() || !sim.present(m.block)) return at + ": the block is not on the board";
        if (camera && !sim.Touchable(m.block, *camera)) return at + ": the block cannot be touched from any camera turn";
        const bool free = sim.CanLeave(m.block, m.axis);
        if (m.leaves) {
            if (!free) return at + ": the block cannot leave that way";
            sim.Apply(m);
            continue;
        }
        // A push in a free direction takes the block off the board, so a slide there cannot be
        // played as written.
        if (free) return at + ": the block would leave instead of sliding";
        const float limit = sim.SlideLimit(m.block, m.axis);
        // The grid counts whole cells while the board's casts stop a gap short: 3 free cells come
        // out near 2.99, which the 0.1 tolerance accepts. A slide that stops early must end
        // strictly before the contact, as 2 does here.
        if (m.toContact ? std::fabs(limit - m.distance) > 0.1f : !(m.distance < limit)) return at + ": the slide does not stop there";
        sim.Apply(m);
    }
    if (sim.remaining() != 0) return "the moves leave " + std::to_string(sim.remaining()) + " blocks on the board";
    return "";
}

namespace {

// One search under way, of either model, stepped by LevelSolve.
class Searcher {
public:
    virtual ~Searcher() = default;
    // True once the search has ended.
    virtual bool Advance(std::int64_t boards) = 0;
    // The verdict, counts and way of the ended search.
    virtual SolveResult Finish() = 0;
};

template <class Model>
class ModelSearcher final : public Searcher {
public:
    using Settle = std::function<void(SolveResult&, std::vector<typename Model::Move>&&)>;
    // From `start` (`perBlock` key numbers per block) within `maxMoves`; `settle` puts the way
    // found into the result.
    ModelSearcher(std::unique_ptr<Model> model, const std::vector<std::uint16_t>& start, std::size_t perBlock, int maxMoves,
                  const SolverLimits& limits, Settle settle)
        : model_(std::move(model)), settle_(std::move(settle)) {
        // A negative slide count leaves search_ null. Advance then reports the end at once and
        // Finish answers Cannot.
        const int maxSlides = SlidesWithin(maxMoves, Present(start, perBlock));
        if (maxSlides >= 0)
            search_ =
                std::make_unique<SlideSearch<Model>>(*model_, start, maxSlides, maxMoves, limits.maxNodes, limits.maxBytes, limits.cancel);
    }
    bool Advance(std::int64_t boards) override { return !search_ || search_->Advance(boards); }
    SolveResult Finish() override {
        if (!search_) return Decided(Verdict::Cannot);  // every block needs a move of its own
        std::vector<typename Model::Move> path;
        SolveResult r = Outcome(*search_, path);
        settle_(r, std::move(path));
        return r;
    }

private:
    std::unique_ptr<Model> model_;
    // Built on *model_ and declared after it, so that it is destroyed first.
    std::unique_ptr<SlideSearch<Model>> search_;
    Settle settle_;
};

bool Clears(const SolveResult& r) { return r.verdict == Verdict::Fewest || r.verdict == Verdict::Cleared; }

}  // namespace

// The raw path is returned for any start, but level moves are filled in just when the start is the
// level's own, because ToMoves follows the blocks from there. The comparison is exact, so `start`
// should be in canonical order.
SolveResult GridLevel::SolveFrom(const State& start, int maxMoves, const SolverLimits& limits,
                                 const std::function<bool(const State&, int)>& allowed) const {
    ModelSearcher<SearchModel> search(std::make_unique<SearchModel>(*this, allowed), start, 1, maxMoves, limits,
                                      [this, fromStart = start == Start()](SolveResult& r, std::vector<GridMove>&& path) {
                                          r.path = std::move(path);
                                          if (fromStart) r.moves = ToMoves(r.path);
                                      });
    search.Advance(std::numeric_limits<std::int64_t>::max());
    return search.Finish();
}

// Runs up to two searches in turn: first over all moves, then, if the way found uses an
// untouchable block and searchTouchable is set, over touchable moves. The searches point into
// `grid`, `touchBoard` and `camera`, so Impl must stay in place while one is alive; `search` is
// declared after them and is destroyed before them.
struct LevelSolve::Impl {
    LevelData level;
    int maxMoves;
    SolverLimits limits;
    std::optional<CameraView> camera;
    bool searchTouchable;
    std::optional<GridLevel> grid;
    std::unique_ptr<Board> touchBoard;  // the grid's boards, placed for the touch test
    std::unique_ptr<Searcher> search;
    bool overTouchable = false;  // the search under way is the touch filter's
    bool done = false;
    SolveResult result;

    // The search of the whole game's rules, or, with `touchableOnly`, over touchable moves.
    std::unique_ptr<Searcher> MakeSearch(bool touchableOnly) {
        // Dereferencing the camera is valid here because NextStage asks for touchable moves after
        // it has checked that there is one.
        const CameraView* view = touchableOnly ? &*camera : nullptr;
        if (!grid) {
            auto model = std::make_unique<BoardSearchModel>(level, view);
            const std::vector<std::uint16_t> start = model->Start();
            // The pointer stays good after the move below, since the searcher that takes over the
            // model also owns the function that uses it.
            const BoardSearchModel* m = model.get();
            return std::make_unique<ModelSearcher<BoardSearchModel>>(
                std::move(model), start, 3, maxMoves, limits,
                [m](SolveResult& r, std::vector<BoardStep>&& path) { r.moves = m->ToMoves(path); });
        }
        std::function<bool(const GridLevel::State&, int)> allowed;
        if (view) {
            touchBoard = std::make_unique<Board>(level);
            allowed = [this, g = &*grid](const GridLevel::State& s, int slot) {
                // A grid state knows cells but not what a camera sees, so the whole board is set
                // up again for each slot that is asked about.
                g->Place(s, *touchBoard);
                return touchBoard->Touchable(g->RealBlockOfSlot(slot), *camera);
            };
        }
        return std::make_unique<ModelSearcher<GridLevel::SearchModel>>(std::make_unique<GridLevel::SearchModel>(*grid, allowed),
                                                                       grid->Start(), 1, maxMoves, limits,
                                                                       [g = &*grid](SolveResult& r, std::vector<GridMove>&& path) {
                                                                           r.path = std::move(path);
                                                                           r.moves = g->ToMoves(r.path);
                                                                       });
    }

    // The ended search's answer, its way replayed through Board's casts (with the camera's
    // test too for the touch filter).
    SolveResult Replayed() {
        // A way counts after it has passed the board's own casts. If the replay fails, the verdict
        // drops to Unknown and the way is cleared, so no caller receives moves that the board
        // rejected.
        SolveResult r = search->Finish();
        if (!Clears(r)) return r;
        const std::string fault = ReplayMoves(level, r.moves, overTouchable ? &*camera : nullptr);
        if (!fault.empty()) {
            r.verdict = Verdict::Unknown;
            r.note = std::string(grid ? "the grid model" : "the search") + " and the game's casts disagree at " + fault;
            r.moves.clear();
            r.path.clear();
        }
        return r;
    }

    void NextStage() {
        SolveResult r = Replayed();
        if (overTouchable) {
            // The counts of both searches add up, while the memory peak is the larger of the two.
            result.nodes += r.nodes;
            result.peakBytes = std::max(result.peakBytes, r.peakBytes);
            // An equally long touchable way replaces the first one, and the verdict already in
            // `result` still fits it. Otherwise the first way stays, and the second search's
            // answer is reported beside it in overTouchable.
            if (Clears(r) && r.moves.size() == result.moves.size()) {
                result.moves = std::move(r.moves);  // a touchable way of as many moves
                result.path = std::move(r.path);
                result.touchable = true;
            } else {
                result.overTouchable = TouchFilter{r.verdict, static_cast<int>(r.moves.size()), r.note};
            }
            done = true;
            return;
        }
        result = std::move(r);
        done = true;
        if (!camera || !Clears(result)) return;  // fewer moves cannot do more
        // The way already found may happen to be touchable throughout, and replaying it costs far
        // less than a second search.
        result.touchable = ReplayMoves(level, result.moves, &*camera).empty();
        if (result.touchable) return;
        if (!searchTouchable) {
            result.verdict = Verdict::Unknown;
            result.note = "the way found moves a block no camera turn touches";
            result.moves.clear();
            result.path.clear();
            return;
        }
        // Replayed and the next call of NextStage read this flag to tell the stages apart. Setting
        // done back to false makes Advance go on with the new search.
        overTouchable = true;
        search = MakeSearch(true);
        done = false;
    }
};

LevelSolve::LevelSolve(const LevelData& level, int maxMoves, const SolverLimits& limits, const CameraView* camera, bool searchTouchable)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.level = level;
    m.maxMoves = maxMoves;
    m.limits = limits;
    if (camera) m.camera = *camera;
    m.searchTouchable = searchTouchable;
    m.grid = GridLevel::From(level);
    // Comes last because MakeSearch reads the level, budget, limits and grid stored above.
    m.search = m.MakeSearch(false);
}

LevelSolve::~LevelSolve() = default;

// `boards` is handed to the search as the amount of work for this call, so a caller can spread a
// solve over many calls. When the first search ends and a second one begins, this still returns
// false. Once done, further calls change nothing.
bool LevelSolve::Advance(std::int64_t boards) {
    if (!impl_->done && impl_->search->Advance(boards)) impl_->NextStage();
    return impl_->done;
}

bool LevelSolve::done() const { return impl_->done; }

const SolveResult& LevelSolve::result() const { return impl_->result; }

SolveResult SolveLevel(const LevelData& level, int maxMoves, const SolverLimits& limits, const CameraView* camera, bool searchTouchable) {
    LevelSolve solve(level, maxMoves, limits, camera, searchTouchable);
    // One call may end just the first of two searches, hence the loop.
    while (!solve.Advance(std::numeric_limits<std::int64_t>::max())) {}
    return solve.result();
}

}  // namespace puzzle
