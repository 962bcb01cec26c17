// devtools/developer_tools.h — the developer tools of a scene, made in one call.
//
// AddDeveloperTools puts into a scene under construction: a canvas of its own
// ("DeveloperCanvas", drawn above the game's UI, scaled by the canvas reference scaler) with
// the frame-rate readout, a small "DBG" button that opens the debug panel, and the debug
// panel itself (closed at start: last-action line, gizmo switch, time-scale text and slider,
// time-scale reset, saved-data reset, level name, close button); and the value inspector
// (object "GUIDebugger"). Unless `visible`, the canvas is switched off and the inspector's
// component is disabled: nothing is drawn, updated or pressable, yet GUIDebugger::Instance()
// still finds the hidden inspector, so registering values is harmless. Depends on the
// engine's scene and UI and on the toolkit's canvas reference scaler.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace devtools {

class DebugManager;
class FPSCounter;
class GUIDebugger;

// What AddDeveloperTools made.
struct DeveloperTools {
    engine::GameObject* canvas = nullptr;  // "DeveloperCanvas"
    DebugManager* debugManager = nullptr;  // behind the debug panel
    FPSCounter* fpsCounter = nullptr;      // the frame-rate readout
    GUIDebugger* guiDebugger = nullptr;    // the value inspector (the scene's singleton)
};

// Adds the debug panel, the frame-rate readout and the value inspector to `scene` (call it
// while the scene is being built); they are shown only when `visible`.
DeveloperTools AddDeveloperTools(engine::Scene& scene, bool visible);

}  // namespace devtools
