// puzzle/board.h — the board as data: blocks and stones, the moves that change it, their undo.
//
// A Board holds every block of a level by id (its index in the level's blocks, kept for the
// board's life): its kind, its pieces (boxes in the block's own frame), its pose (position and
// rotation) and whether it is still on the board; and the stones, which never move. Every
// change (Apply, Undo, Place) raises version(), so whoever computed something from the board
// can tell whether it still holds. Apply(move) carries out one move under the slide and leave
// rules (puzzle/slide_rules.h) and says what happened; Undo() takes back the last applied move
// and restores the board exactly (poses bit for bit).
//
// The rules are answered with box casts in a physics world of the board's own: a piece is a box
// of its size at the block's position + rotated offset, turned with the block; a block's pieces
// share a group, so a block's casts never meet its own pieces. Directions are a block's six
// local axes in the slide rules' order: forward, back, right, left, up, down.
//
// Touchable() is the playable-move query: a block counts as touchable when a ray from the
// camera, at some turn of its orbit, reaches a point of the block's surface before anything
// else.
//
// Owns its blocks, stones, move history and physics world; no scene objects. Depends on
// engine/math, engine/physics and puzzle/level.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/physics_world.h"
#include "puzzle/level.h"
#include "puzzle/slide_rules.h"

namespace puzzle {

// Layer of the blocks' pieces (they can be knocked and picked).
inline constexpr int kBlockLayer = 7;
// Layer of the stones.
inline constexpr int kStoneLayer = 9;

// What a block is. Every block of today's levels slides and leaves.
enum class BlockKind : std::int32_t {
    Sliding = 0,
};

// One move of one block.
struct Move {
    int block = 0;          // the block's id
    int axis = 0;           // 0..5: forward, back, right, left, up, down (the block's own axes)
    bool leaves = false;    // after the slide (if any), the block leaves along `axis`
    float distance = 0;     // slide length along `axis`; negative: the opposite way. A leave of a
                            // block at rest has 0.
    bool toContact = true;  // a slide runs until it meets something (`distance` is then where it
                            // was found to stop); false: it stops at `distance`, or short of
                            // what it meets before that
};

// What a move did.
struct MoveResult {
    bool applied = false;  // false: refused, the board is unchanged
    float slid = 0;        // how far the block slid, signed as the move asked
    int stoppedBy = -1;    // the block whose piece stopped the slide, kStoneStop for a stone, -1: none
    bool left = false;     // the block left the board
    std::string refusal;   // why it was refused
};
inline constexpr int kStoneStop = -2;

// The game camera's orbit: the pivot, its tilt (degrees down) and the camera's distance behind
// it; the player may turn it to any angle about the vertical.
struct CameraView {
    engine::Vector3 pivot;
    float tilt = 30;
    float distance = 16;
    int turns = 24;  // camera angles tried, evenly spaced about the vertical
};

// One block of the board.
struct BoardBlock {
    int id = 0;
    BlockKind kind = BlockKind::Sliding;
    std::vector<PieceData> pieces;  // in the block's own frame
    engine::Vector3 position;
    engine::Vector3 euler;  // the rotation as Euler degrees (as given)
    engine::Quaternion rotation;
    bool present = true;
};

class Board {
public:
    // The board of `level` at its start: blocks get the ids 0.. in the level's order.
    explicit Board(const LevelData& level);
    // A board of these blocks (their ids are renumbered 0.. in this order) and stones: for a
    // board read off something that already holds the blocks' turns exactly.
    Board(std::vector<BoardBlock> blocks, std::vector<ObstacleData> stones);
    Board(const Board& other);
    Board& operator=(const Board& other);
    Board(Board&&) noexcept;
    Board& operator=(Board&&) noexcept;
    ~Board();

    // ---- the board as it stands ----
    int blockCount() const { return static_cast<int>(blocks_.size()); }
    const BoardBlock& block(int id) const { return blocks_[static_cast<std::size_t>(id)]; }
    bool present(int id) const { return block(id).present; }
    engine::Vector3 Position(int id) const { return block(id).position; }
    engine::Vector3 StartPosition(int id) const { return start_[static_cast<std::size_t>(id)]; }
    // Blocks still on the board.
    int remaining() const;
    const std::vector<ObstacleData>& stones() const { return stones_; }
    // Raised by every change; two equal versions of one board are the same board.
    std::uint64_t version() const { return version_; }
    // World direction of axis `axis` of block `id`.
    engine::Vector3 Axis(int id, int axis) const;
    // The board as a level (blocks still on it, in id order, and the stones); `ids`, when given,
    // receives the id of each of its blocks.
    LevelData ToLevel(std::vector<int>* ids = nullptr) const;

    // ---- the rules, asked without changing anything ----
    bool CanLeave(int id, int axis) const;
    // Distance block `id` slides along `axis` before it stops kStopGap short (infinity if free).
    float SlideLimit(int id, int axis) const;
    // The push of block `id` from `from` (its position, or where a hold has it) along the world
    // direction `dir` (one of its axes), asked to go `want`: how far it goes and which piece
    // stopped it; `stoppedBy`, when given, receives the block (or kStoneStop) it met.
    SlideStep<float> SlideFrom(int id, engine::Vector3 from, engine::Vector3 dir, float want, int* stoppedBy = nullptr) const;
    // True when nothing lies within kLeaveDistance along `dir` in front of block `id` at `from`.
    bool CanLeaveFrom(int id, engine::Vector3 from, engine::Vector3 dir) const;
    // True when some point of block `id`'s surface is the first thing a ray from the camera
    // meets, for some camera turn: the player can see it and press on it there.
    bool Touchable(int id, const CameraView& view) const;

    // ---- changes ----
    // Carries out `move` (see Move); refused, changing nothing, when the block is not on the
    // board, the axis is not 0..5, it asks to leave where the way is not clear, or it slides to
    // what it meets and meets nothing.
    MoveResult Apply(const Move& move);
    // Takes back the last applied move that is not yet taken back: the block is where it was
    // before (on the board again if it left). Returns that move, or nothing when none is left.
    std::optional<Move> Undo();
    // Moves applied and not taken back, oldest first.
    const std::vector<Move>& history() const { return moves_; }
    // Puts block `id` at `position`, on the board or off it, outside the move history (which it
    // clears): for models that keep their own account of moves, such as the solver's grid.
    void Place(int id, engine::Vector3 position, bool present);
    // Gives block `id` these pieces (a block whose boxes changed); the move history stays.
    void SetPieces(int id, std::vector<PieceData> pieces);

private:
    struct Piece {
        engine::ColliderId collider;
    };
    struct Undone {
        engine::Vector3 position;
        bool present;
    };
    void Build();
    engine::BoxShape ShapeAt(const BoardBlock& b, const PieceData& p, engine::Vector3 at) const;
    bool Cast(const BoardBlock& b, std::size_t piece, engine::Vector3 at, engine::Vector3 dir, float maxDistance,
              engine::RaycastHit& hit) const;
    // Puts the block's boxes where it stands (switched off while it is off the board).
    void Sync(int id);

    std::vector<BoardBlock> blocks_;
    std::vector<engine::Vector3> start_;
    std::vector<ObstacleData> stones_;
    std::unique_ptr<engine::PhysicsWorld> world_;
    std::vector<std::vector<Piece>> pieces_;  // per block, its colliders in piece order
    std::vector<Move> moves_;
    std::vector<Undone> undo_;
    std::uint64_t version_ = 0;
};

// The world boxes of a level as it starts: per block (in order) its pieces', and the stones'.
struct LevelBoxes {
    std::vector<std::vector<engine::BoxShape>> blocks;
    std::vector<engine::BoxShape> stones;
};
LevelBoxes PlacedBoxesOf(const LevelData& level);

// Pairs of blocks (a < b), in order, where some box of one touches some box of the other (the
// boxes' world bounds): face to face (within 0.05 units along one axis, overlapping by more than
// that along the other two) or edge to edge (within 0.05 along two axes, overlapping by more
// along the third). Boxes that meet only at a corner do not touch. Same-coloured blocks that
// touch so would read as one piece on screen.
std::vector<std::pair<int, int>> TouchingBlocks(const LevelData& level);

}  // namespace puzzle
