// play/block_manager.h — the blocks still in play.
//
// BlockManager (scene singleton) gathers every active Block of the scene when it starts (after
// the level flow has created the level copy), is shrunk by the block controller when a block
// leaves, and passes the level (GameManager::LevelPassed) once no block is left. Depends on
// Block and on the level flow below it.
#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "toolkit/mono_singleton.h"

namespace play {

class Block;

class BlockManager : public toolkit::MonoSingleton<BlockManager> {
public:
    std::vector<engine::Ref<Block>> allBlocks;

    // Gathers every active block of the scene.
    void Start() override;
    // Passes the level when no block is left.
    void ControlLevelPassed();
    // How many blocks are still in the level.
    int BlocksLeft() const;
};

// How many blocks are still in the scene's level (the failure panel shows it); 0 without one.
int BlocksLeftInLevel();

}  // namespace play
