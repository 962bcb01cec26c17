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

// The camera orbit of a scene, for the playable-move rule.
puzzle::CameraView ViewOf(const SceneData& scene);

// Runs `knockblock levels ...` with args[start] the word after "levels"; returns the exit code.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err);

}  // namespace app
