#include "app/bot.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "play/input_panel.h"
#include "presentation/ui_manager.h"

namespace app {

using engine::Vector2;
using engine::Vector3;

namespace {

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
    play::InputManager* im = play::InputManager::Instance();
    if (!cam || !im->cam) return false;
    const auto& blocks = game::BlockManager::Instance()->allBlocks;

    for (const auto& ref : blocks) {
        play::Block* b = ref.get();
        if (!b) continue;
        engine::Transform* t = b->transform();
        const Vector3 axes[6] = {t->forward(), -t->forward(), t->right(), -t->right(), t->up(), -t->up()};
        // Where to press: the block's own position, or a piece centre, if the ray picks it.
        std::vector<Vector3> spots{t->position()};
        for (engine::BoxCollider* c : play::CollidersOf(*b)) spots.push_back(c->transform()->position());
        Vector2 press{-1, -1};
        for (const Vector3& spot : spots) {
            Vector3 sp = cam->WorldToScreenPoint(spot);
            if (sp.z <= 0) continue;
            engine::Ray ray = engine::Camera::main()->ScreenPointToRay({sp.x, sp.y, 0});
            engine::PhysicsHit hit;
            if (!engine::Physics::Raycast(ray, hit, engine::Mathf::Infinity, engine::LayerMask::GetMask({"Block"})))
                continue;
            if (hit.collider->GetComponentInParent<play::Block>() != b) continue;
            if (e.eventSystem().RaycastAt({sp.x, sp.y}) != play::InputPanel::Instance()->gameObject()) continue;
            press = {sp.x, sp.y};
            break;
        }
        if (press.x < 0) continue;

        // Screen images of the six axes, as the block controller computes them.
        Vector3 a = im->cam->WorldToScreenPoint(t->position());
        Vector2 images[6];
        for (int i = 0; i < 6; ++i) {
            Vector3 end = im->cam->WorldToScreenPoint(t->position() + axes[i]);
            images[i] = (Vector2{a.x, a.y} - Vector2{end.x, end.y}).normalized();
        }
        for (int i = 0; i < 6; ++i) {
            if (!play::PathIsClear(play::CollidersOf(*b), axes[i])) continue;
            // Dragging along -images[i] makes the reversed drag equal images[i]: candidate i
            // wins when it is strictly the closest; the margin is how far the next one is.
            float nearestOther = 180.0f;
            for (int j = 0; j < 6; ++j)
                if (j != i) nearestOther = std::fmin(nearestOther, Vector2::Angle(images[i], images[j]));
            // Ties go to the earlier candidate, so a later one needs a real margin.
            if (images[i].sqrMagnitude() < 0.5f) continue;
            if (nearestOther > best.margin) best = {b, press, -images[i], nearestOther};
        }
    }
    return best.block && best.margin >= 8.0f;
}

bool Bot::PlanBlockDrag() {
    FreeDrag best;
    if (!FindFreeDrag(engine_, best)) return false;
    const float threshold = play::InputManager::Instance()->firstTouchSensitivity;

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
    if (engine_.eventSystem().RaycastAt(from) != play::InputPanel::Instance()->gameObject()) from.y = s.height * 0.3f;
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
        in.SetPointerPosition(gesture_.points[gesture_.next]);
        in.SetPointerDown(true);
        if (++gesture_.next >= gesture_.points.size()) gesture_.releasing = true;
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    if (!engine::Engine::Current().scene().FindObjectOfType<game::GameManager>()) return;

    presentation::UIManager* ui = presentation::UIManager::Instance();
    if (ui->askForBossPanel && ui->askForBossPanel->activeInHierarchy()) {
        if (TapButton("boss_play")) return;
    }
    if (TapButton("success")) return;
    if (TapButton("restart")) return;
    game::GameManager* gm = game::GameManager::Instance();
    if (gm->_levelPassed) return;
    // The cover must have faded before the board is worth reading.
    if (gm->canvasGroup && gm->canvasGroup->alpha() > 0.01f) return;
    if (game::BlockManager::Instance()->allBlocks.empty()) return;
    if (PlanBlockDrag()) return;
    PlanCameraTurn();
}

}  // namespace app
