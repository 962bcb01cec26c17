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

int GameManager::LevelNumber() const {
    return Registry::IsBossLevel() ? Registry::BossLevelIndex() + 1 : Registry::LevelIndex() + 1;
}

Level* GameManager::CurrentLevel() const { return WrappedTemplate(levels, Registry::LevelIndex()); }
Level* GameManager::CurrentBossLevel() const { return WrappedTemplate(bossLevels, Registry::BossLevelIndex()); }

int GameManager::leftMoveCount() const {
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
    if (analytics) analytics->SendLevelStart(Registry::LevelIndex() + 1);
    if (Level* t = PlayedTemplate()) {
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
    if (analytics) analytics->SendLevelComplete(Registry::LevelIndex() + 1, true);
    _levelPassed = true;
    if (soundManager) soundManager->PlaySound(presentation::SoundType::LevelCompleted, 1.0f, 1.0f);
    // The pay is stored with the step to the next level: a pass can no longer be replayed, so
    // its money must not wait for the success panel (the count-up only shows it).
    Registry::SavePass(Registry::IsBossLevel(), income);
    if (Level* copy = copy_.get()) copy->LevelEnd(obstacleDestroyDelay);
    onLevelEnded.Invoke();
    if (uiManager) uiManager->OpenLevelSuccessPanel(income);
    Registry::SetLevelShuffled(false);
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
    if (analytics) analytics->SendLevelComplete(Registry::LevelIndex() + 1, false);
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
    Registry::SetIsBossLevel(isBossLevel);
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
        Registry::MarkClearedInBestPossible(copy->fileId);
        Registry::SetFreeHints(Registry::FreeHints() + 1);
    }
}

// ---- what the screens show ---------------------------------------------------------------

bool GameManager::IsBossLevel() const { return Registry::IsBossLevel(); }
int GameManager::MoneyCount() const { return Registry::MoneyCount(); }
int GameManager::Income() const { return income; }

bool GameManager::BossLevelIncome(int& pay) const {
    const Level* b = CurrentBossLevel();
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

}  // namespace game
