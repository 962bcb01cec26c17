// game/level.h — a level template and its copy in the scene.
//
// Level is the root component of a level template (made once per run in the engine's template
// store by whoever builds the levels) and of the copy the level flow makes of it at scene
// start. It owns the level's move budget, its pay (worked out once on the template and kept
// there across reloads), its proved fewest moves, its file identifier, the number of blocks it
// holds and, on the copy, its obstacles. Depends on the engine (objects, transforms, tweens).
#pragma once

#include <vector>

#include "engine/core/game_object.h"

namespace game {

// Direct children of a level root on this layer are its obstacles.
inline constexpr int kObstacleLayer = 9;

class Level : public engine::Behaviour {
public:
    int totalMoveCount = 0;  // move budget; -1: no budget
    int levelIncome = -1;    // pay; -1: one unit per block, worked out on first request
    int fewest = -1;         // the proved fewest moves that clear it; -1: not known
    int fileId = 0;          // identifier of the level's file (the template's), kept by copies
    int blockCount = 0;      // the blocks the level holds, active ones, set by whoever builds it
    std::string hint;        // one line shown once when the level starts (empty: none)
    std::vector<engine::Ref<engine::Transform>> obstacles;

    // Gathers the direct children of the root that sit on the obstacle layer.
    void Start() override;
    // The reward, working it out (one unit per block: blockCount) when levelIncome is -1.
    int CalculateIncome();
    // Shrinks every obstacle to zero over 0.25 s, starting after `delay` seconds.
    void LevelEnd(float delay);
};

// The stars a clear in `made` moves earns against the level's proved `fewest` and its budget
// (`totalMoveCount`): 3 for no more than the fewest, 2 within the budget's spare moves beyond
// the fewest, 1 otherwise (also when the level has no budget or no proved fewest to measure by).
inline constexpr int kMaxStars = 3;
int StarsFor(int made, int fewest, int totalMoveCount);

}  // namespace game
