// tests/support/drawn_level.h — flat levels drawn as rows of characters (plain support: it
// needs only the level description).
#pragma once

#include <string>
#include <vector>

#include "puzzle/level.h"

namespace kbtest {

// A flat level drawn row by row: '#' a stone, '.' empty, a letter a block (the cells of one
// letter make one block, its pieces 0.98 units wide). Rows run along z, columns along x; with
// `slabs`, stone slabs lie above and below, so blocks move only across the drawing and leave
// over its open edges.
puzzle::LevelData DrawnLevel(const std::vector<std::string>& rows, int budget = -1, bool slabs = true);

// A single block in a walled corridor with one gap in its back wall right behind it: one move
// takes it out; slid right against the wall, it needs two (back to the gap, then out).
puzzle::LevelData CorridorLevel(int budget);

}  // namespace kbtest
