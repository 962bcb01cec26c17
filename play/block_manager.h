// play/block_manager.h — the live board and the blocks still in play.
//
// BlockManager (scene singleton) gathers every active Block of the scene when it starts (after
// the level flow has created the level copy) and reads the board off them: one puzzle::Board
// whose block ids are the blocks' places in that first gathering, and whose stones are every
// other enabled box collider of the scene. The blocks are the board's views: a block's
// position is the board's, except for the block a hold is sliding, which shows where the hold
// has it (ShowHeld). Every finished drag ends in exactly one Apply; Undo takes the last one
// back and puts the view where the board has it again. `allBlocks` lists the blocks still in
// play (a leave takes its block out), and the level is passed (GameManager::LevelPassed) once
// it is empty.
//
// State: the board, the views by id, the block list. Depends on Block, the board (puzzle/) and,
// handed in, the level flow below it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "presentation/sound_manager.h"
#include "puzzle/board.h"
#include "toolkit/mono_singleton.h"

namespace play {

class BlockManager : public toolkit::MonoSingleton<BlockManager> {
public:
    std::vector<engine::Ref<Block>> allBlocks;
    // Handed in by the scene builder: the level flow, told when the board is empty and asked
    // for the knock timing; the sounds the knocks play. When one is missing, what it would do
    // is left out.
    engine::Ref<game::GameManager> gameManager;
    engine::Ref<presentation::SoundManager> soundManager;

    // Gathers every active block of the scene and reads the board off them.
    void Start() override;
    // Passes the level when no block is left.
    void ControlLevelPassed();
    // How many blocks are still in the level.
    int BlocksLeft() const;

    // ---- the board ----
    // The board as it stands (an empty one before Start).
    const puzzle::Board& board() const;
    // The board id of `block`, or -1 when it is none of the board's blocks.
    int IdOf(const Block* block) const;
    // The view of board block `id` (null when it is gone from the scene).
    Block* ViewOf(int id) const;
    // Reads `block`'s pieces off its colliders again when their number changed (a piece's
    // object switched off or on by the scene): the board then asks with the boxes it has.
    void RefreshPieces(Block* block);
    // Shows `block` at `position` while a hold slides it (the board keeps its resting place
    // until the hold ends in Apply).
    void ShowHeld(Block* block, engine::Vector3 position);
    // Carries out a finished drag on the board and puts the block's view where the board has
    // it (a block that left is left where it is: its way out is presented by the caller).
    puzzle::MoveResult Apply(const puzzle::Move& move);
    // Takes back the last applied move: the block's view is put back where the board has it,
    // shown again and listed again if it had left. False when there is none.
    bool Undo();

private:
    void PlaceView(int id);

    std::optional<puzzle::Board> board_;
    std::vector<engine::Ref<Block>> views_;  // by board id
};

}  // namespace play
