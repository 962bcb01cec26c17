#include "app/level_sim.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "play/block.h"
#include "play/input_manager.h"

namespace app {

using engine::Quaternion;
using engine::Vector3;

const char* AxisName(int axis) {
    static const char* names[6] = {"forward", "back", "right", "left", "up", "down"};
    return (axis >= 0 && axis < 6) ? names[axis] : "?";
}

LevelSim::LevelSim(const LevelData& level) {
    std::uint64_t group = 1;
    for (const BlockData& b : level.blocks) {
        SimBlock sb;
        sb.position = b.position;
        sb.rotation = Quaternion::Euler(b.rotation);
        sb.group = group++;
        std::vector<PieceData> pieces = b.pieces.empty() ? std::vector<PieceData>{PieceData{}} : b.pieces;
        for (const PieceData& p : pieces) sb.pieces.push_back({{}, p.offset, p.size * 0.5f});
        for (Piece& p : sb.pieces) p.id = world_.Add(ShapeOf(sb, p), play::kBlockLayer, sb.group, nullptr);
        blocks_.push_back(std::move(sb));
    }
    // Obstacles: one group of their own (the level root), never moved.
    std::uint64_t obstacleGroup = 1u << 30;
    for (const ObstacleData& o : level.obstacles) {
        engine::BoxShape s{o.position, o.size * 0.5f, Quaternion::Euler(o.rotation)};
        world_.Add(s, 9, obstacleGroup, nullptr);
    }
}

engine::BoxShape LevelSim::ShapeOf(const SimBlock& b, const Piece& p) const {
    return {b.position + b.rotation * p.offset, p.half, b.rotation};
}

int LevelSim::remaining() const {
    int n = 0;
    for (const SimBlock& b : blocks_) n += b.present;
    return n;
}

Vector3 LevelSim::Axis(int b, int axis) const {
    static const Vector3 local[6] = {Vector3::forward(), Vector3::back(), Vector3::right(),
                                     Vector3::left(),    Vector3::up(),   Vector3::down()};
    return blocks_[static_cast<std::size_t>(b)].rotation * local[axis];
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
    q.ignoreGroup = sb.group;
    q.ignoreId = p.id;
    return world_.BoxCast(q, hit);
}

bool LevelSim::CanLeave(int b, int axis) const {
    const SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    engine::RaycastHit hit;
    for (const Piece& p : sb.pieces)
        if (Cast(sb, p, Axis(b, axis), play::kLeaveDistance, hit)) return false;
    return true;
}

float LevelSim::SlideLimit(int b, int axis) const {
    const SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    float limit = std::numeric_limits<float>::infinity();
    engine::RaycastHit hit;
    for (const Piece& p : sb.pieces)
        if (Cast(sb, p, Axis(b, axis), std::numeric_limits<float>::infinity(), hit))
            limit = std::fmin(limit, std::fmax(hit.distance - play::kStopGap, 0.0f));
    return limit;
}

void LevelSim::Remove(int b) {
    SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    sb.present = false;
    for (Piece& p : sb.pieces) world_.SetEnabled(p.id, false);
}

void LevelSim::Move(int b, Vector3 offset) {
    SimBlock& sb = blocks_[static_cast<std::size_t>(b)];
    sb.position += offset;
    for (Piece& p : sb.pieces) world_.Update(p.id, ShapeOf(sb, p));
}

std::string LevelSim::Key() const {
    std::string k;
    char buf[64];
    for (const SimBlock& b : blocks_) {
        if (!b.present) {
            k += "x;";
            continue;
        }
        std::snprintf(buf, sizeof buf, "%.2f,%.2f,%.2f;", b.position.x, b.position.y, b.position.z);
        k += buf;
    }
    return k;
}

std::optional<std::vector<SimMove>> LevelSim::Solve(int maxMoves, int maxSlides) const {
    // Works on a copy of the block states, applied to one private world.
    LevelSim& self = const_cast<LevelSim&>(*this);
    struct State {
        std::vector<Vector3> pos;
        std::vector<bool> present;
    };
    auto save = [&] {
        State s;
        for (const SimBlock& b : blocks_) {
            s.pos.push_back(b.position);
            s.present.push_back(b.present);
        }
        return s;
    };
    auto load = [&](const State& s) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            SimBlock& b = self.blocks_[i];
            if (!(b.position == s.pos[i])) self.Move(static_cast<int>(i), s.pos[i] - b.position);
            if (b.present != s.present[i]) {
                b.present = s.present[i];
                for (Piece& p : b.pieces) self.world_.SetEnabled(p.id, b.present);
            }
        }
    };
    // Takes out every block that can leave, repeatedly.
    auto drain = [&](std::vector<SimMove>& moves) {
        bool any = true;
        while (any) {
            any = false;
            for (int b = 0; b < blockCount(); ++b) {
                if (!present(b)) continue;
                for (int a = 0; a < 6; ++a)
                    if (CanLeave(b, a)) {
                        self.Remove(b);
                        moves.push_back({b, a, true, 0});
                        any = true;
                        break;
                    }
            }
        }
    };

    const State start = save();
    std::vector<SimMove> first;
    drain(first);
    std::optional<std::vector<SimMove>> result;
    if (remaining() == 0) {
        result = first;
    } else if (maxSlides > 0) {
        // Breadth-first over slides to contact; after each slide, drain again.
        struct Node {
            State state;
            std::vector<SimMove> moves;
            int slides;
        };
        std::deque<Node> queue;
        std::set<std::string> seen{Key()};
        queue.push_back({save(), first, 0});
        while (!queue.empty() && !result) {
            Node n = std::move(queue.front());
            queue.pop_front();
            if (n.slides >= maxSlides) continue;
            for (int b = 0; b < blockCount() && !result; ++b) {
                if (!n.state.present[static_cast<std::size_t>(b)]) continue;
                for (int a = 0; a < 6 && !result; ++a) {
                    load(n.state);
                    float d = SlideLimit(b, a);
                    if (!(d > 0.02f) || std::isinf(d)) continue;
                    self.Move(b, Axis(b, a) * d);
                    std::vector<SimMove> moves = n.moves;
                    moves.push_back({b, a, false, d});
                    drain(moves);
                    if (remaining() == 0) {
                        result = moves;
                        break;
                    }
                    std::string k = Key();
                    if (seen.insert(k).second && (maxMoves < 0 || static_cast<int>(moves.size()) < maxMoves))
                        queue.push_back({save(), moves, n.slides + 1});
                }
            }
        }
    }
    load(start);
    if (result && maxMoves >= 0 && static_cast<int>(result->size()) > maxMoves) return std::nullopt;
    return result;
}

}  // namespace app
