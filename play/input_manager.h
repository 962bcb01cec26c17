// play/input_manager.h — the block controller and the camera orbit.
//
// InputManager listens to the input panel's pointer down, drag step and pointer up. A touch
// that lands on a block picks it and fades every other block; the first drag past
// `firstTouchSensitivity` screen pixels chooses one of the block's six axis directions; later
// drag steps slide it along that direction as far as the drag asks and no farther than the
// nearest thing in its way (stopping puzzle::kStopGap short and starting the knock chain). After every
// step the block leaves the cluster if nothing lies within puzzle::kLeaveDistance in its direction
// (the rules of play/slide_rules.h, which the level model and the solver use too). A
// release ends the hold and counts one move if a direction was chosen. A touch on empty space
// turns the camera pivot about the vertical instead, with a one-second coast on release of
// `cameraAfterTurnStrength` times the drag's last step, measured as the drag's speed over its
// last kCoastWindow seconds expressed per 1/60 s frame (so one short, fast frame cannot
// dominate it, and a finger held still before lifting coasts nothing); Rotate(value) turns it
// by quarter turns from its starting angles. Input stops when the level flow raises
// onLevelEnded (a pass or a failure); moves go down to GameManager::MoveMade.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "toolkit/mono_singleton.h"

namespace engine {
class BoxCollider;
}

namespace play {

class Block;

class InputManager : public toolkit::MonoSingleton<InputManager> {
public:
    engine::Ref<Block> hitBlock;
    engine::Vector3 direction;
    engine::Vector2 direction2D;
    engine::Vector2 startInput;
    float firstTouchSensitivity = 20;
    float moveSensitivity = 10;
    int rotationIndex = 0;
    engine::Vector3 rotation;
    engine::Vector3 startDegree;
    float cameraRotateSensitivity = 0;
    float cameraAfterTurnStrength = 60;
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Transform> cameraParent;
    bool canRotate = false;
    float lastDelta = 0;

    // ---- drag feel (scene values beyond the fields above) ----
    // When above 0, `firstTouchSensitivity` becomes this share of the
    // screen's shorter side (at start and at every pointer down), so the threshold is the same
    // physical distance on every phone.
    float firstTouchShortSideShare = 0;
    // When true, a drag step's length is measured in lengths of the screen image of one unit of
    // the chosen axis at the held block (both in reference pixels), and the first slide step
    // also counts the travel from the touch point that chose the direction; so with
    // `moveSensitivity` 1 a drag along that image keeps the block under the finger at any
    // camera distance and screen size. When false the length is the step's reference pixels.
    bool dragAlongAxisImage = false;

    // Camera set-up, then StartInput.
    void Start() override;
    void StartInput();
    void StopInput();

    void Down();
    void Drag(engine::Vector2 data);
    void Up();
    std::pair<engine::Vector3, engine::Vector2> CalculateDirection();
    engine::Vector3 CalculateNextPosition(Block* block, engine::Vector3 dir, float dis);
    void CheckDestroy(Block* block, engine::Vector3 newDirection);
    void ChangeVisibility(bool visible, Block* currentBlock);

    // ---- camera orbit ----
    void RotateDragStarted();
    void RotateDrag(engine::Vector2 delta);
    void RotateDragEnded();
    void ChangeRotation();
    void Rotate(int value);

private:
    static engine::Vector2 PointerPosition();
    // Sets `firstTouchSensitivity` from the screen's size when `firstTouchShortSideShare` is set.
    void FitFirstTouchSensitivity();
    // Reference pixels per world unit of `axis` on screen at the held block's position, never
    // below a third of that of a unit across the view there (an axis pointing at the camera).
    float AxisImageLength(Block* block, engine::Vector3 axis) const;
    // CalculateNextPosition and CheckDestroy over colliders already gathered (one gathering
    // serves a whole drag step); `blocked`, when given, is set to whether the slide met something.
    engine::Vector3 NextPosition(Block* block, const std::vector<engine::BoxCollider*>& colliders,
                                 engine::Vector3 dir, float dis, bool* blocked = nullptr);
    void LeaveIfClear(Block* block, const std::vector<engine::BoxCollider*>& colliders, engine::Vector3 newDirection);
    // The drag's turn per 1/60 s over the last kCoastWindow seconds of the hold.
    float MeasuredDragStep() const;

    // One camera drag step: when its frame ended, how long that frame lasted (unscaled time)
    // and the turn it applied.
    struct TurnSample {
        double time, length;
        float turn;
    };
    std::vector<TurnSample> turns_;  // this touch's recent camera drag steps
    double pressTime_ = 0;           // unscaled time of this touch's pointer down
    engine::Vector2 _unslidDrag;  // reference pixels of drag that chose the direction, not slid yet
};

// The span of the hold over which the drag's speed is measured for the coast.
inline constexpr double kCoastWindow = 0.05;
// The frame the coast's step is expressed in (the game's target of 60 frames per second).
inline constexpr double kCoastFrame = 1.0 / 60.0;

}  // namespace play
