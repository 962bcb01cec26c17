#include "play/input_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/services/haptics.h"
#include "engine/tween/tween.h"
#include "game/game_manager.h"
#include "game/registry.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_panel.h"
#include "puzzle/slide_rules.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_manager.h"

namespace play {

using engine::Vector2;
using engine::Vector3;

namespace {
const char* const kCameraRotationId = "CameraRotation";

// Unit vector of `v`, or zero when its length is 1e-5 or less.
Vector2 Normalise(Vector2 v) { return v.normalized(); }

bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
}  // namespace

Vector2 InputManager::PointerPosition() {
    Vector3 p = engine::Input::mousePosition();
    return {p.x, p.y};
}

// ---- start and subscription --------------------------------------------------------------

void InputManager::Start() {
    if (cam) {
        cameraParent = cam->transform()->parent();
        if (cameraParent) {
            startDegree = cameraParent->localEulerAngles();
            rotation = startDegree;
        }
    }
    FitFirstTouchSensitivity();
    StartInput();
    // A passed or failed level stops the input until the scene is loaded anew.
    if (auto* gm = engine::Objects::FindObjectOfType<game::GameManager>())
        gm->onLevelEnded.AddListener(engine::Callback<void()>::Bind(this, &InputManager::StopInput));
}

void InputManager::FitFirstTouchSensitivity() {
    if (firstTouchShortSideShare <= 0) return;
    const engine::ScreenInfo& screen = engine::Engine::Current().screen();
    firstTouchSensitivity = firstTouchShortSideShare * static_cast<float>(std::min(screen.width, screen.height));
}

void InputManager::StartInput() {
    InputPanel* panel = InputPanel::Instance();
    panel->OnPointerDownEvent.AddListener(engine::Callback<void()>::Bind(this, &InputManager::Down));
    panel->OnDragDelta.AddListener(engine::Callback<void(Vector2)>::Bind(this, &InputManager::Drag));
    panel->OnPointerUpEvent.AddListener(engine::Callback<void()>::Bind(this, &InputManager::Up));
}

void InputManager::StopInput() {
    InputPanel* panel = InputPanel::Instance();
    panel->OnPointerDownEvent.RemoveListener(engine::Callback<void()>::Bind(this, &InputManager::Down));
    panel->OnDragDelta.RemoveListener(engine::Callback<void(Vector2)>::Bind(this, &InputManager::Drag));
    panel->OnPointerUpEvent.RemoveListener(engine::Callback<void()>::Bind(this, &InputManager::Up));
}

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
        if (Block* b = hitBlock.get()) {
            if (b->model) {
                engine::Tweens::Kill(b->model->transform());
                b->model->transform()->SetLocalPosition(b->modelStartPosition);
            }
            ChangeVisibility(true, b);
            engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
        }
    } else {
        RotateDragStarted();
    }

    presentation::UIManager* ui = presentation::UIManager::Instance();
    if (Active(ui->tutorialPlay)) {
        ui->ProgressTutorial();
        game::Registry::SetTutorialPlayShown(true);
    }
    if (Active(ui->tutorialBossLevel)) {
        ui->ProgressTutorial();
        game::Registry::SetTutorialBossLevelShown(true);
    }
}

void InputManager::Drag(Vector2 data) {
    if (Block* block = hitBlock.get()) {
        if (direction.isZero()) {
            if (Vector2::Distance(startInput, PointerPosition()) < firstTouchSensitivity) return;
            auto [d, d2] = CalculateDirection();
            direction = d;
            direction2D = d2;
            // The travel that chose the direction is slid with the next step, so the block
            // catches up with the finger as soon as it starts moving.
            if (dragAlongAxisImage) _unslidDrag = (PointerPosition() - startInput) * InputPanel::Factor();
            return;
        }
        data = data + _unslidDrag;
        _unslidDrag = Vector2::zero();
        Vector2 n = Normalise(data);
        float a = Vector2::Angle(direction2D, n);
        float length = data.magnitude();
        if (dragAlongAxisImage) length /= AxisImageLength(block, direction);
        float value = (length / 90.0f / moveSensitivity) * (a - 90.0f);
        float s = value >= 0 ? 1.0f : -1.0f;
        const std::vector<engine::BoxCollider*> colliders = CollidersOf(*block);
        bool blocked = false;
        Vector3 offset = NextPosition(block, colliders, direction * s, std::fabs(value), &blocked);
        block->transform()->SetPosition(block->transform()->position() + offset);
        // A step that met something ends at most puzzle::kStopGap short of it: the way out along the
        // same direction is blocked, so the leave check's casts could only confirm that.
        if (!blocked) LeaveIfClear(block, colliders, direction * s);
        return;
    }
    if (canRotate) {
        RotateDrag(data);
        presentation::UIManager* ui = presentation::UIManager::Instance();
        if (Active(ui->tutorialPlayPhaseTwo)) {
            ui->ProgressTutorial();
            game::Registry::SetTutorialPlayShownPhaseTwo(true);
        }
    }
}

void InputManager::Up() {
    Block* block = hitBlock.get();
    if (!block) {
        RotateDragEnded();
        return;
    }
    ChangeVisibility(false, block);
    hitBlock = nullptr;
    _unslidDrag = Vector2::zero();
    if (!direction.isZero()) game::GameManager::Instance()->MoveMade();
    direction = Vector3::zero();
}

float InputManager::AxisImageLength(Block* block, Vector3 axis) const {
    engine::Camera* c = cam.get();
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
    Block* block = hitBlock.get();
    engine::Transform* t = block->transform();
    const auto candidates = puzzle::SlideAxes(t->rotation());
    float best = 180.0f;
    Vector3 chosen;
    Vector2 chosen2D;
    engine::Camera* c = cam.get();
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

Vector3 InputManager::CalculateNextPosition(Block* block, Vector3 dir, float dis) {
    return NextPosition(block, CollidersOf(*block), dir, dis);
}

Vector3 InputManager::NextPosition(Block* block, const std::vector<engine::BoxCollider*>& colliders, Vector3 dir,
                                   float dis, bool* blocked) {
    // The nearest contact's cast reports the same hit as a cast without a distance limit from
    // the same box in the unchanged world, so the stop is puzzle::kStopGap short of what it meets.
    const puzzle::SlideStep<float> step = puzzle::SlideDistance(static_cast<int>(colliders.size()), dis, ColliderCast{colliders, dir, {}});
    if (blocked) *blocked = step.blocked();
    if (step.blocked()) {
        if (block->model) {
            engine::Tweens::Kill(block->model->transform());
            block->model->transform()->SetLocalPosition(block->modelStartPosition);
        }
        auto chain = std::make_shared<std::vector<engine::Ref<Block>>>();
        StartCoroutine(block->HitObject(dir, chain, 1.0f));
    }
    return dir * step.distance;
}

void InputManager::CheckDestroy(Block* block, Vector3 newDirection) {
    LeaveIfClear(block, CollidersOf(*block), newDirection);
}

void InputManager::LeaveIfClear(Block* block, const std::vector<engine::BoxCollider*>& colliders,
                                Vector3 newDirection) {
    if (!PathIsClear(colliders, newDirection)) return;
    presentation::SoundManager::Instance()->PlaySound(presentation::SoundType::Drop, 0.0f, 1.0f);
    canRotate = false;
    for (engine::BoxCollider* c : colliders) c->SetEnabled(false);
    engine::Transform* t = block->transform();
    engine::Tweens::Move(t, t->position() + newDirection * 6.0f, 0.66f).SetEase(engine::Ease::Linear);
    engine::Tweens::Scale(t, Vector3::zero(), 0.33f).SetEase(engine::Ease::InBack).SetDelay(0.33f);
    auto& all = BlockManager::Instance()->allBlocks;
    auto it = std::find_if(all.begin(), all.end(), [&](const engine::Ref<Block>& b) { return b.get() == block; });
    if (it != all.end()) all.erase(it);
    BlockManager::Instance()->ControlLevelPassed();
    Up();
}

void InputManager::ChangeVisibility(bool visible, Block* currentBlock) {
    for (const engine::Ref<Block>& ref : BlockManager::Instance()->allBlocks) {
        Block* b = ref.get();
        if (!b || b == currentBlock) continue;
        if (engine::MeshRenderer* r = b->BodyRenderer()) {
            engine::Material* m = r->material();
            engine::Color c = m->GetColor("_BaseColor");
            engine::Tweens::Color(m, {c.r, c.g, c.b, visible ? 0.4f : 1.0f}, "_BaseColor", 0.33f);
        }
    }
}

// ---- camera orbit ------------------------------------------------------------------------

void InputManager::RotateDragStarted() {
    if (cameraParent) engine::Tweens::Kill(cameraParent.get());
    engine::Tweens::Kill(std::string(kCameraRotationId));
    lastDelta = 0;
    canRotate = true;
    turns_.clear();
    pressTime_ = engine::Time::unscaledTimeAsDouble();
}

void InputManager::RotateDrag(Vector2 delta) {
    lastDelta = delta.x * cameraRotateSensitivity;
    rotation.y += lastDelta;
    if (cameraParent) cameraParent->SetRotation(engine::Quaternion::Euler(rotation));
    const double now = engine::Time::unscaledTimeAsDouble();
    turns_.push_back({now, engine::Time::unscaledDeltaTime(), lastDelta});
    // Keep what the window can still reach (a few frames), however long the drag.
    while (turns_.size() > 2 && turns_[1].time < now - 2 * kCoastWindow) turns_.erase(turns_.begin());
}

float InputManager::MeasuredDragStep() const {
    const double now = engine::Time::unscaledTimeAsDouble();
    // A release frame that moved nothing tells nothing of the finger's speed: the hold's
    // motion ends with the frame before it.
    double end = now;
    if (turns_.empty() || turns_.back().time < now) end = now - engine::Time::unscaledDeltaTime();
    const double begin = std::max(end - kCoastWindow, pressTime_);
    if (end - begin <= 1e-9) return 0;
    double turned = 0;
    for (const TurnSample& s : turns_) {
        // Each step is spread evenly over its own frame; only the part inside the window counts.
        if (s.length <= 0) continue;
        const double inside = std::min(s.time, end) - std::max(s.time - s.length, begin);
        if (inside > 0) turned += s.turn * std::min(1.0, inside / s.length);
    }
    return static_cast<float>(turned / (end - begin) * kCoastFrame);
}

void InputManager::RotateDragEnded() {
    const float step = MeasuredDragStep();
    turns_.clear();
    Vector3 target{rotation.x, rotation.y + step * cameraAfterTurnStrength, rotation.z};
    engine::Tweens::To([this] { return rotation; }, [this](Vector3 v) { rotation = v; }, target, 1.0f)
        .OnUpdate([this] { ChangeRotation(); })
        .SetId(kCameraRotationId)
        .SetLink(this);
}

void InputManager::ChangeRotation() {
    if (cameraParent) cameraParent->SetEulerAngles(rotation);
}

void InputManager::Rotate(int value) {
    engine::Tweens::Kill(std::string(kCameraRotationId));
    if (cameraParent) engine::Tweens::Kill(cameraParent.get());
    int index = (value + rotationIndex + 4) % 4;
    rotation = startDegree + Vector3{0, 90.0f * static_cast<float>(index), 0};
    rotationIndex = index;
    if (cameraParent) engine::Tweens::Rotate(cameraParent.get(), engine::Quaternion::Euler(rotation), 0.25f);
}

}  // namespace play
