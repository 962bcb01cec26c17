#include "play/dead_end.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"

namespace play {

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

// A question still being answered is waited for (its thread must not outlive the scene); one
// left to run later is dropped.
template <class T>
void Settle(std::future<T>& f) {
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

bool Holding(const BoardWatchers& s) { return s.input && s.input->Holding(); }

}  // namespace

// ---- the dead end --------------------------------------------------------------------------

void DeadEndWatch::Update() {
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    const game::Level* level = gm ? gm->PlayedTemplate() : nullptr;
    if (!gm || !blocks || !level || level->totalMoveCount == -1 || gm->_levelPassed) return;
    const puzzle::Board& board = blocks->board();
    if (pending_.valid()) {
        if (!Ready(pending_)) return;
        const puzzle::Verdict v = pending_.get();
        // An answer for an older board, or for more moves than are left, says nothing of this one.
        if (v == puzzle::Verdict::Cannot && askedAt_ == board.version() && askedLeft_ == gm->leftMoveCount() &&
            gm->leftMoveCount() > 0) {
            presentation::UIManager* ui = scene.ui.get();
            if (ui && ui->losePanel)
                if (engine::GameObject* title = engine::GameObject::Find(ui->losePanel->name() + "_title"))
                    if (auto* text = title->GetComponent<engine::Text>()) text->SetText("No Way Out");
            gm->LevelFailed();
        }
        return;
    }
    if (gm->movesMade == 0 || gm->leftMoveCount() <= 0) return;
    if (askedLeft_ == gm->leftMoveCount() && askedAt_ == board.version()) return;  // asked already
    if (Holding(scene)) return;  // mid-move
    askedAt_ = board.version();
    askedLeft_ = gm->leftMoveCount();
    puzzle::SolverLimits limits;
    limits.maxNodes = maxNodes;
    pending_ = RunAside([now = board.ToLevel(), left = askedLeft_, limits] { return puzzle::SolveLevel(now, left, limits).verdict; });
}

void DeadEndWatch::OnDestroy() { Settle(pending_); }

// ---- the hint --------------------------------------------------------------------------------

void HintControl::Ask() {
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    const game::Level* level = gm ? gm->PlayedTemplate() : nullptr;
    if (!gm || !blocks || !level || gm->_levelPassed || pending_.valid() || hinted_) return;
    const bool budget = level->totalMoveCount != -1;
    if (budget && gm->leftMoveCount() <= 1) return;  // the last move is the player's own
    if (Holding(scene)) return;
    if (budget) gm->MoveMade();  // the price
    const puzzle::Board& board = blocks->board();
    ids_.clear();
    askedAt_ = board.version();
    const int left = budget ? gm->leftMoveCount() : -1;
    const puzzle::CameraView view = scene.input ? scene.input->View() : puzzle::CameraView{};
    pending_ = RunAside([now = board.ToLevel(&ids_), left, view, nodes = maxNodes] {
        puzzle::SolverLimits limits;
        limits.maxNodes = nodes;
        return puzzle::SolveLevel(now, left, limits, &view);
    });
}

void HintControl::Update() {
    if (!pending_.valid() || !Ready(pending_)) return;
    const puzzle::SolveResult r = pending_.get();
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    if (!gm || !blocks || gm->_levelPassed) return;
    if (blocks->board().version() != askedAt_) return;  // the board moved on: the answer is for an older one
    if ((r.verdict != puzzle::Verdict::Fewest && r.verdict != puzzle::Verdict::Cleared) || r.moves.empty()) return;
    const puzzle::Move& m = r.moves[0];
    if (Block* b = blocks->ViewOf(ids_[static_cast<std::size_t>(m.block)])) StartCoroutine(Show(b, m.axis));
}

engine::Routine HintControl::Show(Block* block, int axis) {
    hinted_ = block;
    hintedAxis_ = axis;
    if (hand) hand->SetActive(true);
    engine::Ref<Block> keep = block;
    engine::Ref<InputManager> input = scene.input;
    if (input) input->ChangeVisibility(true, block);
    // Only the arrows of the axis to drag along: axis 0/1 forward, 2/3 right, 4/5 up.
    auto* arrows = block->GetComponent<Arrow>();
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
        if (input && !input->Holding()) input->ChangeVisibility(false, keep.get());
    }
    hinted_ = nullptr;
}

Block* HintControl::hinted() const { return hinted_.get(); }

bool HintControl::HintedDrag(engine::Vector2& from, engine::Vector2& to) const {
    Block* b = hinted_.get();
    engine::Camera* cam = engine::Camera::main();
    if (!b || !cam) return false;
    engine::Transform* t = b->transform();
    const auto axes = puzzle::SlideAxes(t->rotation());
    const Vector3 a = cam->WorldToScreenPoint(t->position());
    const Vector3 e = cam->WorldToScreenPoint(t->position() + axes[static_cast<std::size_t>(hintedAxis_)]);
    const engine::Vector2 along{e.x - a.x, e.y - a.y};
    if (a.z <= 0 || along.sqrMagnitude() < 1.0f) return false;
    const auto& screen = engine::Engine::Current().screen();
    const float length = 0.2f * static_cast<float>(std::min(screen.width, screen.height));
    from = {a.x, a.y};
    to = from + along.normalized() * length;
    return true;
}

void HintControl::OnDestroy() { Settle(pending_); }

}  // namespace play
