#include "app/dead_end.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "puzzle/slide_rules.h"
#include "presentation/ui_manager.h"

namespace app {

using engine::Vector3;

namespace {

// Runs `f` on a worker thread, or, where the platform has no threads (a browser build without
// them), leaves it to run when its answer is first asked for.
template <class F>
auto RunAside(F&& f) -> std::future<decltype(f())> {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // No threads in this build: asking for one would not fail cleanly, so run it when asked.
    return std::async(std::launch::deferred, std::forward<F>(f));
#else
    try {
        return std::async(std::launch::async, std::forward<F>(f));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<F>(f));
    }
#endif
}

// True when the answer can be taken without waiting for a worker (a deferred one runs now).
template <class T>
bool Ready(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

}  // namespace

puzzle::LevelData BoardNow(std::vector<play::Block*>* order) {
    puzzle::LevelData now;
    now.file = "board";
    std::vector<const engine::BoxCollider*> own;
    for (const auto& ref : play::BlockManager::Instance()->allBlocks) {
        play::Block* b = ref.get();
        if (!b) continue;
        engine::Transform* t = b->transform();
        puzzle::BlockData bd;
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
    // The level copy is made at scene start; found once, not searched for every frame.
    if (!level_) level_ = engine::Objects::FindObjectOfType<game::Level>();
    game::Level* level = level_.get();
    if (!gm || !level || level->totalMoveCount == -1 || gm->_levelPassed) return;
    if (pending_.valid()) {
        if (!Ready(pending_)) return;
        const puzzle::Verdict v = pending_.get();
        // An answer for an older board says nothing about this one.
        if (v == puzzle::Verdict::Cannot && askedAt_ == gm->movesMade && gm->leftMoveCount() > 0) {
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
    puzzle::SolverLimits limits;
    limits.maxNodes = maxNodes;
    pending_ = RunAside([board = BoardNow(), left, limits] { return puzzle::SolveLevel(board, left, limits).verdict; });
}

// A question still being answered is waited for (its thread must not outlive the scene); one
// left to run later is dropped.
template <class T>
void Settle(std::future<T>& f) {
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

void DeadEndWatch::OnDestroy() { Settle(pending_); }

// ---- the hint --------------------------------------------------------------------------------

void HintControl::Ask() {
    game::GameManager* gm = game::GameManager::Instance();
    game::Level* level = engine::Objects::FindObjectOfType<game::Level>();
    if (!gm || !level || gm->_levelPassed || pending_.valid() || hinted_) return;
    const bool budget = level->totalMoveCount != -1;
    if (budget && gm->leftMoveCount() <= 1) return;  // the last move is the player's own
    if (play::InputManager* im = play::InputManager::Instance(); im && im->hitBlock) return;
    order_.clear();
    std::vector<play::Block*> order;
    puzzle::LevelData board = BoardNow(&order);
    for (play::Block* b : order) order_.emplace_back(b);
    if (budget) gm->MoveMade();  // the price
    askedAt_ = gm->movesMade;
    const int left = budget ? gm->leftMoveCount() : -1;
    puzzle::CameraView view;
    if (play::InputManager* im = play::InputManager::Instance()) {
        if (im->cameraParent) {
            view.pivot = im->cameraParent->position();
            view.tilt = im->rotation.x;
        }
        if (im->cam) view.distance = im->cam->transform()->localPosition().magnitude();
    }
    pending_ = RunAside([board = std::move(board), left, view] {
        puzzle::SolverLimits limits;
        limits.maxNodes = 300'000;
        return puzzle::SolveLevel(board, left, limits, &view);
    });
}

void HintControl::Update() {
    if (!pending_.valid() || !Ready(pending_)) return;
    const puzzle::SolveResult r = pending_.get();
    game::GameManager* gm = game::GameManager::Instance();
    if (!gm || gm->_levelPassed || gm->movesMade != askedAt_) return;  // the board moved on
    if ((r.verdict != puzzle::Verdict::Fewest && r.verdict != puzzle::Verdict::Cleared) || r.moves.empty()) return;
    const puzzle::Move& m = r.moves[0];
    play::Block* b = order_[static_cast<std::size_t>(m.block)].get();
    if (b) StartCoroutine(Show(b, m.axis));
}

engine::Routine HintControl::Show(play::Block* block, int axis) {
    hinted_ = block;
    hintedAxis_ = axis;
    if (hand) hand->SetActive(true);
    engine::Ref<play::Block> keep = block;
    play::InputManager::Instance()->ChangeVisibility(true, block);
    // Only the arrows of the axis to drag along: axis 0/1 forward, 2/3 right, 4/5 up.
    auto* arrows = block->GetComponent<play::Arrow>();
    engine::Ref<engine::GameObject> markers[3];
    if (arrows) {
        markers[0] = arrows->forwardArrows;
        markers[1] = arrows->rightArrows;
        markers[2] = arrows->upArrows;
        for (int i = 0; i < 3; ++i)
            if (markers[i]) markers[i]->SetActive(i == axis / 2);
    }
    co_await engine::WaitForSeconds{2.0f};
    if (hand) hand->SetActive(false);
    if (keep) {
        for (auto& mk : markers)
            if (mk) mk->SetActive(true);
        // The player may hold a block by now: the fade is the hold's then.
        if (!play::InputManager::Instance()->hitBlock) play::InputManager::Instance()->ChangeVisibility(false, keep.get());
    }
    hinted_ = nullptr;
}

play::Block* HintControl::hinted() const { return hinted_.get(); }

bool HintControl::HintedDrag(engine::Vector2& from, engine::Vector2& to) const {
    play::Block* b = hinted_.get();
    engine::Camera* cam = engine::Camera::main();
    if (!b || !cam) return false;
    engine::Transform* t = b->transform();
    const auto axes = puzzle::SlideAxes(t->rotation());
    const Vector3 a = cam->WorldToScreenPoint(t->position());
    const Vector3 e = cam->WorldToScreenPoint(t->position() + axes[hintedAxis_]);
    const engine::Vector2 along{e.x - a.x, e.y - a.y};
    if (a.z <= 0 || along.sqrMagnitude() < 1.0f) return false;
    const auto& screen = engine::Engine::Current().screen();
    const float length = 0.2f * static_cast<float>(std::min(screen.width, screen.height));
    from = {a.x, a.y};
    to = from + along.normalized() * length;
    return true;
}

void HintControl::OnDestroy() { Settle(pending_); }

}  // namespace app
