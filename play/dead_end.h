// play/dead_end.h — the watch that tells a dead end at once, and the hint.
//
// Both read the live board (BlockManager::board) and answer from a copy of it, with a search
// that runs aside from the frames (AsideAnswer): natively on a worker thread; in a browser
// build without threads, stepped a slice of a few milliseconds per frame, so that no frame
// waits for it and its answer arrives frames later. The answer is used only while the board's
// version is still the one it was asked for; an answer for an older board is dropped. Where
// real time paces the frames (a window, a browser) the answer is picked up by the first frame
// that finds it ready; where frames advance game time by fixed steps (headless), the frame
// after the question waits for it, so a headless run meets a dead end or a hint when a player
// would, not seconds of game time later.
//
// DeadEndWatch looks at the board after each counted move (a new board, or fewer moves left),
// when no block is held: it asks, within a
// small budget, whether the level can still be cleared with the moves left. When the solver
// proves it cannot, the failure panel opens at once with the title "No Way Out" (the restart is
// on it) instead of letting the player spend the remaining moves. The search leaves out the
// playable-move rule: without it more boards can be cleared, so a proof that none can holds for
// the player too.
//
// HintControl answers the hint button: it shows the next move of a shortest way from the board
// as it stands (HintSearch: a search under the game's rules, then a first move of a block the
// camera's orbit touches): every other block fades as while holding one, only the hinted block's arrows of the axis to drag along stay on,
// and the hint's hand (when the scene gives one) shows the drag from the block in the direction
// to take, for two seconds, or until the board changes. A hint costs no move: it uses one of the
// player's free hints (Registry::FreeHints, shown on the button's badge); with none left it is
// bought for `price` coins (shown on the button's price tag), the purchase stored in one write
// with the hint's use (Registry::BuyHint) while the money box counts down; with too few coins
// the hint is refused and a note says so. It is given only while the play area takes touches
// (no panel, no boss offer, no block held), not while one is under way. While a hint shows, the tutorial's hints are hidden,
// so two hands never show at once.
//
// Each search holds at most kSearchBytes besides its count of boards, and stops at once when
// the scene goes (the game quits) or, while a headless frame waits for it, when a quit signal
// comes (Application::QuitSignalled), so quitting never waits for it.
//
// State: the pending answers and the board versions they are for. The level flow, the block
// list and the block controller are handed in by the scene builder; with one missing, nothing
// is asked. Depends on the solver (puzzle/), game/ and presentation/.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/routine/routine.h"
#include "game/game_manager.h"
#include "play/block.h"
#include "play/block_manager.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"
#include "puzzle/solver.h"

namespace play {

// The bytes one search for the live board may hold (a dead end's or a hint's): small beside
// the game itself, and in the browser well within the page's memory (the game, about 42 MB,
// and a search stay under 128 MB).
#ifdef __EMSCRIPTEN__
constexpr std::size_t kSearchBytes = 48u << 20;
#else
constexpr std::size_t kSearchBytes = 64u << 20;
#endif

// A search whose answer (T) is wanted aside from the frames, stepped by whoever runs it.
template <class T>
class SearchJob {
public:
    virtual ~SearchJob() = default;
    // Searches on by at most about `boards` boards; true once answer() holds.
    virtual bool Advance(std::int64_t boards) = 0;
    virtual T answer() const = 0;
};

// A job's answer, worked out aside: natively on a worker thread; where the platform has no
// threads (a browser build without them, or a thread refused), a slice of kSliceMs per Ready().
template <class T>
class AsideAnswer {
public:
    // The time a frame gives a stepped search.
    static constexpr double kSliceMs = 4;
    void Ask(std::unique_ptr<SearchJob<T>> job);
    // A question is under way (asked and not yet taken).
    bool valid() const { return thread_.valid() || stepped_ != nullptr; }
    // True when the answer can be taken now. Where frames advance game time by fixed steps
    // (headless) it waits for it (a quit signal sets `stop`, which the search obeys).
    bool Ready(std::atomic<bool>& stop);
    T Take();
    // Stops a question still under way (`stop`) and waits for its thread, if it has one.
    void Settle(std::atomic<bool>& stop);

private:
    std::future<T> thread_;
    std::shared_ptr<SearchJob<T>> stepped_;
    bool steppedDone_ = false;
};

// The hint's search for a board (`level`, its blocks in Board::ToLevel order) with `maxMoves`
// left (-1: no budget), from the camera's orbit `view`; its answer is a move of a block of
// `level` (an index in it). It promises:
//   - first a search under the game's rules (no touch test per board) for the fewest moves;
//   - then the first move of a shortest way whose block the orbit touches (Board::Touchable,
//     worked out once per block on this board, only for blocks a candidate move needs): the
//     way's own first move when its block is touchable, else the first move of a touchable
//     block (leaves first) after which a search proves the rest takes one move fewer;
//   - failing that, the first such move after which the level can still be cleared within
//     the moves left (not a shortest way, but one that keeps the level winnable);
//   - nothing when none is found within the search's limits (no hint is used then).
class HintSearch final : public SearchJob<std::optional<puzzle::Move>> {
public:
    HintSearch(puzzle::LevelData level, int maxMoves, const puzzle::CameraView& view, const puzzle::SolverLimits& limits);
    ~HintSearch() override;
    bool Advance(std::int64_t boards) override;
    std::optional<puzzle::Move> answer() const override { return answer_; }

private:
    bool Touchable(int block);
    // Adds the first moves of block `b` when it is touchable (or, when it can leave, answers).
    void ScanBlock(int b);
    // Picks the next candidate first move and starts the search after it; false when none is left.
    bool NextCandidate();
    puzzle::LevelData level_;
    int maxMoves_;
    puzzle::CameraView view_;
    puzzle::SolverLimits limits_;
    puzzle::Board board_;
    std::vector<std::int8_t> touchable_;  // per block: -1 not asked yet, 0, 1
    std::unique_ptr<puzzle::LevelSolve> solve_;
    std::vector<puzzle::Move> candidates_;  // first moves of touchable blocks, leaves first
    bool scanning_ = false;                 // the blocks are being scanned for candidates, one per Advance
    int scan_ = 0;                          // the next block to scan
    std::size_t next_ = 0;
    int within_ = -1;       // the moves the rest must fit in after a candidate
    bool shortest_ = true;  // the candidates are tried for a shortest way (then for any way)
    int fewest_ = -1;       // moves of the way the first search found
    bool done_ = false;
    std::optional<puzzle::Move> answer_;
};

// What a watch or a hint needs of the scene, handed in by the scene builder.
struct BoardWatchers {
    engine::Ref<game::GameManager> gameManager;
    engine::Ref<BlockManager> blockManager;
    engine::Ref<InputManager> input;
    engine::Ref<presentation::UIManager> ui;
};

class DeadEndWatch : public engine::Behaviour {
public:
    // Boards the search may store for one answer.
    static constexpr std::int64_t kMaxNodes = 100'000;
    std::int64_t maxNodes = kMaxNodes;
    BoardWatchers scene;

    void Update() override;
    void OnDestroy() override;

private:
    std::atomic<bool> stop_{false};  // set when the scene goes or a quit signal comes: the search stops
    AsideAnswer<puzzle::Verdict> pending_;
    // The board's version and the moves left the last question was asked for.
    std::uint64_t askedAt_ = 0;
    int askedLeft_ = -1;
};

class HintControl : public engine::Behaviour {
public:
    // Boards the search may store for one hint.
    static constexpr std::int64_t kMaxNodes = 300'000;
    std::int64_t maxNodes = kMaxNodes;
    // How long a hint shows, in seconds.
    float showFor = 2.0f;
    BoardWatchers scene;
    // The button's count of free hints, and the note that none is left (shown for `showFor`);
    // either may be missing.
    engine::Ref<engine::Text> countText;
    engine::Ref<engine::GameObject> noHintsNote;
    // The coins a hint costs once the free ones are used up, and the button's price tag (shown
    // then, beside the badge's 0) with its label; the note's label ("Not enough coins").
    int price = 0;
    engine::Ref<engine::GameObject> priceTag;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Text> noteText;

    // The hint button: asks for the next move of a shortest way (or says that no free hint is left).
    void Ask();
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // The block hinted now (none when no hint shows).
    Block* hinted() const;
    // The drag the hint shows, in screen pixels: from the hinted block along the direction to
    // take, a fifth of the screen's shorter side long; false when no hint shows or the camera
    // sees that direction end-on. The hand's gesture.
    bool HintedDrag(engine::Vector2& from, engine::Vector2& to) const;

    // Switched on while a hint shows: a tutorial hand whose gesture is HintedDrag.
    engine::Ref<engine::GameObject> hand;

private:
    void Show(Block* block, int axis);
    void EndHint();
    // Puts the free hints left on the button, or the price once none is left (at start and
    // when a hint uses one).
    void ShowCount();
    std::atomic<bool> stop_{false};  // set when the scene goes or a quit signal comes: the search stops
    // Shows the note below the button with `text` for `showFor` seconds.
    void Note(const std::string& text);
    AsideAnswer<std::optional<puzzle::Move>> pending_;
    std::vector<int> ids_;       // board id of each block of the asked board
    std::uint64_t askedAt_ = 0;  // the board's version the pending hint was asked for
    engine::Ref<Block> hinted_;
    int hintedAxis_ = 0;                          // 0/1 forward and back, 2/3 right and left, 4/5 up and down
    std::uint64_t shownAt_ = 0;                   // the board's version the hint shows a move of
    double shownUntil_ = 0;                       // game time the hint ends
    double noteUntil_ = -1;                       // game time the no-hints note ends
    engine::Ref<engine::GameObject> markers_[3];  // the hinted block's arrows (forward, right, up)
    bool tutorialHidden_ = false;                 // the tutorial's hints were hidden for this hint
    int countShown_ = -1;                         // the count the button shows
};

}  // namespace play
