// app/dead_end.h — the board as it stands, the watch that tells a dead end at once, and the hint.
//
// BoardNow() describes the running scene's level as a LevelData: the blocks still in play where
// they stand now (their colliders as pieces) and every other enabled box collider as a stone.
// DeadEndWatch looks at the board after each counted move: a worker thread asks the solver,
// within a small budget, whether the level can still be cleared with the moves left; the main
// thread picks the answer up on a later frame (where the platform has no threads, the question
// is answered within the frame that picks it up). When the solver proves it cannot, the failure
// panel opens at once with the title "No Way Out" (the restart is on it) instead of letting the
// player spend the remaining moves. The search leaves out the playable-move rule: without it
// more boards can be cleared, so a proof that none can holds for the player too.
//
// HintControl answers the hint button: for one move of the budget it shows the next move of a
// shortest way from the board as it stands (searched on a worker thread like the watch, over
// playable moves): every other block fades as while holding one, only the hinted block's
// arrows of the axis to drag along stay on, and the hint's hand (when the scene gives one) shows
// the drag from the block in the direction to take, for two seconds. Not given on the last move,
// nor while a hint is under way.
//
// State: the pending answers and the move counts they are for. Depends on app/level_solver, game/,
// play/ and presentation/.
#pragma once

#include <future>
#include <vector>

#include "puzzle/solver.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace game {
class Level;
}
namespace play {
class Block;
}

namespace app {

// The running scene's board; `order`, when given, receives the block of each LevelData block.
puzzle::LevelData BoardNow(std::vector<play::Block*>* order = nullptr);

class DeadEndWatch : public engine::Behaviour {
public:
    // Boards the search may store for one answer.
    std::int64_t maxNodes = 100'000;

    void Update() override;
    void OnDestroy() override;

private:
    std::future<puzzle::Verdict> pending_;
    int askedAt_ = 0;  // movesMade when the pending question was asked
    engine::Ref<game::Level> level_;  // the level copy this scene plays
};

class HintControl : public engine::Behaviour {
public:
    // The hint button: pays one move and asks for the next move of a shortest way.
    void Ask();
    void Update() override;
    void OnDestroy() override;
    // The block hinted now (none when no hint shows).
    play::Block* hinted() const;
    // The drag the hint shows, in screen pixels: from the hinted block along the direction to
    // take, a fifth of the screen's shorter side long; false when no hint shows or the camera
    // sees that direction end-on. The hand's gesture.
    bool HintedDrag(engine::Vector2& from, engine::Vector2& to) const;

    // Switched on while a hint shows: a tutorial hand whose gesture is HintedDrag.
    engine::Ref<engine::GameObject> hand;

private:
    engine::Routine Show(play::Block* block, int axis);
    std::future<puzzle::SolveResult> pending_;
    std::vector<engine::Ref<play::Block>> order_;
    engine::Ref<play::Block> hinted_;
    int hintedAxis_ = 0;  // 0/1 forward and back, 2/3 right and left, 4/5 up and down
    int askedAt_ = -1;
};

}  // namespace app
