/*
 * Links the controller to the panel's pointer events and prepares the values its touch handlers
 * work from. Start records the pivot's angles, fits the drag threshold to the screen and then
 * subscribes; after that the level flow's two events switch the listening off and on. Down, Drag
 * and Up are only bound here, and their work is done elsewhere in the class.
 */
#include "play/input_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/game_manager.h"
#include "play/input_panel.h"

namespace play {

using engine::Vector2;
using engine::Vector3;

Vector2 InputManager::PointerPosition() {
    Vector3 p = engine::Input::mousePosition();
    return {p.x, p.y};
}

void InputManager::Configure(const InputSettings& s) {
    // The whole record is kept too, because FitFirstTouchSensitivity reads its share later and may
    // replace the threshold copied here.
    settings_ = s;
    firstTouchSensitivity = s.firstTouchSensitivity;
    moveSensitivity = s.moveSensitivity;
    cameraRotateSensitivity = s.cameraRotateSensitivity;
    cameraAfterTurnStrength = s.cameraAfterTurnStrength;
}

// ---- start and subscription --------------------------------------------------------------

void InputManager::Start() {
    if (cam) {
        cameraParent = cam->transform()->parent();
        if (cameraParent) {
            startDegree = cameraParent->localEulerAngles();
            rotation = startDegree;
        }
    }
    FitFirstTouchSensitivity();
    StartInput();
    // A passed or failed level stops the input until the scene is loaded anew.
    if (game::GameManager* gm = gameManager.get()) {
        gm->onLevelEnded.AddListener(engine::Callback<void()>::Bind(this, &InputManager::StopInput));
        gm->onLevelResumed.AddListener(engine::Callback<void()>::Bind(this, &InputManager::StartInput));
    }
}

void InputManager::FitFirstTouchSensitivity() {
    if (settings_.firstTouchShortSideShare <= 0) return;
    const engine::ScreenInfo& screen = engine::Engine::Current().screen();
    // A share of 0.02 on a 1080 by 2400 screen gives 0.02 * 1080 = 21.6 pixels, and the same when
    // the screen is turned.
    firstTouchSensitivity = settings_.firstTouchShortSideShare * static_cast<float>(std::min(screen.width, screen.height));
}

void InputManager::StartInput() {
    InputPanel* p = panel.get();
    // The flag keeps a second call, such as a resume while still listening, from adding the three
    // handlers again.
    if (!p || _listening) return;
    _listening = true;
    p->OnPointerDownEvent.AddListener(engine::Callback<void()>::Bind(this, &InputManager::Down));
    p->OnDragDelta.AddListener(engine::Callback<void(Vector2)>::Bind(this, &InputManager::Drag));
    p->OnPointerUpEvent.AddListener(engine::Callback<void()>::Bind(this, &InputManager::Up));
}

void InputManager::StopInput() {
    InputPanel* p = panel.get();
    if (!p) return;
    _listening = false;
    // The callbacks are built afresh, so removal relies on the same object and method pairs that
    // StartInput bound.
    p->OnPointerDownEvent.RemoveListener(engine::Callback<void()>::Bind(this, &InputManager::Down));
    p->OnDragDelta.RemoveListener(engine::Callback<void(Vector2)>::Bind(this, &InputManager::Drag));
    p->OnPointerUpEvent.RemoveListener(engine::Callback<void()>::Bind(this, &InputManager::Up));
}

}  // namespace play
