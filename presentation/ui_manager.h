// presentation/ui_manager.h — the game's screens: title, moves counter, money, result panels,
// boss offer, tutorial hints and the money count-up.
//
// UIManager fills its labels from the level flow, pops the success and failure panels in,
// opens and closes the boss offer, shows and ends the tutorial hints, and runs the money
// count-up after a tap on the success panel (the pass has already stored the new total; the
// count-up counts the first money label from the old total up to it and reloads).
// MoneyImage is one flying coin of the count-up; Hand is a hand sprite that follows the pointer.
#pragma once

#include <array>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"
#include "toolkit/mono_singleton.h"

namespace presentation {

class MoneyImage : public engine::Behaviour {
public:
    // The flight of this image, as a routine hosted by the UIManager.
    engine::Routine Animate();
};

class Hand : public engine::Behaviour {
public:
    std::array<engine::Ref<engine::Image>, 2> handSpriteRenderers;  // [0] pressing, [1] resting
    float scale = 1;

    void Start() override;
    void Update() override;
};

class UIManager : public toolkit::MonoSingleton<UIManager> {
public:
    engine::Ref<engine::GameObject> winPanel;
    engine::Ref<engine::GameObject> losePanel;
    engine::Ref<engine::GameObject> askForBossPanel;
    std::vector<engine::Ref<engine::Text>> levelTexts;
    engine::Ref<engine::Text> moveCountText;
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
    bool isLevelSuccesTapped = false;

    void Initialize();
    void UpdateMoveCountText();
    void OpenAskForBossLevelPanel();
    void OpenLevelSuccessPanel(int income);
    void OpenLevelFailedPanel();

    // ---- button operations ----
    void LevelSuccessPhase();
    void OnRestart();
    void CloseAskForBossLevelPanel();
    void ProgressTutorial();

    // The money count-up and the money-image launcher (timed routines on this object).
    engine::Routine MoneyCountUp();
    engine::Routine MoneyImages();
};

// "Level {0}"-style composite format with one integer argument.
std::string FormatNumber(const std::string& format, int value);

}  // namespace presentation
