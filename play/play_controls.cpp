/*
 * Checks whether undo and restart are allowed now, then hands the work to the block list, the
 * level flow and the screens.
 */
#include "play/play_controls.h"

namespace play {

bool PlayControls::Undo() {
    BlockManager* blocks = blockManager.get();
    game::GameManager* gm = gameManager.get();
    if (!blocks || (gm && gm->_levelPassed)) return false;
    if (InputManager* im = input.get(); im && im->Holding()) return false;
    if (!blocks->Undo()) return false;
    // Reached only once the board has taken a move back, so a refused undo leaves the counter
    // alone.
    if (gm) gm->MoveUndone();
    return true;
}

void PlayControls::RestartLevel() {
    game::GameManager* gm = gameManager.get();
    if (gm && gm->_levelPassed) return;
    if (presentation::UIManager* screens = ui.get()) screens->OnRestart();
}

}  // namespace play
