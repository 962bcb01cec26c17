// app/level_tools.h — `knockblock levels`: checking and generating level files.
//
// `levels check [--solution] [FILES...]` loads each level (default: the scene's levels) and
// searches, over the real slide rules of a headless scene, for a sequence of moves that clears
// it within its budget; it prints each level's block count, budget and, with --solution, the
// moves. Exit 1 when some level cannot be cleared. `levels new` writes a generated level that
// passes the check.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "app/level_sim.h"

namespace app {

struct GeneratorSettings {
    std::string name = "generated.json";  // the level file's name (its identifier's source)
    engine::Vector3Int size{3, 3, 3};       // play area in cells
    int blocks = 10;
    std::vector<std::string> variants{"unit"};  // "unit", "long" (two cells), "ell" (three cells)
    int obstacles = 0;
    int slack = 2;  // budget beyond the fewest moves
    int seed = 1;
};
// A level that can be cleared by taking its blocks out one by one (blocks that would stay
// stuck are left out), with a budget of its block count plus the slack.
LevelData GenerateLevel(const GeneratorSettings& settings);

// The camera orbit of a scene, for the playable-move rule.
CameraView ViewOf(const SceneData& scene);

// Runs `knockblock levels ...` with args[start] the word after "levels"; returns the exit code.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err);

}  // namespace app
