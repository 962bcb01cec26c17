#include "game/game_manager.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/services/haptics.h"
#include "engine/tween/tween.h"
#include "game/level.h"
#include "game/level_choice.h"
#include "game/registry.h"
#include "toolkit/list_extensions.h"

namespace game {

int GameManager::LevelNumber() const { return Registry::IsBossLevel() ? Registry::BossLevelIndex() + 1 : Registry::LevelIndex() + 1; }

Level* GameManager::CurrentLevel() const { return WrappedTemplate(levels, Registry::LevelIndex()); }
Level* GameManager::CurrentBossLevel() const { return WrappedTemplate(bossLevels, Registry::BossLevelIndex()); }

int GameManager::leftMoveCount() const {
    // No template counts as a budget of 0. A budget of -1 would also come out below zero, so
    // MoveMade leaves before asking when it sees that mark.
    Level* t = PlayedTemplate();
    return (t ? t->totalMoveCount : 0) - movesMade;
}

void GameManager::Awake() {
    engine::Application::SetTargetFrameRate(60);
    engine::Input::SetMultiTouchEnabled(false);
    // The screens show this scene's facts and hand their reload requests up to this manager.
    if (presentation::UIManager* screens = uiManager.get()) {
        screens->SetFacts(this, this);
        screens->onReloadRequested.AddListener(engine::Callback<void(bool)>::Bind(this, &GameManager::ReloadScene));
    }

    if (presentation::LevelMap* map = levelMap.get())
        map->onChosen.AddListener(engine::Callback<void(int)>::Bind(this, &GameManager::ChooseFromMap));
    authored_ = levels;

    // A side level plays its template and stores nothing at its start.
    if (InSidePlay()) {
        played_ = sidePlay->level;
        LoadLevel();
        income = played_->CalculateIncome();
        if (uiManager) uiManager->Initialize();
        return;
    }

    // The level this scene plays, from the stored progress; only what the choice changed is
    // stored (the new order with its shuffle flag, the boss flag that fell due).
    const Progress stored = Registry::LoadProgress();
    LevelChoice choice = ChooseLevel(stored, levels, bossLevels, bossLevelFrequency);
    if (choice.reshuffled) {
        Registry::SaveLevelOrder(choice.progress.levelOrder);
        Registry::SetLevelShuffled(true);
    }
    levels = std::move(choice.levels);
    if (choice.bossLevelSet) Registry::SetIsBossLevel(true);
    played_ = choice.played;
    LoadLevel();

    Level* t = PlayedTemplate();
    income = t ? t->CalculateIncome() : 0;

    if (uiManager) uiManager->Initialize();
    if (choice.offerOpens) {
        if (uiManager) uiManager->OpenAskForBossLevelPanel();
        Registry::SetIsBossLevelAsked(true);
    }
}

void GameManager::LoadLevel() {
    // Side levels are no step of the level progress the analytics count.
    if (analytics && !InSidePlay()) analytics->SendLevelStart(Registry::LevelIndex() + 1);
    if (Level* t = PlayedTemplate()) {
        if (buildTemplate) buildTemplate(*t);
        engine::GameObject* copy = engine::Objects::Instantiate(*t->gameObject());
        copy_ = copy->GetComponent<Level>();
    }
    if (uiManager) uiManager->UpdateMoveCountText();
    if (canvasGroup) engine::Tweens::Fade(canvasGroup.get(), 0.0f, 0.25f);
}

void GameManager::Update() {
    if (!developerKeys) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::A)) {
        toolkit::ListExtensions::Shuffle(levels);
        Registry::SaveLevelList(levels);
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::B)) {
        std::vector<Level*> stored = Registry::LoadLevelList(levels);
        if (!stored.empty()) levels = stored;
    }
}

void GameManager::MoveMade() {
    Level* t = PlayedTemplate();
    if (!t || t->totalMoveCount == -1) return;
    ++movesMade;
    if (uiManager) uiManager->UpdateMoveCountText();
    if (_levelPassed) RecordBestPossible();
    if (!_levelPassed && leftMoveCount() <= 0) LevelFailed();
}

void GameManager::LevelPassed() {
    if (analytics && !InSidePlay()) analytics->SendLevelComplete(Registry::LevelIndex() + 1, true);
    _levelPassed = true;
    if (soundManager) soundManager->PlaySound(presentation::SoundType::LevelCompleted, 1.0f, 1.0f);
    // The move that empties the board is counted right after the pass (MoveMade); the stars
    // are earned with it.
    Level* t = PlayedTemplate();
    const bool counts = t && t->totalMoveCount != -1;
    StorePass(movesMade + (counts ? 1 : 0));
    if (Level* copy = copy_.get()) copy->LevelEnd(obstacleDestroyDelay);
    onLevelEnded.Invoke();
    if (uiManager) uiManager->OpenLevelSuccessPanel(income);
    if (!InSidePlay()) Registry::SetLevelShuffled(false);
}

void GameManager::StorePass(int made) {
    const Level* t = PlayedTemplate();
    const int fileId = t ? t->fileId : 0;
    stars_ = t ? StarsFor(made, t->fewest, t->totalMoveCount) : 1;
    starsBefore_ = Registry::Stars(fileId);
    if (!InSidePlay()) {
        // The pay and the stars are stored with the step to the next level: a pass is not
        // played again for its money, so its money must not wait for the success panel (the
        // count-up only shows it).
        Registry::SavePass(Registry::IsBossLevel(), income, fileId, stars_);
    } else if (sidePlay->kind == SidePlay::Kind::Replay) {
        // A replay pays nothing again and moves no progress; better stars are kept.
        income = 0;
        Registry::SaveStars(fileId, stars_);
    } else {
        // The daily puzzle pays at its first clear of the day.
        dailyMoves_ = made;
        const Registry::Daily before = Registry::LoadDaily();
        if (before.day == DayNumber(sidePlay->day)) income = 0;
        Registry::SaveDailyClear(sidePlay->day, made, income);
    }
}

void GameManager::MoveUndone() {
    Level* t = PlayedTemplate();
    if (_levelPassed || !t || t->totalMoveCount == -1 || movesMade <= 0) return;
    --movesMade;
    if (uiManager) uiManager->UpdateMoveCountText();
    if (_levelFailed && leftMoveCount() > 0) {
        _levelFailed = false;
        if (uiManager) uiManager->CloseLevelFailedPanel();
        onLevelResumed.Invoke();
    }
}

void GameManager::Fail() {
    _levelFailed = true;
    if (analytics && !InSidePlay()) analytics->SendLevelComplete(Registry::LevelIndex() + 1, false);
    if (soundManager) soundManager->PlaySound(presentation::SoundType::Fail, 0.0f, 1.0f);
    onLevelEnded.Invoke();
}

void GameManager::LevelFailed() {
    Fail();
    if (uiManager) uiManager->OpenLevelFailedPanel();
}

void GameManager::LevelFailedAtDeadEnd(const std::string& reason) {
    Fail();
    if (uiManager) uiManager->OpenDeadEndPanel(reason);
}

void GameManager::ReloadScene(bool isBossLevel) {
    if (isBossLevel) engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact);
    if (InSidePlay()) {
        // A side level leaves the stored boss flag alone; once passed, the next scene plays the
        // stored progress again (a failed one plays again).
        if (_levelPassed) sidePlay->End();
    } else {
        Registry::SetIsBossLevel(isBossLevel);
    }
    FadeAndLoad();
}

void GameManager::FadeAndLoad() {
    auto reload = [] { engine::SceneManager::LoadScene(kGameSceneIndex); };
    if (canvasGroup) {
        engine::Tweens::Fade(canvasGroup.get(), 1.0f, 0.25f).OnComplete(reload);
    } else {
        reload();
    }
}

void GameManager::RecordBestPossible() {
    const Level* copy = copy_.get();
    if (copy && copy->totalMoveCount != -1 && copy->fewest > 0 && movesMade <= copy->fewest) {
        // A side level earns its free hint only the first time (replays would hand out more).
        const bool first = !Registry::ClearedInBestPossible(copy->fileId);
        Registry::MarkClearedInBestPossible(copy->fileId);
        if (first || !InSidePlay()) Registry::SetFreeHints(Registry::FreeHints() + 1);
    }
}

// ---- the level map and side plays ---------------------------------------------------------

void GameManager::OpenLevelMap() {
    presentation::LevelMap* map = levelMap.get();
    if (!map) return;
    std::vector<presentation::MapEntry> entries;
    mapTargets_.clear();
    auto add = [&](Level* level, int number, bool next, bool boss) {
        const std::string title = presentation::FormatNumber(boss ? "Boss Level {0}" : "Level {0}", number);
        entries.push_back({title, number, level && !next ? Registry::Stars(level->fileId) : 0, next, boss});
        mapTargets_.push_back({next ? nullptr : level, title});
    };
    // Every pass through the ordinary levels plays each of them once: after the first, all of
    // them have been passed.
    const int index = std::max(Registry::LevelIndex(), 0);
    const int ordinary = std::min(index, static_cast<int>(authored_.size()));
    for (int i = 0; i < ordinary; ++i) add(authored_[static_cast<std::size_t>(i)], i + 1, false, false);
    add(nullptr, index + 1, true, false);
    const int bosses = std::min(std::max(Registry::BossLevelIndex(), 0), static_cast<int>(bossLevels.size()));
    for (int i = 0; i < bosses; ++i) add(bossLevels[static_cast<std::size_t>(i)], i + 1, false, true);
    map->Open(entries);
}

void GameManager::ChooseFromMap(int index) {
    if (index < 0 || index >= static_cast<int>(mapTargets_.size())) return;
    const MapTarget& target = mapTargets_[static_cast<std::size_t>(index)];
    if (target.level) {
        StartSidePlay({SidePlay::Kind::Replay, target.level, target.title, {}});
        return;
    }
    if (sidePlay) sidePlay->End();
    FadeAndLoad();
}

void GameManager::StartSidePlay(const SidePlay& play) {
    if (!sidePlay || !play.level) return;
    *sidePlay = play;
    FadeAndLoad();
}

// ---- what the screens show ---------------------------------------------------------------

std::string GameManager::Title() const {
    if (InSidePlay()) return sidePlay->title;
    return presentation::FormatNumber(IsBossLevel() ? "Boss Level {0}" : "Level {0}", LevelNumber());
}

bool GameManager::Stars(int& earned, int& best) const {
    if (!_levelPassed) return false;
    earned = stars_;
    best = std::max(stars_, starsBefore_);
    return true;
}

std::string GameManager::ShareText() const {
    if (!_levelPassed || !InSidePlay() || sidePlay->kind != SidePlay::Kind::Daily) return "";
    std::string text =
        "Knockblock daily " + DayText(sidePlay->day) + ": " + std::to_string(dailyMoves_) + (dailyMoves_ == 1 ? " move" : " moves");
    const Level* t = PlayedTemplate();
    if (t && t->fewest > 0) text += ", best " + std::to_string(t->fewest);
    return text;
}

bool GameManager::IsBossLevel() const { return !InSidePlay() && Registry::IsBossLevel(); }
int GameManager::MoneyCount() const { return Registry::MoneyCount(); }
int GameManager::Income() const { return income; }

bool GameManager::BossLevelIncome(int& pay) const {
    const Level* b = CurrentBossLevel();
    // The caller's pay stays untouched when there is no boss template, so the returned flag has to
    // be checked first.
    if (b) pay = b->levelIncome;
    return b != nullptr;
}

bool GameManager::CountsMoves() const {
    const Level* t = PlayedTemplate();
    return !(t && t->totalMoveCount == -1);
}

int GameManager::LeftMoveCount() const { return leftMoveCount(); }
bool GameManager::LevelIsPassed() const { return _levelPassed; }

bool GameManager::Result(int& made, int& fewest) const {
    const Level* level = copy_.get();
    if (!level || level->totalMoveCount == -1) return false;
    made = movesMade;
    fewest = level->fewest;
    return true;
}

bool GameManager::TutorialPlayShown() const { return Registry::TutorialPlayShown(); }
bool GameManager::TutorialPlayShownPhaseTwo() const { return Registry::TutorialPlayShownPhaseTwo(); }
bool GameManager::TutorialBossLevelShown() const { return Registry::TutorialBossLevelShown(); }
std::string GameManager::LevelHint() const {
    return played_ && !played_->hint.empty() && !Registry::LevelHintShown(played_->fileId) ? played_->hint : "";
}

}  // namespace game
