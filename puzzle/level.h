// puzzle/level.h — a level as data: its blocks with their pieces, its stones, its budget.
//
// This is what a level file holds and what the solver, the generator and the board read. A
// block is a rigid set of boxes (pieces, each an offset in the block's own frame and a full
// size) at a position, turned by Euler angles (degrees); a stone is one fixed box. Nothing here
// knows the scene: the app turns a LevelData into a level template, the board into a Board.
// Owns no state; depends on engine/math.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace puzzle {

struct PieceData {
    engine::Vector3 offset;
    engine::Vector3 size{1, 1, 1};
};

struct BlockData {
    engine::Vector3 position;
    engine::Vector3 rotation;       // Euler degrees
    std::vector<PieceData> pieces;  // empty: one unit cube (PiecesOf)
    engine::Color color{0.9f, 0.3f, 0.3f, 1};
    int variant = 0;
    bool arrows = true;
};

// The pieces of `b`: its list, or one unit cube at its centre when the list is empty.
inline std::vector<PieceData> PiecesOf(const BlockData& b) { return b.pieces.empty() ? std::vector<PieceData>{PieceData{}} : b.pieces; }

struct ObstacleData {
    engine::Vector3 position;
    engine::Vector3 size{1, 1, 1};
    engine::Vector3 rotation;
};

struct LevelData {
    std::string file;  // the level file's name; its hash is the template's identifier
    int totalMoveCount = -1;
    int levelIncome = -1;
    int fewest = -1;   // the proved fewest moves that clear it; -1: not given
    std::string hint;  // one line shown once when the level starts (empty: none)
    std::vector<BlockData> blocks;
    std::vector<ObstacleData> obstacles;
};

}  // namespace puzzle
