/*
 * Rebuilds a level's blocks and obstacles as boxes in a physics world of its own and answers slide
 * questions by casting those boxes. blocks_ holds each block's pose and presence while world_
 * holds the matching colliders; Remove, Move and Place change both together so that later casts
 * see the same board. The slide queries hand a per-piece cast to the shared slide rules, which
 * turn the pieces' answers into one for the block. Solve works from the stored level instead, so
 * it starts from the initial layout whatever has been moved here.
 */
#include "app/level_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/level_solver.h"
#include "engine/physics/box_sweep.h"

#include "game/game_manager.h"
#include "play/block.h"
#include "play/slide_rules.h"

namespace app {

using engine::Quaternion;
using engine::Vector3;

LevelSim::LevelSim(const LevelData& level) : level_(level) {
    // Each block gets a group number of its own, which Cast later ignores so that a block's pieces
    // do not stop one another.
    std::uint64_t group = 1;
    for (const BlockData& b : level.blocks) {
        SimBlock sb;
        sb.position = b.position;
        sb.rotation = Quaternion::Euler(b.rotation);
        sb.group = group++;
        for (const PieceData& p : PiecesOf(b)) sb.pieces.push_back({{}, p.offset, p.size});
        // The ids are filled in here, once the block's pose and the piece's size and offset are
        // set, because ShapeOf needs those to build the collider.
        for (Piece& p : sb.pieces) p.id = world_.Add(ShapeOf(sb, p), play::kBlockLayer, sb.group, nullptr);
        blocks_.push_back(std::move(sb));
    }
    // Obstacles: one group of their own (the level root), never moved.
    std::uint64_t obstacleGroup = 1u << 30;
    // Block groups count up from 1 and would need over a billion blocks to reach the obstacles'
    // group, so ignoring a block's own group does not hide an obstacle.
    for (const ObstacleData& o : level.obstacles) {
        const engine::BoxShape s = engine::PlacedBox(o.position, Quaternion::Euler(o.rotation), o.size);
        world_.Add(s, game::kObstacleLayer, obstacleGroup, nullptr);
    }
}

engine::BoxShape LevelSim::ShapeOf(const SimBlock& b, const Piece& p) const {
    return engine::PlacedBox(b.position, b.rotation, p.size, p.offset);
}

int LevelSim::remaining() const {
    int n = 0;
    for (const SimBlock& b : blocks_) n += b.present;
    return n;
}

// Depends only on the rotation, which is set once in the constructor, so a direction stays valid
// after the block has moved.
Vector3 LevelSim::Axis(int b, int axis) const {
    return play::SlideAxes(blocks_[static_cast<std::size_t>(b)].rotation)[static_cast<std::size_t>(axis)];
}

bool LevelSim::Cast(const SimBlock& sb, const Piece& p, Vector3 dir, float maxDistance, engine::RaycastHit& hit) const {
    // The block controller's cast: the piece's box, the block's other pieces left out.
    engine::BoxShape s = ShapeOf(sb, p);
    engine::BoxCastParams q;
    q.center = s.center;
    q.halfExtents = s.halfExtents;
    q.rotation = s.rotation;
    q.direction = dir;
    q.maxDistance = maxDistance;
    q.layerMask = play::kStopperLayers;
    q.ignoreGroup = sb.group;
    q.ignoreId = p.id;
    return world_.BoxCast(q, hit);
}

// Casts from the stored pose, so a removed block would still get an answer. Callers check
// present() first, as ReplayMoves does.
bool LevelSim::CanLeave(int b, int axis) const {
    const SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    return play::CanLeave<float>(static_cast<int>(sb.pieces.size()), PieceCast(sb, Axis(b, axis)));
}

float LevelSim::SlideLimit(int b, int axis) const {
    const SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    return play::SlideDistance(static_cast<int>(sb.pieces.size()), play::kUnlimited<float>,
                               PieceCast(sb, Axis(b, axis)))
        .distance;
}

// The colliders are switched off, not deleted, so Place can bring the block back under the same
// ids.
void LevelSim::Remove(int b) {
    SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    sb.present = false;
    for (Piece& p : sb.pieces) world_.SetEnabled(p.id, false);
}

// Does not check that the way is clear; the caller works out a valid offset beforehand, for
// example from SlideLimit.
void LevelSim::Move(int b, Vector3 offset) {
    SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    sb.position += offset;
    for (Piece& p : sb.pieces) world_.Update(p.id, ShapeOf(sb, p));
}

void LevelSim::Place(int b, Vector3 position, bool present) {
    SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    // The solver calls this for every block on each board it tests, so unchanged poses skip the
    // collider update. Moving comes before switching on, so a returning block appears already in
    // its new place.
    if (!(sb.position == position)) Move(b, position - sb.position);
    if (sb.present != present) {
        sb.present = present;
        for (Piece& p : sb.pieces) world_.SetEnabled(p.id, present);
    }
}

bool LevelSim::Touchable(int b, const CameraView& view) const {
    // Points on the block's surface a player could press: each face's centre and four points
    // part way to its corners, nudged off the face so the ray ends in the open.
    const SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    if (!sb.present) return false;
    std::vector<Vector3> points;
    for (const Piece& p : sb.pieces) {
        const engine::BoxShape s = ShapeOf(sb, p);
        const float h[3] = {s.halfExtents.x, s.halfExtents.y, s.halfExtents.z};
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                // u and v are the two axes that span the face; for axis 1 they are 2 and 0.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int k = 0; k < 5; ++k) {
                    float local[3] = {0, 0, 0};
                    local[axis] = sign * (h[axis] + 0.001f);
                    // k = 0 stays at the face centre. For the others, bit 0 of k picks the side
                    // along u and bit 1 the side along v: k = 3 gives (+0.7, +0.7) and k = 4 gives
                    // (-0.7, -0.7), in half sizes.
                    if (k > 0) {
                        local[u] = ((k & 1) ? 0.7f : -0.7f) * h[u];
                        local[v] = ((k & 2) ? 0.7f : -0.7f) * h[v];
                    }
                    points.push_back(s.center + s.rotation * Vector3{local[0], local[1], local[2]});
                }
            }
    }
    // At least one view is tried, which also keeps the division below away from zero. With 24
    // turns the camera steps by 15 degrees.
    const int turns = std::max(1, view.turns);
    for (int t = 0; t < turns; ++t) {
        const Quaternion orbit = Quaternion::Euler(view.tilt, 360.0f * static_cast<float>(t) / static_cast<float>(turns), 0);
        const Vector3 eye = view.pivot + orbit * Vector3{0, 0, -view.distance};
        const Vector3 forward = orbit * Vector3::forward();
        for (const Vector3& p : points) {
            const Vector3 toPoint = p - eye;
            if (Vector3::Dot(toPoint, forward) <= 0) continue;  // behind the camera
            engine::RayParams q;
            q.origin = eye;
            q.direction = toPoint.normalized();
            // The point floats 0.001 off its face, so the extra 0.01 lets the ray carry on to the
            // face behind it.
            q.maxDistance = toPoint.magnitude() + 0.01f;
            engine::RaycastHit hit;
            if (!world_.Raycast(q, hit)) continue;
            // Any piece of the block will do, not just the one the point was taken from, because
            // pressing any of them presses the block.
            for (const Piece& piece : sb.pieces)
                if (hit.collider == piece.id) return true;
        }
    }
    return false;
}

std::vector<std::pair<int, int>> TouchingBlocks(const LevelData& level) {
    struct Box {
        float lo[3], hi[3];
    };
    std::vector<std::vector<Box>> boxes;
    for (const BlockData& b : level.blocks) {
        const Quaternion q = Quaternion::Euler(b.rotation);
        std::vector<Box> list;
        for (const PieceData& p : PiecesOf(b)) {
            const engine::BoxShape shape = engine::PlacedBox(b.position, q, p.size, p.offset);
            const Vector3 c = shape.center;
            double r[3];
            engine::OrientedBox::FromShape(shape, "piece").WorldHalfSize(r);
            Box box;
            const float cc[3] = {c.x, c.y, c.z};
            // Centre minus and plus the half size gives a box along the world axes, so turned
            // pieces can be compared axis by axis.
            for (int i = 0; i < 3; ++i) {
                box.lo[i] = cc[i] - static_cast<float>(r[i]);
                box.hi[i] = cc[i] + static_cast<float>(r[i]);
            }
            list.push_back(box);
        }
        boxes.push_back(list);
    }
    auto touch = [](const Box& a, const Box& b) {
        int faces = 0, across = 0;
        for (int i = 0; i < 3; ++i) {
            // Positive means apart, negative means overlapping. For x ranges 0..1 and 1..2 the gap
            // is 0, which counts as a face; for equal ranges 0..1 it is -1, which counts as
            // across.
            const float gap = std::max(a.lo[i] - b.hi[i], b.lo[i] - a.hi[i]);
            if (gap > 0.05f) return false;
            if (gap >= -0.05f) ++faces;
            else ++across;
        }
        // Boxes that meet only along an edge have two face axes, and boxes that run into each
        // other have none, so both are turned down.
        return faces == 1 && across == 2;
    };
    std::vector<std::pair<int, int>> out;
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            bool t = false;
            for (const Box& x : boxes[a])
                for (const Box& y : boxes[b]) t = t || touch(x, y);
            if (t) out.emplace_back(static_cast<int>(a), static_cast<int>(b));
        }
    return out;
}

std::optional<std::vector<SimMove>> LevelSim::Solve(int maxMoves) const {
    SolveResult r = SolveLevel(level_, maxMoves);
    // A way that clears the level but is not proved fewest is returned too. Cannot and Unknown
    // both become nullopt; a caller who must tell them apart needs SolveLevel.
    if (r.verdict == Verdict::Fewest || r.verdict == Verdict::Cleared) return r.moves;
    return std::nullopt;
}

}  // namespace app
