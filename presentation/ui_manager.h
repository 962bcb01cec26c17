// presentation/ui_manager.h — the game's screens: title, moves counter, money, result panels,
// boss offer, tutorial hints and the money count-up.
//
// UIManager fills its labels from the facts the level flow hands it (ScreenFacts, asked afresh
// at every fill), pops the success and failure panels in, opens and closes the boss offer,
// shows and ends the tutorial hints, and runs the money count-up after a tap on the success
// panel (the pass has already stored the new total; the count-up counts the first money label
// from the old total up to it and asks for the reload). It decides nothing and stores nothing:
// its buttons' requests go up as events (onReloadRequested) that the level flow listens to.
// Depends on the engine (UI, tweens, routines, haptics) and the toolkit's scene singleton.
// MoneyImage is one flying coin of the count-up (it flies to the money image of the UIManager
// that runs its flight, handed to it); Hand is a hand sprite that follows the pointer
// and, between touches, shows the gesture its hint teaches.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"
#include "toolkit/mono_singleton.h"

namespace presentation {

// "Level {0}"-style composite format with one integer argument.
std::string FormatNumber(const std::string& format, int value);

// What the screens show of the level in play and the stored flags they read. The level flow
// implements it and hands it to UIManager::SetFacts; every answer is read when it is needed.
class ScreenFacts {
public:
    // This scene plays a boss level.
    virtual bool IsBossLevel() const = 0;
    // The number in the level title.
    virtual int LevelNumber() const = 0;
    // The stored money total.
    virtual int MoneyCount() const = 0;
    // What passing this level pays.
    virtual int Income() const = 0;
    // The current boss template's pay as it stands (-1 before it is worked out); false: no boss level.
    virtual bool BossLevelIncome(int& income) const = 0;
    // False when the level has no move budget (the counter is hidden).
    virtual bool CountsMoves() const = 0;
    // The budget minus the moves made.
    virtual int LeftMoveCount() const = 0;
    // The level has been passed in this scene.
    virtual bool LevelIsPassed() const = 0;
    // The moves made and the proved fewest (-1: not known) of the level copy in play; false when
    // there is no result to show (no level copy, or no move budget).
    virtual bool Result(int& made, int& fewest) const = 0;
    // The stored tutorial flags.
    virtual bool TutorialPlayShown() const = 0;
    virtual bool TutorialPlayShownPhaseTwo() const = 0;
    virtual bool TutorialBossLevelShown() const = 0;
    // The hint of the level in play while it has not been shown; empty for none.
    virtual std::string LevelHint() const { return ""; }
    // The level title ("Level {0}" or "Boss Level {0}" with LevelNumber).
    virtual std::string Title() const { return FormatNumber(IsBossLevel() ? "Boss Level {0}" : "Level {0}", LevelNumber()); }
    // The stars the clear earned and the level's best stars now; false before a pass.
    virtual bool Stars(int& /*earned*/, int& /*best*/) const { return false; }
    // The text a cleared daily puzzle offers to share; empty for any other level.
    virtual std::string ShareText() const { return ""; }

protected:
    ~ScreenFacts() = default;
};

class UIManager;

class MoneyImage : public engine::Behaviour {
public:
    // The flight of this image to `host`'s money image, as a routine hosted by `host`.
    engine::Routine Animate(engine::Ref<UIManager> host);
};

// While a finger is down the hand follows it (pressing). While no finger is down and a
// `gesture` is set, the hand shows that gesture again and again: it appears pressing at the
// gesture's start, moves to its end, lifts and fades, and waits; each showing asks `gesture`
// afresh (the view may have turned, blocks may have left), and when it finds none the hand is
// hidden until the next showing. Without a gesture the hand rests where the pointer is.
class Hand : public engine::Behaviour {
public:
    std::array<engine::Ref<engine::Image>, 2> handSpriteRenderers;  // [0] pressing, [1] resting
    float scale = 1;
    // Sets the start and end of the gesture to show, in screen pixels; false: none to show.
    std::function<bool(engine::Vector2& from, engine::Vector2& to)> gesture;

    // The phases of one showing, in seconds: fade in pressing, move, lift and fade, wait.
    static constexpr float kAppear = 0.3f, kMove = 0.9f, kFade = 0.4f, kWait = 0.5f;

    void Start() override;
    // A hand switched on starts a new showing.
    void OnEnable() override;
    void Update() override;

private:
    engine::Ref<engine::Canvas> _canvas;  // found at start; its scale is read again every frame (resizes)
    float _shownFor = -1;                 // seconds into the current showing; below 0: none started
    bool _showing = false;
    engine::Vector2 _from, _to;
};

class UIManager : public toolkit::MonoSingleton<UIManager> {
public:
    engine::Ref<engine::GameObject> winPanel;
    engine::Ref<engine::GameObject> losePanel;
    engine::Ref<engine::GameObject> askForBossPanel;
    std::vector<engine::Ref<engine::Text>> levelTexts;
    engine::Ref<engine::Text> moveCountText;
    engine::Ref<engine::Text> resultText;  // on the success panel: the moves made against the best possible
    std::vector<engine::Ref<engine::Text>> moneyCountTexts;
    std::vector<engine::Ref<engine::Text>> gainedMoneyCountTexts;
    engine::Ref<engine::Text> bossLevelGainText;
    engine::Ref<engine::GameObject> closeBossLevelButton;
    engine::Ref<engine::Transform> moneyCountContainer;
    std::vector<engine::Ref<MoneyImage>> moneyImages;
    engine::Ref<engine::Transform> moneyImageTransform;
    int income = 0;
    engine::Ref<engine::GameObject> tutorialPanel;
    engine::Ref<engine::GameObject> tutorialPlay;
    engine::Ref<engine::GameObject> tutorialPlayPhaseTwo;
    engine::Ref<engine::GameObject> tutorialBossLevel;
    // The level's own hint: its text is set from LevelHint when it shows.
    engine::Ref<engine::GameObject> tutorialLevelHint;
    bool isLevelSuccesTapped = false;
    // Shows on the failure panel how many blocks were left ("{0} Blocks Left"); may be missing.
    engine::Ref<engine::Text> blocksLeftText;
    // How many blocks are still in the level, for the failure panel; when empty it shows 0.
    std::function<int()> blocksLeft;
    // The failure panel's title ("Out of Moves", or "No Way Out" for a dead end) and the line
    // that says why a dead end is one; either may be missing.
    engine::Ref<engine::Text> loseTitleText;
    engine::Ref<engine::Text> loseReasonText;
    // Where the failure panel stands for a dead end: low on the screen, so the board it explains
    // stays in sight (anchored at the bottom centre, this far up in reference pixels).
    float deadEndPanelHeight = 700;
    // On the success panel: the lit stars (one per star earned, in order), the line with the
    // level's best stars when they beat this clear's, the celebration of a clear in the fewest
    // moves (popped in once the panel stands) and the daily puzzle's share text (on two lines,
    // broken after the day); any may be missing.
    std::array<engine::Ref<engine::GameObject>, 3> starImages;
    engine::Ref<engine::Text> bestStarsText;
    engine::Ref<engine::GameObject> perfectBanner;
    engine::Ref<engine::Text> shareText;

    // Raised by the restart button (with whether this is a boss level) and at the end of the
    // money count-up (with false): the level flow reloads the scene.
    engine::Event<bool> onReloadRequested;

    // Hands over the facts to show; they are asked only while `owner` lives. Until then (or once
    // it is gone) the labels are left as they are and the buttons request nothing.
    void SetFacts(const ScreenFacts* facts, const engine::Object* owner);

    void Initialize();
    void UpdateMoveCountText();
    // Fills the success panel's result ("Cleared in 14 — best possible 12"; empty without one),
    // its stars and the share text.
    void ShowResult();
    // Counts the first money label from `from` to `to` with the count-up's pulse of the money
    // box (coins spent count down the same way).
    void ShowMoneyChange(int from, int to);
    // Shows the boss offer (the level flow stores that it was asked).
    void OpenAskForBossLevelPanel();
    void OpenLevelSuccessPanel(int income);
    void OpenLevelFailedPanel();
    // The failure panel for a board that cannot be cleared any more: titled "No Way Out", with
    // `reason` as its line of why, low on the screen; then it opens as OpenLevelFailedPanel.
    void OpenDeadEndPanel(const std::string& reason);
    // Closes the failure panel at once (a move was taken back and the level plays on) and puts
    // it back as "Out of Moves" where it stands; the boss close control shows again in a boss level.
    void CloseLevelFailedPanel();

    // ---- button operations ----
    void LevelSuccessPhase();
    void OnRestart();
    void CloseAskForBossLevelPanel();
    void ProgressTutorial();

    // The money count-up and the money-image launcher (timed routines on this object).
    engine::Routine MoneyCountUp();
    engine::Routine MoneyImages();
    // The money box's pulse from `rememberedScale` and the first money label counted from
    // `from` to `to`; then, with `reload`, the reload request.
    engine::Routine CountMoney(int from, int to, engine::Vector3 rememberedScale, bool reload);

private:
    // The facts while their owner lives, else null.
    const ScreenFacts* Facts() const;

    const ScreenFacts* _facts = nullptr;
    engine::Ref<const engine::Object> _factsOwner;
    // Lights the stars and pops the celebration in (ShowResult).
    void ShowStars();
    // The money box's own scale: as it stands, or while a pulse runs, the one it returns to.
    engine::Vector3 MoneyBoxScale() const;
    int pulses_ = 0;  // money counts under way
    engine::Vector3 pulseBase_ = engine::Vector3::one();
    // The failure panel's own place, kept while it stands low for a dead end.
    bool _losePlaceKept = false;
    engine::Vector2 _loseAnchor;
    engine::Vector2 _losePosition;
};

}  // namespace presentation
