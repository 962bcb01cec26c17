// app/level_sim.h — a level's blocks under the game's slide rules, without a scene.
//
// LevelSim puts every piece of a level (and its obstacles) into a PhysicsWorld exactly as the
// scene does (a piece is a box of its size at the block's position + rotated offset, with the
// block's rotation; a block's pieces share a group), and answers the two questions of the
// block controller with the same casts: can a block leave along a direction (nothing within
// the leave distance in front of any piece, the block's own pieces left out), and how far does
// it slide before it stops 0.01 short of what it meets. Directions are the block's six local
// axes in the controller's order: forward, back, right, left, up, down.
//
// Solve() finds the fewest moves that clear the level: a block that can leave is always taken
// out (taking a block out never closes another's path), and when none can, a breadth-first
// search over slides to contact finds the shortest way to free one.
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
    bool leaves;    // true: the block leaves; false: it slides to contact
    float distance; // slide length (0 for a leave)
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
    // Distance block `b` can slide along `axis` before stopping 0.01 short (infinity if free).
    float SlideLimit(int b, int axis) const;
    void Remove(int b);
    void Move(int b, engine::Vector3 offset);
    engine::Vector3 Position(int b) const { return blocks_[static_cast<std::size_t>(b)].position; }

    // The fewest moves that clear the level, or nothing when it cannot be cleared within
    // `maxMoves` (or `maxSlides` slides).
    std::optional<std::vector<SimMove>> Solve(int maxMoves, int maxSlides = 3) const;

private:
    struct Piece {
        engine::ColliderId id;
        engine::Vector3 offset;  // local to the block
        engine::Vector3 half;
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
    std::string Key() const;

    engine::PhysicsWorld world_;
    std::vector<SimBlock> blocks_;
};

const char* AxisName(int axis);  // "forward", "back", "right", "left", "up", "down"

}  // namespace app
