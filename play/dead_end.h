// play/dead_end.h — the watch that tells a dead end at once, and the hint.
//
// Both read the live board (BlockManager::board) and answer from a copy of it: a worker thread
// (or, where the platform has no threads, the frame that picks the answer up) searches the copy
// with the solver, and the answer is used only while the board's version is still the one it
// was asked for; an answer for an older board is dropped. Where real time paces the frames (a
// window, a browser) the answer is picked up by the first frame that finds it ready; where
// frames advance game time by fixed steps (headless), the frame after the question waits for it,
// so a headless run meets a dead end or a hint when a player would, not seconds of game time later.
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
// as it stands (over playable moves, from the camera's orbit as it stands): every other block
// fades as while holding one, only the hinted block's arrows of the axis to drag along stay on,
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
    std::int64_t maxNodes = 100'000;
    BoardWatchers scene;

    void Update() override;
    void OnDestroy() override;

private:
    std::atomic<bool> stop_{false};  // set when the scene goes or a quit signal comes: the search stops
    std::future<puzzle::Verdict> pending_;
    // The board's version and the moves left the last question was asked for.
    std::uint64_t askedAt_ = 0;
    int askedLeft_ = -1;
};

class HintControl : public engine::Behaviour {
public:
    // Boards the search may store for one hint.
    std::int64_t maxNodes = 300'000;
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
    std::future<puzzle::SolveResult> pending_;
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
