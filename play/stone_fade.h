// play/stone_fade.h — stones turn see-through where they stand in front of a block.
//
// StoneFade keeps every block still on the board in sight from wherever the camera stands. A
// stone of the level (the level copy's obstacles) that lies between the camera and a block is
// drawn see-through: its colour's alpha is eased down to kSeeThroughAlpha over kFadeSeconds
// (slow at both ends), and eased back to the alpha it was made with once it hides nothing.
// A stone hides a block when the segment from the camera to one of a few points of one of the
// block's pieces (its centre and its corners drawn in to kPointInset of the way) passes through
// the stone's box. The blocks are read off the live board (BlockManager::board: what is on it
// and where it rests), the stones' boxes off their transforms once, at the first frame (a unit
// cube in each stone's own frame, as it is drawn and collides; stones never move while the
// level is played). The stones are decided afresh only when the camera has moved (an orbit
// turn, a new fit) or the board has changed (its version); other frames only ease the alphas
// still on their way, and a frame with none allocates and computes nothing.
// Once the level is passed or failed (GameManager::onLevelEnded) the stones are decided no
// more; fades under way run to their end.
//
// State: the stones with their renderers, their alphas and what they hide; the camera position
// and the board version they were last decided for. Handed in by the scene builder: the block
// list (the live board), the camera and the level flow (its level copy's obstacles and its
// onLevelEnded); with one missing, nothing fades. Depends on BlockManager, game/ and the
// engine's renderers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "play/block_manager.h"

namespace play {

class StoneFade : public engine::Behaviour {
public:
    // The alpha of a stone that hides a block (never above the stone's own).
    static constexpr float kSeeThroughAlpha = 0.3f;
    // Seconds a stone takes to turn see-through, and to turn opaque again.
    static constexpr float kFadeSeconds = 0.25f;
    // A piece's corners are looked at this share of the way from its centre: a stone that
    // covers only the rim of a block's outline leaves the block in sight and stays opaque.
    static constexpr float kPointInset = 0.7f;

    // ---- handed in by the scene builder ----
    engine::Ref<BlockManager> blockManager;      // the live board
    engine::Ref<engine::Camera> cam;             // where the view is from
    engine::Ref<game::GameManager> gameManager;  // the level copy and onLevelEnded

    // Starts listening for the level's end.
    void Start() override;
    // After the frame's turns and tweens: decides the stones again when the camera or the
    // board changed, and eases the alphas.
    void LateUpdate() override;

    // How often the stones were decided afresh since the scene started.
    std::uint64_t decisions() const { return decisions_; }

private:
    struct Stone {
        engine::Ref<engine::Transform> transform;
        engine::Ref<engine::MeshRenderer> renderer;
        float opaqueAlpha = 1;  // the alpha it was made with
        float shown = 0;        // 0 opaque .. 1 see-through, eased towards `hides`
        bool hides = false;     // lies between the camera and a block
        // The world-to-box matrix and a world sphere around the box (read once), and the
        // camera in the box's frame (at each decision).
        engine::Matrix4x4 toBox;
        engine::Vector3 centre;
        float radius = 0;
        engine::Vector3 eye;
    };

    // Reads the level copy's stones, their boxes and their alphas (once, at the first frame,
    // after every Start).
    void Gather();
    // Sets each stone's `hides` for the camera at `eye` and the board as it stands.
    void Decide(engine::Vector3 eye);
    // Moves each stone's `shown` towards its goal by `step` and writes the alphas that changed.
    void Ease(float step);
    void LevelEnded() { ended_ = true; }

    std::vector<Stone> stones_;
    bool gathered_ = false;
    bool decided_ = false;
    bool ended_ = false;
    engine::Vector3 decidedEye_;      // the camera position of the last decision
    std::uint64_t decidedBoard_ = 0;  // the board version of the last decision
    std::uint64_t decisions_ = 0;
};

}  // namespace play
