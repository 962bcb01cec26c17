#include "puzzle/generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "puzzle/solver.h"

namespace puzzle {

using engine::Vector3;

// ---- generation --------------------------------------------------------------------------

const std::array<engine::Color, 5>& BlockPalette() {
    // Dark to light, one step of lightness apart each, so that neighbours differ in lightness
    // for every eye as well as in hue: navy, purple, teal, amber, pale yellow.
    static const std::array<engine::Color, 5> palette = {
        engine::Color{0x1E / 255.0f, 0x3A / 255.0f, 0x8A / 255.0f, 1}, engine::Color{0x8E / 255.0f, 0x44 / 255.0f, 0xAD / 255.0f, 1},
        engine::Color{0x2F / 255.0f, 0x9E / 255.0f, 0x8F / 255.0f, 1}, engine::Color{0xF5 / 255.0f, 0xB0 / 255.0f, 0x41 / 255.0f, 1},
        engine::Color{0xFF / 255.0f, 0xF3 / 255.0f, 0xA0 / 255.0f, 1}};
    return palette;
}

bool ColourBlocks(LevelData& level, std::uint32_t seed) {
    const std::vector<std::pair<int, int>> touching = TouchingBlocks(level);
    const std::size_t n = level.blocks.size();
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
            std::set<int> used;
            for (int o : next[b])
                if (colour[static_cast<std::size_t>(o)] >= 0) used.insert(colour[static_cast<std::size_t>(o)]);
            const int u = static_cast<int>(used.size()), d = static_cast<int>(next[b].size());
            if (u > bestUsed || (u == bestUsed && d > bestDegree)) {
                pick = static_cast<int>(b);
                bestUsed = u;
                bestDegree = d;
            }
        }
        std::vector<int> free;
        for (int c = 0; c < static_cast<int>(palette.size()); ++c) {
            bool taken = false;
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
                const int cx = std::get<0>(at) + static_cast<int>(std::lround(w.x)), cy = std::get<1>(at) + static_cast<int>(std::lround(w.y)),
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
                                   {w - 0.02f, 0.98f, d - 0.02f}, {}});
        std::vector<Cell> rim;
        for (int y = 0; y < g.size.y; ++y) {
            for (int x = 0; x < g.size.x; ++x) rim.insert(rim.end(), {Cell{x, y, -1}, Cell{x, y, g.size.z}});
            for (int z = 0; z < g.size.z; ++z) rim.insert(rim.end(), {Cell{-1, y, z}, Cell{g.size.x, y, z}});
        }
        std::shuffle(rim.begin(), rim.end(), rng);
        for (std::size_t i = static_cast<std::size_t>(std::min<int>(g.windows, static_cast<int>(rim.size()))); i < rim.size(); ++i)
            level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(rim[i])), static_cast<float>(std::get<1>(rim[i])),
                                               static_cast<float>(std::get<2>(rim[i]))} - center,
                                       {0.98f, 0.98f, 0.98f}, {}});
        std::vector<Cell> tops;
        for (int x = 0; x < g.size.x; ++x)
            for (int z = 0; z < g.size.z; ++z) tops.emplace_back(x, g.size.y, z);
        std::shuffle(tops.begin(), tops.end(), rng);
        for (int i = 0; i < std::min<int>(g.lids, static_cast<int>(tops.size())); ++i)
            level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(tops[static_cast<std::size_t>(i)])), static_cast<float>(g.size.y),
                                               static_cast<float>(std::get<2>(tops[static_cast<std::size_t>(i)]))} - center,
                                       {0.98f, 0.98f, 0.98f}, {}});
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
        level.obstacles.push_back({Vector3{static_cast<float>(std::get<0>(c)), static_cast<float>(std::get<1>(c)), static_cast<float>(std::get<2>(c))} - center,
                                   {0.98f, 0.98f, 0.98f}, {}});
        ++i;
    }
    return true;
}

}  // namespace

LevelData GenerateLevel(const GeneratorSettings& g) {
    std::mt19937 rng(static_cast<std::uint32_t>(g.seed));
    const CameraView view = g.view;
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
        if (!ColourBlocks(level, static_cast<std::uint32_t>(rng()))) continue;
        SolverLimits limits;
        limits.maxNodes = 150'000;
        const SolveResult r = SolveLevel(level, -1, limits, &view, false);
        if (r.verdict != Verdict::Fewest) continue;
        const int fewest = static_cast<int>(r.moves.size());
        const int slides = fewest - static_cast<int>(level.blocks.size());
        bestSlides = std::max(bestSlides, slides);
        if (slides < g.minSlides || slides > g.maxSlides) continue;
        const Difficulty d = MeasureLevel(level, r, 0);
        if (d.chain < g.minChain || d.chain > g.maxChain) continue;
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

}  // namespace puzzle
