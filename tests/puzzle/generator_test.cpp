// The block palette as eyes with red-green colour blindness see it, and the colouring of
// touching blocks: found whenever one exists, refused when none does, kept where it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/generator.h"

namespace {

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIE L* of a linear RGB colour.
double Lightness(const double rgb[3]) {
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double f = y > 0.008856 ? std::cbrt(y) : 7.787 * y + 16.0 / 116.0;
    return 116 * f - 16;
}

// CIE L*a*b* of a linear RGB colour (sRGB primaries, D65 white).
void Lab(const double rgb[3], double out[3]) {
    const double xyz[3] = {(0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047,
                           0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2],
                           (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
    out[0] = 116 * f[1] - 16;
    out[1] = 500 * (f[0] - f[1]);
    out[2] = 200 * (f[1] - f[2]);
}

// Dichromacy simulation on linear RGB (the full-severity matrices of Machado, Oliveira and
// Fernandes, 2009).
const double kProtanopia[3][3] = {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
const double kDeuteranopia[3][3] = {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};

void Simulate(const double m[3][3], const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
}

using engine::Vector3;

puzzle::BlockData Cells(std::vector<Vector3> cells, Vector3 at = {}) {
    puzzle::BlockData b;
    b.position = at;
    for (const Vector3& c : cells) b.pieces.push_back({c, {0.98f, 0.98f, 0.98f}});
    return b;
}

// A box of sx x sy x sz unit blocks.
puzzle::LevelData Grid(int sx, int sy, int sz) {
    puzzle::LevelData l;
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y)
            for (int z = 0; z < sz; ++z) l.blocks.push_back(Cells({{0, 0, 0}}, {float(x), float(y), float(z)}));
    return l;
}

// `n` blocks that all touch each other: block i is a row of n cells along x at z = i on the
// floor and a column of n cells along z at x = i above it, so its column lies on every row.
puzzle::LevelData AllTouching(int n) {
    puzzle::LevelData l;
    for (int i = 0; i < n; ++i) {
        std::vector<Vector3> cells;
        for (int k = 0; k < n; ++k) {
            cells.push_back({float(k), 0, float(i)});
            cells.push_back({float(i), 1, float(k)});
        }
        l.blocks.push_back(Cells(cells));
    }
    return l;
}

// Empty when no two touching blocks share a colour and every colour is the palette's;
// otherwise what is wrong.
std::string ColouringFaults(const puzzle::LevelData& l) {
    std::string faults;
    const auto& palette = puzzle::BlockPalette();
    for (std::size_t b = 0; b < l.blocks.size(); ++b)
        if (std::find(palette.begin(), palette.end(), l.blocks[b].color) == palette.end())
            faults += "block " + std::to_string(b) + " has a colour outside the palette; ";
    for (auto [a, b] : puzzle::TouchingBlocks(l))
        if (l.blocks[static_cast<std::size_t>(a)].color == l.blocks[static_cast<std::size_t>(b)].color)
            faults += "blocks " + std::to_string(a) + " and " + std::to_string(b) + " touch with one colour; ";
    return faults;
}

std::vector<engine::Color> ColoursOf(const puzzle::LevelData& l) {
    std::vector<engine::Color> out;
    for (const puzzle::BlockData& b : l.blocks) out.push_back(b.color);
    return out;
}

}  // namespace

TEST(BlockPalette, AnyTwoColoursDifferInLightnessForEveryEye) {
    const auto& palette = puzzle::BlockPalette();
    struct Eye {
        const char* name;
        const double (*matrix)[3];
    };
    const Eye eyes[] = {{"normal", nullptr}, {"protanopia", kProtanopia}, {"deuteranopia", kDeuteranopia}};
    for (const Eye& eye : eyes)
        for (std::size_t a = 0; a < palette.size(); ++a)
            for (std::size_t b = a + 1; b < palette.size(); ++b) {
                double l[2];
                for (int k = 0; k < 2; ++k) {
                    const engine::Color& c = palette[k == 0 ? a : b];
                    const double lin[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
                    double seen[3] = {lin[0], lin[1], lin[2]};
                    if (eye.matrix) Simulate(eye.matrix, lin, seen);
                    l[k] = Lightness(seen);
                }
                EXPECT_GE(std::fabs(l[0] - l[1]), 10.0) << eye.name << ": colours " << a << " and " << b;
            }
}

TEST(BlockPalette, AnyTwoColoursLieAtLeastTwelveApartInLabForEveryEye) {
    const auto& palette = puzzle::BlockPalette();
    const double(*const eyes[])[3] = {nullptr, kProtanopia, kDeuteranopia};
    const char* const names[] = {"normal", "protanopia", "deuteranopia"};
    for (int e = 0; e < 3; ++e)
        for (std::size_t a = 0; a < palette.size(); ++a)
            for (std::size_t b = a + 1; b < palette.size(); ++b) {
                double lab[2][3];
                for (int k = 0; k < 2; ++k) {
                    const engine::Color& c = palette[k == 0 ? a : b];
                    const double lin[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
                    double seen[3] = {lin[0], lin[1], lin[2]};
                    if (eyes[e]) Simulate(eyes[e], lin, seen);
                    Lab(seen, lab[k]);
                }
                const double d =
                    std::sqrt(std::pow(lab[0][0] - lab[1][0], 2) + std::pow(lab[0][1] - lab[1][1], 2) + std::pow(lab[0][2] - lab[1][2], 2));
                EXPECT_GE(d, 12.0) << names[e] << ": colours " << a << " and " << b;
            }
}

TEST(BlockPalette, TouchingBlocksGetDifferentColours) {
    // A 3 x 3 x 2 slab of unit blocks: a block touches up to five others face to face and up to
    // eight edge to edge.
    puzzle::LevelData l;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 3; ++z) {
                puzzle::BlockData b;
                b.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
                b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}};
                l.blocks.push_back(b);
            }
    ASSERT_TRUE(puzzle::ColourBlocks(l, 7));
    const auto touching = puzzle::TouchingBlocks(l);
    // Faces: along x, along z, and between the two layers; edges: diagonals within a layer, and
    // between the layers along x and along z.
    EXPECT_EQ(touching.size(), (12u + 12u + 9u) + (2u * 8u + 12u + 12u));
    for (auto [a, b] : touching) EXPECT_FALSE(l.blocks[static_cast<std::size_t>(a)].color == l.blocks[static_cast<std::size_t>(b)].color);
}

TEST(ColourBlocks, DenseClustersAreColouredForEverySeed) {
    // Face and edge neighbours make these dense: in a full grid a block has up to eighteen, and
    // any 2 x 2 x 2 cube of them needs four colours, which a choice without going back runs out
    // of now and then.
    puzzle::LevelData mixed;
    mixed.blocks = {Cells({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}),
                    Cells({{0, 0, 0}, {0, 0, 1}}, {1, 0, 1}),
                    Cells({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 0}),
                    Cells({{0, 0, 0}}, {0, 1, 1}),
                    Cells({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {1, 1, 1}),
                    Cells({{0, 0, 0}, {0, 0, 1}}, {2, 0, 0}),
                    Cells({{0, 0, 0}, {1, 0, 0}}, {0, 2, 0}),
                    Cells({{0, 0, 0}}, {2, 2, 1}),
                    Cells({{0, 0, 0}}, {1, 2, 2})};
    struct Case {
        const char* name;
        puzzle::LevelData level;
    };
    const Case cases[] = {
        {"a 3 x 3 x 3 cube of unit blocks", Grid(3, 3, 3)},
        {"a 5 x 1 x 5 layer", Grid(5, 1, 5)},
        {"a 4 x 2 x 4 slab", Grid(4, 2, 4)},
        {"blocks of one to three cells", mixed},
        {"six blocks that all touch", AllTouching(6)},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            puzzle::LevelData l = c.level;
            ASSERT_TRUE(puzzle::ColourBlocks(l, seed));
            EXPECT_EQ(ColouringFaults(l), "");
            puzzle::LevelData again = c.level;
            ASSERT_TRUE(puzzle::ColourBlocks(again, seed));
            EXPECT_EQ(ColoursOf(again), ColoursOf(l)) << "one seed, one colouring";
        }
}

TEST(ColourBlocks, SevenBlocksThatAllTouchCannotBeColoured) {
    puzzle::LevelData l = AllTouching(7);
    ASSERT_EQ(puzzle::TouchingBlocks(l).size(), 21u);
    const std::vector<engine::Color> before = ColoursOf(l);
    EXPECT_FALSE(puzzle::ColourBlocks(l, 1));
    EXPECT_FALSE(puzzle::RecolourBlocks(l, 1));
    EXPECT_EQ(ColoursOf(l), before) << "a level that cannot be coloured is left as it was";
}

TEST(RecolourBlocks, KeepsAColouringThatHoldsAndChangesTheFewestBlocksOfOneThatDoesNot) {
    const auto& palette = puzzle::BlockPalette();
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        puzzle::LevelData l = Grid(4, 2, 4);  // block x * 8 + y * 4 + z at (x, y, z)
        ASSERT_TRUE(puzzle::ColourBlocks(l, seed + 100));
        const std::vector<engine::Color> proper = ColoursOf(l);
        ASSERT_TRUE(puzzle::RecolourBlocks(l, seed));
        EXPECT_EQ(ColoursOf(l), proper) << "a colouring that holds stays";

        // Two clashes far apart, each a block given its edge neighbour's colour, and a colour
        // from outside the palette: three blocks must change (one of each clashing pair, and the
        // odd one), and three are enough (the colouring it came from).
        l.blocks[0].color = l.blocks[5].color;    // (0, 0, 0) and (0, 1, 1)
        l.blocks[31].color = l.blocks[26].color;  // (3, 1, 3) and (3, 0, 2)
        l.blocks[9].color = engine::Color{0.9f, 0.3f, 0.3f, 1};
        const std::vector<engine::Color> broken = ColoursOf(l);
        ASSERT_NE(ColouringFaults(l), "");
        ASSERT_TRUE(puzzle::RecolourBlocks(l, seed));
        EXPECT_EQ(ColouringFaults(l), "");
        int changed = 0;
        for (std::size_t b = 0; b < l.blocks.size(); ++b) changed += !(l.blocks[b].color == broken[b]);
        EXPECT_EQ(changed, 3);
        EXPECT_NE(std::find(palette.begin(), palette.end(), l.blocks[9].color), palette.end());
    }
}
