/*
 * Passes the UI system's pointer callbacks on as the panel's own events, with positions and drag
 * steps rescaled by Factor. A handler first checks whether the image is switched off, then raises
 * its events one after another. Pointer-down and pointer-up share a flag, which decides whether a
 * touch may still end on a panel that is off.
 */
#include "play/input_panel.h"

#include "engine/core/engine.h"
#include "toolkit/attributes.h"

namespace play {

// A screen 768 pixels wide gives 1536 / 768 = 2, so a 10 pixel step counts as 20. Both axes use
// this one factor, which keeps a drag's direction unchanged.
float InputPanel::Factor() { return kReferenceWidth / static_cast<float>(engine::Engine::Current().screen().width); }

void InputPanel::Start() { inputImage = GetComponent<engine::Image>(); }

// A panel without an image counts as switched on.
bool InputPanel::Off() const { return inputImage && !inputImage->enabled(); }

void InputPanel::OnPointerDown(engine::PointerEventData& e) {
    if (Off()) return;
    // Set before the events go out, so a listener that switches the panel off during them still
    // gets this touch's pointer-up.
    _downRaised = true;
    float k = Factor();
    OnPointDownPosition.Invoke(e.position * k);
    OnPointerDownEvent.Invoke();
    OnPointerDownFullInfo.Invoke(e);
}

void InputPanel::OnDrag(engine::PointerEventData& e) {
    if (Off()) return;
    float k = Factor();
    OnDragDelta.Invoke(e.delta * k);
    OnDragPosition.Invoke(e.position * k);
    OnDragFullInfo.Invoke(e);
}

void InputPanel::OnPointerUp(engine::PointerEventData& e) {
    // Switched off during a touch it took: the touch still ends.
    if (Off() && !_downRaised) return;
    // Cleared before the events go out, so a further pointer-up is dropped while the panel stays
    // off.
    _downRaised = false;
    float k = Factor();
    OnPointerUpPosition.Invoke(e.position * k);
    OnPointerUpEvent.Invoke();
    OnPointerUpFullInfo.Invoke(e);
}

void InputPanel::OnPointerExit(engine::PointerEventData& e) {
    if (Off()) return;
    float k = Factor();
    OnPointerExitPosition.Invoke(e.position * k);
    OnPointerExitEvent.Invoke();
    OnPointerExitFullInfo.Invoke(e);
}

void InputPanel::Enable() {
    if (inputImage) inputImage->SetEnabled(true);
}

void InputPanel::Disable() {
    if (inputImage) inputImage->SetEnabled(false);
}

const engine::FieldTable& InputPanel::Fields() {
    using toolkit::CustomHeaderAttribute;
    static const engine::FieldTable table{
        engine::Field("OnDragFullInfo", CustomHeaderAttribute("Full Info Events", true)),
        engine::Field("OnPointerDownFullInfo"),
        engine::Field("OnPointerUpFullInfo"),
        engine::Field("OnPointerExitFullInfo"),
        engine::Field("OnDragDelta", CustomHeaderAttribute("Delta Event", true)),
        engine::Field("OnDragPosition", CustomHeaderAttribute("Position Events", true)),
        engine::Field("OnPointDownPosition"),
        engine::Field("OnPointerUpPosition"),
        engine::Field("OnPointerExitPosition"),
        engine::Field("OnPointerDownEvent", CustomHeaderAttribute("Pointer Events", true)),
        engine::Field("OnPointerUpEvent"),
        engine::Field("OnPointerExitEvent"),
        engine::Field("inputImage"),
    };
    return table;
}

}  // namespace play
