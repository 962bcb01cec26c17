// InputManager's block drag: the pick, the choice of an axis, the slide and the way out, each
// asked of the board; the hold ends in one move applied to it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/services/haptics.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "presentation/sound_manager.h"

namespace play {

using engine::Vector2;
using engine::Vector3;

namespace {
// Unit vector of `v`, or zero when its length is 1e-5 or less.
Vector2 Normalise(Vector2 v) { return v.normalized(); }

// Puts a bumping model back where it rests.
void StopBump(Block& b) {
    if (!b.model) return;
    engine::Tweens::Kill(b.model->transform());
    b.model->transform()->SetLocalPosition(b.modelStartPosition);
}
}  // namespace

// ---- pointer -----------------------------------------------------------------------------

void InputManager::Down() {
    RotateDragStarted();
    FitFirstTouchSensitivity();

    engine::Camera* main = engine::Camera::main();
    engine::PhysicsHit hit;
    bool picked = false;
    if (main) {
        engine::Ray ray = main->ScreenPointToRay(engine::Input::mousePosition());
        std::uint32_t mask = engine::LayerMask::GetMask({"Block"});
        picked = engine::Physics::Raycast(ray, hit, engine::Mathf::Infinity, mask);
    }
    if (picked) {
        startInput = PointerPosition();
        hitBlock = hit.collider->GetComponentInParent<Block>();
        _held = 0;
        _heldAxis = -1;
        _holdApplied = false;
        if (Block* b = hitBlock.get()) {
            StopBump(*b);
            ChangeVisibility(true, b);
            engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
        }
    } else {
        RotateDragStarted();
    }
    onTouched.Invoke();
}

void InputManager::Drag(Vector2 data) {
    if (Block* block = hitBlock.get()) {
        if (direction.isZero()) {
            if (Vector2::Distance(startInput, PointerPosition()) < firstTouchSensitivity) return;
            auto [d, d2] = CalculateDirection();
            direction = d;
            direction2D = d2;
            _heldAxis = AxisOf(*block, d);
            // The travel that chose the direction is slid with the next step, so the block
            // catches up with the finger as soon as it starts moving.
            if (settings_.dragAlongAxisImage) _unslidDrag = (PointerPosition() - startInput) * InputPanel::Factor();
            return;
        }
        // A direction set from outside the choice above is held along its own axis.
        if (_heldAxis < 0) _heldAxis = AxisOf(*block, direction);
        data = data + _unslidDrag;
        _unslidDrag = Vector2::zero();
        Vector2 n = Normalise(data);
        float a = Vector2::Angle(direction2D, n);
        float length = data.magnitude();
        if (settings_.dragAlongAxisImage) length /= AxisImageLength(block, direction);
        float value = (length / 90.0f / moveSensitivity) * (a - 90.0f);
        float s = value >= 0 ? 1.0f : -1.0f;
        const puzzle::SlideStep<float> step = AskSlide(block, direction * s, std::fabs(value));
        if (BlockManager* blocks = blockManager.get())
            if (const int id = blocks->IdOf(block); id >= 0) {
                _held += s * step.distance;
                blocks->ShowHeld(block, blocks->board().Position(id) + direction * _held);
            }
        // A step that met something ends at most kStopGap short of it: the way out along the
        // same direction is blocked, so the leave check's casts could only confirm that.
        if (!step.blocked()) CheckDestroy(block, direction * s);
        return;
    }
    if (canRotate) {
        RotateDrag(data);
        onCameraTurned.Invoke();
    }
}

void InputManager::Up() {
    Block* block = hitBlock.get();
    if (!block) {
        RotateDragEnded();
        return;
    }
    // The hold's move goes on the board, unless the block's leave put it there already.
    if (!direction.isZero() && !_holdApplied) ApplyHold(block, nullptr);
    _holdApplied = false;
    _held = 0;
    _heldAxis = -1;
    ChangeVisibility(false, block);
    hitBlock = nullptr;
    _unslidDrag = Vector2::zero();
    if (!direction.isZero())
        if (game::GameManager* gm = gameManager.get()) gm->MoveMade();
    direction = Vector3::zero();
}

// ---- the axis and the slide --------------------------------------------------------------

float InputManager::AxisImageLength(Block* block, Vector3 axis) const {
    engine::Camera* c = &*cam;  // checked: a missing camera is an error of the scene
    const Vector3 at = block->transform()->position();
    const Vector3 a = c->WorldToScreenPoint(at);
    const Vector3 b = c->WorldToScreenPoint(at + axis);
    const Vector3 side = c->WorldToScreenPoint(at + c->transform()->right());
    const float along = (Vector2{a.x, a.y} - Vector2{b.x, b.y}).magnitude();
    const float across = (Vector2{a.x, a.y} - Vector2{side.x, side.y}).magnitude();
    return std::max({along, across / 3.0f, 1e-3f}) * InputPanel::Factor();
}

std::pair<Vector3, Vector2> InputManager::CalculateDirection() {
    Vector2 p = Normalise(startInput - PointerPosition());
    engine::Transform* t = hitBlock->transform();
    const auto candidates = puzzle::SlideAxes(t->rotation());
    float best = 180.0f;
    Vector3 chosen;
    Vector2 chosen2D;
    engine::Camera* c = &*cam;  // checked: a missing camera is an error of the scene
    for (const Vector3& cand : candidates) {
        Vector3 a = c->WorldToScreenPoint(t->position());
        Vector3 b = c->WorldToScreenPoint(t->position() + cand);
        Vector2 v = Normalise(Vector2{a.x, a.y} - Vector2{b.x, b.y});
        float angle = Vector2::Angle(p, v);
        if (angle < best) {
            best = angle;
            chosen = cand;
            chosen2D = v;
        }
    }
    return {chosen, chosen2D};
}

int InputManager::AxisOf(const Block& block, Vector3 dir) {
    const auto axes = puzzle::SlideAxes(block.transform()->rotation());
    int best = 0;
    for (int i = 1; i < puzzle::kSlideAxisCount; ++i)
        if (Vector3::Dot(axes[static_cast<std::size_t>(i)], dir) > Vector3::Dot(axes[static_cast<std::size_t>(best)], dir)) best = i;
    return best;
}

puzzle::SlideStep<float> InputManager::AskSlide(Block* block, Vector3 dir, float dis) {
    BlockManager* blocks = blockManager.get();
    const int id = blocks ? blocks->IdOf(block) : -1;
    if (id < 0 || !blocks->board().present(id)) return {};  // not on the board: nothing slides
    blocks->RefreshPieces(block);
    // From where the block shows: the nearest contact stops it kStopGap short.
    const puzzle::SlideStep<float> step = blocks->board().SlideFrom(id, block->transform()->position(), dir, dis);
    if (step.blocked()) {
        StopBump(*block);
        auto chain = std::make_shared<std::vector<engine::Ref<Block>>>();
        StartCoroutine(block->HitObject(dir, chain, 1.0f));
    }
    return step;
}

Vector3 InputManager::CalculateNextPosition(Block* block, Vector3 dir, float dis) { return dir * AskSlide(block, dir, dis).distance; }

puzzle::MoveResult InputManager::ApplyHold(Block* block, const Vector3* leaveDir) {
    BlockManager* blocks = blockManager.get();
    const int id = blocks ? blocks->IdOf(block) : -1;
    if (id < 0) return {};
    puzzle::Move m;
    m.block = id;
    m.toContact = false;
    const bool held = block == hitBlock.get() && _heldAxis >= 0;
    if (leaveDir) {
        // The leave's axis; the hold's slide is measured along it (the other way: negative).
        m.axis = AxisOf(*block, *leaveDir);
        m.leaves = true;
        m.distance = held ? (m.axis == _heldAxis ? _held : -_held) : 0;
    } else {
        m.axis = held ? _heldAxis : 0;
        m.distance = held ? _held : 0;
    }
    return blocks->Apply(m);
}

// ---- the way out -------------------------------------------------------------------------

void InputManager::CheckDestroy(Block* block, Vector3 newDirection) {
    BlockManager* blocks = blockManager.get();
    const int id = blocks ? blocks->IdOf(block) : -1;
    if (id < 0 || !blocks->board().present(id)) return;
    blocks->RefreshPieces(block);
    // Ask first, so a block whose way is closed changes nothing on the board.
    if (!blocks->board().CanLeaveFrom(id, block->transform()->position(), newDirection)) return;
    if (!ApplyHold(block, &newDirection).left) return;
    if (block == hitBlock.get()) _holdApplied = true;
    // The leave, presented.
    if (presentation::SoundManager* sounds = soundManager.get()) sounds->PlaySound(presentation::SoundType::Drop, 0.0f, 1.0f);
    canRotate = false;
    for (engine::BoxCollider* c : CollidersOf(*block)) c->SetEnabled(false);
    engine::Transform* t = block->transform();
    engine::Tweens::Move(t, t->position() + newDirection * 6.0f, 0.66f).SetEase(engine::Ease::Linear);
    engine::Tweens::Scale(t, Vector3::zero(), 0.33f).SetEase(engine::Ease::InBack).SetDelay(0.33f);
    auto& all = blocks->allBlocks;
    auto it = std::find_if(all.begin(), all.end(), [&](const engine::Ref<Block>& b) { return b.get() == block; });
    if (it != all.end()) all.erase(it);
    blocks->ControlLevelPassed();
    Up();
}

void InputManager::ChangeVisibility(bool visible, Block* currentBlock) {
    BlockManager* blocks = blockManager.get();
    if (!blocks) return;
    for (const engine::Ref<Block>& ref : blocks->allBlocks) {
        Block* b = ref.get();
        if (!b || b == currentBlock) continue;
        if (engine::MeshRenderer* r = b->BodyRenderer()) {
            engine::Material* m = r->material();
            engine::Color c = m->GetColor("_BaseColor");
            engine::Tweens::Color(m, {c.r, c.g, c.b, visible ? 0.4f : 1.0f}, "_BaseColor", 0.33f);
        }
    }
}

}  // namespace play
