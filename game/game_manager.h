// game/game_manager.h — the level flow: which level a scene plays, move counting, pass,
// failure and the scene reload.
//
// GameManager (scene singleton) reads the stored progress at scene start, lets ChooseLevel
// (game/level_choice.h) pick the ordinary or the boss level, the reshuffle and the boss offer,
// stores what that choice changed, creates a copy of the chosen Level template (game/level.h),
// counts moves against that template's budget and carries out a pass (storing the next level
// and the level's pay in one write) or a failure; every path ends in ReloadScene, which fades
// the cover in and loads the game scene (build number 1) anew. Progress lives in Registry;
// nothing else survives a reload except the incomes worked out on the templates and the side
// play (game/side_play.h) its installer keeps: a level passed before, replayed from the level
// map it fills (moving no progress, paying nothing, keeping better stars), or the daily puzzle
// (its result and streak stored, paid once a day). Every clear earns stars against the level's
// proved fewest (StarsFor), stored with the pass in its one write and never lowered.
//
// The level flow drives the screens below it (presentation/: it calls the UIManager,
// SoundManager and Analytics it is handed by the scene builder, and skips what it would have
// done with one that is missing; it hands the UIManager the facts to show and listens to its
// reload requests). It never makes a manager itself. The
// blocks above it (play/) report moves (MoveMade) and the emptied board (LevelPassed) and
// listen to onLevelEnded to stop their input; the level flow never names them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/ui/canvas_group.h"
#include "game/level.h"
#include "game/side_play.h"
#include "presentation/analytics.h"
#include "presentation/level_map.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_manager.h"
#include "toolkit/mono_singleton.h"

namespace game {

// The scene number of the game scene, loaded by every reload.
inline constexpr int kGameSceneIndex = 1;
// GameManager is also the screens' facts (presentation::ScreenFacts, privately): it hands itself
// to UIManager at scene start.
class GameManager : public toolkit::MonoSingleton<GameManager>, private presentation::ScreenFacts {
public:
    std::vector<Level*> levels;      // ordinary level templates (authoring order, then stored order)
    std::vector<Level*> bossLevels;  // boss level templates, in play order
    int movesMade = 0;
    int bossLevelFrequency = 0;
    int income = 0;
    float blockModelHitDuration = 0;
    float controlForNewBlockFrequency = 0;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    float obstacleDestroyDelay = 0;
    // The screens, sounds and analytics events this level flow drives, set by the scene
    // builder; with one missing (or destroyed), what would go to it is skipped.
    engine::Ref<presentation::UIManager> uiManager;
    engine::Ref<presentation::SoundManager> soundManager;
    engine::Ref<presentation::Analytics> analytics;
    // What this scene plays instead of the stored progress (a replay, the daily puzzle), owned
    // by whoever installs the scene; null or inactive: the stored progress.
    SidePlay* sidePlay = nullptr;
    // The level map this level flow fills and answers; may be missing.
    engine::Ref<presentation::LevelMap> levelMap;
    // Fills a template with its scene objects just before LoadLevel copies it (templates are
    // kept as parsed data until they are played), set by whoever builds them; null: every
    // template is whole already.
    std::function<void(Level&)> buildTemplate;
    // The developer keys (Update) are read only when this is set: with the developer tools on.
    bool developerKeys = false;
    bool _levelPassed = false;
    bool _levelFailed = false;  // the failure panel is open (until a move is taken back)

    // Raised when the level is passed or failed, before the result panel opens: the block
    // controller stops its input.
    engine::Event<> onLevelEnded;
    // Raised when a failed level plays on because its last move was taken back: the block
    // controller takes touches again.
    engine::Event<> onLevelResumed;

    int LevelNumber() const override;
    Level* CurrentLevel() const;
    Level* CurrentBossLevel() const;
    // The budget of the template this scene plays, minus movesMade.
    int leftMoveCount() const;
    // The template this scene plays (boss or ordinary), chosen at scene start and kept for the
    // whole scene: a pass advances the stored index, yet the clearing move is still counted
    // against this level's budget.
    Level* PlayedTemplate() const { return played_; }
    // The copy of that template in this scene (made by LoadLevel; null before, or when none).
    Level* LevelCopy() const { return copy_.get(); }

    // The scene-start step: the level choice and what it stores, level creation, texts, the offer.
    void Awake() override;
    // Developer keys, with developerKeys set: A reshuffles and stores the order, B reloads the
    // stored order.
    void Update() override;

    void LoadLevel();
    void MoveMade();
    // A counted move was taken back: one more move is left. A failed level with moves left
    // again plays on (the failure panel closes, onLevelResumed is raised). Nothing after a pass.
    void MoveUndone();
    void LevelPassed();
    void LevelFailed();
    // The level fails before its moves are spent: no way that clears it is left. As LevelFailed,
    // with the failure panel saying why (`reason`) and standing clear of the board.
    void LevelFailedAtDeadEnd(const std::string& reason);
    void ReloadScene(bool isBossLevel);

    // ---- stars, the level map and side plays ----
    // The stars this scene's clear earned (0 before the pass) and the level's best before it.
    int starsEarned() const { return stars_; }
    int starsBefore() const { return starsBefore_; }
    // This scene plays a side level (a replay or the daily puzzle).
    bool InSidePlay() const { return sidePlay && sidePlay->active(); }
    // Opens the level map: the ordinary and boss levels passed so far with their best stars,
    // and the next level to play.
    void OpenLevelMap();
    // The map's entry `index` was tapped: a passed level is replayed, the next one played as
    // the stored progress has it (ending any side play); the scene reloads.
    void ChooseFromMap(int index);
    // Plays `play` from the next scene on (the daily puzzle, say), in place of what this scene plays.
    void StartSidePlay(const SidePlay& play);
    // After a clear of the daily puzzle, the text it offers to share, without the way
    // ("Knockblock daily 2027-01-03: 14 moves, best 12"); empty otherwise.
    std::string ShareText() const override;

private:
    // ---- the facts the screens show (ScreenFacts), from this manager and the stored progress ----
    bool IsBossLevel() const override;
    int MoneyCount() const override;
    int Income() const override;
    bool BossLevelIncome(int& income) const override;
    bool CountsMoves() const override;
    int LeftMoveCount() const override;
    bool LevelIsPassed() const override;
    bool Result(int& made, int& fewest) const override;
    bool TutorialPlayShown() const override;
    bool TutorialPlayShownPhaseTwo() const override;
    bool TutorialBossLevelShown() const override;
    std::string LevelHint() const override;
    std::string Title() const override;
    bool Stars(int& earned, int& best) const override;

    // Marks the level as cleared in its best possible count when the moves made, the clearing
    // move counted, are no more than its proved fewest; such a clear earns a free hint.
    void RecordBestPossible();
    // The failure: analytics, sound, input stopped; the panel is the caller's.
    void Fail();

    // Stores a clear: the pass with its pay and stars, or for a side level only its stars
    // (a replay) or its day's result (the daily puzzle).
    void StorePass(int made);
    // Fades the cover in and loads the game scene anew.
    void FadeAndLoad();

    Level* played_ = nullptr;
    engine::Ref<Level> copy_;       // the copy of played_ in the scene, made by LoadLevel
    std::vector<Level*> authored_;  // the ordinary templates in authoring order (the map's order)
    int stars_ = 0, starsBefore_ = 0;
    int dailyMoves_ = 0;  // the daily puzzle's clear: the moves it took
    // The map's entries as the level flow knows them: the template each plays (null: the next
    // level of the stored progress) and its title.
    struct MapTarget {
        Level* level = nullptr;
        std::string title;
    };
    std::vector<MapTarget> mapTargets_;
};

}  // namespace game
