// app/level_tools.h — `knockblock levels`: checking and generating level files.
//
// `levels check [--solution] [FILES...]` loads each level (default: the scene's levels) and
// decides it with the exact solver over playable moves (app/level_solver.h); it prints each
// level's block count, budget, verdict and measures and, with --solution, the moves, and checks
// the level's `fewest` field and that no two touching blocks share a colour. `levels new`
// writes a generated level that passes the check.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "app/level_sim.h"

namespace app {

struct GeneratorSettings {
    std::string name = "generated.json";  // the level file's name (its identifier's source)
    engine::Vector3Int size{3, 3, 3};       // play area in cells
    int blocks = 10;
    std::vector<std::string> variants{"unit"};  // "unit", "long" (two cells), "bar" (three), "ell" (three cells)
    int obstacles = 0;  // stones on the cluster's surface
    int slack = 2;      // budget beyond the fewest moves
    int minSlides = 0;  // sliding moves a shortest way must need, at least
    int maxSlides = 1000;
    int minChain = 0;   // rounds of taking out what can leave, from the start
    int maxChain = 1000;
    bool room = false;  // the area stands on a stone floor, walled by a rim, partly lidded
    int lids = 0;       // room: stones over columns of the area
    int windows = 0;    // room: gaps in the rim
    int tries = 200;    // clusters tried before giving up
    int seed = 1;
    CameraView view;    // the camera the playable-move rule uses
};

// Why a level could not be generated (too little room, or no cluster met the targets).
struct GeneratorError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A level of exactly `blocks` blocks grown as one cluster, with stones on its surface, whose
// fewest moves the solver proved over playable moves and whose measures meet the targets; its
// budget is the fewest plus the slack, its `fewest` field filled, no two touching blocks of one
// colour. Throws GeneratorError saying what could not be met.
LevelData GenerateLevel(const GeneratorSettings& settings);

// The block colours, dark to light; any two differ clearly in lightness, also as eyes with
// red-green colour blindness see them.
const std::array<engine::Color, 5>& BlockPalette();
// Gives every block a colour of the palette, no two touching blocks the same (a seeded choice
// among the free colours); false when the palette runs out for some block.
bool ColourBlocks(LevelData& level, std::uint32_t seed);

// The camera orbit of a scene, for the playable-move rule.
CameraView ViewOf(const SceneData& scene);

// Runs `knockblock levels ...` with args[start] the word after "levels"; returns the exit code.
int RunLevelsCommand(const std::vector<std::string>& args, std::size_t start, std::ostream& out, std::ostream& err);

}  // namespace app
