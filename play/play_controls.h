// play/play_controls.h — the play screen's undo and restart.
//
// PlayControls answers the `undo` control (on the play screen and on the failure panel): it
// takes back the last counted move. The block goes back where it was before that move (a block
// that left comes back), the moves counter goes back up by one, nothing is knocked or sounded;
// any number of times, down to the level's start. A failed level with a move taken back plays
// on. Nothing is taken back while a block is held or once the level is passed. The `restart_play`
// control reloads the level as the failure panel's restart does, while the level is played.
//
// State: none beyond what is handed in by the scene builder (the board's block list, the level
// flow, the block controller, the screens); with one missing, its part is left out.
#pragma once

#include "engine/core/game_object.h"
#include "game/game_manager.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"

namespace play {

class PlayControls : public engine::Behaviour {
public:
    engine::Ref<BlockManager> blockManager;
    engine::Ref<game::GameManager> gameManager;
    engine::Ref<InputManager> input;
    engine::Ref<presentation::UIManager> ui;

    // Takes back the last counted move; false when there is none to take back now.
    bool Undo();
    // Reloads the level being played (not once it is passed).
    void RestartLevel();
};

}  // namespace play
