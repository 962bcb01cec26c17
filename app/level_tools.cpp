/*
 * Decides levels and makes new ones from the command line. One command runs the solver over levels
 * and folds the verdicts into an exit code; the other draws random clusters until one meets the
 * asked limits, then writes it as JSON. Both take a camera view from a scene, so that only moves
 * of blocks the camera can touch count. A new level passes through placing, colouring, solving and
 * measuring in that order, and a try that fails at one step is dropped whole. Bad arguments leave
 * as UsageError for the caller, while data and generator errors become messages and exit codes
 * here.
 */
#include "app/level_tools.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "app/level_sim.h"
#include "app/level_solver.h"
#include "app/scene_files.h"
#include "engine/services/files.h"
#include "play/slide_rules.h"

namespace app {

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

// The defaults quoted here are plain text. New leaves a GeneratorSettings field alone when its
// option is absent, so a changed default must be changed in both places.
const char* kLevelsHelp =
    "usage: knockblock levels check [--solution] [--scene FILE] [FILES...]\n"
    "       knockblock levels new [options]\n"
    "\n"
    "check: decides each level (default: every level of the scene) with the exact solver over\n"
    "       moves of blocks the camera can touch, and prints its block count, its budget, the\n"
    "       verdict and how hard it plays (sliding moves of a shortest way, rounds of taking out\n"
    "       what can leave, first moves that keep a win, random drags that win); --solution\n"
    "       lists the moves. It also checks the level's fewest field and that no two touching\n"
    "       blocks share a colour. Exit code: 0 every level proved, 3 some level cleared but not\n"
    "       proved fewest, 4 some level undecided (search budget), 1 some level cannot be\n"
    "       cleared within its budget or fails a check, 2 a file cannot be read.\n"
    "new:   writes a generated level that passes the check:\n"
    "  --size X Y Z       play area in cells (default 3 3 3)\n"
    "  --blocks N         blocks to place (default 10)\n"
    "  --variants LIST    block shapes, comma separated: unit, long, bar, ell (default unit)\n"
    "  --obstacles N      stones on the cluster's surface (default 0)\n"
    "  --slides MIN MAX   sliding moves a shortest way needs (default 0 1000)\n"
    "  --chain MIN MAX    rounds of taking out what can leave from the start (default 0 1000)\n"
    "  --room LIDS WINDOWS  a room: the area on a stone floor, walled by a rim of stones with\n"
    "                     WINDOWS gaps, LIDS stones over its columns (default: no room)\n"
    "  --slack N          moves of the budget beyond the fewest needed (default 2)\n"
    "  --tries N          clusters tried before giving up (default 200)\n"
    "  --seed N           seed of the generator (default 1)\n"
    "  --scene FILE       scene whose camera the playable-move rule uses (default: the game's)\n"
    "  --out FILE         where to write (default: standard output)\n";

// ---- check -------------------------------------------------------------------------------

std::string Describe(const SimMove& m) {
    std::ostringstream s;
    s << "block " << m.block << " " << play::SlideAxisName(m.axis);
    // A slide of 2 cells prints as "(slides 2)" when it ends at what it meets and "(slides 2,
    // stops short)" when the hold ends it earlier, which the player must know to repeat the way.
    if (m.leaves) s << " (leaves)";
    else s << " (slides " << m.distance << (m.toContact ? ")" : ", stops short)");
    return s.str();
}

// Rounds to the nearest whole percent, so 0.996 prints as 100% and 0.004 as 0%: neither end proves
// "all" or "none".
std::string Percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

// Loads every level first, then solves them one by one. With files given, a scene supplies only
// the camera and its own levels are not checked; with files and no scene, `view` keeps its default
// values.
int Check(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    bool solution = false;
    std::string scene;
    std::vector<std::string> files;
    for (; i < a.size(); ++i) {
        if (a[i] == "--solution") solution = true;
        else if (a[i] == "--scene") {
            // The value is taken whatever it looks like, so a name starting with "--" can follow
            // --scene, while the same name on its own is rejected as an unknown option.
            if (i + 1 >= a.size()) throw UsageError("--scene needs a value");
            scene = a[++i];
        } else if (a[i] == "--help" || a[i] == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (a[i].rfind("--", 0) == 0) {
            throw UsageError("unknown option \"" + a[i] + "\" for levels check");
        } else {
            files.push_back(a[i]);
        }
    }
    std::vector<LevelData> levels;
    CameraView view;
    try {
        if (scene.empty() && files.empty()) scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
        if (!scene.empty()) {
            SceneData setup = LoadSceneFile(scene);
            view = ViewOf(setup);
            if (files.empty()) {
                levels = setup.levels;
                levels.insert(levels.end(), setup.bossLevels.begin(), setup.bossLevels.end());
            }
        }
        // One unreadable file ends the command with 2 before anything is solved, since no verdict
        // is printed until all levels are loaded.
        for (const std::string& f : files) levels.push_back(LoadLevelFile(f));
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    // The worst verdict decides the exit code: cannot, then unknown, then not proved.
    int code = 0;
    // The exit codes are not in order of badness (4 is larger than 1 but less bad), so they are
    // compared by rank. Levels giving 3, 4 and 3 end with 4; one more giving 1 ends with 1.
    auto rank = [](int c) { return c == 1 ? 3 : c == 4 ? 2 : c == 3 ? 1 : 0; };
    for (const LevelData& l : levels) {
        // The default limits apply, and the costlier touchable search is left on, so a level is
        // called undecided only after both searches had their chance. A negative move count means
        // no budget.
        SolveResult r = SolveLevel(l, l.totalMoveCount, {}, &view);
        out << l.file << ": " << l.blocks.size() << " blocks, budget "
            << (l.totalMoveCount < 0 ? std::string("none") : std::to_string(l.totalMoveCount)) << ", " << VerdictText(r);
        // Only a level with a known way to clear it can be measured, since the slide count rests
        // on that way.
        if (r.verdict == Verdict::Fewest || r.verdict == Verdict::Cleared) {
            const Difficulty d = MeasureLevel(l, r);
            out << "; slides " << (d.slides < 0 ? std::string("?") : std::to_string(d.slides)) << ", chain " << d.chain
                << ", winning first moves " << Percent(d.firstMoves) << ", random wins " << Percent(d.randomWins);
        }
        out << "\n";
        int c = VerdictExitCode(r.verdict);
        // -1 means the level states no fewest count. A count that merely matches is not enough:
        // with a field of 12 and a level cleared in 12 but not proved, this check fails and the
        // code becomes 1 instead of 3.
        if (l.fewest != -1 && !(r.verdict == Verdict::Fewest && static_cast<int>(r.moves.size()) == l.fewest)) {
            out << "  the level's fewest field says " << l.fewest << ", which the solver does not prove\n";
            c = 1;
        }
        // A colour clash fails the level even when its verdict is proved; each clashing pair gets
        // its own line.
        for (auto [x, y] : TouchingBlocks(l))
            if (l.blocks[static_cast<std::size_t>(x)].color == l.blocks[static_cast<std::size_t>(y)].color) {
                out << "  blocks " << x << " and " << y << " touch and have the same colour\n";
                c = 1;
            }
        if (rank(c) > rank(code)) code = c;
        if (solution)
            for (const SimMove& m : r.moves) out << "  " << Describe(m) << "\n";
    }
    return code;
}


}  // namespace

// Only the pivot's rotation about x is kept, as the tilt. Its turn about the other axes is dropped
// because the touch rule asks whether some camera turn reaches a block, not whether the scene's
// starting turn does.
CameraView ViewOf(const SceneData& scene) {
    CameraView v;
    v.pivot = scene.pivotPosition;
    v.tilt = scene.pivotRotation.x;
    v.distance = scene.cameraDistance;
    return v;
}

// ---- generation --------------------------------------------------------------------------

const std::array<engine::Color, 5>& BlockPalette() {
    // Dark to light, one step of lightness apart each, so that neighbours differ in lightness
    // for every eye as well as in hue: navy, purple, teal, amber, pale yellow.
    static const std::array<engine::Color, 5> palette = {
        engine::Color{0x1E / 255.0f, 0x3A / 255.0f, 0x8A / 255.0f, 1}, engine::Color{0x8E / 255.0f, 0x44 / 255.0f, 0xAD / 255.0f, 1},
        engine::Color{0x2F / 255.0f, 0x9E / 255.0f, 0x8F / 255.0f, 1}, engine::Color{0xF5 / 255.0f, 0xB0 / 255.0f, 0x41 / 255.0f, 1},
        engine::Color{0xFF / 255.0f, 0xF3 / 255.0f, 0xA0 / 255.0f, 1}};
    // Built once and handed out by reference. ColourBlocks stores indices into this array while it
    // works, so the array's length is also the number of colours it can choose from.
    return palette;
}

// Colours greedily and never takes a choice back, so false means this order of picks got stuck,
// not that no colouring exists. Colours are written to the level only at the end, so a failed call
// leaves them as they were. With five colours, a block with at most four neighbours can always be
// coloured.
bool ColourBlocks(LevelData& level, std::uint32_t seed) {
    const std::vector<std::pair<int, int>> touching = TouchingBlocks(level);
    const std::size_t n = level.blocks.size();
    // Each pair is entered on both sides, because whichever block is coloured second must see the
    // first.
    std::vector<std::vector<int>> next(n);
    for (auto [a, b] : touching) {
        next[static_cast<std::size_t>(a)].push_back(b);
        next[static_cast<std::size_t>(b)].push_back(a);
    }
    // Most-constrained first (the block with the most coloured neighbours), a random colour of
    // those its neighbours leave free.
    const auto& palette = BlockPalette();
    std::mt19937 rng(seed);
    std::vector<int> colour(n, -1);
    for (std::size_t step = 0; step < n; ++step) {
        int pick = -1, bestUsed = -1, bestDegree = -1;
        for (std::size_t b = 0; b < n; ++b) {
            if (colour[b] >= 0) continue;
            // A set, so that colours are counted and not neighbours: three navy neighbours use up
            // one colour, not three.
            std::set<int> used;
            for (int o : next[b])
                if (colour[static_cast<std::size_t>(o)] >= 0) used.insert(colour[static_cast<std::size_t>(o)]);
            const int u = static_cast<int>(used.size()), d = static_cast<int>(next[b].size());
            // A block with 2 used colours and 3 neighbours beats one with 1 used colour and 6
            // neighbours; the neighbour count only breaks ties, and after that the lower index
            // wins. Each step colours exactly one block, so an uncoloured one is left at every
            // step and `pick` is a valid index below.
            if (u > bestUsed || (u == bestUsed && d > bestDegree)) {
                pick = static_cast<int>(b);
                bestUsed = u;
                bestDegree = d;
            }
        }
        std::vector<int> free;
        for (int c = 0; c < static_cast<int>(palette.size()); ++c) {
            bool taken = false;
            // A neighbour still uncoloured holds -1, which matches no palette index and so blocks
            // nothing.
            for (int o : next[static_cast<std::size_t>(pick)]) taken |= colour[static_cast<std::size_t>(o)] == c;
            if (!taken) free.push_back(c);
        }
        if (free.empty()) return false;
        colour[static_cast<std::size_t>(pick)] = free[rng() % free.size()];
    }
    for (std::size_t b = 0; b < n; ++b) level.blocks[b].color = palette[static_cast<std::size_t>(colour[b])];
    return true;
}

namespace {

// `cells` serves the placing on the grid and `pieces` becomes the level's boxes, so the two must
// cover the same space.
struct Shape {
    std::vector<Vector3> cells;  // in the block's own frame
    std::vector<PieceData> pieces;
    int variant;
};

// A box over n cells is n - 0.02 long and centred between its end cells: "long" has its centre at
// 0.5 and length 1.98, so it spans -0.49 to 1.49, which is cells 0 and 1 less 0.01 at each end. An
// unlisted name yields the unit block; New rejects such names before they get here.
Shape ShapeOf(const std::string& variant) {
    const Vector3 unit{0.98f, 0.98f, 0.98f};
    if (variant == "long") return {{{0, 0, 0}, {0, 0, 1}}, {{{0, 0, 0.5f}, {0.98f, 0.98f, 1.98f}}}, 1};
    if (variant == "bar") return {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {{{0, 0, 1}, {0.98f, 0.98f, 2.98f}}}, 3};
    if (variant == "ell") return {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{{0, 0, 0}, unit}, {{0, 0, 1}, unit}, {{1, 0, 0}, unit}}, 2};
    return {{{0, 0, 0}}, {{{0, 0, 0}, unit}}, 0};
}

using Cell = std::tuple<int, int, int>;

// One try: blocks grown as one cluster from the middle of the area, then stones on its surface.
// Returns false when the area has no room for the asked number of blocks.
bool PlaceOnce(const GeneratorSettings& g, std::mt19937& rng, LevelData& level, int& placed) {
    // Returns 0 for an empty range instead of dividing by zero, so a caller must make sure a list
    // has entries before indexing with the result.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(std::max(1, n))); };
    auto inside = [&](int x, int y, int z) { return x >= 0 && y >= 0 && z >= 0 && x < g.size.x && y < g.size.y && z < g.size.z; };
    // Cells count from 0, while the level is centred on the origin. A side of 3 gives a centre of
    // 1 and positions -1, 0, 1; a side of 4 gives 1.5 and positions -1.5 to 1.5.
    const Vector3 center{(g.size.x - 1) * 0.5f, (g.size.y - 1) * 0.5f, (g.size.z - 1) * 0.5f};
    // Rotations that turn the local z axis onto x, y or z (and a quarter turn about it).
    const Vector3 rotations[6] = {{0, 0, 0}, {0, 90, 0}, {-90, 0, 0}, {0, 0, 90}, {0, 90, 90}, {-90, 0, 90}};
    // The cells taken so far, by blocks and later by surface stones. `frontier` reads it anew at
    // each call, so a cell must be entered here before the next pick.
    std::set<Cell> used;
    // Lists the free cells of the area that share a face with a used one, which keeps the cluster
    // in one piece. On an empty board that is just the middle cell, such as (1, 1, 1) for a side
    // of 3. `seen` lists a cell once even when it touches several used ones, so it is not drawn
    // more often. An empty list means the area is full.
    auto frontier = [&]() {
        std::vector<Cell> f;
        if (used.empty()) {
            f.emplace_back(g.size.x / 2, g.size.y / 2, g.size.z / 2);
            return f;
        }
        const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        std::set<Cell> seen;
        for (const Cell& c : used)
            for (const auto& v : d) {
                Cell n{std::get<0>(c) + v[0], std::get<1>(c) + v[1], std::get<2>(c) + v[2]};
                if (inside(std::get<0>(n), std::get<1>(n), std::get<2>(n)) && !used.count(n) && seen.insert(n).second) f.push_back(n);
            }
        return f;
    };
    level.blocks.clear();
    level.obstacles.clear();
    // Counts up even in a try that fails, so that GenerateLevel can report how far the best try
    // came.
    placed = 0;
    while (placed < g.blocks) {
        std::vector<Cell> f = frontier();
        if (f.empty()) return false;
        bool done = false;
        // Each attempt draws a new cell, shape, rotation and pivot. When 60 in a row do not fit,
        // the whole try ends, because blocks already placed are never moved.
        for (int attempt = 0; attempt < 60 && !done; ++attempt) {
            const Cell at = f[static_cast<std::size_t>(pick(static_cast<int>(f.size())))];
            const std::string& variant = g.variants[static_cast<std::size_t>(pick(static_cast<int>(g.variants.size())))];
            const Shape shape = ShapeOf(variant);
            const Vector3 rot = rotations[pick(6)];
            const engine::Quaternion q = engine::Quaternion::Euler(rot);
            // Any cell of the shape may be the one on the frontier.
            const Vector3 pivot = shape.cells[static_cast<std::size_t>(pick(static_cast<int>(shape.cells.size())))];
            std::vector<Cell> cells;
            bool ok = true;
            int ox = 0, oy = 0, oz = 0;
            for (const Vector3& c : shape.cells) {
                // Turning about the pivot puts that cell exactly on `at`. Rounding is needed
                // because a quarter turn in floats can give 0.9999999 where 1 is meant, which a
                // plain cast would cut to 0.
                const Vector3 w = q * (c - pivot);
                const int cx = std::get<0>(at) + static_cast<int>(std::lround(w.x)), cy = std::get<1>(at) + static_cast<int>(std::lround(w.y)),
                          cz = std::get<2>(at) + static_cast<int>(std::lround(w.z));
                // All cells are tested before one is entered in `used`, so an attempt that does
                // not fit leaves no trace.
                if (!inside(cx, cy, cz) || used.count({cx, cy, cz})) {
                    ok = false;
                    break;
                }
                cells.emplace_back(cx, cy, cz);
            }
            if (!ok) continue;
            // A block's position is where its local origin lands, which need not be the frontier
            // cell. For an unturned "long" with pivot (0, 0, 1) at cell (1, 1, 1), the cells are
            // (1, 1, 0) and (1, 1, 1) and the root is (1, 1, 0); in an area of side 3 its position
            // is then (0, 0, -1).
            const Vector3 root = q * (Vector3{0, 0, 0} - pivot);
            ox = std::get<0>(at) + static_cast<int>(std::lround(root.x));
            oy = std::get<1>(at) + static_cast<int>(std::lround(root.y));
            oz = std::get<2>(at) + static_cast<int>(std::lround(root.z));
            for (const Cell& c : cells) used.insert(c);
            BlockData b;
            b.position = Vector3{static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(oz)} - center;
            b.rotation = rot;
            b.pieces = shape.pieces;
            b.variant = shape.variant;
            level.blocks.push_back(b);
            ++placed;
            done = true;
        }
        if (!done) return false;
    }
    if (g.room) {
        // A room: a stone floor under the area, a rim of stones round its sides with a few
        // windows, and lids over some of its columns. Blocks under a lid with the rim in every
        // row they stand in must slide to an open column or a window before they can leave.
        const float w = static_cast<float>(g.size.x), d = static_cast<float>(g.size.z);
        // One box under the whole area, just below its lowest layer: for a side of 3 it sits at
        // (0, -2, 0) and measures 2.98 x 0.98 x 2.98. Room stones are not entered in `used`, as
        // they all lie outside the area, where `frontier` does not look.
        level.obstacles.push_back({Vector3{(w - 1) * 0.5f, -1, (d - 1) * 0.5f} - Vector3{center.x, 0, center.z} - Vector3{0, center.y, 0},
                                   {w - 0.02f, 0.98f, d - 0.02f}, {}});
        // Every layer gets a stone at both ends of each row, 12 cells a layer for a 3 x 3 floor.
        // The corner columns stay out, since no straight lane from a cell of the area meets them.
        std::vector<Cell> rim;
        for (int y = 0; y < g.size.y; ++y) {
            for (int x = 0; x < g.size.x; ++x) rim.insert(rim.end(), {Cell{x, y, -1}, Cell{x, y, g.size.z}});
            for (int z = 0; z < g.size.z; ++z) rim.insert(rim.end(), {Cell{-1, y, z}, Cell{g.size.x, y, z}});
        }
        // After the shuffle the first g.windows cells are skipped and so become the gaps. The
        // minimum below keeps the start within the list: 40 windows on a rim of 36 cells leave no
        // rim at all.
        std::shuffle(rim.begin(), rim.end(), rng);
        for (std::size_t i = static_cast<std::size_t>(std::min<int>(g.windows, static_cast<int>(rim.size()))); i < rim.size(); ++i)
            level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(rim[i])), static_cast<float>(std::get<1>(rim[i])),
                                               static_cast<float>(std::get<2>(rim[i]))} - center,
                                       {0.98f, 0.98f, 0.98f}, {}});
        std::vector<Cell> tops;
        for (int x = 0; x < g.size.x; ++x)
            for (int z = 0; z < g.size.z; ++z) tops.emplace_back(x, g.size.y, z);
        // The same way of choosing: the first g.lids columns get a stone one layer above the area,
        // and asking for more than there are covers them all.
        std::shuffle(tops.begin(), tops.end(), rng);
        for (int i = 0; i < std::min<int>(g.lids, static_cast<int>(tops.size())); ++i)
            level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(tops[static_cast<std::size_t>(i)])), static_cast<float>(g.size.y),
                                               static_cast<float>(std::get<2>(tops[static_cast<std::size_t>(i)]))} - center,
                                       {0.98f, 0.98f, 0.98f}, {}});
    }
    // Stones on the cluster's surface, never above it (where they would hide it from the camera).
    for (int i = 0, tries = 0; i < g.obstacles && tries < 400; ++tries) {
        // Stones join `used`, so a later one may rest on an earlier one. The loop gives up after
        // 400 draws or when the area is full, and the try still counts as good with fewer stones
        // than asked.
        std::vector<Cell> f = frontier();
        if (f.empty()) break;
        const Cell c = f[static_cast<std::size_t>(pick(static_cast<int>(f.size())))];
        bool under = false;
        for (int y = std::get<1>(c) - 1; y >= 0; --y) under |= used.count({std::get<0>(c), y, std::get<2>(c)}) > 0;
        // A cell with something used below it in its column is kept one time in four, so stones
        // over the cluster are rare but do occur. The draw is made only for such cells.
        if (under && pick(4) != 0) continue;
        used.insert(c);
        level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(c)), static_cast<float>(std::get<1>(c)), static_cast<float>(std::get<2>(c))} - center,
                                   {0.98f, 0.98f, 0.98f}, {}});
        ++i;
    }
    return true;
}

}  // namespace

// Returns the first cluster that passes every test and throws GeneratorError when all tries are
// spent. All tries share one random engine, so a later try depends on every draw made before it.
LevelData GenerateLevel(const GeneratorSettings& g) {
    std::mt19937 rng(static_cast<std::uint32_t>(g.seed));
    const CameraView view = g.view;
    // The two bests only feed the error message. `best` becomes g.blocks once a try has placed
    // everything, which is what separates "no room" from "no fitting level" below.
    int best = 0;
    int bestSlides = -1;
    for (int attempt = 0; attempt < g.tries; ++attempt) {
        LevelData level;
        level.file = g.name;
        int placed = 0;
        if (!PlaceOnce(g, rng, level, placed)) {
            best = std::max(best, placed);
            continue;
        }
        best = g.blocks;
        // A cluster whose colouring gets stuck is dropped rather than coloured again with another
        // seed.
        if (!ColourBlocks(level, static_cast<std::uint32_t>(rng()))) continue;
        SolverLimits limits;
        // Far below the default of 3,000,000, so that a hard cluster is given up early and the
        // time goes to the next try.
        limits.maxNodes = 150'000;
        // Searched without a budget, because the budget is derived from the answer. The second,
        // costlier touchable search is off, so a cluster that would need it comes back undecided
        // and is dropped.
        const SolveResult r = SolveLevel(level, -1, limits, &view, false);
        if (r.verdict != Verdict::Fewest) continue;
        const int fewest = static_cast<int>(r.moves.size());
        // Each block takes exactly one move to leave, so whatever is left over is slides: 13 moves
        // for 10 blocks means 3.
        const int slides = fewest - static_cast<int>(level.blocks.size());
        // Noted before the range test, so that the error message can say how close the tries came;
        // it stays -1 when no cluster was proved.
        bestSlides = std::max(bestSlides, slides);
        if (slides < g.minSlides || slides > g.maxSlides) continue;
        // Asks for no random games, since only the chain is read here.
        const Difficulty d = MeasureLevel(level, r, 0);
        if (d.chain < g.minChain || d.chain > g.maxChain) continue;
        // The slack goes on top of the proved minimum: 13 moves and a slack of 2 give a budget of
        // 15. The minimum is stored too, and Check later demands a proof of that very number.
        level.totalMoveCount = fewest + g.slack;
        level.levelIncome = -1;
        level.fewest = fewest;
        return level;
    }
    std::ostringstream why;
    if (best < g.blocks)
        why << "could place only " << best << " of " << g.blocks << " blocks in a " << g.size.x << " x " << g.size.y << " x " << g.size.z
            << " area (use a larger --size or fewer --blocks)";
    else
        why << "no level of " << g.blocks << " blocks with " << g.minSlides << " to " << g.maxSlides << " slides and "
            << g.minChain << " to " << g.maxChain << " leave rounds in " << g.tries << " tries (most slides found: " << bestSlides
            << "; try more --tries, more --obstacles or another --seed)";
    throw GeneratorError(why.str());
}

namespace {

// Reads the options, then the camera, then generates and writes. Returns 2 for data that cannot be
// read or turned into JSON, and 1 when no level was found or the file could not be written.
int New(const std::vector<std::string>& a, std::size_t i, std::ostream& out, std::ostream& err) {
    GeneratorSettings g;
    std::string outFile;
    // Moves `i` itself, so an option with several values calls this once for each and the loop
    // goes on after the last one.
    auto value = [&](const std::string& opt) -> std::string {
        if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
        return a[++i];
    };
    auto number = [&](const std::string& opt, const std::string& v, int lo, int hi) { return ParseWholeNumber(opt, v, lo, hi); };
    std::string scene;
    for (; i < a.size(); ++i) {
        const std::string& s = a[i];
        if (s == "--help" || s == "-h") {
            out << kLevelsHelp;
            return 0;
        } else if (s == "--size") {
            // Three statements rather than one call, because C++ does not fix the order in which
            // arguments are evaluated and each read moves `i`.
            g.size.x = number(s, value(s), 1, 12);
            g.size.y = number(s, value(s), 1, 12);
            g.size.z = number(s, value(s), 1, 12);
        } else if (s == "--blocks") g.blocks = number(s, value(s), 1, 1000);
        else if (s == "--obstacles") g.obstacles = number(s, value(s), 0, 1000);
        else if (s == "--slack") g.slack = number(s, value(s), 0, 1000);
        else if (s == "--slides") {
            g.minSlides = number(s, value(s), 0, 1000);
            // The minimum just read is the lower end allowed for the maximum, so "--slides 3 2" is
            // out of range. --chain works the same way.
            g.maxSlides = number(s, value(s), g.minSlides, 1000);
        } else if (s == "--chain") {
            g.minChain = number(s, value(s), 0, 1000);
            g.maxChain = number(s, value(s), g.minChain, 1000);
        }
        else if (s == "--room") {
            g.room = true;
            g.lids = number(s, value(s), 0, 1000);
            g.windows = number(s, value(s), 0, 1000);
        }
        else if (s == "--tries") g.tries = number(s, value(s), 1, 100000);
        else if (s == "--seed") g.seed = number(s, value(s), 0, 2147483647);
        else if (s == "--scene") scene = value(s);
        else if (s == "--out") {
            outFile = value(s);
            // An empty name would otherwise read as "no --out" further down and send the level to
            // standard output.
            if (outFile.empty()) throw UsageError("--out needs a file name, got an empty value");
        }
        else if (s == "--variants") {
            // The option replaces the default list. Repeats are kept and act as weights:
            // "unit,unit,long" draws unit two times in three. An empty entry, as in "unit,,long",
            // is refused like an unknown shape.
            g.variants.clear();
            std::stringstream list(value(s));
            std::string v;
            while (std::getline(list, v, ',')) {
                if (v != "unit" && v != "long" && v != "bar" && v != "ell")
                    throw UsageError("--variants takes unit, long, bar and ell, got \"" + v + "\"");
                g.variants.push_back(v);
            }
            if (g.variants.empty()) throw UsageError("--variants needs at least one of unit, long, bar and ell");
        } else {
            throw UsageError("unknown option \"" + s + "\" for levels new");
        }
    }
    g.name = outFile.empty() ? "generated.json" : fs::path(outFile).filename().string();
    LevelData level;
    try {
        if (scene.empty()) scene = (fs::path(DefaultAssetsDir()) / "scenes" / "game.json").string();
        if (fs::exists(scene)) {
            // Only the camera is wanted: the scene's level files are not read (they may be the
            // ones being made).
            std::ifstream in(scene);
            std::stringstream text;
            text << in.rdbuf();
            // Answers every request for a level file with the same one-block level, which gives
            // the parser something to read; ViewOf then takes only the camera's fields from the
            // scene.
            const auto stand_in = [](const std::string&, const std::string&, std::string&) {
                return std::string(R"({"totalMoveCount": -1, "blocks": [{"position": [0, 0, 0], "rotation": [0, 0, 0],
                    "pieces": [{"offset": [0, 0, 0], "size": [1, 1, 1]}], "color": "#000000"}]})");
            };
            g.view = ViewOf(SceneFromJson(text.str(), scene, stand_in));
        }
        level = GenerateLevel(g);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    } catch (const GeneratorError& e) {
        err << "knockblock: levels new: " << e.what() << "\n";
        return 1;
    }
    std::string text;
    // The text is complete before any output is opened, so a level that cannot be written as JSON
    // leaves no file behind.
    try {
        text = LevelToJson(level);
    } catch (const DataError& e) {
        err << "knockblock: " << e.what() << "\n";
        return 2;
    }
    // Without --out only the JSON is printed, so that it can be piped on; the summary line appears
    // only when the level went to a file.
    if (outFile.empty()) {
        out << text << "\n";
    } else {
        // Written beside and renamed into place: a full disk leaves the old file as it was.
        try {
            engine::WriteFileAtomically(outFile, text + "\n");
        } catch (const std::exception& e) {
            err << "knockblock: " << e.what() << "\n";
            return 1;
        }
        out << outFile << ": " << level.blocks.size() << " blocks, budget " << level.totalMoveCount << ", fewest " << level.fewest
            << "\n";
    }
    return 0;
}

}  // namespace

// `start` is the index of the word after "levels". A missing word prints the help but returns 2,
// so that a script notices, while asking for help returns 0.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err) {
    if (start >= args.size() || args[start] == "--help" || args[start] == "-h") {
        out << kLevelsHelp;
        return start >= args.size() ? 2 : 0;
    }
    if (args[start] == "check") return Check(args, start + 1, out, err);
    if (args[start] == "new") return New(args, start + 1, out, err);
    throw UsageError("unknown levels command \"" + args[start] + "\" (use check or new)");
}

}  // namespace app
