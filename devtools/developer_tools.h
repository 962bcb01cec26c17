// devtools/developer_tools.h — the developer tools of a scene, made in one call.
//
// AddDeveloperTools puts into a scene under construction: a canvas of its own
// ("DeveloperCanvas", drawn above the game's UI and scaled like it by the canvas reference
// scaler) with a column at the top right (the frame-rate readout, a level-name line and a small "DBG"
// button that opens the debug panel), the debug panel itself (closed at start: last-action
// line, gizmo switch, time-scale text and slider with its fill and handle, time-scale reset,
// saved-data reset, level name, close button), and the value inspector (object "GUIDebugger")
// whose rows start at the top left below a band of kTopBand reference pixels, on a dark
// backing. The layout leaves the game's interface its places: the top band (title, counters,
// corner buttons), the bottom corners and the hint line above them; the column moves down
// when the screen is so small that it would meet the inspector's corner button. Every control
// takes its pointer events for itself: the canvas is drawn above the game's, the inspector's
// button and backing above every canvas.
//
// Unless `visible`, the canvas is switched off and the inspector's component is disabled:
// nothing is drawn, updated or pressable, nothing is loaded or reported, yet
// GUIDebugger::Instance() still finds the hidden inspector, so registering values is harmless.
// Depends on the engine's scene and UI, the toolkit's canvas reference scaler and the other
// developer tools.
#pragma once

#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace devtools {

class DebugManager;
class FPSCounter;
class GUIDebugger;
struct GUIDebugSettings;

// Reference pixels at the top of the screen that the tools leave to the game's interface.
inline constexpr float kTopBand = 480;

// What AddDeveloperTools made.
struct DeveloperTools {
    engine::GameObject* canvas = nullptr;         // "DeveloperCanvas"
    DebugManager* debugManager = nullptr;         // behind the debug panel
    FPSCounter* fpsCounter = nullptr;             // the frame-rate readout
    GUIDebugger* guiDebugger = nullptr;           // the value inspector (the scene's singleton)
    engine::GameObject* column = nullptr;         // "DeveloperColumn": readout, level name, DBG
    engine::GameObject* inspectorArea = nullptr;  // where the inspector's rows start
};

// How the developer canvas is scaled: give it the game canvas's reference scaler values, so
// that the tools' reference pixels are the game interface's.
struct CanvasReference {
    engine::Vector2 resolution{1536, 2048};
    float matchWidthOrHeight = 0;
};

// Adds the debug panel, the frame-rate readout and the value inspector to `scene` (call it
// while the scene is being built); they are shown only when `visible`. The inspector takes
// `inspectorSettings` when given (loaded once elsewhere); otherwise, when visible, it loads
// its settings resource, and when hidden it takes the defaults without reading anything.
DeveloperTools AddDeveloperTools(engine::Scene& scene, bool visible, const GUIDebugSettings* inspectorSettings = nullptr,
                                 const CanvasReference& reference = {});

// Keeps an element in a top corner of its canvas clear of the inspector's corner button (the
// top right 63 x 63 screen pixels): whenever the canvas scale changes, the element moves just
// far enough that `gap` screen pixels plus `clearance` reference pixels lie between it and the
// button, or back to where it was placed when there is room. Below: an element anchored at the
// top moves down; LeftOf: an element anchored at the right moves left, keeping its row. An
// element anchored otherwise, or not on a canvas, is left alone.
class ClearOfInspectorButton : public engine::Behaviour {
public:
    enum class Side { Below, LeftOf };
    Side side = Side::Below;
    float gap = 8;        // screen pixels between the button and the element
    float clearance = 0;  // reference pixels kept free between them besides the gap

    void Start() override;
    void LateUpdate() override;

private:
    void Place();
    std::optional<engine::Vector2> _placed;  // the anchored position it was given
    float _scale = -1;                       // the canvas scale it was placed for
};

}  // namespace devtools
