// app/bot.h — a player that drives the game only through the pointer.
//
// Each frame, before the engine steps, the bot decides what its finger does: it taps the UI's
// buttons when a panel asks for it (accepts every boss offer, taps the success panel, restarts
// after a failure), and otherwise plays the first move of a shortest way that the level solver
// finds from the board as it stands: press on the block's image, pull along the image of the
// chosen axis past the direction threshold, slide (following the block when the slide stops
// short), release. With no way found it drags out any block whose path is clear. It checks that its press will really pick that block and
// that its drag will really choose that axis, using the same camera projection the block
// controller uses; when no block can be taken from this view it turns the camera by dragging
// empty space. It reads the scene to plan, but acts only through InputState, the same
// pointer the platform fills.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/math/vector.h"

namespace play {
class Block;
}

namespace app {

class Bot {
public:
    explicit Bot(engine::Engine& e) : engine_(e) {}

    // Sets this frame's pointer state; call before Engine::Step.
    void Act();
    // Number of block drags started.
    int drags() const { return drags_; }

private:
    struct Gesture {
        std::vector<engine::Vector2> points;  // pointer positions, one per frame, held down
        std::size_t next = 0;
        bool releasing = false;
        // A slide that stops short: after the points, the finger follows `track` until it has
        // slid `trackDistance` along `trackAxis`.
        engine::Ref<play::Block> track;
        engine::Vector3 trackAxis, trackFrom;
        float trackDistance = 0;
        engine::Vector2 trackDir;
        float pixelsPerUnit = 1;
        float lastDone = -1, lastStep = 0;
        int trackSteps = 0;
    };
    bool TapButton(const std::string& name);
    // Plays the first move of a shortest way from the board as it stands (false: no way found).
    bool PlanSolvedMove();
    // Takes out a block whose path is clear (the fallback when the solver finds no way).
    bool PlanBlockDrag();
    // A screen point that presses `b`, when one of its spots is in view.
    bool PressSpot(play::Block* b, engine::Vector2& press);
    // The drag direction that chooses local axis `axis` of `b`, and the angle to the nearest
    // other axis image (-1 when the axis points at the camera).
    float AxisDrag(play::Block* b, int axis, engine::Vector2& dir);
    void PlanCameraTurn();

    engine::Engine& engine_;
    Gesture gesture_;
    bool gestureActive_ = false;
    int wait_ = 0;  // frames to wait before the next decision
    int drags_ = 0;
    int turns_ = 0;
    engine::Vector3 lastView_;  // the camera pivot's angles when the bot last looked
    int blindTurns_ = 0;        // camera turns since the last drag, looking for the solver's block
};

}  // namespace app
