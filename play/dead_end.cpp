#include "play/dead_end.h"

#include <algorithm>
#include <chrono>
#include <limits>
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

bool Clears(const puzzle::SolveResult& r) { return r.verdict == puzzle::Verdict::Fewest || r.verdict == puzzle::Verdict::Cleared; }

// Boards a stepped search takes between two looks at the clock.
constexpr std::int64_t kSliceBoards = 16;

// The dead end's question: can the board be cleared within the moves left?
class DeadEndSearch final : public SearchJob<puzzle::Verdict> {
public:
    DeadEndSearch(const puzzle::LevelData& now, int left, const puzzle::SolverLimits& limits) : solve_(now, left, limits) {}
    bool Advance(std::int64_t boards) override { return solve_.Advance(boards); }
    puzzle::Verdict answer() const override { return solve_.result().verdict; }

private:
    puzzle::LevelSolve solve_;
};

// "3 moves cannot clear 22 blocks".
std::string DeadEndReason(int moves, int blocks) {
    return std::to_string(moves) + (moves == 1 ? " move" : " moves") + " cannot clear " + std::to_string(blocks) +
           (blocks == 1 ? " block" : " blocks");
}

}  // namespace

// ---- answers aside -----------------------------------------------------------------------

template <class T>
void AsideAnswer<T>::Ask(std::unique_ptr<SearchJob<T>> job) {
    std::shared_ptr<SearchJob<T>> shared(std::move(job));
    steppedDone_ = false;
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    try {
        thread_ = std::async(std::launch::async, [shared] {
            while (!shared->Advance(std::numeric_limits<std::int64_t>::max())) {}
            return shared->answer();
        });
        return;
    } catch (const std::system_error&) {
        // No thread to be had: the frames step it instead.
    }
#endif
    stepped_ = std::move(shared);
}

template <class T>
bool AsideAnswer<T>::Ready(std::atomic<bool>& stop) {
    // Where frames advance game time by fixed steps (headless), the answer is waited for: game
    // time there outruns real time, and without the wait a search that a window answers within
    // a frame or two would be met many seconds of game time late, or not before the run ends.
    // Where real time paces the frames, the frame never waits.
    const bool fixedSteps = engine::Engine::Current().clock().fixedSteps;
    if (thread_.valid()) {
        if (!fixedSteps) return thread_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
        // A quit signal stops the search the frame waits for: quitting does not wait for it.
        while (thread_.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout)
            if (engine::Application::QuitSignalled()) stop = true;
        return true;
    }
    if (!stepped_) return false;
    const auto start = std::chrono::steady_clock::now();
    while (!steppedDone_) {
        steppedDone_ = stepped_->Advance(kSliceBoards);
        if (fixedSteps) {
            if (engine::Application::QuitSignalled()) stop = true;
        } else if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= kSliceMs &&
                   !steppedDone_) {
            return false;  // the rest in later frames
        }
    }
    return true;
}

template <class T>
T AsideAnswer<T>::Take() {
    if (thread_.valid()) return thread_.get();
    T answer = stepped_->answer();
    stepped_.reset();
    return answer;
}

// A question still being answered is stopped and its thread waited for (it must not outlive
// the scene, and the search ends at its next board, so quitting does not wait for it); a
// stepped one is dropped.
template <class T>
void AsideAnswer<T>::Settle(std::atomic<bool>& stop) {
    stop = true;
    if (thread_.valid()) thread_.wait();
    stepped_.reset();
}

template class AsideAnswer<puzzle::Verdict>;
template class AsideAnswer<std::optional<puzzle::Move>>;

// ---- the hint's search ---------------------------------------------------------------------

HintSearch::HintSearch(puzzle::LevelData level, int maxMoves, const puzzle::CameraView& view, const puzzle::SolverLimits& limits)
    : level_(std::move(level)),
      maxMoves_(maxMoves),
      view_(view),
      limits_(limits),
      board_(level_),
      touchable_(level_.blocks.size(), -1),
      solve_(std::make_unique<puzzle::LevelSolve>(level_, maxMoves_, limits_)) {}

HintSearch::~HintSearch() = default;

bool HintSearch::Touchable(int block) {
    std::int8_t& t = touchable_[static_cast<std::size_t>(block)];
    if (t < 0) t = board_.Touchable(block, view_) ? 1 : 0;
    return t == 1;
}

bool HintSearch::Advance(std::int64_t boards) {
    if (done_) return true;
    if (scanning_) {
        // One block's touch test per call: each casts hundreds of rays.
        if (scan_ < board_.blockCount()) {
            ScanBlock(scan_++);
            return done_;
        }
        scanning_ = false;
        within_ = fewest_ - 1;
        done_ = !NextCandidate();
        return done_;
    }
    if (!solve_->Advance(boards)) return false;
    const puzzle::SolveResult& r = solve_->result();
    if (fewest_ < 0) {
        // The search under the game's rules: its way's first move, when the player can touch it.
        if (!Clears(r) || r.moves.empty()) {
            done_ = true;
            return true;
        }
        fewest_ = static_cast<int>(r.moves.size());
        if (Touchable(r.moves[0].block)) {
            answer_ = r.moves[0];
            done_ = true;
            return true;
        }
        scanning_ = true;  // else the first moves of touchable blocks
        return false;
    }
    if (Clears(r)) {
        answer_ = candidates_[next_ - 1];
        done_ = true;
        return true;
    }
    done_ = !NextCandidate();
    return done_;
}

void HintSearch::ScanBlock(int b) {
    if (!Touchable(b)) return;
    for (int axis = 0; axis < puzzle::kSlideAxisCount; ++axis) {
        // Taking out a block that can leave is never worse than any other move, so a touchable
        // leave starts a shortest way.
        if (board_.CanLeave(b, axis)) {
            answer_ = puzzle::Move{b, axis, true, 0, true};
            done_ = true;
            return;
        }
        // The full slide and each stop a whole unit short of it.
        const float full = board_.SlideLimit(b, axis);
        for (float d = full; d > 0.002f; d -= 1) candidates_.push_back({b, axis, false, d, d == full});
    }
}

bool HintSearch::NextCandidate() {
    if (next_ >= candidates_.size() && shortest_) {
        // No touchable move starts a shortest way: one that keeps the level winnable will do.
        shortest_ = false;
        next_ = 0;
        const int within = maxMoves_ < 0 ? -1 : maxMoves_ - 1;
        if (within == within_) return false;  // the same searches again
        within_ = within;
    }
    if (next_ >= candidates_.size()) return false;
    board_.Apply(candidates_[next_++]);
    const puzzle::LevelData after = board_.ToLevel();
    board_.Undo();
    solve_ = std::make_unique<puzzle::LevelSolve>(after, within_, limits_);
    return true;
}

// ---- the dead end --------------------------------------------------------------------------

void DeadEndWatch::Update() {
    game::GameManager* gm = scene.gameManager.get();
    BlockManager* blocks = scene.blockManager.get();
    const game::Level* level = gm ? gm->PlayedTemplate() : nullptr;
    if (!gm || !blocks || !level || level->totalMoveCount == -1 || gm->_levelPassed) return;
    const puzzle::Board& board = blocks->board();
    if (pending_.valid()) {
        if (!pending_.Ready(stop_)) return;
        const puzzle::Verdict v = pending_.Take();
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
    pending_.Ask(std::make_unique<DeadEndSearch>(board.ToLevel(), askedLeft_, BoardSearchLimits(maxNodes, stop_)));
}
void DeadEndWatch::OnDestroy() { pending_.Settle(stop_); }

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
    pending_.Ask(std::make_unique<HintSearch>(board.ToLevel(&ids_), left, view, BoardSearchLimits(maxNodes, stop_)));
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
    if (!pending_.valid() || !pending_.Ready(stop_)) return;
    const std::optional<puzzle::Move> m = pending_.Take();
    game::GameManager* gm = scene.gameManager.get();
    if (!gm || !blocks || gm->_levelPassed || gm->_levelFailed) return;
    if (blocks->board().version() != askedAt_) return;  // the board moved on: the answer is for an older one
    if (!m) return;
    if (Block* b = blocks->ViewOf(ids_[static_cast<std::size_t>(m->block)])) Show(b, m->axis);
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

void HintControl::OnDestroy() { pending_.Settle(stop_); }

}  // namespace play
