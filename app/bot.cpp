#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "puzzle/solver.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/dead_end.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "puzzle/slide_rules.h"
#include "presentation/ui_manager.h"

namespace app {

using engine::Vector2;
using engine::Vector3;

namespace {

// The scene's one object of class T, or null: the bot reads the scene, it never adds to it.
template <class T>
T* Find() {
    return engine::Objects::FindObjectOfType<T>();
}

// The play area's object (the input panel), or null.
engine::GameObject* PlayArea() {
    play::InputPanel* panel = Find<play::InputPanel>();
    return panel ? panel->gameObject() : nullptr;
}

// A screen point that presses `b`: the block's own position, a piece centre, or points on the
// pieces' faces (the middle and four points towards the corners), where the pick ray reaches
// the block and the play area takes the touch. False when none is in view.
bool PressSpot(engine::Engine& e, play::Block* b, Vector2& press) {
    engine::Camera* cam = engine::Camera::main();
    // Asked every frame while the first hint's hand shows: the collider list's storage is kept
    // (the game runs on one thread), and the spots are tried as they are made.
    static std::vector<engine::BoxCollider*> colliders;
    play::CollidersOf(*b, colliders);
    auto pressesAt = [&](const Vector3& spot) {
        Vector3 sp = cam->WorldToScreenPoint(spot);
        if (sp.z <= 0) return false;
        engine::Ray ray = cam->ScreenPointToRay({sp.x, sp.y, 0});
        engine::PhysicsHit hit;
        if (!engine::Physics::Raycast(ray, hit, engine::Mathf::Infinity, engine::LayerMask::GetMask({"Block"}))) return false;
        if (hit.collider->GetComponentInParent<play::Block>() != b) return false;
        if (e.eventSystem().RaycastAt({sp.x, sp.y}) != PlayArea()) return false;
        press = {sp.x, sp.y};
        return true;
    };
    if (pressesAt(b->transform()->position())) return true;
    for (engine::BoxCollider* c : colliders)
        if (pressesAt(c->transform()->position())) return true;
    for (engine::BoxCollider* c : colliders) {
        const engine::BoxShape s = c->shape();
        const float h[3] = {s.halfExtents.x, s.halfExtents.y, s.halfExtents.z};
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2)
                for (int k = 0; k < 5; ++k) {
                    float local[3] = {0, 0, 0};
                    local[axis] = static_cast<float>(sign) * h[axis] * 0.98f;
                    if (k > 0) {
                        local[(axis + 1) % 3] = ((k & 1) ? 0.6f : -0.6f) * h[(axis + 1) % 3];
                        local[(axis + 2) % 3] = ((k & 2) ? 0.6f : -0.6f) * h[(axis + 2) % 3];
                    }
                    if (pressesAt(s.center + s.rotation * Vector3{local[0], local[1], local[2]})) return true;
                }
    }
    return false;
}

// The drag direction that chooses local axis `axis` of `b`, and the angle from its image to the
// nearest image of another axis (-1 when the axis points at the camera).
float AxisDrag(play::Block* b, int axis, Vector2& dir) {
    engine::Camera* cam = Find<play::InputManager>()->AxisCamera();
    engine::Transform* t = b->transform();
    const auto axes = puzzle::SlideAxes(t->rotation());
    // Screen images of the six axes, as the block controller computes them.
    Vector3 a = cam->WorldToScreenPoint(t->position());
    Vector2 images[6];
    for (int i = 0; i < 6; ++i) {
        Vector3 end = cam->WorldToScreenPoint(t->position() + axes[i]);
        images[i] = (Vector2{a.x, a.y} - Vector2{end.x, end.y}).normalized();
    }
    if (images[axis].sqrMagnitude() < 0.5f) return -1;
    // Dragging along -images[axis] makes the reversed drag equal images[axis]: that candidate
    // wins when it is strictly the closest; the margin is how far the next one is (ties go to
    // the earlier candidate, so a later one needs a real margin).
    float nearestOther = 180.0f;
    for (int j = 0; j < 6; ++j)
        if (j != axis) nearestOther = std::fmin(nearestOther, Vector2::Angle(images[axis], images[j]));
    dir = -images[axis];
    return nearestOther;
}

// Screen rectangle of a UI object that can take a tap now, or an empty one.
engine::Rect TapRect(const std::string& name) {
    engine::GameObject* go = engine::Engine::Current().scene().Find(name);
    if (!go) return {};
    auto* r = go->GetComponent<engine::RectTransform>();
    if (!r) return {};
    engine::Rect rect = r->screenRect();
    // Panels pop in by scale: wait until they are (nearly) full size. The canvas root's own
    // scale (the screen's fit) does not count.
    float scale = 1;
    for (engine::Transform* t = go->transform(); t && t->parent(); t = t->parent()) scale *= t->localScale().x;
    if (scale < 0.99f) return {};
    return rect;
}

}  // namespace

bool Bot::TapPoint(const std::string& name, Vector2& point) {
    engine::Rect r = TapRect(name);
    if (r.width <= 0 || r.height <= 0) return false;
    point = r.center();
    // The element must really be the one under the pointer.
    return engine_.eventSystem().RaycastAt(point) != nullptr;
}

bool Bot::TapButton(const std::string& name) {
    Vector2 c;
    if (!TapPoint(name, c)) return false;
    gesture_ = {};
    gesture_.points = {c};
    gestureActive_ = true;
    return true;
}

bool FindFreeDrag(engine::Engine& e, FreeDrag& best) {
    best = {};
    engine::Camera* cam = engine::Camera::main();
    play::InputManager* im = Find<play::InputManager>();
    play::BlockManager* blockManager = Find<play::BlockManager>();
    if (!cam || !im || !im->AxisCamera() || !blockManager) return false;
    const auto& blocks = blockManager->allBlocks;

    const puzzle::Board& board = blockManager->board();
    for (const auto& ref : blocks) {
        play::Block* b = ref.get();
        const int id = blockManager->IdOf(b);
        if (!b || id < 0 || !board.present(id)) continue;
        Vector2 press;
        if (!PressSpot(e, b, press)) continue;
        for (int i = 0; i < puzzle::kSlideAxisCount; ++i) {
            if (!board.CanLeave(id, i)) continue;
            Vector2 dir;
            const float margin = AxisDrag(b, i, dir);
            if (margin > best.margin) best = {b, press, dir, margin};
        }
    }
    return best.block && best.margin >= 8.0f;
}

bool Bot::PlanSolvedMove() {
    // The board as it stands, decided by the solver; the first move of its way is played.
    play::InputManager* im = Find<play::InputManager>();
    game::GameManager* gm = Find<game::GameManager>();
    play::BlockManager* blocks = Find<play::BlockManager>();
    if (!im || !gm || !blocks) return false;
    std::vector<int> ids;
    const puzzle::LevelData now = blocks->board().ToLevel(&ids);
    if (now.blocks.empty()) return false;
    // First the way under the game's rules: a block this view does not show is looked for by
    // turning the camera; after a full turn without finding it, the next move is the hint's (a
    // first move of a shortest way whose block the camera's orbit can touch).
    puzzle::SolverLimits limits;
    limits.maxNodes = 300'000;
    const int left = gm->leftMoveCount() > 0 ? gm->leftMoveCount() : -1;
    std::optional<puzzle::Move> next;
    if (blindTurns_ >= 8) {
        play::HintSearch hint(now, left, im->View(), limits);
        while (!hint.Advance(std::numeric_limits<std::int64_t>::max())) {}
        next = hint.answer();
    } else if (const puzzle::SolveResult r = puzzle::SolveLevel(now, left, limits);
               (r.verdict == puzzle::Verdict::Fewest || r.verdict == puzzle::Verdict::Cleared) && !r.moves.empty()) {
        next = r.moves[0];
    }
    if (!next) return false;
    const puzzle::Move& m = *next;
    play::Block* b = blocks->ViewOf(ids[static_cast<std::size_t>(m.block)]);
    if (!b) return false;
    Vector2 press, dir;
    if (m.leaves || !PressSpot(engine_, b, press) || AxisDrag(b, m.axis, dir) < 8.0f) {
        // A leave this view does not show (the greedy drag found none), or a slide it cannot play.
        ++blindTurns_;
        PlanCameraTurn();
        return true;
    }
    blindTurns_ = 0;
    const float threshold = im->DirectionThreshold();
    gesture_ = {};
    gesture_.points.push_back(press);
    // Past the threshold in one step (that chooses the direction), then slide.
    gesture_.points.push_back(press + dir * (threshold + 10.0f));
    // The finger follows the block until it has slid the distance, or (to what it meets) until
    // it stops moving.
    gesture_.track = b;
    gesture_.trackAxis = puzzle::SlideAxes(b->transform()->rotation())[static_cast<std::size_t>(m.axis)];
    gesture_.trackFrom = b->transform()->position();
    gesture_.trackDistance = m.toContact ? m.distance + 0.5f : m.distance;
    gesture_.trackToContact = m.toContact;
    gesture_.trackDir = dir;
    gesture_.pixelsPerUnit = im->SlideSensitivity() * static_cast<float>(engine_.screen().width) / 1536.0f;
    gestureActive_ = true;
    ++drags_;
    return true;
}

bool Bot::PlanBlockDrag() {
    FreeDrag best;
    if (!FindFreeDrag(engine_, best)) return false;
    const float threshold = Find<play::InputManager>()->DirectionThreshold();

    gesture_ = {};
    Vector2 p = best.press;
    gesture_.points.push_back(p);
    // Past the threshold in one step, then slide in steps of 40 pixels.
    gesture_.points.push_back(p + best.direction * (threshold + 10.0f));
    for (int i = 1; i <= 4; ++i) gesture_.points.push_back(p + best.direction * (threshold + 10.0f + 40.0f * i));
    gestureActive_ = true;
    ++drags_;
    return true;
}

std::vector<Vector2> Bot::PlanClearDrag() {
    Gesture kept = gesture_;
    bool active = gestureActive_;
    int drags = drags_;
    std::vector<Vector2> points;
    if (PlanBlockDrag()) points = gesture_.points;
    gesture_ = kept;
    gestureActive_ = active;
    drags_ = drags;
    return points;
}

void Bot::PlanCameraTurn() {
    // Drag across empty space near the bottom of the play area.
    const engine::ScreenInfo& s = engine_.screen();
    Vector2 from{s.width * 0.25f, s.height * 0.22f};
    if (engine_.eventSystem().RaycastAt(from) != PlayArea()) from.y = s.height * 0.3f;
    gesture_ = {};
    for (int i = 0; i <= 6; ++i) gesture_.points.push_back(from + Vector2{s.width * 0.06f * i, 0});
    gestureActive_ = true;
    ++turns_;
}

void Bot::Act() {
    engine::InputState& in = engine_.input();
    if (gestureActive_) {
        if (gesture_.releasing) {
            in.SetPointerDown(false);
            gestureActive_ = false;
            wait_ = 3;
            return;
        }
        if (gesture_.next >= gesture_.points.size() && gesture_.track) {
            // Follow the block: each step asks for what is left of the slide, scaled by what
            // the last step gave.
            play::Block* b = gesture_.track.get();
            const float done = b ? Vector3::Dot(b->transform()->position() - gesture_.trackFrom, gesture_.trackAxis) : 0;
            const float left = gesture_.trackDistance - done;
            // The block may run past the mark (the step that chose the direction can be slid
            // with the next one): the finger then pulls it back.
            const bool stalled = gesture_.trackToContact && gesture_.trackSteps > 2 && std::fabs(done - gesture_.lastDone) < 0.0005f;
            if (!b || std::fabs(left) < 0.002f || stalled || ++gesture_.trackSteps > 400) {
                in.SetPointerDown(false);
                gestureActive_ = false;
                wait_ = 3;
                return;
            }
            if (gesture_.trackSteps > 1 && std::fabs(done - gesture_.lastDone) > 0.005f &&
                gesture_.lastStep * (done - gesture_.lastDone) > 0)
                gesture_.pixelsPerUnit = gesture_.lastStep / (done - gesture_.lastDone);
            gesture_.lastDone = done;
            gesture_.lastStep = std::clamp(left * gesture_.pixelsPerUnit, -30.0f, 30.0f);
            gesture_.points.push_back(gesture_.points.back() + gesture_.trackDir * gesture_.lastStep);
        }
        in.SetPointerPosition(gesture_.points[gesture_.next]);
        in.SetPointerDown(true);
        if (++gesture_.next >= gesture_.points.size() && !gesture_.track) gesture_.releasing = true;
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    if (!engine::Engine::Current().scene().FindObjectOfType<game::GameManager>()) return;

    presentation::UIManager* ui = Find<presentation::UIManager>();
    game::GameManager* gm = Find<game::GameManager>();
    play::InputManager* im = Find<play::InputManager>();
    play::BlockManager* blocks = Find<play::BlockManager>();
    if (!ui || !gm || !im || !blocks) return;
    if (ui->askForBossPanel && ui->askForBossPanel->activeInHierarchy()) {
        if (TapButton("boss_play")) return;
    }
    if (TapButton("success")) return;
    if (TapButton("restart")) return;
    if (gm->_levelPassed) return;
    // The cover must have faded before the board is worth reading.
    if (gm->canvasGroup && gm->canvasGroup->alpha() > 0.01f) return;
    if (blocks->allBlocks.empty()) return;
    // Plans are made on a still view: a camera that still coasts would move the blocks away
    // from where the finger lands.
    if (engine::Transform* pivot = im->CameraPivot()) {
        const Vector3 e = pivot->eulerAngles();
        // Still: turned by less than a hundredth of a degree since the last frame (or waited
        // for a second).
        const bool still = (e - lastView_).sqrMagnitude() < 1e-4f || ++unstill_ > 60;
        lastView_ = e;
        if (!still) return;
        unstill_ = 0;
    }
    // A block that can leave is always worth taking out; when none can from this view, the
    // solver's slide, else another view.
    if (PlanBlockDrag()) {
        blindTurns_ = 0;
        return;
    }
    if (PlanSolvedMove()) return;
    PlanCameraTurn();
}

}  // namespace app
