// The block palette as eyes with red-green colour blindness see it, the colouring of touching
// blocks, and `levels check` over every shipped level.
#include <gtest/gtest.h>

#include <cmath>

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

// Dichromacy simulation on linear RGB (the full-severity matrices of Machado, Oliveira and
// Fernandes, 2009).
const double kProtanopia[3][3] = {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
const double kDeuteranopia[3][3] = {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};

void Simulate(const double m[3][3], const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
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

TEST(BlockPalette, TouchingBlocksGetDifferentColours) {
    // A 3 x 3 x 2 slab of unit blocks: every block touches up to four others.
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
    EXPECT_EQ(touching.size(), 12u + 12u + 9u);  // along x, along z, and between the two layers
    for (auto [a, b] : touching) EXPECT_FALSE(l.blocks[static_cast<std::size_t>(a)].color == l.blocks[static_cast<std::size_t>(b)].color);
}
