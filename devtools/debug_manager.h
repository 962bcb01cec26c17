// devtools/debug_manager.h — the developer debug panel.
//
// DebugManager sits behind a developer panel whose buttons and slider call its operations:
// open and close the panel, switch a set of debug-only scene objects (the gizmo objects) on
// and off, set the game's time scale from a slider while the panel is open, reset the time
// scale to 1, wipe every key of the settings store, show a level name, and report the last
// action in a text line ("Last Action\n..."). The gizmo state starts Off with every scene and
// is not stored; the time scale that was set stays after the panel closes and after a reload,
// and a new panel starts showing it. Any reference left
// empty (a label, the slider, the panel) makes the part that uses it do nothing; empty gizmo
// entries are skipped. Numbers are shown with one digit after the decimal point in the
// current culture. Main thread only. Depends on the engine's UI (labels, slider, events),
// the time scale and the settings store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/ui/ui.h"

namespace devtools {

enum class DebugState : std::int32_t { On = 0, Off = 1 };

// "On" or "Off".
const char* ToString(DebugState state);

class DebugManager : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> debugPanel;                 // the panel that opens and closes
    engine::Ref<engine::Text> lastActionText;                   // reports the last action
    engine::Ref<engine::Text> gizmosText;                       // shows the gizmo state
    DebugState gizmosVisibility = DebugState::Off;              // whether the gizmo objects are to be shown
    engine::Event<DebugState> onGizmosVisibilityChange;         // raised after each toggle with the new state
    std::vector<engine::Ref<engine::GameObject>> gizmoObjects;  // shown and hidden by the gizmo switch
    engine::Event<> onDataReset;                                // raised after the saved data was wiped
    engine::Ref<engine::Text> timeScaleText;                    // shows the current time scale
    engine::Ref<engine::Slider> timeScaleSlider;                // sets the time scale while the panel is open
    engine::Ref<engine::Text> levelNameText;                    // shows a level name

    // Shows the engine's current time scale (it outlives scenes) in the text and on the slider.
    void Start() override;
    // Shows the panel, applies the gizmo state, lets the slider drive the time scale.
    void OpenDebugMenu();
    // Hides the panel and detaches the slider; the gizmo objects keep their state.
    void CloseDebugMenu();
    // lastActionText becomes "Last Action\n" + lastAction.
    void UpdateLastActionText(const std::string& lastAction);
    // Flips the gizmo state, shows it ("Gizmos\nON"), raises the event, applies it, reports it.
    void ToggleGizmosVisibility();
    // Switches every gizmo object on (true) or off (false), in order.
    void ChangeGizmoVisibility(bool visibility);
    // Deletes every key of the settings store, raises onDataReset, reports it.
    void ResetSavedData();
    // Sets the time scale to max(value, 0) and shows it.
    void OnTimeScaleValueChanged(float value);
    // Makes the slider (not) interactable and attaches (detaches) OnTimeScaleValueChanged;
    // it is attached at most once however often the panel is opened.
    void ChangeTimeScaleInteractivity(bool interactable);
    // Sets the time scale and the slider to 1 and shows it.
    void ResetTimeScale();
    // levelNameText shows `levelName`.
    void SetCurrentLevelName(const std::string& levelName);

private:
    engine::Callback<void(float)> SliderListener();
};

}  // namespace devtools
