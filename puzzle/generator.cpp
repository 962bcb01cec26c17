#include "puzzle/generator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <type_traits>

#include "puzzle/solver.h"
#include "puzzle/start_view.h"

namespace puzzle {

using engine::Vector3;

// ---- generation --------------------------------------------------------------------------

const std::array<engine::Color, 6>& BlockPalette() {
    // Dark to light, one step of lightness apart each (about 14 of CIE lightness), so that
    // neighbours differ in lightness for every eye as well as in hue: navy, deep teal, purple,
    // coral, amber, pale yellow. Six, because blocks touching along edges as well as faces
    // often make six neighbours that all touch each other.
    static const std::array<engine::Color, 6> palette = {
        engine::Color{0x1A / 255.0f, 0x34 / 255.0f, 0x79 / 255.0f, 1}, engine::Color{0x1D / 255.0f, 0x64 / 255.0f, 0x58 / 255.0f, 1},
        engine::Color{0xA3 / 255.0f, 0x60 / 255.0f, 0xC3 / 255.0f, 1}, engine::Color{0xE5 / 255.0f, 0x86 / 255.0f, 0x86 / 255.0f, 1},
        engine::Color{0xF7 / 255.0f, 0xBC / 255.0f, 0x64 / 255.0f, 1}, engine::Color{0xFF / 255.0f, 0xF4 / 255.0f, 0x8C / 255.0f, 1}};
    return palette;
}

namespace {

constexpr int kColours = static_cast<int>(std::tuple_size_v<std::remove_cvref_t<decltype(BlockPalette())>>);

// The colouring of one level's blocks: which blocks touch, each block's colour so far (-1:
// none yet) and, for keeping colours, the palette colour each block had (-1: none).
struct Colouring {
    explicit Colouring(const LevelData& level) : next(level.blocks.size()), colour(level.blocks.size(), -1), own(level.blocks.size(), -1) {
        for (auto [a, b] : TouchingBlocks(level)) {
            next[static_cast<std::size_t>(a)].push_back(b);
            next[static_cast<std::size_t>(b)].push_back(a);
        }
        const auto& palette = BlockPalette();
        for (std::size_t b = 0; b < own.size(); ++b)
            for (int c = 0; c < kColours; ++c)
                if (level.blocks[b].color == palette[static_cast<std::size_t>(c)]) own[b] = c;
    }
    // The colours block `b`'s coloured neighbours take, as bits.
    unsigned Taken(std::size_t b) const {
        unsigned bits = 0;
        for (int o : next[b])
            if (colour[static_cast<std::size_t>(o)] >= 0) bits |= 1u << colour[static_cast<std::size_t>(o)];
        return bits;
    }
    // The block to colour next: the one with the most distinct colours among its coloured
    // neighbours, then the one with the most neighbours, then the first.
    std::size_t Next() const {
        std::size_t pick = colour.size();
        int bestUsed = -1, bestDegree = -1;
        for (std::size_t b = 0; b < colour.size(); ++b) {
            if (colour[b] >= 0) continue;
            const int u = std::popcount(Taken(b)), d = static_cast<int>(next[b].size());
            if (u > bestUsed || (u == bestUsed && d > bestDegree)) {
                pick = b;
                bestUsed = u;
                bestDegree = d;
            }
        }
        return pick;
    }
    // The colours free for block `b`, in the order to try them: a seeded rotation, with the
    // block's own colour first when `keep` is set.
    std::vector<int> Order(std::size_t b, std::mt19937& rng, bool keep) const {
        const unsigned busy = Taken(b);
        std::vector<int> free;
        for (int c = 0; c < kColours; ++c)
            if (!(busy & (1u << c))) free.push_back(c);
        if (free.empty()) return free;
        std::rotate(free.begin(), free.begin() + static_cast<std::ptrdiff_t>(rng() % free.size()), free.end());
        const auto mine = std::find(free.begin(), free.end(), own[b]);
        if (keep && mine != free.end()) std::rotate(free.begin(), mine, mine + 1);
        return free;
    }
    void Write(LevelData& level) const {
        for (std::size_t b = 0; b < colour.size(); ++b) level.blocks[b].color = BlockPalette()[static_cast<std::size_t>(colour[b])];
    }

    std::vector<std::vector<int>> next;
    std::vector<int> colour;
    std::vector<int> own;
};

// Colours every block, no two touching blocks alike, by a backtracking search (blocks in
// Colouring::Next order, colours in Colouring::Order). Colours no block has yet are
// interchangeable, so after one of them failed for a block the others are not tried: the
// search fails only when no colouring exists.
bool Search(Colouring& k, std::mt19937& rng, bool keep, std::array<int, kColours>& blocksOf, std::size_t left) {
    if (left == 0) return true;
    const std::size_t pick = k.Next();
    bool freshTried = false;
    for (int c : k.Order(pick, rng, keep)) {
        const std::size_t ci = static_cast<std::size_t>(c);
        if (blocksOf[ci] == 0) {
            if (freshTried) continue;
            freshTried = true;
        }
        k.colour[pick] = c;
        ++blocksOf[ci];
        if (Search(k, rng, keep, blocksOf, left - 1)) return true;
        --blocksOf[ci];
        k.colour[pick] = -1;
    }
    return false;
}

// Boards of the search for the fewest changed colours, at most.
constexpr long kRecolourNodes = 1'000'000;

// Branch and bound for the colouring that changes the fewest blocks' own colours: `changed`
// so far, `best` the fewest of a whole colouring found (its colours in `bestColours`).
void Fewest(Colouring& k, std::mt19937& rng, std::size_t left, int changed, int& best, std::vector<int>& bestColours, long& nodes) {
    if (changed >= best || ++nodes > kRecolourNodes) return;
    if (left == 0) {
        best = changed;
        bestColours = k.colour;
        return;
    }
    const std::size_t pick = k.Next();
    for (int c : k.Order(pick, rng, true)) {
        k.colour[pick] = c;
        Fewest(k, rng, left - 1, changed + (c != k.own[pick]), best, bestColours, nodes);
        k.colour[pick] = -1;
    }
}

}  // namespace

bool ColourBlocks(LevelData& level, std::uint32_t seed) {
    Colouring k(level);
    std::mt19937 rng(seed);
    std::array<int, kColours> blocksOf{};
    if (!Search(k, rng, false, blocksOf, level.blocks.size())) return false;
    k.Write(level);
    return true;
}

bool RecolourBlocks(LevelData& level, std::uint32_t seed) {
    Colouring k(level);
    std::mt19937 rng(seed);
    std::array<int, kColours> blocksOf{};
    // A first colouring (blocks keep their own colours where the search allows), or the proof
    // that there is none; then the search for fewer changes.
    if (!Search(k, rng, true, blocksOf, level.blocks.size())) return false;
    std::vector<int> best = k.colour;
    int fewest = 0;
    for (std::size_t b = 0; b < best.size(); ++b) fewest += best[b] != k.own[b];
    std::fill(k.colour.begin(), k.colour.end(), -1);
    long nodes = 0;
    Fewest(k, rng, level.blocks.size(), 0, fewest, best, nodes);
    k.colour = best;
    k.Write(level);
    return true;
}

std::vector<int> UncolourableBlocks(const LevelData& level) {
    LevelData trial = level;
    if (ColourBlocks(trial, 0)) return {};
    // Each block in turn is left out for good when the rest still cannot be coloured.
    std::vector<int> core(level.blocks.size());
    for (std::size_t b = 0; b < core.size(); ++b) core[b] = static_cast<int>(b);
    for (std::size_t k = 0; k < core.size();) {
        trial.blocks.clear();
        for (std::size_t j = 0; j < core.size(); ++j)
            if (j != k) trial.blocks.push_back(level.blocks[static_cast<std::size_t>(core[j])]);
        if (ColourBlocks(trial, 0)) ++k;
        else core.erase(core.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return core;
}

namespace {

struct Shape {
    std::vector<Vector3> cells;  // in the block's own frame
    std::vector<PieceData> pieces;
    int variant;
};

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
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(std::max(1, n))); };
    auto inside = [&](int x, int y, int z) { return x >= 0 && y >= 0 && z >= 0 && x < g.size.x && y < g.size.y && z < g.size.z; };
    const Vector3 center{(g.size.x - 1) * 0.5f, (g.size.y - 1) * 0.5f, (g.size.z - 1) * 0.5f};
    // Rotations that turn the local z axis onto x, y or z (and a quarter turn about it).
    const Vector3 rotations[6] = {{0, 0, 0}, {0, 90, 0}, {-90, 0, 0}, {0, 0, 90}, {0, 90, 90}, {-90, 0, 90}};
    std::set<Cell> used;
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
    placed = 0;
    while (placed < g.blocks) {
        std::vector<Cell> f = frontier();
        if (f.empty()) return false;
        bool done = false;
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
                const Vector3 w = q * (c - pivot);
                const int cx = std::get<0>(at) + static_cast<int>(std::lround(w.x)),
                          cy = std::get<1>(at) + static_cast<int>(std::lround(w.y)),
                          cz = std::get<2>(at) + static_cast<int>(std::lround(w.z));
                if (!inside(cx, cy, cz) || used.count({cx, cy, cz})) {
                    ok = false;
                    break;
                }
                cells.emplace_back(cx, cy, cz);
            }
            if (!ok) continue;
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
        level.obstacles.push_back({Vector3{(w - 1) * 0.5f, -1, (d - 1) * 0.5f} - Vector3{center.x, 0, center.z} - Vector3{0, center.y, 0},
                                   {w - 0.02f, 0.98f, d - 0.02f},
                                   {}});
        std::vector<Cell> rim;
        for (int y = 0; y < g.size.y; ++y) {
            for (int x = 0; x < g.size.x; ++x) rim.insert(rim.end(), {Cell{x, y, -1}, Cell{x, y, g.size.z}});
            for (int z = 0; z < g.size.z; ++z) rim.insert(rim.end(), {Cell{-1, y, z}, Cell{g.size.x, y, z}});
        }
        std::shuffle(rim.begin(), rim.end(), rng);
        for (std::size_t i = static_cast<std::size_t>(std::min<int>(g.windows, static_cast<int>(rim.size()))); i < rim.size(); ++i)
            level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(rim[i])), static_cast<float>(std::get<1>(rim[i])),
                                               static_cast<float>(std::get<2>(rim[i]))} -
                                           center,
                                       {0.98f, 0.98f, 0.98f},
                                       {}});
        std::vector<Cell> tops;
        for (int x = 0; x < g.size.x; ++x)
            for (int z = 0; z < g.size.z; ++z) tops.emplace_back(x, g.size.y, z);
        std::shuffle(tops.begin(), tops.end(), rng);
        for (int i = 0; i < std::min<int>(g.lids, static_cast<int>(tops.size())); ++i)
            level.obstacles.push_back(
                {Vector3{static_cast<float>(std::get<0>(tops[static_cast<std::size_t>(i)])), static_cast<float>(g.size.y),
                         static_cast<float>(std::get<2>(tops[static_cast<std::size_t>(i)]))} -
                     center,
                 {0.98f, 0.98f, 0.98f},
                 {}});
    }
    // Stones on the cluster's surface, never above it (where they would hide it from the camera).
    for (int i = 0, tries = 0; i < g.obstacles && tries < 400; ++tries) {
        std::vector<Cell> f = frontier();
        if (f.empty()) break;
        const Cell c = f[static_cast<std::size_t>(pick(static_cast<int>(f.size())))];
        bool under = false;
        for (int y = std::get<1>(c) - 1; y >= 0; --y) under |= used.count({std::get<0>(c), y, std::get<2>(c)}) > 0;
        if (under && pick(4) != 0) continue;
        used.insert(c);
        level.obstacles.push_back(
            {Vector3{static_cast<float>(std::get<0>(c)), static_cast<float>(std::get<1>(c)), static_cast<float>(std::get<2>(c))} - center,
             {0.98f, 0.98f, 0.98f},
             {}});
        ++i;
    }
    return true;
}

}  // namespace

LevelData GenerateLevel(const GeneratorSettings& g) {
    std::mt19937 rng(static_cast<std::uint32_t>(g.seed));
    int best = 0;
    int bestSlides = -1;
    // Clusters dropped, by the first target they missed.
    int uncoloured = 0, hidden = 0, unproved = 0, slidesMissed = 0, fewestMissed = 0, chainMissed = 0, firstMissed = 0, ideasMissed = 0;
    for (int attempt = 0; attempt < g.tries; ++attempt) {
        LevelData level;
        level.file = g.name;
        int placed = 0;
        if (!PlaceOnce(g, rng, level, placed)) {
            best = std::max(best, placed);
            continue;
        }
        best = g.blocks;
        if (!ColourBlocks(level, static_cast<std::uint32_t>(rng()))) {
            ++uncoloured;
            continue;
        }
        const CameraView view = g.viewOf ? g.viewOf(level) : g.view;
        if (g.visibleAtStart && !BlocksHiddenByStones(level, view, g.startTurn).empty()) {
            ++hidden;
            continue;
        }
        SolverLimits limits;
        limits.maxNodes = 150'000;
        const SolveResult r = SolveLevel(level, -1, limits, &view, false);
        if (r.verdict != Verdict::Fewest) {
            ++unproved;
            continue;
        }
        const int fewest = static_cast<int>(r.moves.size());
        const int slides = fewest - static_cast<int>(level.blocks.size());
        bestSlides = std::max(bestSlides, slides);
        if (slides < g.minSlides || slides > g.maxSlides) {
            ++slidesMissed;
            continue;
        }
        if (fewest < g.minFewest || fewest > g.maxFewest) {
            ++fewestMissed;
            continue;
        }
        level.totalMoveCount = fewest + g.slack;
        level.levelIncome = -1;
        level.fewest = fewest;
        const Difficulty d = MeasureLevel(level, r, 0);
        if (d.chain < g.minChain || d.chain > g.maxChain) {
            ++chainMissed;
            continue;
        }
        const long first = std::lround(d.firstMoves * 100);
        if (first < g.minFirstMoves || first > g.maxFirstMoves) {
            ++firstMissed;
            continue;
        }
        if (g.motifs != 0 || ~g.allowed != 0) {
            const IdeaSet ideas = IdeasOf(level, r, d);
            if ((ideas & g.motifs) != g.motifs || (ideas & ~(g.allowed | g.motifs)) != 0) {
                ++ideasMissed;
                continue;
            }
        }
        level.hint = g.hint;
        return level;
    }
    std::ostringstream why;
    if (best < g.blocks) {
        why << "could place only " << best << " of " << g.blocks << " blocks in a " << g.size.x << " x " << g.size.y << " x " << g.size.z
            << " area (use a larger --size or fewer --blocks)";
    } else {
        why << "no level of " << g.blocks << " blocks with " << g.minSlides << " to " << g.maxSlides << " slides and " << g.minChain
            << " to " << g.maxChain << " leave rounds met the targets in " << g.tries << " tries (most slides found: " << bestSlides
            << "; dropped:";
        const std::pair<int, const char*> counts[] = {{uncoloured, "could not be coloured with the block colours"},
                                                      {hidden, "had a block hidden by stones from the starting camera"},
                                                      {unproved, "not proved within the search budget"},
                                                      {slidesMissed, "missed --slides"},
                                                      {fewestMissed, "missed --fewest"},
                                                      {chainMissed, "missed --chain"},
                                                      {firstMissed, "missed --first-moves"},
                                                      {ideasMissed, "missed the ideas (--motif, --ideas)"}};
        const char* sep = " ";
        for (auto [n, what] : counts)
            if (n > 0) {
                why << sep << n << " " << what;
                sep = ", ";
            }
        why << "; try more --tries, other targets or another --seed)";
    }
    throw GeneratorError(why.str());
}

}  // namespace puzzle
