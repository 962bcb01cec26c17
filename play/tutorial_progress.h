// play/tutorial_progress.h — the tutorial hints end as the player does what they teach.
//
// TutorialProgress listens to the block controller: at every touch it hears, a showing
// "drag a block" hint (tutorialPlay) ends and its stored flag is set, and separately a showing
// boss-level hint (tutorialBossLevel) likewise; at every drag step that turns the camera, a
// showing "turn the camera" hint (tutorialPlayPhaseTwo) ends and its flag is set. A showing
// level hint (tutorialLevelHint, the text of the level in play) ends at a touch too, and the
// level is stored as one whose hint was shown. The hints and
// their end (UIManager::ProgressTutorial) belong to the screens; the flags are the level
// flow's stored progress (Registry). The controller and the screens are handed in; with either
// missing nothing happens.
#pragma once

#include "engine/core/game_object.h"
#include "game/game_manager.h"
#include "play/input_manager.h"
#include "presentation/ui_manager.h"

namespace play {

class TutorialProgress : public engine::Behaviour {
public:
    engine::Ref<InputManager> input;
    engine::Ref<presentation::UIManager> ui;
    engine::Ref<game::GameManager> gameManager;  // whose played level a level hint belongs to

    // Starts listening to the controller.
    void Start() override;
    void OnDestroy() override;

    // A touch reached the controller.
    void Touched();
    // A drag step turned the camera.
    void CameraTurned();

private:
    void EndLevelHint();
};

}  // namespace play
