// play/input_panel.h — the play area's pointer events, in reference pixels.
//
// InputPanel sits on a UI image that covers the play area and turns the UI event system's
// pointer callbacks on it into twelve events: for down, drag, up and exit one with the full
// pointer record, one with the position (or, for drag, the step) rescaled to a screen 1536
// pixels wide, and for down, up and exit one without arguments. Each callback raises its
// events synchronously in a fixed order (position or step, then the plain event, then the full
// record; drag: step, position, record). The scale factor is read at each event.
//
// While the image is switched off (Disable) the panel raises nothing: the event system may
// still report a pointer leaving it or the rest of a drag that began on it, and those are
// dropped too. The one exception is the pointer-up of a touch whose pointer-down the panel
// raised while on: it is raised, so that a listener never keeps a touch that has no end.
//
// Fields() lists the fields in declaration order with their inspector headings.
//
// State: the twelve events, the image, and whether a raised pointer-down awaits its up.
// Depends on the engine's UI event system and screen size, and on toolkit::MonoSingleton.
#pragma once

#include "engine/core/property_attribute.h"
#include "engine/events/event.h"
#include "engine/ui/ui.h"
#include "toolkit/mono_singleton.h"

namespace play {

using PointerEventDataEvent = engine::Event<engine::PointerEventData&>;
using PositionEvent = engine::Event<engine::Vector2>;
using EmptyEvent = engine::Event<>;

// Reference screen width that positions and steps are rescaled to.
inline constexpr float kReferenceWidth = 1536.0f;

class InputPanel : public toolkit::MonoSingleton<InputPanel>,
                   public engine::IPointerDownHandler,
                   public engine::IDragHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerExitHandler {
public:
    PointerEventDataEvent OnDragFullInfo;
    PointerEventDataEvent OnPointerDownFullInfo;
    PointerEventDataEvent OnPointerUpFullInfo;
    PointerEventDataEvent OnPointerExitFullInfo;
    PositionEvent OnDragDelta;
    PositionEvent OnDragPosition;
    PositionEvent OnPointDownPosition;
    PositionEvent OnPointerUpPosition;
    PositionEvent OnPointerExitPosition;
    EmptyEvent OnPointerDownEvent;
    EmptyEvent OnPointerUpEvent;
    EmptyEvent OnPointerExitEvent;
    engine::Ref<engine::Image> inputImage;

    // Takes the image on the panel's own object.
    void Start() override;
    // Raise the events of one pointer callback, in the fixed order; nothing while switched off.
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    // Switches the panel's image on (pointer callbacks arrive again) or off (none arrive).
    void Enable();
    void Disable();
    // Reference pixels per screen pixel: kReferenceWidth over the screen's width.
    static float Factor();

    // The fields with their inspector attributes: the plain events under "Pointer Events",
    // the positions under "Position Events", the step under "Delta Event" and the full
    // records under "Full Info Events", each a title.
    static const engine::FieldTable& Fields();

private:
    // True while the image is switched off.
    bool Off() const;
    bool _downRaised = false;  // a pointer-down was raised and its up has not been
};

}  // namespace play
