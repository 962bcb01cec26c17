/*
 * Builds the developer overlay of a scene in one pass and keeps its column clear of the
 * inspector's corner button. AddDeveloperTools makes the DebugManager before any control, because
 * the buttons bind to its methods, then creates the controls through Builder and hands labels,
 * slider and panel to the components that update them. After that a click goes straight to the
 * DebugManager, with no code here in between. ClearOfInspectorButton works on its own each frame
 * and acts when the canvas scale has changed.
 */
#include "devtools/developer_tools.h"

#include <string>

#include "devtools/debug_manager.h"
#include "devtools/fps_counter.h"
#include "devtools/gui_debugger.h"
#include "toolkit/canvas_scaler.h"

namespace devtools {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;

const Color kPanelColor{0.08f, 0.09f, 0.11f, 0.92f};
const Color kButtonColor{0.22f, 0.25f, 0.30f, 1};
const Color kFillColor{0.35f, 0.62f, 0.95f, 1};
const Color kHandleColor{0.95f, 0.95f, 0.95f, 1};
const Color kTextColor{0.95f, 0.95f, 0.95f, 1};
const Color kLevelNameColor{0.12f, 0.14f, 0.19f, 1};
const Color kInspectorBacking{0.05f, 0.06f, 0.08f, 0.72f};

// Sorting order of the developer canvas: above the game's UI.
constexpr int kDeveloperCanvasOrder = 1000;
// Reference pixels between the tools and the screen's edges.
constexpr float kEdge = 40;
// The column at the top right: its top edge below the top band, its size.
constexpr float kColumnTop = 560;
// The rows inside are placed by hand from the top: the readout fills 0 to 140, the level name 150
// to 220 and the button 240 to 360. A taller row means moving the rows under it and raising this
// height as well.
const Vector2 kColumnSize{400, 360};
// The debug panel: its bottom edge above the game's bottom corners and hint line, its size.
constexpr float kPanelBottom = 540;
// Rows are placed from the panel's centre, so its edges lie at y 625 and -625. The title at 545,
// 100 high, reaches up to 595; the close button at -470, 110 high, reaches down to -525. A new
// height moves the edges but not the rows.
const Vector2 kPanelSize{1200, 1250};

struct Builder {
    engine::Scene& scene;

    // Both anchors get the same point, so `size` is the real size whatever the parent measures,
    // and `pos` is the offset from that point to the pivot. Anchor and pivot {1, 1} with position
    // {-40, -560} put the top right corner 40 left of and 560 below the parent's.
    GameObject* At(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = scene.CreateGameObject(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->anchorMin = anchor;
        r->anchorMax = anchor;
        r->pivot = pivot;
        r->sizeDelta = size;
        r->SetAnchoredPosition(pos);
        return go;
    }
    // `raycast` decides whether the image takes pointer events; the image is returned so that the
    // caller can round its corners.
    static engine::Image* Img(GameObject* go, Color c, bool raycast) {
        auto* i = go->AddComponent<engine::Image>();
        i->color = c;
        i->raycastTarget = raycast;
        return i;
    }
    static engine::Text* Label(GameObject* go, const std::string& text, int size,
                               engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
        auto* t = go->AddComponent<engine::Text>();
        t->SetText(text);
        t->fontSize = size;
        t->color = kTextColor;
        t->alignment = align;
        return t;
    }
    // A button of `size` at `pos` showing `caption`, calling `method` of `dm`; returns the label.
    engine::Text* Button(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, const std::string& caption,
                         DebugManager* dm, void (DebugManager::*method)()) {
        GameObject* b = At(name, parent, {0.5f, 0.5f}, pos, size);
        Img(b, kButtonColor, true)->cornerRadius = 24;
        b->AddComponent<engine::Button>()->onClick.AddPersistentListener(engine::Callback<void()>::Bind(dm, method));
        // The caption's object is as large as the button, so the centred text lands in the
        // button's middle.
        GameObject* text = At(name + "Text", b->transform(), {0.5f, 0.5f}, {0, 0}, size);
        return Label(text, caption, 48);
    }
};

}  // namespace

DeveloperTools AddDeveloperTools(engine::Scene& scene, bool visible, const GUIDebugSettings* inspectorSettings,
                                 const CanvasReference& reference) {
    DeveloperTools tools;
    Builder u{scene};

    // ---- canvas ----
    GameObject* canvasGo = scene.CreateGameObject("DeveloperCanvas");
    canvasGo->AddComponent<engine::Canvas>()->sortingOrder = kDeveloperCanvasOrder;
    toolkit::AddCanvasReferenceScaler(canvasGo, reference.resolution, reference.matchWidthOrHeight);
    Transform* root = canvasGo->transform();
    tools.canvas = canvasGo;

    // The manager sits beside the panel and not inside it, so switching the panel off does not
    // switch off the object that has to open it again.
    GameObject* dmGo = scene.CreateGameObject("DebugManager", root);
    auto* dm = dmGo->AddComponent<DebugManager>();
    tools.debugManager = dm;

    // ---- the column at the top right: readout, level name, panel button ----
    GameObject* column = u.At("DeveloperColumn", root, {1, 1}, {-kEdge, -kColumnTop}, kColumnSize, {1, 1});
    column->AddComponent<ClearOfInspectorButton>();
    Transform* c = column->transform();
    tools.column = column;

    GameObject* fpsGo = u.At("FPSCounter", c, {1, 1}, {0, 0}, {kColumnSize.x, 140}, {1, 1});
    auto* fps = fpsGo->AddComponent<FPSCounter>();
    fps->fpsText = Builder::Label(fpsGo, "", 56, engine::TextAnchor::UpperRight);
    GameObject* fpsLevel = u.At("FPSLevelNameText", c, {1, 1}, {0, -150}, {kColumnSize.x, 70}, {1, 1});
    fps->levelNameText = Builder::Label(fpsLevel, "", 48, engine::TextAnchor::UpperRight);
    fps->levelNameText->color = kLevelNameColor;  // dark: the sky is palest at the top
    tools.fpsCounter = fps;

    GameObject* openGo = u.At("DebugButton", c, {1, 1}, {0, -240}, {160, 120}, {1, 1});
    Builder::Img(openGo, kButtonColor, true)->cornerRadius = 24;
    openGo->AddComponent<engine::Button>()->onClick.AddPersistentListener(engine::Callback<void()>::Bind(dm, &DebugManager::OpenDebugMenu));
    Builder::Label(u.At("DebugButtonText", openGo->transform(), {0.5f, 0.5f}, {0, 0}, {160, 120}), "DBG", 48);

    // ---- debug panel, low in the middle ----
    GameObject* panel = u.At("DebugPanel", root, {0.5f, 0}, {0, kPanelBottom}, kPanelSize, {0.5f, 0});
    Builder::Img(panel, kPanelColor, true)->cornerRadius = 40;
    Transform* p = panel->transform();
    dm->debugPanel = panel;

    Builder::Label(u.At("DebugTitle", p, {0.5f, 0.5f}, {0, 545}, {1000, 100}), "Debug", 76)->bold = true;
    dm->lastActionText = Builder::Label(u.At("LastActionText", p, {0.5f, 0.5f}, {0, 430}, {1100, 130}), "Last Action\n", 44);
    // The returned caption becomes gizmosText, so the manager writes the state onto the button
    // itself. The caption starts as OFF to match the initial gizmosVisibility.
    dm->gizmosText = u.Button("GizmosButton", p, {0, 275}, {520, 140}, "Gizmos\nOFF", dm, &DebugManager::ToggleGizmosVisibility);
    dm->timeScaleText = Builder::Label(u.At("TimeScaleText", p, {0.5f, 0.5f}, {0, 140}, {1100, 70}), "Current Time Scale : 1.0", 48);

    GameObject* sliderGo = u.At("TimeScaleSlider", p, {0.5f, 0.5f}, {0, 55}, {900, 70});
    Builder::Img(sliderGo, kButtonColor, true)->cornerRadius = 35;
    auto* slider = sliderGo->AddComponent<engine::Slider>();
    GameObject* fill = u.At("Fill", sliderGo->transform(), {0, 0}, {0, 0}, {0, 0});
    // Fill and handle take no pointer events, so a press on them is left to the track image, whose
    // object carries the slider.
    Builder::Img(fill, kFillColor, false)->cornerRadius = 35;
    GameObject* handle = u.At("Handle", sliderGo->transform(), {0, 0.5f}, {0, 0}, {64, 110});
    Builder::Img(handle, kHandleColor, false)->cornerRadius = 32;
    slider->fillRect = fill->GetComponent<engine::RectTransform>();
    slider->handleRect = handle->GetComponent<engine::RectTransform>();
    // These limits are also the range of time scales the panel can set: 0 halts scaled time, 4
    // runs it at four times normal speed.
    slider->minValue = 0;
    slider->maxValue = 4;
    slider->SetValueWithoutNotify(1);  // the debug manager shows the engine's time scale at start
    slider->interactable = false;      // the panel starts closed
    dm->timeScaleSlider = slider;

    u.Button("ResetTimeScaleButton", p, {0, -70}, {700, 110}, "Reset Time Scale", dm, &DebugManager::ResetTimeScale);
    u.Button("ResetSavedDataButton", p, {0, -200}, {700, 110}, "Reset Saved Data", dm, &DebugManager::ResetSavedData);
    dm->levelNameText = Builder::Label(u.At("LevelNameText", p, {0.5f, 0.5f}, {0, -320}, {1100, 70}), "", 48);
    u.Button("CloseDebugButton", p, {0, -470}, {500, 110}, "Close", dm, &DebugManager::CloseDebugMenu);
    panel->SetActive(false);

    // ---- value inspector: rows at the top left, below the top band ----
    GameObject* area = u.At("InspectorArea", root, {0, 1}, {kEdge, -kTopBand}, {0, 0}, {0, 1});
    tools.inspectorArea = area;
    GameObject* inspectorGo = scene.CreateGameObject("GUIDebugger");
    GUIDebugger* inspector = inspectorGo->AddComponent<GUIDebugger>();
    // The area is 0 by 0 and only marks the point where the rows begin; their width and height
    // come from the inspector's layout options.
    inspector->listArea = area->GetComponent<engine::RectTransform>();
    inspector->listBacking = kInspectorBacking;
    // UseSettings marks the settings as loaded, which keeps the inspector from reading its
    // resource later. In the remaining case, visible without given settings, nothing is set here
    // and the inspector loads them itself.
    if (inspectorSettings) inspector->UseSettings(*inspectorSettings);
    else if (!visible) inspector->UseSettings(GUIDebugSettings{});
    tools.guiDebugger = inspector;

    // The inspector's object is not a child of the canvas, so switching the canvas off does not
    // reach it and it needs its own switch.
    if (!visible) {
        canvasGo->SetActive(false);
        inspector->SetEnabled(false);
    }
    return tools;
}

// ---- ClearOfInspectorButton ----------------------------------------------------------------

void ClearOfInspectorButton::Start() { Place(); }
void ClearOfInspectorButton::LateUpdate() { Place(); }

// Compares the distance from the canvas edge to the element's near edge with the distance the
// button needs, and pushes the element out by the shortfall. Everything is worked out along one
// axis, y for Below and x for LeftOf; the other coordinate stays as placed.
void ClearOfInspectorButton::Place() {
    auto* r = GetComponent<engine::RectTransform>();
    if (!r) return;
    const bool below = side == Side::Below;
    // The arithmetic measures from the top or right canvas edge, so it holds only when both
    // anchors lie on that edge; the anchors of the other axis do not matter.
    if (below ? (r->anchorMin.y != 1 || r->anchorMax.y != 1) : (r->anchorMin.x != 1 || r->anchorMax.x != 1)) return;
    engine::Canvas* canvas = nullptr;
    // The search starts at the parent and stops at the nearest canvas; a canvas on the element
    // itself is not considered.
    for (Transform* t = transform()->parent(); t && !canvas; t = t->parent()) canvas = t->gameObject()->GetComponent<engine::Canvas>();
    if (!canvas) return;
    const float scale = canvas->scaleFactor();
    // Changing side, gap or clearance alone has no effect until the scale changes too. The
    // starting _scale of -1 lets the first call through.
    if (scale == _scale) return;
    _scale = scale;
    // Stored once and used as the base of every later move, so shifts do not add up over several
    // scale changes. A position set by other code afterwards is overwritten at the next change.
    if (!_placed) _placed = r->anchoredPosition();
    // Along the side's axis: from the element's position to its edge nearest the button, and
    // how far that edge is from the canvas edge the button sits on.
    const float toEdge = below ? r->size().y * (1 - r->pivot.y) : r->size().x * (1 - r->pivot.x);
    // Positions below or left of the anchor are negative, hence the changed sign. The column has
    // its pivot at the top, so toEdge is 0 and a y of -560 gives a distance of 560.
    const float placed = below ? _placed->y : _placed->x;
    const float distance = -placed - toEdge;
    // Button and gap are screen pixels, so they are divided by the scale to become reference
    // pixels. With a button of 63 and a gap of 8, scale 0.5 needs 142 and the column stays at 560;
    // scale 0.1 needs 710 and the column moves to y -710.
    const float needed = (GUIDebugger::Size + gap) / scale + clearance;
    Vector2 at = *_placed;
    if (distance < needed) (below ? at.y : at.x) = -(needed + toEdge);
    r->SetAnchoredPosition(at);
    r->Layout();
}

}  // namespace devtools
