/*
 * Keeps a puzzle position as blocks and stones, mirrored as colliders in a physics world that
 * answers every question about contact. A move enters through Apply, which measures the slide and
 * any exit by casting the block's pieces through that world, then records the old state, changes
 * the block and brings its colliders into line. Undo takes the last record back the same way. The
 * block list is the source and the colliders follow it, so a change to a block's position or
 * presence must be followed by Sync. The two functions at the end work straight from level data,
 * without a board or a world.
 */
#include "puzzle/board.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/box_sweep.h"

namespace puzzle {

using engine::Quaternion;
using engine::Vector3;

namespace {
// The stones share one group of their own; block `id` has group id + 1.
constexpr std::uint64_t kStoneGroup = 1u << 30;
// Shifted by one so that block 0 does not land in group 0, which SlideFrom reads as a stone. Block
// 3 gets group 4, and SlideFrom subtracts the one again.
std::uint64_t GroupOf(int id) { return static_cast<std::uint64_t>(id) + 1; }
}  // namespace

// A block's id is its index in the level's list. The other methods index blocks_ and pieces_ by id
// directly, so the order must not change afterwards.
Board::Board(const LevelData& level) : stones_(level.obstacles) {
    int id = 0;
    for (const BlockData& b : level.blocks) {
        BoardBlock bb;
        bb.id = id++;
        bb.pieces = PiecesOf(b);
        bb.position = b.position;
        bb.euler = b.rotation;
        bb.rotation = Quaternion::Euler(b.rotation);
        blocks_.push_back(std::move(bb));
        start_.push_back(b.position);
    }
    Build();
}

// Ids that come with the blocks are overwritten by their index, because id and index must agree
// before Build fills pieces_.
Board::Board(std::vector<BoardBlock> blocks, std::vector<ObstacleData> stones) : blocks_(std::move(blocks)), stones_(std::move(stones)) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        blocks_[i].id = static_cast<int>(i);
        start_.push_back(blocks_[i].position);
    }
    Build();
}

// Collider handles belong to one world, so they are not copied: the copy builds a world of its own
// from the blocks as they stand now. History and version carry over, so the copy can undo the same
// moves.
Board::Board(const Board& o)
    : blocks_(o.blocks_), start_(o.start_), stones_(o.stones_), moves_(o.moves_), undo_(o.undo_), version_(o.version_) {
    Build();
}

// The full copy is made first and then moved in, so this board keeps its old state if building the
// copy throws.
Board& Board::operator=(const Board& o) {
    if (this != &o) *this = Board(o);
    return *this;
}

// A move takes the world along with the handles that point into it, so nothing has to be rebuilt.
Board::Board(Board&&) noexcept = default;
Board& Board::operator=(Board&&) noexcept = default;
Board::~Board() = default;

void Board::Build() {
    world_ = std::make_unique<engine::PhysicsWorld>();
    // One list per block, filled in the order of the block's pieces: entry i is the collider of
    // piece i, which Cast and Sync rely on.
    pieces_.assign(blocks_.size(), {});
    for (const BoardBlock& b : blocks_) {
        std::vector<Piece>& list = pieces_[static_cast<std::size_t>(b.id)];
        for (const PieceData& p : b.pieces) list.push_back({world_->Add(ShapeAt(b, p, b.position), kBlockLayer, GroupOf(b.id), nullptr)});
        // A block that has left keeps its colliders, switched off, so that Undo can bring it back
        // through Sync without adding new ones.
        if (!b.present)
            for (Piece& p : list) world_->SetEnabled(p.collider, false);
    }
    // Stones: never moved.
    for (const ObstacleData& o : stones_)
        world_->Add(engine::PlacedBox(o.position, Quaternion::Euler(o.rotation), o.size), kStoneLayer, kStoneGroup, nullptr);
}

// The place is passed apart from the block's own position, so a slide or an exit can be tried from
// a spot the block has not moved to yet.
engine::BoxShape Board::ShapeAt(const BoardBlock& b, const PieceData& p, Vector3 at) const {
    return engine::PlacedBox(at, b.rotation, p.size, p.offset);
}

int Board::remaining() const {
    int n = 0;
    for (const BoardBlock& b : blocks_) n += b.present;
    return n;
}

Vector3 Board::Axis(int id, int axis) const { return SlideAxes(block(id).rotation)[static_cast<std::size_t>(axis)]; }

// Absent blocks are skipped, so indices in the new level close up: with block 1 gone from 0, 1, 2,
// the level's blocks 0 and 1 are ids 0 and 2 here. `ids` receives that mapping and is appended to,
// not cleared first.
LevelData Board::ToLevel(std::vector<int>* ids) const {
    LevelData now;
    now.file = "board";
    for (const BoardBlock& b : blocks_) {
        if (!b.present) continue;
        BlockData bd;
        bd.position = b.position;
        // The angles as they were given are handed on, which avoids a round trip through the
        // quaternion.
        bd.rotation = b.euler;
        bd.pieces = b.pieces;
        now.blocks.push_back(bd);
        if (ids) ids->push_back(b.id);
    }
    now.obstacles = stones_;
    return now;
}

bool Board::Cast(const BoardBlock& b, std::size_t piece, Vector3 at, Vector3 dir, float maxDistance, engine::RaycastHit& hit) const {
    // A piece's box, the block's own pieces left out.
    const engine::BoxShape s = ShapeAt(b, b.pieces[piece], at);
    engine::BoxCastParams q;
    q.center = s.center;
    q.halfExtents = s.halfExtents;
    q.rotation = s.rotation;
    q.direction = dir;
    q.maxDistance = maxDistance;
    q.layerMask = kStopperLayers;
    // Without this a block of several pieces would be stopped by its own neighbouring piece, and a
    // cast from a new place by the colliders still standing at the old one.
    q.ignoreGroup = GroupOf(b.id);
    q.ignoreId = pieces_[static_cast<std::size_t>(b.id)][piece].collider;
    return world_->BoxCast(q, hit);
}

// Measures how far the block gets from `from` without moving anything. Each piece is cast on its
// own, and SlideDistance combines the contacts into one step for the whole block.
SlideStep<float> Board::SlideFrom(int id, Vector3 from, Vector3 dir, float want, int* stoppedBy) const {
    const BoardBlock& b = block(id);
    engine::RaycastHit nearest;
    auto cast = [&](int piece, float reach, float& contact) {
        engine::RaycastHit hit;
        if (!Cast(b, static_cast<std::size_t>(piece), from, dir, reach, hit)) return false;
        contact = hit.distance;
        // A hit exactly at the reach asked for does not replace the one remembered before it.
        if (contact < reach) nearest = hit;
        return true;
    };
    const SlideStep<float> step = SlideDistance(static_cast<int>(b.pieces.size()), want, cast);
    if (stoppedBy) {
        *stoppedBy = -1;
        if (step.blocked()) {
            // Turns the collider's group back into an answer: group 4 means block 3, while the
            // stones' group gives kStoneStop. When nothing blocked the slide, the -1 set above
            // stays.
            const std::uint64_t g = world_->Group(nearest.collider);
            *stoppedBy = g == kStoneGroup || g == 0 ? kStoneStop : static_cast<int>(g - 1);
        }
    }
    return step;
}

bool Board::CanLeaveFrom(int id, Vector3 from, Vector3 dir) const {
    const BoardBlock& b = block(id);
    auto cast = [&](int piece, float reach, float& contact) {
        engine::RaycastHit hit;
        if (!Cast(b, static_cast<std::size_t>(piece), from, dir, reach, hit)) return false;
        contact = hit.distance;
        return true;
    };
    // The qualifier is needed: inside the class, plain CanLeave would find the member function and
    // not the free template.
    return puzzle::CanLeave<float>(static_cast<int>(b.pieces.size()), cast);
}

bool Board::CanLeave(int id, int axis) const { return CanLeaveFrom(id, block(id).position, Axis(id, axis)); }

float Board::SlideLimit(int id, int axis) const { return SlideFrom(id, block(id).position, Axis(id, axis), kUnlimited<float>).distance; }

// Copies position and presence from the block to its colliders. It pairs them with the pieces by
// index, so both lists must have the same length, which is why SetPieces rebuilds the list before
// calling it.
void Board::Sync(int id) {
    const BoardBlock& b = block(id);
    std::vector<Piece>& list = pieces_[static_cast<std::size_t>(id)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        world_->Update(list[i].collider, ShapeAt(b, b.pieces[i], b.position));
        world_->SetEnabled(list[i].collider, b.present);
    }
}

// Checks everything before changing anything: a refused move returns its reason and leaves blocks,
// history and version as they were. A slide stopped early is not refused but cut short, with
// `slid` and `stoppedBy` telling how it ended.
MoveResult Board::Apply(const Move& m) {
    MoveResult r;
    if (m.block < 0 || m.block >= blockCount()) {
        r.refusal = "there is no block " + std::to_string(m.block);
        return r;
    }
    if (m.axis < 0 || m.axis >= kSlideAxisCount) {
        r.refusal = "there is no axis " + std::to_string(m.axis);
        return r;
    }
    BoardBlock& b = blocks_[static_cast<std::size_t>(m.block)];
    if (!b.present) {
        r.refusal = "block " + std::to_string(m.block) + " is not on the board";
        return r;
    }
    // The slide: along the axis, or the other way for a negative distance (the other axis of
    // its pair: forward and back, right and left, up and down).
    const bool back = m.distance < 0;
    // Flipping the lowest bit swaps the members of a pair: 0 with 1, 2 with 3, 4 with 5. For axis
    // 0 and distance -2 the cast runs 2 along axis 1.
    const Vector3 slideDir = Axis(m.block, back ? (m.axis ^ 1) : m.axis);
    // A move to contact ignores the size of its distance, but the sign still picks the direction.
    // If the move also leaves, the given distance is used, and 0 skips the slide.
    const float want = m.toContact && !m.leaves ? kUnlimited<float> : std::fabs(m.distance);
    Vector3 to = b.position;
    if (want > 0) {
        const SlideStep<float> step = SlideFrom(m.block, b.position, slideDir, want, &r.stoppedBy);
        // An unlimited slide that meets nothing has no end point to put the block at, so it is
        // refused.
        if (!step.blocked() && want == kUnlimited<float>) {
            r = MoveResult{};
            r.refusal = std::string("nothing stops block ") + std::to_string(m.block) + " " + SlideAxisName(m.axis) + ": it would leave";
            return r;
        }
        // The sign goes back on here, since the step is measured as a length. Asked for -2 and
        // stopped at 1.5, `slid` is -1.5, and the line below adds -1.5 times the named axis.
        r.slid = back ? -step.distance : step.distance;
        if (step.distance > 0) to = b.position + Axis(m.block, m.axis) * r.slid;
    }
    // The exit is tried from the end of the slide and along m.axis itself, even after a backward
    // slide. The colliders still stand at the start, which does no harm because the cast leaves
    // the block's own group out.
    if (m.leaves && !CanLeaveFrom(m.block, to, Axis(m.block, m.axis))) {
        // Clears the slide already noted in the result, since a refused move has not slid at all.
        r = MoveResult{};
        r.refusal = std::string("block ") + std::to_string(m.block) + " cannot leave " + SlideAxisName(m.axis);
        return r;
    }
    // Must come before the block is changed, as it stores the state to return to. undo_ and moves_
    // grow and shrink together, so their last entries belong to the same move.
    undo_.push_back({b.position, b.present});
    moves_.push_back(m);
    b.position = to;
    b.present = !m.leaves;
    r.left = m.leaves;
    r.applied = true;
    Sync(m.block);
    ++version_;
    return r;
}

// Puts back the stored position and does not slide in reverse, so no rounding error builds up. The
// version still rises, so a position reached again by undoing has a new number.
std::optional<Move> Board::Undo() {
    if (moves_.empty()) return std::nullopt;
    const Move m = moves_.back();
    const Undone u = undo_.back();
    moves_.pop_back();
    undo_.pop_back();
    BoardBlock& b = blocks_[static_cast<std::size_t>(m.block)];
    b.position = u.position;
    b.present = u.present;
    Sync(m.block);
    ++version_;
    return m;
}

// Swaps the block's shape while its position, rotation and move history stay. The old colliders
// leave the world before their handles are dropped, and Sync then gives the new ones the block's
// presence.
void Board::SetPieces(int id, std::vector<PieceData> pieces) {
    BoardBlock& b = blocks_[static_cast<std::size_t>(id)];
    b.pieces = std::move(pieces);
    std::vector<Piece>& list = pieces_[static_cast<std::size_t>(id)];
    for (Piece& p : list) world_->Remove(p.collider);
    list.clear();
    for (const PieceData& p : b.pieces) list.push_back({world_->Add(ShapeAt(b, p, b.position), kBlockLayer, GroupOf(id), nullptr)});
    Sync(id);
    ++version_;
}

void Board::Place(int id, Vector3 position, bool present) {
    BoardBlock& b = blocks_[static_cast<std::size_t>(id)];
    // The history goes even when the placement changes nothing, because undoing an earlier move
    // would restore a state from before it. The version rises only for a real change.
    moves_.clear();
    undo_.clear();
    if (b.position == position && b.present == present) return;
    b.position = position;
    b.present = present;
    Sync(id);
    ++version_;
}

// Tries each sample point from each camera turn and stops at the first ray that meets this block
// before anything else.
bool Board::Touchable(int id, const CameraView& view) const {
    // Points on the block's surface a player could press: each face's centre and four points
    // part way to its corners, nudged off the face so the ray ends in the open.
    const BoardBlock& sb = block(id);
    if (!sb.present) return false;
    std::vector<Vector3> points;
    for (const PieceData& p : sb.pieces) {
        const engine::BoxShape s = ShapeAt(sb, p, sb.position);
        const float h[3] = {s.halfExtents.x, s.halfExtents.y, s.halfExtents.z};
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int k = 0; k < 5; ++k) {
                    float local[3] = {0, 0, 0};
                    local[axis] = sign * (h[axis] + 0.001f);
                    if (k > 0) {
                        // The low two bits of k pick the signs: 1 is (+,-), 2 is (-,+), 3 is (+,+)
                        // and 4 is (-,-), while 0 stays at the centre. With a half size of 0.5 the
                        // points lie 0.35 from the centre.
                        local[u] = ((k & 1) ? 0.7f : -0.7f) * h[u];
                        local[v] = ((k & 2) ? 0.7f : -0.7f) * h[v];
                    }
                    points.push_back(s.center + s.rotation * Vector3{local[0], local[1], local[2]});
                }
            }
    }
    // A view with no turns still gets one look. With 4 turns the camera stands at 0, 90, 180 and
    // 270 degrees.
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
            // Reaches a little past the point, because the point floats 0.001 off the face and a
            // ray ending there would stop short of the block.
            q.maxDistance = toPoint.magnitude() + 0.01f;
            engine::RaycastHit hit;
            if (!world_->Raycast(q, hit)) continue;
            // Any piece of the block counts, even if the ray was aimed at a point on another piece
            // or on a far face.
            for (const Piece& piece : pieces_[static_cast<std::size_t>(id)])
                if (hit.collider == piece.collider) return true;
        }
    }
    return false;
}

// Entry i of the result's blocks belongs to block i of the level, which TouchingBlocks uses as the
// block's index.
LevelBoxes PlacedBoxesOf(const LevelData& level) {
    LevelBoxes out;
    for (const BlockData& b : level.blocks) {
        const Quaternion q = Quaternion::Euler(b.rotation);
        std::vector<engine::BoxShape>& list = out.blocks.emplace_back();
        for (const PieceData& p : PiecesOf(b)) list.push_back(engine::PlacedBox(b.position, q, p.size, p.offset));
    }
    for (const ObstacleData& o : level.obstacles)
        out.stones.push_back(engine::PlacedBox(o.position, Quaternion::Euler(o.rotation), o.size));
    return out;
}

std::vector<std::pair<int, int>> TouchingBlocks(const LevelData& level) {
    struct Box {
        float lo[3], hi[3];
    };
    std::vector<std::vector<Box>> boxes;
    for (const std::vector<engine::BoxShape>& shapes : PlacedBoxesOf(level).blocks) {
        std::vector<Box> list;
        for (const engine::BoxShape& shape : shapes) {
            const Vector3 c = shape.center;
            double r[3];
            engine::OrientedBox::FromShape(shape, "piece").WorldHalfSize(r);
            Box box;
            const float cc[3] = {c.x, c.y, c.z};
            for (int i = 0; i < 3; ++i) {
                box.lo[i] = cc[i] - static_cast<float>(r[i]);
                box.hi[i] = cc[i] + static_cast<float>(r[i]);
            }
            list.push_back(box);
        }
        boxes.push_back(list);
    }
    // Per axis, the gap between the two boxes (negative: they overlap along it). Within
    // kTouchGap either way they meet along that axis; overlapping by more, they lie across each
    // other. Boxes meeting along one axis share a face, along two an edge, along all three only
    // a corner (which does not count); boxes apart by more than kTouchGap on any axis do not meet.
    constexpr float kTouchGap = 0.05f;
    // Unit cubes with centres at (0,0,0) and (1,0,0) have gaps 0, -1, -1: one meeting axis, so
    // they touch. At (1,1,0) two axes meet, which also counts; at (1,1,1) all three do, which does
    // not. Boxes deep inside each other meet on none and do not count either.
    auto touch = [](const Box& a, const Box& b) {
        int meet = 0;
        for (int i = 0; i < 3; ++i) {
            const float gap = std::max(a.lo[i] - b.hi[i], b.lo[i] - a.hi[i]);
            if (gap > kTouchGap) return false;
            if (gap >= -kTouchGap) ++meet;
        }
        return meet == 1 || meet == 2;
    };
    std::vector<std::pair<int, int>> out;
    // Starting b after a gives each pair once, smaller index first, and one touching pair of
    // pieces is enough.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            bool t = false;
            for (const Box& x : boxes[a])
                for (const Box& y : boxes[b]) t = t || touch(x, y);
            if (t) out.emplace_back(static_cast<int>(a), static_cast<int>(b));
        }
    return out;
}

}  // namespace puzzle
