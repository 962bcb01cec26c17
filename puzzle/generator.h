// puzzle/generator.h — the level generator's search: clusters grown at random, kept when the
// solver proves them clearable in a number of moves that meets the targets.
//
// A generated level is a cluster of blocks grown in an area of cells, with stones on its surface
// (or, for a room, a stone floor, a rim with windows and lids), coloured so that no two touching
// blocks share a colour, and decided by the exact solver over playable moves. Owns no state
// beyond one search; depends on puzzle/solver.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "puzzle/board.h"
#include "puzzle/ideas.h"
#include "puzzle/level.h"

namespace puzzle {

struct GeneratorSettings {
    std::string name = "generated.json";  // the level file's name (its identifier's source)
    engine::Vector3Int size{3, 3, 3};     // play area in cells
    int blocks = 10;
    std::vector<std::string> variants{"unit"};  // "unit", "long" (two cells), "bar" (three), "ell" (three cells)
    int obstacles = 0;                          // stones on the cluster's surface
    int slack = 2;                              // budget beyond the fewest moves
    int minSlides = 0;                          // sliding moves a shortest way must need, at least
    int maxSlides = 1000;
    int minChain = 0;  // rounds of taking out what can leave, from the start
    int maxChain = 1000;
    int minFirstMoves = 0;  // percent of the first moves after which a win within the budget remains
    int maxFirstMoves = 100;
    int minFewest = 1;  // the fewest moves that clear it
    int maxFewest = 100000;
    IdeaSet motifs = 0;     // ideas the level must ask for
    IdeaSet allowed = ~0u;  // ideas it may ask for besides those (the ones taught before it)
    std::string hint;       // the level's hint text (empty: none)
    bool room = false;      // the area stands on a stone floor, walled by a rim, partly lidded
    int lids = 0;           // room: stones over columns of the area
    int windows = 0;        // room: gaps in the rim
    int tries = 200;        // clusters tried before giving up
    int seed = 1;
    CameraView view;  // the camera the playable-move rule uses
    // When given, the camera a candidate level is framed with (its pivot and distance follow the
    // cluster); else `view` for every one.
    std::function<CameraView(const LevelData&)> viewOf;
    float startTurn = 45;  // the camera's turn about the vertical when a level starts
    // Drop clusters with a block that stones alone hide from the camera at `startTurn` (off
    // for recipes whose levels must stay as they were made).
    bool visibleAtStart = false;
};

// Why a level could not be generated (too little room, or no cluster met the targets).
struct GeneratorError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A level of exactly `blocks` blocks grown as one cluster, with stones on its surface, whose
// fewest moves the solver proved over playable moves and whose measures meet the targets
// (slides, fewest, chain, share of winning first moves, the ideas it asks for); with `visibleAtStart`, no block is
// hidden by stones alone from the camera at `startTurn`; its budget is the fewest plus the
// slack, its `fewest` field filled, no two touching blocks of one colour. Throws GeneratorError
// saying what could not be met.
LevelData GenerateLevel(const GeneratorSettings& settings);

// The block colours, dark to light; any two differ clearly in lightness, also as eyes with
// red-green colour blindness see them.
const std::array<engine::Color, 6>& BlockPalette();
// Gives every block a colour of the palette, no two touching blocks (TouchingBlocks) the same,
// a seeded choice among the colours that allow it. False, leaving the level as it was, when no
// such colouring exists: some blocks touch each other in a way that the six colours cannot
// tell apart.
bool ColourBlocks(LevelData& level, std::uint32_t seed);
// ColourBlocks for a level that is coloured already: as few blocks as can be change their
// colour (a block whose colour is not the palette's always does), so a level with a few clashes
// keeps most of its colours. The search for the fewest changes stops after a million steps with
// the best colouring found by then; it proves the fewest for levels of the shipped sizes.
bool RecolourBlocks(LevelData& level, std::uint32_t seed);
// Why a level cannot be coloured: ids of blocks that cannot be coloured even among themselves,
// none of them spare (without any one of them the rest can be), in id order. Empty when the
// level can be coloured.
std::vector<int> UncolourableBlocks(const LevelData& level);

}  // namespace puzzle
