/*
 * Configures a canvas's engine scaler once from the screen's shape. AddCanvasReferenceScaler
 * ensures that the engine scaler exists, then adds the component; Awake finds the scaler and
 * AdjustReferenceResolution writes the settings into it.
 */
#include "toolkit/canvas_scaler.h"

#include "toolkit/attributes.h"

namespace toolkit {

CanvasReferenceScaler::CanvasReferenceScaler(engine::Vector2 reference, float match, engine::CanvasScaler::ScaleMode mode)
    : mainReferenceResolution(reference), matchWidthOrHeight(match), uiScaleMode(mode) {}

void CanvasReferenceScaler::Awake() {
    canvasScaler = GetComponent<engine::CanvasScaler>();
    AdjustReferenceResolution();
}

void CanvasReferenceScaler::AdjustReferenceResolution() {
    engine::CanvasScaler* scaler = canvasScaler.get();
    if (!scaler) return;
    int width = engine::Screen::width(), height = engine::Screen::height();
    // No ratio to work from: keep the scaler as the scene set it.
    if (width <= 0 || height <= 0) return;
    scaler->uiScaleMode = uiScaleMode;
    scaler->matchWidthOrHeight = matchWidthOrHeight;
    // The casts prevent integer division, which would turn 1080 / 2340 into 0.
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Only the width follows the aspect: with a 1536 x 2048 reference, a square screen (aspect 1)
    // gives 1536 / 0.4618, about 3326, by 2048.
    scaler->referenceResolution = {mainReferenceResolution.x * aspect / kReferenceAspect, mainReferenceResolution.y};
}

const engine::FieldTable& CanvasReferenceScaler::Fields() {
    static const engine::FieldTable table{
        engine::Field("mainReferenceResolution", CustomHeaderAttribute("Canvas Reference Setup", true)),
        engine::Field("matchWidthOrHeight"),
        engine::Field("uiScaleMode"),
    };
    return table;
}

CanvasReferenceScaler* AddCanvasReferenceScaler(engine::GameObject* canvasObject, engine::Vector2 mainReferenceResolution,
                                                float matchWidthOrHeight, engine::CanvasScaler::ScaleMode uiScaleMode) {
    // The engine scaler goes in first because Awake looks for it just once and does nothing if it
    // is absent.
    if (!canvasObject->GetComponent<engine::CanvasScaler>()) canvasObject->AddComponent<engine::CanvasScaler>();
    return canvasObject->AddComponent<CanvasReferenceScaler>(mainReferenceResolution, matchWidthOrHeight, uiScaleMode);
}

}  // namespace toolkit
