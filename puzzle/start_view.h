// puzzle/start_view.h — what the camera shows of a level at the turn a level starts at.
//
// A level's blocks must all be in sight when it starts: no block may be hidden behind stones
// alone from the scene's starting camera (its tilt and turn about the pivot). Blocks hiding
// blocks is fine (they go first); a block walled in by stones would have to be found by turning
// the camera. Owns nothing; depends on puzzle/board.h.
#pragma once

#include <vector>

#include "puzzle/board.h"
#include "puzzle/level.h"

namespace puzzle {

// Ids of the blocks of `level` of which no point can be seen past the stones from the camera of
// `view` turned `turn` degrees about the vertical (Board::Touchable's points and rays, at that
// one turn), in id order.
std::vector<int> BlocksHiddenByStones(const LevelData& level, const CameraView& view, float turn);

}  // namespace puzzle
