// play/block.h — blocks and the knock chain.
//
// Block is the root component of one block: its visible model (the first mesh renderer in its
// hierarchy), the model's resting local position, and the knock routine HitObject. A knock
// bumps the block's model forward and back, sounds with the chain's pitch, and after a short
// wait knocks every block found within one unit in front of it, one tenth higher. A block is
// knocked at most once per chain and never while its model is still moving.
// Arrow, PieceCollider, LevelCreator and BlockListVariants carry authoring data only.
#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/physics/box_collider.h"
#include "engine/routine/routine.h"
#include "presentation/sound_manager.h"
#include "puzzle/board.h"

namespace play {

// Colliders on this layer can be knocked (and, named "Block", picked): the board's block layer.
inline constexpr int kBlockLayer = puzzle::kBlockLayer;
// Renderers on this layer keep their colour when other blocks fade.
inline constexpr int kArrowLayer = 8;

class Block : public engine::Behaviour {
public:
    engine::Ref<engine::MeshRenderer> model;
    int blockVariant = 0;
    engine::Vector3 modelStartPosition;

    // What a knock needs, handed in by the block list when it gathers the blocks: the sounds
    // (none: a silent knock), the bump's duration and the wait before the knock passes on.
    struct Knock {
        engine::Ref<presentation::SoundManager> sounds;
        float hitDuration = 0.08f;
        float nextDelay = 0.06f;
    };
    Knock knock;

    // Finds the model and remembers where it rests.
    void Start() override;
    // The renderer that fades while another block is held: the first mesh renderer of this
    // block's hierarchy off the arrow layer, found once and kept while it lives; or null.
    engine::MeshRenderer* BodyRenderer();
    // The knock routine of this block for one chain (shared `hittedBlocks`).
    engine::Routine HitObject(engine::Vector3 dir, std::shared_ptr<std::vector<engine::Ref<Block>>> hittedBlocks, float soundPitch);

private:
    engine::Ref<engine::MeshRenderer> body_;
};

class Arrow : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> upArrows;
    engine::Ref<engine::GameObject> rightArrows;
    engine::Ref<engine::GameObject> forwardArrows;
};

class PieceCollider : public engine::Behaviour {};

struct BlockListVariants {
    std::vector<Block*> blockList;
    int numberOfSameObjects = 0;
};

class LevelCreator : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> blockParent;
    std::vector<BlockListVariants> blockListVariants;
    int blockListVariantsIndex = 0;
    int blockCount = 0;
    engine::Vector3Int gameplayAreaLength;
    std::vector<engine::Ref<Block>> blocks;
    std::vector<engine::Ref<Block>> lastIteration;
};

// Colliders of `block`'s hierarchy on active objects, in hierarchy order.
std::vector<engine::BoxCollider*> CollidersOf(const Block& block);
// The same into `out` (cleared first), whose storage a caller that asks every frame keeps.
void CollidersOf(const Block& block, std::vector<engine::BoxCollider*>& out);

// Casts `collider`'s box along `dir` up to `maxDistance` against every layer but the
// ignore-raycast layer; true when the nearest hit belongs to another object (another parent:
// the block's own other pieces are left out).
bool CastFromCollider(const engine::BoxCollider& collider, engine::Vector3 dir, float maxDistance, engine::PhysicsHit& hit);

}  // namespace play
