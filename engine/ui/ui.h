// engine/ui/ui.h — the UI objects: canvases, rectangles, images, labels, buttons, sliders.
//
// Layout: a Canvas root covers the screen; its transform sits at the screen centre, scaled by
// the canvas scale factor, so a UI object's world position is in screen pixels and its local
// position is in reference pixels. RectTransform gives an element its anchors (fractions of
// the parent's rectangle), pivot and size; the layout pass places each element from its
// anchors and anchoredPosition whenever the parent's rectangle changes, and otherwise keeps
// anchoredPosition in step with the transform, so a tween may move an element freely.
// Draw order: parents before children, siblings in order; the last drawn is on top and gets
// the pointer first.
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/events/event.h"
#include "engine/math/vector.h"
#include "engine/ui/canvas_group.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 p);
    // Size in reference pixels (sizeDelta plus the stretch between the anchors).
    Vector2 size() const;
    // The rectangle in local reference pixels around the pivot.
    Rect rect() const;
    // The rectangle on the screen in pixels (world space of the canvas).
    Rect screenRect() const;

    // Places this element under its parent's rectangle (the layout pass).
    void Layout();

private:
    Vector2 anchoredPosition_{};
    Vector2 lastParentSize_{-1, -1};
};

enum class RenderMode { ScreenSpaceOverlay };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float s) { scaleFactor_ = s > 0 ? s : 1; }
    // Size of the canvas in reference pixels (the screen divided by the scale factor).
    Vector2 referenceSize() const;
    // Puts the canvas over the screen and lays out its elements.
    void LayoutAll();

private:
    float scaleFactor_ = 1.0f;
};

// Scales the Canvas on the same object to the screen: before each layout pass it sets the
// canvas scale factor by its scale mode. ConstantPixelSize uses `scaleFactor`;
// ScaleWithScreenSize blends, by `matchWidthOrHeight` (0: width, 1: height), the ratios of the
// screen's width and height to `referenceResolution`, in log space (so 0.5 is their geometric
// mean); ConstantPhysicalSize uses the screen's dots per inch over 96. A screen or reference
// with a side of 0 or less leaves the canvas scale factor as it is.
class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0.0f;  // clamped to 0..1 when used

    // The scale factor for the current screen, or `current` when it cannot be worked out.
    float ComputeScaleFactor(float current) const;
    // Sets the scale factor of the Canvas on this object (when there is one).
    void Handle();
};

// Something drawn on a canvas; a pointer target when raycastTarget is on.
class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Colour with the alpha of every canvas group above multiplied in.
    Color effectiveColor() const;
    // False when a canvas group above blocks no raycasts.
    bool blocksPointer() const;
};

class Image : public Graphic {
public:
    std::string sprite;      // a named sprite ("coin", "hand_press", ...); empty: a plain rectangle
    float cornerRadius = 0;  // reference pixels; rounded panels
    bool shadow = false;
    // Vertical gradient: `color` at the bottom, `topColor` at the top (when gradient is on).
    bool gradient = false;
    Color topColor = Color::white();
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// One stretch of a label's text in one weight.
struct TextRun {
    std::string text;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Splits rich text into runs: "<b>" starts bold text and "</b>" ends it (tags nest); a tag
// without its partner is shown as it stands, like any other text.
std::vector<TextRun> ParseRichText(const std::string& text);

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    // The text as drawn, in runs (rich-text tags applied when richText is on; `bold` makes
    // every run bold).
    std::vector<TextRun> runs() const;
    // The text as drawn without its tags.
    std::string displayText() const;
    int fontSize = 48;
    bool bold = false;
    bool outline = false;
    Color outlineColor{0, 0, 0, 0.5f};
    bool richText = true;
    TextAnchor alignment = TextAnchor::MiddleCenter;

private:
    std::string text_;
};

// Facade over the current engine's screen (pixels).
namespace Screen {
int width();
int height();
float dpi();
}  // namespace Screen

// ---- pointer events ----

struct PointerEventData {
    Vector2 position;       // screen pixels, origin bottom left
    Vector2 delta;          // movement since the previous pointer callback
    Vector2 pressPosition;  // where the pointer went down
    int pointerId = 0;
    bool dragging = false;
    GameObject* pointerPress = nullptr;
    GameObject* pointerEnter = nullptr;
    double clickTime = 0;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};

class Selectable : public Behaviour {
public:
    bool interactable = true;
    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // Presses the button as a click would (when interactable and active).
    void Press();
};

// A horizontal slider. Its optional fill (a child stretched from the left edge to the value)
// and handle (a child centred on the value) follow every change of the value.
class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;    // spans the track from its left edge to the value
    Ref<RectTransform> handleRect;  // sits on the value, centred across the track
    float value() const { return value_; }
    // Sets the value (clamped, rounded when wholeNumbers) and raises onValueChanged on change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

private:
    void SetFromPointer(Vector2 screen);
    // Places the fill and the handle at the value.
    void UpdateVisuals();
    float value_ = 0;
};

// Delivers pointer events to UI elements (frame step 2). One pointer: the mouse, or the
// first touch. Where a button or box of the immediate-mode GUI's last pass lies, no element is
// under the pointer (the GUI is drawn above every canvas), so a press there reaches none.
class EventSystem {
public:
    // Runs the layout pass, then delivers this frame's pointer changes.
    void Process();
    // The topmost pointer target under `screen`, or null.
    GameObject* RaycastAt(Vector2 screen);
    // The object holding the pointer (pressed on), or null.
    GameObject* pressed() const { return pressed_.get(); }
    // Fills `out` with the elements in draw order (for renderers): canvases sorted, then
    // hierarchy order. Its earlier contents are replaced and its storage reused.
    void DrawList(std::vector<Graphic*>& out);
    void Reset();

private:
    Ref<GameObject> pressed_, dragTarget_, hovered_;
    PointerEventData data_;
    bool wasDown_ = false;
};

}  // namespace engine
