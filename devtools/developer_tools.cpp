#include "devtools/developer_tools.h"

#include <string>

#include "devtools/debug_manager.h"
#include "devtools/fps_counter.h"
#include "devtools/gui_debugger.h"
#include "engine/ui/ui.h"
#include "toolkit/canvas_scaler.h"

namespace devtools {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;

const Color kPanelColor{0.08f, 0.09f, 0.11f, 0.92f};
const Color kButtonColor{0.22f, 0.25f, 0.30f, 1};
const Color kTextColor{0.95f, 0.95f, 0.95f, 1};

// Sorting order of the developer canvas: above the game's UI.
constexpr int kDeveloperCanvasOrder = 1000;

struct Builder {
    engine::Scene& scene;

    GameObject* At(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
        GameObject* go = scene.CreateGameObject(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->anchorMin = anchor;
        r->anchorMax = anchor;
        r->sizeDelta = size;
        r->SetAnchoredPosition(pos);
        return go;
    }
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
    engine::Text* Button(const std::string& name, Transform* parent, Vector2 pos, Vector2 size,
                         const std::string& caption, DebugManager* dm, void (DebugManager::*method)()) {
        GameObject* b = At(name, parent, {0.5f, 0.5f}, pos, size);
        Img(b, kButtonColor, true)->cornerRadius = 24;
        b->AddComponent<engine::Button>()->onClick.AddPersistentListener(engine::Callback<void()>::Bind(dm, method));
        GameObject* text = At(name + "Text", b->transform(), {0.5f, 0.5f}, {0, 0}, size);
        return Label(text, caption, 48);
    }
};

}  // namespace

DeveloperTools AddDeveloperTools(engine::Scene& scene, bool visible) {
    DeveloperTools tools;
    Builder u{scene};

    // ---- canvas ----
    GameObject* canvasGo = scene.CreateGameObject("DeveloperCanvas");
    canvasGo->AddComponent<engine::Canvas>()->sortingOrder = kDeveloperCanvasOrder;
    toolkit::AddCanvasReferenceScaler(canvasGo);
    Transform* root = canvasGo->transform();
    tools.canvas = canvasGo;

    // ---- frame-rate readout, top left under the corner controls ----
    GameObject* fpsGo = u.At("FPSCounter", root, {0, 1}, {200, -330}, {340, 120});
    auto* fps = fpsGo->AddComponent<FPSCounter>();
    fps->fpsText = Builder::Label(fpsGo, "", 44, engine::TextAnchor::UpperLeft);
    GameObject* fpsLevel = u.At("FPSLevelNameText", root, {0, 1}, {200, -420}, {340, 60});
    fps->levelNameText = Builder::Label(fpsLevel, "", 36, engine::TextAnchor::UpperLeft);
    tools.fpsCounter = fps;

    // ---- debug panel ----
    GameObject* dmGo = scene.CreateGameObject("DebugManager", root);
    auto* dm = dmGo->AddComponent<DebugManager>();
    tools.debugManager = dm;

    GameObject* openGo = u.At("DebugButton", root, {0, 0.5f}, {90, 300}, {140, 110});
    Builder::Img(openGo, kButtonColor, true)->cornerRadius = 24;
    openGo->AddComponent<engine::Button>()->onClick.AddPersistentListener(
        engine::Callback<void()>::Bind(dm, &DebugManager::OpenDebugMenu));
    Builder::Label(u.At("DebugButtonText", openGo->transform(), {0.5f, 0.5f}, {0, 0}, {140, 110}), "DBG", 44);

    GameObject* panel = u.At("DebugPanel", root, {0.5f, 0.5f}, {0, 0}, {1200, 1500});
    Builder::Img(panel, kPanelColor, true)->cornerRadius = 40;
    Transform* p = panel->transform();
    dm->debugPanel = panel;

    Builder::Label(u.At("DebugTitle", p, {0.5f, 0.5f}, {0, 640}, {1000, 110}), "Debug", 80)->bold = true;
    dm->lastActionText = Builder::Label(u.At("LastActionText", p, {0.5f, 0.5f}, {0, 500}, {1100, 140}), "Last Action\n", 44);
    dm->gizmosText = u.Button("GizmosButton", p, {0, 320}, {520, 150}, "Gizmos\nOFF", dm, &DebugManager::ToggleGizmosVisibility);
    dm->timeScaleText =
        Builder::Label(u.At("TimeScaleText", p, {0.5f, 0.5f}, {0, 160}, {1100, 80}), "Current Time Scale : 1.0", 48);

    GameObject* sliderGo = u.At("TimeScaleSlider", p, {0.5f, 0.5f}, {0, 60}, {900, 70});
    Builder::Img(sliderGo, kButtonColor, true)->cornerRadius = 35;
    auto* slider = sliderGo->AddComponent<engine::Slider>();
    slider->minValue = 0;
    slider->maxValue = 4;
    slider->SetValueWithoutNotify(1);
    slider->interactable = false;  // the panel starts closed
    dm->timeScaleSlider = slider;

    u.Button("ResetTimeScaleButton", p, {0, -90}, {700, 120}, "Reset Time Scale", dm, &DebugManager::ResetTimeScale);
    u.Button("ResetSavedDataButton", p, {0, -240}, {700, 120}, "Reset Saved Data", dm, &DebugManager::ResetSavedData);
    dm->levelNameText = Builder::Label(u.At("LevelNameText", p, {0.5f, 0.5f}, {0, -380}, {1100, 80}), "", 48);
    u.Button("CloseDebugButton", p, {0, -580}, {500, 120}, "Close", dm, &DebugManager::CloseDebugMenu);
    panel->SetActive(false);

    // ---- value inspector ----
    GameObject* inspectorGo = scene.CreateGameObject("GUIDebugger");
    tools.guiDebugger = inspectorGo->AddComponent<GUIDebugger>();

    if (!visible) {
        canvasGo->SetActive(false);
        tools.guiDebugger->SetEnabled(false);
    }
    return tools;
}

}  // namespace devtools
