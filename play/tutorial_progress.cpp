/*
 * Subscribes to the input manager's two events and, when one arrives, ends the matching hints that
 * are on screen. A hint is looked up in the UIManager, closed through its ProgressTutorial and
 * then recorded in the Registry. Start adds the listeners and OnDestroy takes the same ones away.
 */
#include "play/tutorial_progress.h"

#include "game/registry.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"

namespace play {

namespace {
// activeInHierarchy also counts the parents, so a hint switched on under a hidden panel does not
// count as showing.
bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
}  // namespace

void TutorialProgress::Start() {
    if (InputManager* im = input.get()) {
        im->onTouched.AddListener(engine::Callback<void()>::Bind(this, &TutorialProgress::Touched));
        im->onCameraTurned.AddListener(engine::Callback<void()>::Bind(this, &TutorialProgress::CameraTurned));
    }
}

void TutorialProgress::OnDestroy() {
    if (InputManager* im = input.get()) {
        // Each Bind makes a new callback, so removal has to name the same object and method that
        // Start added.
        im->onTouched.RemoveListener(engine::Callback<void()>::Bind(this, &TutorialProgress::Touched));
        im->onCameraTurned.RemoveListener(engine::Callback<void()>::Bind(this, &TutorialProgress::CameraTurned));
    }
}

void TutorialProgress::Touched() {
    presentation::UIManager* screens = ui.get();
    if (!screens) return;
    if (Active(screens->tutorialPlay)) {
        screens->ProgressTutorial();
        game::Registry::SetTutorialPlayShown(true);
    }
    if (Active(screens->tutorialBossLevel)) {
        screens->ProgressTutorial();
        game::Registry::SetTutorialBossLevelShown(true);
    }
    EndLevelHint();
}

void TutorialProgress::EndLevelHint() {
    presentation::UIManager* screens = ui.get();
    if (!screens || !Active(screens->tutorialLevelHint)) return;
    screens->ProgressTutorial();
    // Without a game manager or a played level the hint still closes; just the record is skipped.
    if (const game::GameManager* gm = gameManager.get(); gm && gm->PlayedTemplate())
        game::Registry::MarkLevelHintShown(gm->PlayedTemplate()->fileId);
}

void TutorialProgress::CameraTurned() {
    presentation::UIManager* screens = ui.get();
    if (!screens || !Active(screens->tutorialPlayPhaseTwo)) return;
    screens->ProgressTutorial();
    game::Registry::SetTutorialPlayShownPhaseTwo(true);
}

}  // namespace play
