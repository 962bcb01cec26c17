// tests/support/drawn_level.h — flat levels drawn as rows of characters, and a few hand-built
// ones (plain support: it needs only the level description and the camera's orbit).
#pragma once

#include <string>
#include <vector>

#include "puzzle/board.h"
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

// Four unit blocks among stones. H (block 0) sits in a nook open only below (which no camera
// sees) and on the side where X (block 1) stands; P (block 2) needs two slides; Q (block 3) is
// free. The fewest way takes H out first (down), X slides into its place and leaves down too:
// 7 moves. Seen from NookView, H cannot be touched until X has slid and climbed out of its
// way, so over moves of touchable blocks it takes 8.
puzzle::LevelData NookLevel();
puzzle::CameraView NookView();

}  // namespace kbtest
