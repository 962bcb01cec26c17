// play/input_manager.h — the player's hands: block drag and camera orbit.
//
// InputManager listens to the input panel's pointer down, drag step and pointer up and does
// one of two jobs with each touch (their code lives apart, by job):
//
//   - Block drag (play/block_drag.cpp). A touch that lands on a block picks it and fades every
//     other block; the first drag past `firstTouchSensitivity` screen pixels chooses one of the
//     block's six axis directions; later drag steps slide it along that direction as far as the
//     drag asks and no farther than the nearest thing in its way (stopping puzzle::kStopGap
//     short and starting the knock chain). The board (BlockManager) answers every question of
//     the slide and the way out; during the hold the block shows where the hold has it, and the
//     hold ends in exactly one move applied to the board: at the release, or when the block's
//     way out is clear (it then leaves, and the hold ends). A release counts one move if a
//     direction was chosen.
//   - Camera orbit (play/camera_orbit.h). A touch on empty space turns the camera pivot about
//     the vertical, with a one-second coast on release of `cameraAfterTurnStrength` times the
//     drag's measured step; Rotate(value) turns it by quarter turns from its starting angles.
//
// A level that plays on after a failure (a move taken back: the level flow's onLevelResumed)
// starts the input again. It raises onTouched at every pointer down it hears and onCameraTurned at every drag step that
// turns the camera (the tutorial's progress listens: play/tutorial_progress.h). Input stops when
// the level flow raises onLevelEnded (a pass or a failure); moves go down to
// GameManager::MoveMade. Its tuning comes as one InputSettings (Configure). The managers it
// talks to are handed in by the scene builder; one that is missing is left out.
#pragma once

#include <utility>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/camera_orbit.h"
#include "play/input_panel.h"
#include "presentation/sound_manager.h"
#include "puzzle/board.h"
#include "toolkit/mono_singleton.h"

namespace play {

// The block drag's and the camera orbit's tuning, as the scene gives it.
struct InputSettings {
    float firstTouchSensitivity = 20;  // screen pixels of drag before a direction is chosen
    // When above 0, the threshold is this share of the screen's shorter side instead (worked
    // out at start and at every pointer down), the same physical distance on every phone.
    float firstTouchShortSideShare = 0;
    float moveSensitivity = 10;  // divisor that turns drag length into slide distance
    // When true, a drag step's length is measured in lengths of the screen image of one unit of
    // the chosen axis at the held block (both in reference pixels), and the first slide step
    // also counts the travel from the touch point that chose the direction; so with
    // `moveSensitivity` 1 a drag along that image keeps the block under the finger at any
    // camera distance and screen size. When false the length is the step's reference pixels.
    bool dragAlongAxisImage = false;
    float cameraRotateSensitivity = 0;   // degrees of turn per reference pixel of drag
    float cameraAfterTurnStrength = 60;  // the coast's turn per degree of the last drag step
};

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

    // ---- handed in by the scene builder ----
    engine::Ref<InputPanel> panel;                         // the pointer events
    engine::Ref<BlockManager> blockManager;                // the board and the blocks in play
    engine::Ref<game::GameManager> gameManager;            // counts the moves, raises onLevelEnded
    engine::Ref<presentation::SoundManager> soundManager;  // the leave's sound

    // Raised at every pointer down this controller hears (after the pick).
    engine::Event<> onTouched;
    // Raised at every drag step that turns the camera.
    engine::Event<> onCameraTurned;

    // Takes the tuning: the threshold, sensitivity and camera fields above, and the drag feel.
    void Configure(const InputSettings& settings);
    const InputSettings& settings() const { return settings_; }

    // Camera set-up, then StartInput.
    void Start() override;
    void StartInput();
    void StopInput();

    // ---- block drag (play/block_drag.cpp) ----
    void Down();
    void Drag(engine::Vector2 data);
    void Up();
    std::pair<engine::Vector3, engine::Vector2> CalculateDirection();
    engine::Vector3 CalculateNextPosition(Block* block, engine::Vector3 dir, float dis);
    void CheckDestroy(Block* block, engine::Vector3 newDirection);
    void ChangeVisibility(bool visible, Block* currentBlock);
    // True while a block is held.
    bool Holding() const { return hitBlock.get() != nullptr; }
    // True while the controller hears the panel (from its start until the level ends, and again
    // when a failed level plays on).
    bool TakesTouches() const { return _listening; }
    // Screen pixels of drag that choose a direction now (the screen-fitted threshold).
    float DirectionThreshold() const { return firstTouchSensitivity; }
    // The divisor that turns drag length into slide distance.
    float SlideSensitivity() const { return moveSensitivity; }
    // The camera the block axes are projected through (null when the scene has none).
    engine::Camera* AxisCamera() const { return cam.get(); }
    // The pivot the camera orbits about (null when the camera has no parent).
    engine::Transform* CameraPivot() const { return cameraParent.get(); }

    // ---- camera orbit (play/camera_orbit.cpp) ----
    void RotateDragStarted();
    void RotateDrag(engine::Vector2 delta);
    void RotateDragEnded();
    void ChangeRotation();
    void Rotate(int value);
    // The orbit as it stands, for the playable-move rule: the pivot, its tilt and the camera's
    // distance (the scene's defaults where the camera or its pivot is missing).
    puzzle::CameraView View() const;

private:
    static engine::Vector2 PointerPosition();
    // Sets `firstTouchSensitivity` from the screen's size when the settings ask for it.
    void FitFirstTouchSensitivity();
    // Reference pixels per world unit of `axis` on screen at the held block's position, never
    // below a third of that of a unit across the view there (an axis pointing at the camera).
    float AxisImageLength(Block* block, engine::Vector3 axis) const;
    // The board's slide of `block` from where it shows along `dir`, asked for `dis`; starts the
    // knock chain when it meets something.
    puzzle::SlideStep<float> AskSlide(Block* block, engine::Vector3 dir, float dis);
    // Ends the hold on the board: the move of this hold (the held block, along its chosen axis,
    // by what the hold slid it; leaving along `leaveDir` when given).
    puzzle::MoveResult ApplyHold(Block* block, const engine::Vector3* leaveDir);
    // The block's own axis (0..5) closest to the world direction `dir`.
    static int AxisOf(const Block& block, engine::Vector3 dir);

    InputSettings settings_;
    CoastMeter coast_;
    engine::Vector2 _unslidDrag;  // reference pixels of drag that chose the direction, not slid yet
    int _heldAxis = -1;           // the chosen axis of the held block (0..5)
    float _held = 0;              // how far the hold has slid it along that axis (signed)
    bool _holdApplied = false;    // the hold's move is on the board already (the block left)
    bool _listening = false;      // subscribed to the panel
};

}  // namespace play
