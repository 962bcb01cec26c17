// toolkit/canvas_scaler.h — the canvas reference scaler.
//
// CanvasReferenceScaler sits on a UI canvas beside the engine's CanvasScaler and configures
// that scaler once, when its object first becomes active: it copies its scale mode and
// width-or-height match factor into the scaler and sets a reference resolution whose width
// grows with the screen's width-to-height ratio (the design reference
// `mainReferenceResolution` fits a screen of ratio kReferenceAspect exactly). Later changes
// of screen size are not followed. Without a scaler on the object it does nothing and reports
// nothing; a screen with a side of 0 or less leaves the scaler unchanged. Owns no state beyond
// its fields; depends on the engine's Canvas, CanvasScaler and screen size.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/property_attribute.h"
#include "engine/math/vector.h"
#include "engine/ui/ui.h"

namespace toolkit {

class CanvasReferenceScaler : public engine::Behaviour {
public:
    // The width-to-height ratio for which the reference width is mainReferenceResolution.x.
    static constexpr float kReferenceAspect = 0.4618f;

    CanvasReferenceScaler() = default;
    // A scaler with these saved values (for scenes made in code).
    CanvasReferenceScaler(engine::Vector2 reference, float match, engine::CanvasScaler::ScaleMode mode);

    engine::Ref<engine::CanvasScaler> canvasScaler;       // found on activation; not saved
    engine::Vector2 mainReferenceResolution{1536, 2048};  // the design reference (pixels)
    float matchWidthOrHeight = 0;                         // 0: match width .. 1: height
    engine::CanvasScaler::ScaleMode uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;

    // Finds the scaler on this object and adjusts it (once).
    void Awake() override;

    // The saved fields with their inspector attributes.
    static const engine::FieldTable& Fields();

private:
    void AdjustReferenceResolution();
};

// Makes `canvasObject` (which holds the engine::Canvas) scale to the screen from the
// reference resolution: adds an engine::CanvasScaler when there is none and a
// CanvasReferenceScaler with these values, which configures the scaler when the object wakes.
// Returns the reference scaler.
CanvasReferenceScaler* AddCanvasReferenceScaler(
    engine::GameObject* canvasObject, engine::Vector2 mainReferenceResolution = {1536, 2048}, float matchWidthOrHeight = 0,
    engine::CanvasScaler::ScaleMode uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);

}  // namespace toolkit
