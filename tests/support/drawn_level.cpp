/*
 * Builds small test levels in code, either from a character grid or from lists of coordinates.
 * DrawnLevel walks the grid once, one unit per cell with columns along x and rows along z, and
 * sorts each cell into a stone, a block piece or nothing. CorridorLevel only hands it a fixed
 * drawing, while NookLevel places its blocks and stones by hand because they lie on several
 * heights.
 */
#include "tests/support/drawn_level.h"

#include <algorithm>
#include <map>

namespace kbtest {

using engine::Vector3;

puzzle::LevelData DrawnLevel(const std::vector<std::string>& rows, int budget, bool slabs) {
    puzzle::LevelData l;
    l.file = "drawn.json";
    l.totalMoveCount = budget;
    std::map<char, std::size_t> blockOf;
    int width = 0;
    for (std::size_t z = 0; z < rows.size(); ++z)
        for (std::size_t x = 0; x < rows[z].size(); ++x) {
            // The widest row counts, so rows may differ in length.
            width = std::max(width, static_cast<int>(rows[z].size()));
            const char c = rows[z][x];
            const Vector3 at{static_cast<float>(x), 0, static_cast<float>(z)};
            if (c == '#') l.obstacles.push_back({at, {0.98f, 0.98f, 0.98f}, {}});
            if (c < 'A' || c > 'Z') continue;
            if (!blockOf.count(c)) {
                // The index is taken before the push, so it is the slot the new block gets; block
                // numbers follow the order in which letters first appear.
                blockOf[c] = l.blocks.size();
                puzzle::BlockData b;
                b.position = at;
                l.blocks.push_back(b);
            }
            puzzle::BlockData& b = l.blocks[blockOf[c]];
            // Pieces are stored relative to the block's first cell: a letter at columns 2 and 3 of
            // row 1 gives position (2, 0, 1) and pieces at (0, 0, 0) and (1, 0, 0).
            b.pieces.push_back({at - b.position, {0.98f, 0.98f, 0.98f}});
        }
    if (slabs) {
        const float w = static_cast<float>(width), h = static_cast<float>(rows.size());
        // A slab ends flush with the outer cells. For 7 columns its centre is x = 3 and its width
        // 6.98, so it runs from -0.49 to 6.49.
        for (float y : {-1.0f, 1.0f}) l.obstacles.push_back({{(w - 1) / 2, y, (h - 1) / 2}, {w - 0.02f, 0.98f, h - 0.02f}, {}});
    }
    return l;
}

puzzle::LevelData CorridorLevel(int budget) { return DrawnLevel({"###.###", "#..B..#", "#######"}, budget); }

puzzle::LevelData NookLevel() {
    puzzle::LevelData l;
    l.file = "nook.json";
    for (Vector3 at : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{6, 0, 0}, Vector3{4, 0, 3}}) {
        puzzle::BlockData b;
        b.position = at;
        b.pieces = {{{0, 0, 0}, {0.98f, 0.98f, 0.98f}}};
        l.blocks.push_back(b);
    }
    const Vector3 stones[] = {{-1, 0, 0}, {-1, 1, 0}, {0, 0, 1},  {0, 0, -1}, {0, 1, 0},  {1, 0, 1},  {1, 0, -1}, {1, -1, 0},
                              {1, 1, 0},  {2, 0, 1},  {2, 0, -1}, {2, -1, 0}, {2, 3, 0},  {3, 0, 0},  {5, 0, 0},  {6, 0, 1},
                              {6, 0, -1}, {6, -1, 0}, {6, 1, 0},  {7, 0, 1},  {7, 0, -1}, {7, -1, 0}, {8, 0, 0},  {7, 3, 0}};
    for (Vector3 at : stones) l.obstacles.push_back({at, {0.98f, 0.98f, 0.98f}, {}});
    return l;
}

puzzle::CameraView NookView() {
    puzzle::CameraView view;
    view.pivot = {3, 0, 0};
    return view;
}

}  // namespace kbtest
