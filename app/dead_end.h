// app/dead_end.h — the board as it stands, and the watch that tells a dead end at once.
//
// BoardNow() describes the running scene's level as a LevelData: the blocks still in play where
// they stand now (their colliders as pieces) and every other enabled box collider as a stone.
// DeadEndWatch looks at the board after each counted move: a worker thread asks the solver,
// within a small budget, whether the level can still be cleared with the moves left; the main
// thread picks the answer up on a later frame. When the solver proves it cannot, the failure
// panel opens at once with the title "No Way Out" (the restart is on it) instead of letting the
// player spend the remaining moves. The search leaves out the playable-move rule: without it
// more boards can be cleared, so a proof that none can holds for the player too.
//
// State: the pending answer and the move count it is for. Depends on app/level_solver, game/,
// play/ and presentation/.
#pragma once

#include <future>
#include <vector>

#include "app/level_solver.h"
#include "engine/core/game_object.h"

namespace play {
class Block;
}

namespace app {

// The running scene's board; `order`, when given, receives the block of each LevelData block.
LevelData BoardNow(std::vector<play::Block*>* order = nullptr);

class DeadEndWatch : public engine::Behaviour {
public:
    // Boards the search may store for one answer.
    std::int64_t maxNodes = 100'000;

    void Update() override;
    void OnDestroy() override;

private:
    std::future<Verdict> pending_;
    int askedAt_ = 0;  // movesMade when the pending question was asked
};

}  // namespace app
