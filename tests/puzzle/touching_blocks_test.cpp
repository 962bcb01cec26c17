// Which blocks touch (the colour rule's neighbours): face to face, edge to edge, never corner
// only or apart; boxes of several-piece blocks and turned blocks in world space.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/board.h"

namespace {

using engine::Vector3;
using Pairs = std::vector<std::pair<int, int>>;

puzzle::BlockData Block(Vector3 position, std::vector<puzzle::PieceData> pieces, Vector3 rotation = {}) {
    puzzle::BlockData b;
    b.position = position;
    b.rotation = rotation;
    b.pieces = std::move(pieces);
    return b;
}

// A full unit cube, and the generator's cube (0.98 wide, 0.02 apart from its neighbours).
puzzle::BlockData Cube(Vector3 at) { return Block(at, {{{0, 0, 0}, {1, 1, 1}}}); }
puzzle::BlockData Cell(Vector3 at) { return Block(at, {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}}); }

}  // namespace

TEST(TouchingBlocks, FacesAndEdgesTouchCornersAndGapsDoNot) {
    // The generator's two-cell block: its own z from 0 to 1; turned [0, 90, 0] it lies along world x.
    const std::vector<puzzle::PieceData> twoCells = {{{0, 0, 0.5f}, {0.98f, 0.98f, 1.98f}}};
    // The generator's three-cell corner block: cells (0, 0, 0), (0, 0, 1) and (1, 0, 0).
    const puzzle::PieceData unit{{0, 0, 0}, {0.98f, 0.98f, 0.98f}};
    const std::vector<puzzle::PieceData> ell = {unit, {{0, 0, 1}, unit.size}, {{1, 0, 0}, unit.size}};
    struct Case {
        const char* name;
        std::vector<puzzle::BlockData> blocks;
        Pairs touching;
    };
    const Case cases[] = {
        {"face to face", {Cube({0, 0, 0}), Cube({1, 0, 0})}, {{0, 1}}},
        {"face to face across the generator's gap", {Cell({0, 0, 0}), Cell({0, 0, 1})}, {{0, 1}}},
        {"face to face, shifted but overlapping more than 0.05", {Cube({0, 0, 0}), Cube({0, 1, 0.9f})}, {{0, 1}}},
        {"edge to edge", {Cube({0, 0, 0}), Cube({1, 1, 0})}, {{0, 1}}},
        {"edge to edge across the generator's gap", {Cell({0, 0, 0}), Cell({-1, 0, 1})}, {{0, 1}}},
        {"edge to edge, shifted along the edge", {Cube({0, 0, 0}), Cube({1, 1, 0.9f})}, {{0, 1}}},
        {"corner only", {Cube({0, 0, 0}), Cube({1, 1, 1})}, {}},
        {"corner only across the generator's gaps", {Cell({0, 0, 0}), Cell({1, -1, 1})}, {}},
        {"edges overlapping by no more than 0.05: a corner", {Cube({0, 0, 0}), Cube({1, 1, 0.97f})}, {}},
        {"faces 0.04 apart", {Cube({0, 0, 0}), Cube({1.04f, 0, 0})}, {{0, 1}}},
        {"faces 0.06 apart", {Cube({0, 0, 0}), Cube({1.06f, 0, 0})}, {}},
        {"edges 0.06 apart on one axis", {Cube({0, 0, 0}), Cube({1.06f, 1, 0})}, {}},
        {"two cells apart", {Cell({0, 0, 0}), Cell({2, 0, 0})}, {}},
        {"a row: each touches the next only", {Cell({0, 0, 0}), Cell({1, 0, 0}), Cell({2, 0, 0})}, {{0, 1}, {1, 2}}},
        {"an L of three: the ends meet along an edge", {Cell({0, 0, 0}), Cell({1, 0, 0}), Cell({1, 0, 1})}, {{0, 1}, {0, 2}, {1, 2}}},
        {"a corner block's far cell meets a cube edge to edge", {Block({0, 0, 0}, ell), Cell({2, 1, 0})}, {{0, 1}}},
        {"a corner block's notch cell meets two of its cells", {Block({0, 0, 0}, ell), Cell({1, 0, 1})}, {{0, 1}}},
        {"a corner block meets a cube at its cells' corners only", {Block({0, 0, 0}, ell), Cell({2, 1, 1})}, {}},
        {"a two-cell block along z and a cube past its x end: apart", {Block({0, 0, 0}, twoCells), Cell({2, 1, 0})}, {}},
        {"the same block turned along x meets the cube edge to edge", {Block({0, 0, 0}, twoCells, {0, 90, 0}), Cell({2, 1, 0})}, {{0, 1}}},
        {"a block turned to stand up meets a cube above it face to face",
         {Block({0, 0, 0}, twoCells, {-90, 0, 0}), Cell({0, 2, 0})},
         {{0, 1}}},
        {"two turned two-cell blocks crossing one above the other",
         {Block({0, 0, 0}, twoCells, {0, 90, 0}), Block({1, 1, -1}, twoCells)},
         {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puzzle::LevelData level;
        level.blocks = c.blocks;
        EXPECT_EQ(puzzle::TouchingBlocks(level), c.touching);
        // The rule is the same from either side.
        std::reverse(level.blocks.begin(), level.blocks.end());
        const int last = static_cast<int>(level.blocks.size()) - 1;
        Pairs mirrored;
        for (auto [a, b] : c.touching) mirrored.emplace_back(last - b, last - a);
        std::sort(mirrored.begin(), mirrored.end());
        EXPECT_EQ(puzzle::TouchingBlocks(level), mirrored) << "with the blocks in reverse order";
    }
}

TEST(TouchingBlocks, StonesAreNotBlocks) {
    // Two cubes that meet only through a stone between them: no pair, whatever the stone touches.
    puzzle::LevelData level;
    level.blocks = {Cube({0, 0, 0}), Cube({2, 0, 0})};
    level.obstacles.push_back({{1, 0, 0}, {1, 1, 1}, {}});
    EXPECT_TRUE(puzzle::TouchingBlocks(level).empty());
}
