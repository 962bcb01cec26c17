// app/bot.h — a player that drives the game only through the pointer.
//
// Each frame, before the engine steps, the bot decides what its finger does: it taps the UI's
// buttons when a panel asks for it (accepts every boss offer, taps the success panel, restarts
// after a failure), and otherwise plays a block: a block whose path out of the cluster is clear
// is dragged out (taking one out is never worse than any other move); when none can be taken
// from this view, the first move of a shortest way that the level solver finds from the board as
// it stands is played, following the block when the slide stops short. A drag is: press on the
// block's image, pull along the image of the chosen axis past the direction threshold, slide,
// release. It checks that its press will really pick that block and that its drag will really
// choose that axis, using the same camera projection the block controller uses, and plans only
// on a still camera; when the move it wants cannot be played from this view it turns the camera
// by dragging empty space. It reads the scene to plan, but acts only through InputState, the
// same pointer the platform fills.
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

// A drag that takes a block out of the cluster from the current view.
struct FreeDrag {
    play::Block* block = nullptr;
    engine::Vector2 press;      // screen point where the pick ray reaches the block, on the play area
    engine::Vector2 direction;  // unit screen direction of the drag (towards the image of the free axis)
    float margin = -1;          // degrees from that image to the nearest image of another axis
};

// Finds the free drag whose direction is chosen most surely (the widest margin) among the
// blocks of the level, as the block controller would pick and choose; false when no block can
// be taken from this view.
bool FindFreeDrag(engine::Engine& e, FreeDrag& out);

class Bot {
public:
    explicit Bot(engine::Engine& e) : engine_(e) {}

    // Sets this frame's pointer state; call before Engine::Step.
    void Act();
    // The pointer path (screen pixels, press at the first point, release after the last) of a
    // drag that takes out a block whose path out is clear from this view; empty when none can
    // be taken. Plans only: the bot's own finger is left as it was.
    std::vector<engine::Vector2> PlanClearDrag();
    // The centre of the named UI object when a tap there would reach it now; false otherwise.
    bool TapPoint(const std::string& name, engine::Vector2& point);
    // Number of block drags started.
    int drags() const { return drags_; }

private:
    struct Gesture {
        std::vector<engine::Vector2> points;  // pointer positions, one per frame, held down
        std::size_t next = 0;
        bool releasing = false;
        // A slide: after the points, the finger follows `track` until it has slid
        // `trackDistance` along `trackAxis` (or stopped against what it meets).
        engine::Ref<play::Block> track;
        engine::Vector3 trackAxis, trackFrom;
        float trackDistance = 0;
        bool trackToContact = false;  // the slide ends at what it meets
        engine::Vector2 trackDir;
        float pixelsPerUnit = 1;
        float lastDone = 0, lastStep = 0;
        int trackSteps = 0;
    };
    bool TapButton(const std::string& name);
    // Plays the first move of a shortest way from the board as it stands (false: no way found).
    bool PlanSolvedMove();
    // Takes out a block whose path is clear (the fallback when the solver finds no way).
    bool PlanBlockDrag();
    void PlanCameraTurn();

    engine::Engine& engine_;
    Gesture gesture_;
    bool gestureActive_ = false;
    int wait_ = 0;  // frames to wait before the next decision
    int drags_ = 0;
    int turns_ = 0;
    engine::Vector3 lastView_;  // the camera pivot's angles when the bot last looked
    int unstill_ = 0;           // frames waited for the camera to come to rest
    int blindTurns_ = 0;        // camera turns since the last drag, looking for the solver's block
};

}  // namespace app
