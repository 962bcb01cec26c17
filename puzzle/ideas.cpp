/*
 * Measures which ideas a solved level asks for and turns idea sets to and from names. IdeasOf
 * drives the measuring: it reads slide and chain counts from the caller's solution and difficulty,
 * and makes further tests by solving changed copies or later states of the level. Two models of
 * the board are used: GridLevel lists moves for the stone and trap tests, while Board replays the
 * found moves to see which gaps they pass. The level, its solution and its measures must belong
 * together, and the budget must be filled in first.
 */
#include "puzzle/ideas.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "puzzle/board.h"

namespace puzzle {

using engine::Quaternion;
using engine::Vector3;

const std::array<IdeaInfo, kIdeaCount>& Ideas() {
    // The hints fit one line of a phone's play screen (at most 40 characters, kMaxHintCharacters).
    static const std::array<IdeaInfo, kIdeaCount> ideas = {{
        {Idea::Order, "order", "Some blocks wait until others are out"},
        {Idea::Lid, "lid", "Slide a block out from under a stone"},
        {Idea::Trap, "trap", "Careful: a slide can shut a way out"},
        {Idea::Aside, "aside", "Slide a block aside to free another"},
        {Idea::Window, "window", "A gap in a stone wall is a way out"},
        {Idea::Twice, "twice", "Some blocks must slide twice"},
    }};
    return ideas;
}

std::optional<Idea> IdeaNamed(std::string_view name) {
    for (const IdeaInfo& i : Ideas())
        if (i.name == name) return i.idea;
    return std::nullopt;
}

// Names come out in table order, and bits without a table entry are ignored, so a set of ~0u gives
// just the table's names.
std::string IdeaNames(IdeaSet ideas) {
    std::string s;
    for (const IdeaInfo& i : Ideas())
        if (ideas & Bit(i.idea)) s += (s.empty() ? "" : ", ") + std::string(i.name);
    return s.empty() ? "none" : s;
}

// Puts each block alone among the stones and counts it when none of its moves is a leave (cells ==
// 0). A block that gives no grid level is skipped, not counted.
int BlocksKeptByStones(const LevelData& level) {
    int kept = 0;
    std::vector<GridMove> moves;
    for (const BlockData& b : level.blocks) {
        LevelData alone;
        alone.blocks = {b};
        alone.obstacles = level.obstacles;
        const std::optional<GridLevel> g = GridLevel::From(alone);
        if (!g) continue;
        g->Moves(g->Start(), moves);
        kept += std::none_of(moves.begin(), moves.end(), [](const GridMove& m) { return m.cells == 0; });
    }
    return kept;
}

namespace {

bool Inside(Vector3 p, Vector3 centre, Quaternion rotation, Vector3 size) {
    // Turning the point into the box's own frame reduces the test to three half-size comparisons.
    // They are strict: for a side of 1, a point 0.5 from the centre is outside.
    const Vector3 l = Quaternion::Inverse(rotation) * (p - centre);
    return std::fabs(l.x) < size.x * 0.5f && std::fabs(l.y) < size.y * 0.5f && std::fabs(l.z) < size.z * 0.5f;
}

bool StoneAt(const std::vector<ObstacleData>& stones, Vector3 p) {
    return std::any_of(stones.begin(), stones.end(),
                       [&](const ObstacleData& o) { return Inside(p, o.position, Quaternion::Euler(o.rotation), o.size); });
}

bool BlockAt(const LevelData& level, Vector3 p) {
    for (const BlockData& b : level.blocks)
        for (const PieceData& piece : PiecesOf(b))
            if (Inside(p, b.position + Quaternion::Euler(b.rotation) * piece.offset, Quaternion::Euler(b.rotation), piece.size))
                return true;
    return false;
}

// The centres of the unit cells block `id` fills where it stands.
std::vector<Vector3> CellsOf(const Board& board, int id) {
    std::vector<Vector3> cells;
    const BoardBlock& b = board.block(id);
    for (const PieceData& p : b.pieces) {
        const int n[3] = {std::max(1, static_cast<int>(std::lround(p.size.x))), std::max(1, static_cast<int>(std::lround(p.size.y))),
                          std::max(1, static_cast<int>(std::lround(p.size.z)))};
        for (int i = 0; i < n[0]; ++i)
            for (int j = 0; j < n[1]; ++j)
                for (int k = 0; k < n[2]; ++k) {
                    // Centres the cells on the piece's offset: a side of 3 gives -1, 0 and 1, a
                    // side of 2 gives -0.5 and 0.5.
                    const Vector3 local = p.offset + Vector3{i - (n[0] - 1) * 0.5f, j - (n[1] - 1) * 0.5f, k - (n[2] - 1) * 0.5f};
                    cells.push_back(b.position + b.rotation * local);
                }
    }
    return cells;
}

// The gaps between two stones that the leaves of `moves` pass sideways: cells free at the start
// with a stone on either side across the leave's lane.
std::vector<Vector3> WindowsUsed(const LevelData& level, const std::vector<Move>& moves) {
    Board board(level);
    std::vector<Vector3> gaps;
    for (const Move& m : moves) {
        const Vector3 dir = board.Axis(m.block, m.axis);
        // Vertical leaves are passed over. For a leave along x, `across` points along z, so the
        // stones looked for stand one cell to either side of the lane.
        if (m.leaves && std::fabs(dir.y) < 0.5f) {
            const Vector3 across = Vector3::Cross(Vector3::up(), dir);
            for (const Vector3& c : CellsOf(board, m.block))
                for (int k = 1; k <= 20; ++k) {
                    const Vector3 p = c + dir * static_cast<float>(k);
                    // Blocks are tested where they start, not where the replay has them, so a cell
                    // filled at the start is no gap even if it has been emptied since. The
                    // distance test keeps a gap shared by several cells or leaves from being
                    // listed twice.
                    if (StoneAt(level.obstacles, p + across) && StoneAt(level.obstacles, p - across) && !BlockAt(level, p) &&
                        std::none_of(gaps.begin(), gaps.end(), [&](Vector3 g) { return (g - p).magnitude() < 0.1f; }))
                        gaps.push_back(p);
                }
        }
        // Applied last, because the axis and cells above must be read before the block moves.
        board.Apply(m);
    }
    return gaps;
}

// True when closing the windows the shortest ways use makes the level need more moves: the
// gaps of the way found are closed, the level solved again, and so on while the new way finds
// other gaps and is as short.
bool NeedsWindow(const LevelData& level, const SolveResult& solved) {
    LevelData closed = level;
    std::vector<Vector3> gaps = WindowsUsed(level, solved.moves);
    SolverLimits limits;
    limits.maxNodes = 150'000;
    for (int round = 0; round < 4 && !gaps.empty(); ++round) {
        // Stones pile up in `closed` over the rounds, so a later way cannot return through a gap
        // shut earlier. After four rounds of equally short ways the answer is no.
        for (const Vector3& g : gaps) closed.obstacles.push_back({g, {0.98f, 0.98f, 0.98f}, {}});
        const SolveResult r = SolveLevel(closed, -1, limits, nullptr, false);
        if (r.verdict == Verdict::Cannot) return true;
        if (r.verdict != Verdict::Fewest) return false;  // undecided: not counted
        if (r.moves.size() > solved.moves.size()) return true;
        gaps = WindowsUsed(closed, r.moves);
    }
    return false;
}

// A first slide that moves a block into the only ways out another block had, after which the
// level cannot be cleared within the budget.
bool HasTrap(const GridLevel& g, int budget) {
    if (budget < 0) return false;
    const GridLevel::State start = g.Start();
    std::vector<GridMove> first, after;
    g.Moves(start, first);
    std::vector<bool> free(static_cast<std::size_t>(g.blockCount()), false);
    for (const GridMove& m : first)
        if (m.cells == 0) free[static_cast<std::size_t>(m.slot)] = true;
    SolverLimits small;
    small.maxNodes = 200'000;
    for (const GridMove& m : first) {
        if (m.cells == 0) continue;
        GridLevel::State s = start;
        g.Apply(s, m);
        g.Moves(s, after);
        bool shut = false;
        // Looks for another block that could leave at the start and now has no leave at all; the
        // slid block's own lost exit does not count. This cheap test comes first so that only such
        // slides cost a solve.
        for (int slot = 0; slot < g.blockCount() && !shut; ++slot)
            shut = slot != m.slot && free[static_cast<std::size_t>(slot)] &&
                   std::none_of(after.begin(), after.end(), [&](const GridMove& a) { return a.slot == slot && a.cells == 0; });
        if (!shut) continue;
        // The slide has used one move, so a budget of 6 leaves 5. Only a proved Cannot counts; a
        // search that ends undecided moves on to the next slide.
        const SolveResult r = g.SolveFrom(s, budget - 1, small);
        if (r.verdict == Verdict::Cannot) return true;
    }
    return false;
}

}  // namespace

IdeaSet IdeasOf(const LevelData& level, const SolveResult& solved, const Difficulty& d) {
    const std::optional<GridLevel> g = GridLevel::From(level);
    if (!g || solved.verdict != Verdict::Fewest) return 0;
    IdeaSet ideas = 0;
    if (d.chain >= 2) ideas |= Bit(Idea::Order);
    const int kept = BlocksKeptByStones(level);
    if (kept > 0) ideas |= Bit(Idea::Lid);
    if (HasTrap(*g, level.totalMoveCount)) ideas |= Bit(Idea::Trap);
    // Each block kept by stones needs at least one slide, so `kept` is the least the stones
    // explain: with 2 kept, 3 slides set the bit and 2 do not.
    if (d.slides > kept) ideas |= Bit(Idea::Aside);
    if (NeedsWindow(level, solved)) ideas |= Bit(Idea::Window);
    std::map<int, int> slides;
    for (const Move& m : solved.moves)
        if (!m.leaves && ++slides[m.block] == 2) ideas |= Bit(Idea::Twice);
    return ideas;
}

}  // namespace puzzle
