/*
 * Lists the scene's blocks at start and passes the level when that list is found empty.
 */
#include "play/block_manager.h"

#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "play/block.h"

namespace play {

void BlockManager::Start() {
    allBlocks.clear();
    for (Block* b : engine::Objects::FindObjectsOfType<Block>()) allBlocks.emplace_back(b);
}

int BlockManager::BlocksLeft() const {
    int n = 0;
    // A reference that no longer holds a block is skipped here, though ControlLevelPassed still
    // counts its entry.
    for (const auto& b : allBlocks) n += b ? 1 : 0;
    return n;
}

int BlocksLeftInLevel() {
    auto* blocks = engine::Objects::FindObjectOfType<BlockManager>();
    return blocks ? blocks->BlocksLeft() : 0;
}

void BlockManager::ControlLevelPassed() {
    if (allBlocks.empty()) game::GameManager::Instance()->LevelPassed();
}

}  // namespace play
