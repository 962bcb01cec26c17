/*
 * Carries out the debug panel's actions: each changes engine state, such as active flags, the time
 * scale or the settings store, and then writes the outcome to labels. Opening the panel attaches
 * the slider's listener and closing it detaches it, so slider changes reach the time scale only in
 * between. The gizmo state is kept here and applied again at each opening.
 */
#include "devtools/debug_manager.h"

#include "devtools/text_format.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/services/settings_store.h"

namespace devtools {

namespace {
std::string OneDecimal(float v) { return FixedText(v, 1, CurrentDecimalPoint()); }
}  // namespace

const char* ToString(DebugState state) { return state == DebugState::On ? "On" : "Off"; }

engine::Callback<void(float)> DebugManager::SliderListener() {
    // Builds a new callback on each call; RemoveListener relies on two callbacks bound to the same
    // object and method counting as equal.
    return engine::Callback<void(float)>::Bind(this, &DebugManager::OnTimeScaleValueChanged);
}

void DebugManager::Start() {
    const float scale = engine::Time::timeScale();
    if (engine::Text* t = timeScaleText.get()) t->SetText("Current Time Scale : " + OneDecimal(scale));
    // The scale is already in force, so the slider only has to show it, without raising its change
    // event.
    if (engine::Slider* slider = timeScaleSlider.get()) slider->SetValueWithoutNotify(scale);
}

void DebugManager::OpenDebugMenu() {
    if (engine::GameObject* panel = debugPanel.get()) panel->SetActive(true);
    // Brings the objects in line with the stored state, even if the scene began with them active.
    ChangeGizmoVisibility(gizmosVisibility == DebugState::On);
    ChangeTimeScaleInteractivity(true);
    UpdateLastActionText("Debug Panel Opened");
}

void DebugManager::CloseDebugMenu() {
    if (engine::GameObject* panel = debugPanel.get()) panel->SetActive(false);
    ChangeTimeScaleInteractivity(false);
    UpdateLastActionText("Debug Panel Closed");
}

void DebugManager::UpdateLastActionText(const std::string& lastAction) {
    if (engine::Text* t = lastActionText.get()) t->SetText("Last Action\n" + lastAction);
}

void DebugManager::ToggleGizmosVisibility() {
    gizmosVisibility = gizmosVisibility == DebugState::On ? DebugState::Off : DebugState::On;
    const bool on = gizmosVisibility == DebugState::On;
    if (engine::Text* t = gizmosText.get()) t->SetText(std::string("Gizmos\n") + (on ? "ON" : "OFF"));
    // Listeners run before the gizmo objects are switched, but already see the new state and
    // label.
    onGizmosVisibilityChange.Invoke(gizmosVisibility);
    ChangeGizmoVisibility(on);
    UpdateLastActionText(std::string("Toggle Gizmos Visibility to <b>") + ToString(gizmosVisibility) + "</b>");
}

// Leaves gizmosVisibility alone, so a direct call lasts only until the next toggle or opening.
void DebugManager::ChangeGizmoVisibility(bool visibility) {
    for (const engine::Ref<engine::GameObject>& g : gizmoObjects)
        if (engine::GameObject* go = g.get()) go->SetActive(visibility);
}

void DebugManager::ResetSavedData() {
    engine::Engine::Current().settings().DeleteAll();
    // Raised after the wipe, so listeners that read settings find the store empty.
    onDataReset.Invoke();
    UpdateLastActionText("Reset saved data");
}

void DebugManager::OnTimeScaleValueChanged(float value) {
    const float v = value > 0 ? value : 0.0f;  // negatives, -0 and NaN become 0
    engine::Time::SetTimeScale(v);
    if (engine::Text* t = timeScaleText.get()) t->SetText("Current Time Scale : " + OneDecimal(v));
    UpdateLastActionText("Time Scale set to : " + OneDecimal(v));
}

void DebugManager::ChangeTimeScaleInteractivity(bool interactable) {
    engine::Slider* slider = timeScaleSlider.get();
    if (!slider) return;
    slider->interactable = interactable;
    // Removing first keeps a single listener when the panel is opened twice in a row, so one
    // close always detaches the slider.
    slider->onValueChanged.RemoveListener(SliderListener());
    if (interactable) slider->onValueChanged.AddListener(SliderListener());
}

void DebugManager::ResetTimeScale() {
    engine::Time::SetTimeScale(1);
    // SetValue can notify OnTimeScaleValueChanged, which writes its own last action; the reset
    // message therefore comes last.
    if (engine::Slider* slider = timeScaleSlider.get()) slider->SetValue(1);
    if (engine::Text* t = timeScaleText.get()) t->SetText("Current Time Scale : " + OneDecimal(1));
    UpdateLastActionText("Time Scale reset to : " + OneDecimal(1));
}

void DebugManager::SetCurrentLevelName(const std::string& levelName) {
    if (engine::Text* t = levelNameText.get()) t->SetText(levelName);
}

}  // namespace devtools
