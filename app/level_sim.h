// app/level_sim.h — a level's blocks under the game's slide rules, without a scene.
//
// LevelSim puts every piece of a level (and its obstacles) into a PhysicsWorld exactly as the
// scene does (a piece is a box of its size at the block's position + rotated offset, with the
// block's rotation; a block's pieces share a group), and answers the two questions of the
// block controller with the same casts and the same rules (play/slide_rules.h): can a block
// leave along a direction (nothing within the leave distance in front of any piece, the
// block's own pieces left out), and how far does it slide before it stops kStopGap short of
// what it meets. Directions are the block's six local axes in the controller's order: forward,
// back, right, left, up, down.
//
// Touchable() is the playable-move rule: a block counts as touchable when a ray from the
// camera, at some turn of its orbit, reaches a point of the block's surface before anything
// else. Solve() is the exact search of app/level_solver.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/physics/physics_world.h"

namespace app {

struct SimMove {
    int block;      // index into the level's blocks
    int axis;       // 0..5: forward, back, right, left, up, down (the block's own axes)
    bool leaves;    // true: the block leaves; false: it slides
    float distance; // slide length in whole units (0 for a leave)
    bool toContact = true;  // the slide runs until it meets something (else it stops short)
};

// The game camera's orbit: the pivot, its tilt (degrees down) and the camera's distance behind
// it; the player may turn it to any angle about the vertical.
struct CameraView {
    engine::Vector3 pivot;
    float tilt = 30;
    float distance = 16;
    int turns = 24;  // camera angles tried, evenly spaced about the vertical
};

class LevelSim {
public:
    explicit LevelSim(const LevelData& level);

    int blockCount() const { return static_cast<int>(blocks_.size()); }
    bool present(int b) const { return blocks_[static_cast<std::size_t>(b)].present; }
    int remaining() const;
    // World direction of axis `axis` of block `b`.
    engine::Vector3 Axis(int b, int axis) const;
    bool CanLeave(int b, int axis) const;
    // Distance block `b` can slide along `axis` before stopping kStopGap short (infinity if free).
    float SlideLimit(int b, int axis) const;
    void Remove(int b);
    void Move(int b, engine::Vector3 offset);
    // Puts block `b` at `position`, on the board or off it.
    void Place(int b, engine::Vector3 position, bool present);
    engine::Vector3 StartPosition(int b) const { return level_.blocks[static_cast<std::size_t>(b)].position; }
    // True when some point of block `b`'s surface is the first thing a ray from the camera
    // meets, for some camera turn: the player can see it and press on it there.
    bool Touchable(int b, const CameraView& view) const;
    engine::Vector3 Position(int b) const { return blocks_[static_cast<std::size_t>(b)].position; }

    // The fewest moves that clear the level within `maxMoves` (-1: no budget), or nothing when
    // the search proves it cannot or runs out of its budget.
    std::optional<std::vector<SimMove>> Solve(int maxMoves) const;

private:
    struct Piece {
        engine::ColliderId id;
        engine::Vector3 offset;  // local to the block
        engine::Vector3 size;
    };
    struct SimBlock {
        engine::Vector3 position;
        engine::Quaternion rotation;
        std::vector<Piece> pieces;
        std::uint64_t group;
        bool present = true;
    };
    engine::BoxShape ShapeOf(const SimBlock& b, const Piece& p) const;
    bool Cast(const SimBlock& b, const Piece& p, engine::Vector3 dir, float maxDistance, engine::RaycastHit& hit) const;
    // The slide rules' cast of the pieces of `b` along `dir`.
    auto PieceCast(const SimBlock& b, engine::Vector3 dir) const {
        return [this, &b, dir](int piece, float reach, float& contact) {
            engine::RaycastHit hit;
            if (!Cast(b, b.pieces[static_cast<std::size_t>(piece)], dir, reach, hit)) return false;
            contact = hit.distance;
            return true;
        };
    }

    LevelData level_;
    engine::PhysicsWorld world_;
    std::vector<SimBlock> blocks_;
};

// Pairs of blocks (a < b) with boxes that touch: face to face within 0.05 units, overlapping
// by more than that across the face.
std::vector<std::pair<int, int>> TouchingBlocks(const LevelData& level);

}  // namespace app
