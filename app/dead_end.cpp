#include "app/dead_end.h"

#include <algorithm>
#include <chrono>

#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"

namespace app {

using engine::Vector3;

LevelData BoardNow(std::vector<play::Block*>* order) {
    LevelData now;
    now.file = "board";
    std::vector<const engine::BoxCollider*> own;
    for (const auto& ref : game::BlockManager::Instance()->allBlocks) {
        play::Block* b = ref.get();
        if (!b) continue;
        engine::Transform* t = b->transform();
        BlockData bd;
        bd.position = t->position();
        bd.rotation = t->eulerAngles();
        const engine::Quaternion back = engine::Quaternion::Inverse(t->rotation());
        for (engine::BoxCollider* c : play::CollidersOf(*b)) {
            const engine::BoxShape s = c->shape();
            bd.pieces.push_back({back * (s.center - bd.position), s.halfExtents * 2.0f});
            own.push_back(c);
        }
        now.blocks.push_back(bd);
        if (order) order->push_back(b);
    }
    for (engine::BoxCollider* c : engine::Objects::FindObjectsOfType<engine::BoxCollider>()) {
        if (!c->enabled() || std::find(own.begin(), own.end(), c) != own.end()) continue;
        if (c->GetComponentInParent<play::Block>()) continue;  // a block that left
        const engine::BoxShape s = c->shape();
        now.obstacles.push_back({s.center, s.halfExtents * 2.0f, c->transform()->eulerAngles()});
    }
    return now;
}

void DeadEndWatch::Update() {
    game::GameManager* gm = game::GameManager::Instance();
    game::Level* level = engine::Objects::FindObjectOfType<game::Level>();
    if (!gm || !level || level->totalMoveCount == -1 || gm->_levelPassed) return;
    if (pending_.valid()) {
        if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        const Verdict v = pending_.get();
        // An answer for an older board says nothing about this one.
        if (v == Verdict::Cannot && askedAt_ == gm->movesMade && gm->leftMoveCount() > 0) {
            presentation::UIManager* ui = presentation::UIManager::Instance();
            if (ui->losePanel)
                if (engine::GameObject* title = engine::GameObject::Find(ui->losePanel->name() + "_title"))
                    if (auto* text = title->GetComponent<engine::Text>()) text->SetText("No Way Out");
            gm->LevelFailed();
        }
        return;
    }
    if (gm->movesMade == 0 || gm->movesMade == askedAt_ || gm->leftMoveCount() <= 0) return;
    if (play::InputManager* im = play::InputManager::Instance(); im && im->hitBlock) return;  // mid-move
    askedAt_ = gm->movesMade;
    const int left = gm->leftMoveCount();
    SolverLimits limits;
    limits.maxNodes = maxNodes;
    pending_ = std::async(std::launch::async, [board = BoardNow(), left, limits] {
        return SolveLevel(board, left, limits).verdict;
    });
}

void DeadEndWatch::OnDestroy() {
    if (pending_.valid()) pending_.wait();
}

}  // namespace app
