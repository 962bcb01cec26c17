#include "play/dead_end.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "game/game_manager.h"
#include "game/registry.h"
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

// True when the answer can be taken now (a deferred one runs now). Where frames advance game
// time by fixed steps (headless), the answer is waited for: game time there outruns real time,
// and without the wait a search that a window answers within a frame or two would be met many
// seconds of game time late, or not before the run ends. Where real time paces the frames, the
// frame never waits.
template <class T>
bool Ready(const std::future<T>& f, std::atomic<bool>& stop) {
    if (engine::Engine::Current().clock().fixedSteps) {
        // A quit signal stops the search the frame waits for: quitting does not wait for it.
        while (f.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout)
            if (engine::Application::QuitSignalled()) stop = true;
        return true;
    }
    return f.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

// A question still being answered is stopped and waited for (its thread must not outlive the
// scene, and the search ends at its next board, so quitting does not wait for it); one left to
// run later is dropped.
template <class T>
void Settle(std::future<T>& f, std::atomic<bool>& stop) {
    stop = true;
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

// The limits of a search for the live board: `maxNodes` boards within the bytes of
// kSearchBytes, stopped by `stop`.
puzzle::SolverLimits BoardSearchLimits(std::int64_t maxNodes, const std::atomic<bool>& stop) {
    puzzle::SolverLimits limits;
    limits.maxNodes = maxNodes;
    limits.maxBytes = kSearchBytes;
    limits.cancel = &stop;
    return limits;
}

bool Holding(const BoardWatchers& s) { return s.input && s.input->Holding(); }

// "3 moves cannot clear 22 blocks".
std::string DeadEndReason(int moves, int blocks) {
    return std::to_string(moves) + (moves == 1 ? " move" : " moves") + " cannot clear " + std::to_string(blocks) +
           (blocks == 1 ? " block" : " blocks");
}

}  // namespace

// ---- the dead end --------------------------------------------------------------------------

void DeadEndWatch::Update() {
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    const game::Level* level = gm ? gm->PlayedTemplate() : nullptr;
    if (!gm || !blocks || !level || level->totalMoveCount == -1 || gm->_levelPassed) return;
    const puzzle::Board& board = blocks->board();
    if (pending_.valid()) {
        if (!Ready(pending_, stop_)) return;
        const puzzle::Verdict v = pending_.get();
        // An answer for an older board, or for more moves than are left, says nothing of this one.
        if (v == puzzle::Verdict::Cannot && askedAt_ == board.version() && askedLeft_ == gm->leftMoveCount() && gm->leftMoveCount() > 0 &&
            !gm->_levelFailed)
            gm->LevelFailedAtDeadEnd(DeadEndReason(gm->leftMoveCount(), board.remaining()));
        return;
    }
    if (gm->movesMade == 0 || gm->leftMoveCount() <= 0 || gm->_levelFailed) return;
    if (askedLeft_ == gm->leftMoveCount() && askedAt_ == board.version()) return;  // asked already
    if (Holding(scene)) return;                                                    // mid-move
    askedAt_ = board.version();
    askedLeft_ = gm->leftMoveCount();
    pending_ = RunAside([now = board.ToLevel(), left = askedLeft_, limits = BoardSearchLimits(maxNodes, stop_)] {
        return puzzle::SolveLevel(now, left, limits).verdict;
    });
}
void DeadEndWatch::OnDestroy() { Settle(pending_, stop_); }

// ---- the hint --------------------------------------------------------------------------------

void HintControl::Start() { ShowCount(); }

void HintControl::ShowCount() {
    const int n = game::Registry::FreeHints();
    if (n == countShown_) return;
    countShown_ = n;
    if (countText) countText->SetText(std::to_string(n));
    if (priceTag) priceTag->SetActive(n <= 0);
    if (priceText) priceText->SetText(std::to_string(price));
}

void HintControl::Note(const std::string& text) {
    if (noteText) noteText->SetText(text);
    if (noHintsNote) noHintsNote->SetActive(true);
    noteUntil_ = engine::Time::timeAsDouble() + showFor;
}

void HintControl::Ask() {
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    const game::Level* level = gm ? gm->PlayedTemplate() : nullptr;
    if (!gm || !blocks || !level || gm->_levelPassed || gm->_levelFailed || pending_.valid() || hinted_) return;
    // Only while the play area takes touches: not behind a panel or the boss offer, nor mid-move.
    if (!scene.input || !scene.input->TakesTouches() || Holding(scene)) return;
    if (presentation::UIManager* ui = scene.ui.get(); ui && ui->askForBossPanel && ui->askForBossPanel->activeInHierarchy()) return;
    const bool budget = level->totalMoveCount != -1;
    if (budget && gm->leftMoveCount() <= 0) return;
    // With no free hint left, one is bought: refused when the coins do not reach the price.
    if (game::Registry::FreeHints() <= 0 && game::Registry::MoneyCount() < price) {
        Note("Not enough coins");
        return;
    }
    const puzzle::Board& board = blocks->board();
    ids_.clear();
    askedAt_ = board.version();
    const int left = budget ? gm->leftMoveCount() : -1;
    const puzzle::CameraView view = scene.input->View();
    pending_ = RunAside([now = board.ToLevel(&ids_), left, view, limits = BoardSearchLimits(maxNodes, stop_)] {
        return puzzle::SolveLevel(now, left, limits, &view);
    });
}

void HintControl::Update() {
    const double now = engine::Time::timeAsDouble();
    if (noteUntil_ >= 0 && now >= noteUntil_) {
        if (noHintsNote) noHintsNote->SetActive(false);
        noteUntil_ = -1;
    }
    BlockManager* blocks = scene.blockManager.get();
    // A hint shows a move of the board it was found for: a changed board ends it.
    if (hinted_ && (now >= shownUntil_ || !blocks || blocks->board().version() != shownAt_)) EndHint();
    if (!pending_.valid() || !Ready(pending_, stop_)) return;
    const puzzle::SolveResult r = pending_.get();
    game::GameManager* gm = scene.gameManager.get();
    if (!gm || !blocks || gm->_levelPassed || gm->_levelFailed) return;
    if (blocks->board().version() != askedAt_) return;  // the board moved on: the answer is for an older one
    if ((r.verdict != puzzle::Verdict::Fewest && r.verdict != puzzle::Verdict::Cleared) || r.moves.empty()) return;
    const puzzle::Move& m = r.moves[0];
    if (Block* b = blocks->ViewOf(ids_[static_cast<std::size_t>(m.block)])) Show(b, m.axis);
}

void HintControl::Show(Block* block, int axis) {
    if (game::Registry::FreeHints() > 0) {
        game::Registry::SetFreeHints(game::Registry::FreeHints() - 1);
    } else {
        const int before = game::Registry::MoneyCount();
        if (!game::Registry::BuyHint(price)) return;
        if (presentation::UIManager* ui = scene.ui.get()) ui->ShowMoneyChange(before, game::Registry::MoneyCount());
    }
    ShowCount();
    hinted_ = block;
    hintedAxis_ = axis;
    shownAt_ = scene.blockManager->board().version();
    shownUntil_ = engine::Time::timeAsDouble() + showFor;
    // One hand at a time: the tutorial's hints step aside while the hint shows.
    presentation::UIManager* ui = scene.ui.get();
    tutorialHidden_ = ui && ui->tutorialPanel && ui->tutorialPanel->activeSelf();
    if (tutorialHidden_) ui->tutorialPanel->SetActive(false);
    if (hand) hand->SetActive(true);
    if (scene.input) scene.input->ChangeVisibility(true, block);
    // Only the arrows of the axis to drag along: axis 0/1 forward, 2/3 right, 4/5 up.
    for (auto& m : markers_) m = nullptr;
    if (auto* arrows = block->GetComponent<Arrow>()) {
        markers_[0] = arrows->forwardArrows;
        markers_[1] = arrows->rightArrows;
        markers_[2] = arrows->upArrows;
        for (int i = 0; i < 3; ++i)
            if (markers_[i]) markers_[i]->SetActive(i == axis / 2);
    }
}

void HintControl::EndHint() {
    if (hand) hand->SetActive(false);
    for (auto& m : markers_)
        if (m) m->SetActive(true);
    // The player may hold a block by now: the fade is the hold's then.
    if (Block* b = hinted_.get(); b && scene.input && !scene.input->Holding()) scene.input->ChangeVisibility(false, b);
    if (presentation::UIManager* ui = scene.ui.get(); tutorialHidden_ && ui && ui->tutorialPanel) ui->tutorialPanel->SetActive(true);
    tutorialHidden_ = false;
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

void HintControl::OnDestroy() { Settle(pending_, stop_); }

}  // namespace play
