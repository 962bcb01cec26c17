// app/level_tools.h — `knockblock levels`: checking, generating and recolouring level files.
//
// `levels check [--solution] [FILES...]` loads each level (default: the scene's levels) and
// decides it with the exact solver over playable moves (app/level_solver.h); it prints each
// level's block count, budget, verdict and measures and, with --solution, the moves, and checks
// the level's `fewest` field and that no two touching blocks share a colour. `levels new`
// writes a generated level that passes the check. `levels colour FILES...` recolours in place
// the level files whose touching blocks share a colour, changing nothing else in them.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "puzzle/board.h"

namespace app {

// The camera orbit of a scene, for the playable-move rule: about the scene's pivotPosition at its
// cameraDistance, as a scene without a level frames it.
puzzle::CameraView ViewOf(const SceneData& scene);
// The camera orbit the game frames `level` with in `scene` on the reference phone screen
// (kReferenceScreenWidth x kReferenceScreenHeight, app/screen_layout.h): the pivot at the
// cluster's centre (or the origin) moved by pivotPosition, the camera as far behind it as the
// framing puts it.
puzzle::CameraView ViewOf(const SceneData& scene, const LevelData& level);

// Runs `knockblock levels ...` with args[start] the word after "levels"; returns the exit code.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err);

}  // namespace app
