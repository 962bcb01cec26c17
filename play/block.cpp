#include "play/block.h"

#include <algorithm>

#include "engine/physics/box_collider.h"
#include "engine/tween/tween.h"
#include "presentation/sound_manager.h"

namespace play {

using engine::Vector3;

void Block::Start() {
    if (auto* r = GetComponentInChildren<engine::MeshRenderer>(true)) {
        model = r;
        modelStartPosition = r->transform()->localPosition();
    }
}

engine::MeshRenderer* Block::BodyRenderer() {
    if (engine::MeshRenderer* r = body_.get()) return r;
    for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->gameObject()->layer() != kArrowLayer) {
            body_ = r;
            return r;
        }
    return nullptr;
}

std::vector<engine::BoxCollider*> CollidersOf(const Block& block) {
    // Colliders of switched-off objects are left out; a switched-off collider stays in (it is
    // simply never hit, and a cast from it still runs as its box).
    return block.GetComponentsInChildren<engine::BoxCollider>(false);
}

void CollidersOf(const Block& block, std::vector<engine::BoxCollider*>& out) { block.gameObject()->GetComponentsInChildren(false, out); }

bool CastFromCollider(const engine::BoxCollider& c, Vector3 dir, float maxDistance, engine::PhysicsHit& hit) {
    engine::BoxShape s = c.shape();
    return engine::Physics::BoxCast(s.center, s.halfExtents, dir, hit, s.rotation, maxDistance, puzzle::kStopperLayers, &c, c.group()) &&
           hit.transform->parent() != c.transform()->parent();
}

engine::Routine Block::HitObject(Vector3 dir, std::shared_ptr<std::vector<engine::Ref<Block>>> hittedBlocks, float soundPitch) {
    engine::Transform* modelTransform = model ? model->transform() : nullptr;
    // Still bumping, or already reached by this chain: not knocked, and nothing passes on.
    if (modelTransform && engine::Tweens::IsTweening(modelTransform)) co_return;
    for (const auto& b : *hittedBlocks)
        if (b.get() == this) co_return;

    // This block is reached: no later routine of the chain knocks it again.
    hittedBlocks->emplace_back(this);
    std::vector<engine::Ref<Block>> hits;

    // What lies within one unit in front of each collider box.
    for (engine::BoxCollider* c : CollidersOf(*this)) {
        engine::PhysicsHit hit;
        if (!CastFromCollider(*c, dir, 1.0f, hit)) continue;
        if (hit.collider->gameObject()->layer() != kBlockLayer) continue;
        if (Block* other = hit.collider->GetComponentInParent<Block>()) hits.emplace_back(other);
    }

    // The knock's sound, with its haptic preset.
    if (presentation::SoundManager* sounds = knock.sounds.get()) sounds->PlaySound(presentation::SoundType::Negative, 0.0f, soundPitch);

    // The bump: out by 0.2 along dir and back.
    if (modelTransform) {
        engine::Tweens::Move(modelTransform, modelTransform->position() + dir * 0.2f, knock.hitDuration)
            .SetLoops(2, engine::LoopType::Yoyo);
    }

    // The knock reaches the blocks in front after a short wait.
    co_await engine::WaitForSeconds{knock.nextDelay};

    // Pass the knock on, one tenth higher.
    for (const auto& n : hits)
        if (Block* next = n.get()) StartCoroutine(next->HitObject(dir, hittedBlocks, soundPitch + 0.1f));
}

}  // namespace play
