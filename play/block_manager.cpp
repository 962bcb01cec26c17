/*
 * Reads the scene's blocks and colliders into one puzzle board at start, then keeps the block
 * transforms in step with it as moves are applied and taken back. A block's index in views_ is its
 * board id, so views_ and the board must be filled from the same list in the same order. allBlocks
 * is separate: leaving blocks are erased from it by the drag code and Undo appends them again, so
 * its indices are not ids. Before Start there is no board, and Apply and Undo change nothing.
 */
#include "play/block_manager.h"

#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "play/block.h"

namespace play {

namespace {
// A block's pieces as its `colliders` stand: offset and size in the block's own frame.
std::vector<puzzle::PieceData> PiecesOfView(const Block& b, const std::vector<engine::BoxCollider*>& colliders) {
    engine::Transform* t = b.transform();
    // Undoing the block's rotation makes the offsets independent of where it stands and how it is
    // turned. For a block at (2,0,0) turned 180 degrees about y, a collider centred at (2,0,1) has
    // the world offset (0,0,1), stored as (0,0,-1); half extents of 0.5 are stored as size 1.
    const engine::Quaternion back = engine::Quaternion::Inverse(t->rotation());
    std::vector<puzzle::PieceData> pieces;
    for (engine::BoxCollider* c : colliders) {
        const engine::BoxShape s = c->shape();
        pieces.push_back({back * (s.center - t->position()), s.halfExtents * 2.0f});
    }
    return pieces;
}

// The board of the scene as its blocks and colliders stand: each block's pieces are its
// colliders, every other enabled box collider is a stone.
puzzle::Board ReadBoard(const std::vector<Block*>& blocks) {
    std::vector<puzzle::BoardBlock> list;
    std::vector<const engine::BoxCollider*> own;
    for (Block* b : blocks) {
        engine::Transform* t = b->transform();
        puzzle::BoardBlock bb;
        bb.position = t->position();
        bb.rotation = t->rotation();
        bb.euler = t->eulerAngles();
        const std::vector<engine::BoxCollider*> colliders = CollidersOf(*b);
        bb.pieces = PiecesOfView(*b, colliders);
        own.insert(own.end(), colliders.begin(), colliders.end());
        list.push_back(std::move(bb));
    }
    std::vector<puzzle::ObstacleData> stones;
    for (engine::BoxCollider* c : engine::Objects::FindObjectsOfType<engine::BoxCollider>()) {
        // A switched-off collider makes no stone, although on a block it still counts as a piece.
        if (!c->enabled() || std::find(own.begin(), own.end(), c) != own.end()) continue;
        if (c->GetComponentInParent<Block>()) continue;  // a piece of a block that is not in play
        const engine::BoxShape s = c->shape();
        stones.push_back({s.center, s.halfExtents * 2.0f, c->transform()->eulerAngles()});
    }
    return puzzle::Board(std::move(list), std::move(stones));
}

const puzzle::Board& EmptyBoard() {
    // Built on first use and kept, so the reference board() hands out stays valid.
    static const puzzle::Board empty{puzzle::LevelData{}};
    return empty;
}
}  // namespace

void BlockManager::Start() {
    allBlocks.clear();
    views_.clear();
    const std::vector<Block*> blocks = engine::Objects::FindObjectsOfType<Block>();
    // Without a game manager the Knock defaults stay. Each block gets its own copy, so timings
    // changed later do not reach it.
    Block::Knock knock;
    knock.sounds = soundManager;
    if (game::GameManager* gm = gameManager.get()) {
        knock.hitDuration = gm->blockModelHitDuration;
        knock.nextDelay = gm->controlForNewBlockFrequency;
    }
    for (Block* b : blocks) {
        allBlocks.emplace_back(b);
        views_.emplace_back(b);
        b->knock = knock;
    }
    board_.emplace(ReadBoard(blocks));
}

const puzzle::Board& BlockManager::board() const { return board_ ? *board_ : EmptyBoard(); }

int BlockManager::IdOf(const Block* block) const {
    // The null test keeps a null block from matching a view whose block is gone.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (block && views_[i].get() == block) return static_cast<int>(i);
    return -1;
}

Block* BlockManager::ViewOf(int id) const {
    return id >= 0 && id < static_cast<int>(views_.size()) ? views_[static_cast<std::size_t>(id)].get() : nullptr;
}

void BlockManager::RefreshPieces(Block* block) {
    const int id = IdOf(block);
    if (id < 0 || !board_) return;
    const std::vector<engine::BoxCollider*> colliders = CollidersOf(*block);
    // Only the number of colliders is compared, which spares a new reading on each drag step;
    // sliding the block leaves its pieces' offsets as they are.
    if (colliders.size() != board_->block(id).pieces.size()) board_->SetPieces(id, PiecesOfView(*block, colliders));
}

void BlockManager::ShowHeld(Block* block, engine::Vector3 position) {
    if (block) block->transform()->SetPosition(position);
}

void BlockManager::PlaceView(int id) {
    Block* b = ViewOf(id);
    if (!b || !board_) return;
    if (board_->present(id)) b->transform()->SetPosition(board_->Position(id));
}

puzzle::MoveResult BlockManager::Apply(const puzzle::Move& move) {
    if (!board_) return {};
    const puzzle::MoveResult r = board_->Apply(move);
    if (r.applied) PlaceView(move.block);
    return r;
}

bool BlockManager::Undo() {
    if (!board_) return false;
    const std::optional<puzzle::Move> m = board_->Undo();
    if (!m) return false;
    Block* b = ViewOf(m->block);
    if (b && m->leaves) {
        // Back on the board: its way out is stopped where it is, it is shown and can be touched
        // and met again.
        engine::Tweens::Kill(b->transform());
        // The way out shrinks the block to zero, and stopping the tween does not restore its size.
        b->transform()->SetLocalScale(engine::Vector3::one());
        for (engine::BoxCollider* c : b->GetComponentsInChildren<engine::BoxCollider>(false)) c->SetEnabled(true);
        allBlocks.emplace_back(b);
    }
    // Works for a returned block because the board's Undo ran first, so the block is present
    // again.
    PlaceView(m->block);
    return true;
}

int BlockManager::BlocksLeft() const {
    int n = 0;
    // References whose block is gone are not counted.
    for (const auto& b : allBlocks) n += b ? 1 : 0;
    return n;
}

// The caller must take a leaving block out of allBlocks first, or the last one would keep the
// level from passing.
void BlockManager::ControlLevelPassed() {
    if (!allBlocks.empty()) return;
    if (game::GameManager* gm = gameManager.get()) gm->LevelPassed();
}

}  // namespace play
