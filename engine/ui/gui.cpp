/*
 * Implements the immediate-mode GUI pass: it stores one record per drawn control, tests rectangles
 * against the pointer, and places automatic cells with a stack of layout groups. BeginFrame has to
 * run before the frame's controls, because it empties the records and layout and captures the
 * press position that button tests use. The GUI and GUILayout functions fetch the current engine's
 * GuiSystem on every call. A laid-out label first takes space from the innermost group, then
 * records itself at the resulting rectangle.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace engine {

namespace {
// The pointer in GUI pixels (origin top left, y down).
Vector2 PointerInGui() {
    // Input and screen space count y upwards, so y is flipped here: on a 600-pixel-high screen,
    // pointer y 580 becomes GUI y 20.
    Engine& e = Engine::Current();
    Vector2 p = e.input().pointerPosition();
    return {p.x, static_cast<float>(e.screen().height) - p.y};
}
}  // namespace

void GuiSystem::BeginFrame() {
    records_.clear();
    ResetLayout();
    // The position is kept until the next press, so a button held over several frames can still be
    // matched at release.
    if (Engine::Current().input().pointerDownThisFrame()) pressPosition_ = PointerInGui();
}

bool GuiSystem::Pressed(const Rect& r) const {
    if (!Engine::Current().input().pointerUpThisFrame()) return false;
    return r.Contains(PointerInGui()) && r.Contains(pressPosition_);
}

bool GuiSystem::Covers(Vector2 screen) const {
    Vector2 p{screen.x, static_cast<float>(Engine::Current().screen().height) - screen.y};
    // Labels and zero-sized rectangles never claim the pointer. The records stay in place until
    // the next BeginFrame, which lets this be asked between passes.
    for (const GuiRecord& r : records_)
        if (r.kind != GuiRecord::Label && r.rect.width > 0 && r.rect.height > 0 && r.rect.Contains(p)) return true;
    return false;
}

void GuiSystem::Insert(std::size_t at, GuiRecord r) {
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(std::min(at, records_.size())), std::move(r));
}

// ---- automatic layout ----------------------------------------------------------------------

void GuiSystem::ResetLayout() {
    groups_.clear();
    // The root group is vertical and must stay at index 0: Top() relies on a non-empty stack, and
    // both End calls refuse to remove it.
    groups_.push_back(Group{});
}

// An empty group applies the full leading margin; otherwise the larger facing margin wins. With a
// cursor at 20, a last margin of 4 and a lead of 6, the item starts at 26.
float GuiSystem::NextStart(const Group& g, int lead) {
    return g.empty ? g.cursor + static_cast<float>(lead) : g.cursor + static_cast<float>(std::max(g.lastMargin, lead));
}

void GuiSystem::Advance(Group& g, float start, float along, float across, int trail) {
    // The cursor stops before the trailing margin, which is stored separately so that the next
    // item can merge it with its own.
    g.cursor = start + along;
    g.across = std::max(g.across, across);
    g.lastMargin = trail;
    g.empty = false;
}

void GuiSystem::BeginHorizontal() {
    Group& parent = Top();
    Group g;
    g.horizontal = true;
    // The parent is not advanced until EndHorizontal, which computes the same start again from the
    // unchanged parent.
    float start = NextStart(parent, 0);
    g.origin = parent.horizontal ? Vector2{parent.origin.x + start, parent.origin.y} : Vector2{parent.origin.x, parent.origin.y + start};
    groups_.push_back(g);
}

void GuiSystem::BeginArea(Vector2 origin) {
    Group g;
    g.area = true;
    g.origin = origin;
    groups_.push_back(g);
}

void GuiSystem::EndArea() {
    // Searches down from the top for the nearest area; the resize then drops it and everything
    // above it. The enclosing group's cursor is untouched, so an area takes no space from the
    // outer flow.
    std::size_t i = groups_.size();
    while (i > 1 && !groups_[i - 1].area) --i;
    if (i <= 1) throw std::logic_error("GUILayout::EndArea without a matching BeginArea. Call BeginArea first.");
    groups_.resize(i - 1);
}

void GuiSystem::EndHorizontal() {
    if (groups_.size() < 2 || !Top().horizontal)
        throw std::logic_error("GUILayout::EndHorizontal without a matching BeginHorizontal. Call BeginHorizontal first.");
    // Copied because the pop destroys the original. The row's size already includes its outer
    // margins, so it joins the parent with margins of 0.
    Group g = Top();
    groups_.pop_back();
    Group& parent = Top();
    // The group's size: its cells with their outer margins.
    float width = g.empty ? 0 : g.cursor + static_cast<float>(g.lastMargin);
    float height = g.across;
    float start = NextStart(parent, 0);
    if (parent.horizontal) Advance(parent, start, width, height, 0);
    else Advance(parent, start, height, width, 0);
}

Rect GuiSystem::LayoutCell(const GUIStyle& style, Vector2 contentSize, const std::vector<GUILayoutOption>& options) {
    float w = contentSize.x + static_cast<float>(style.padding.horizontal());
    float h = contentSize.y + static_cast<float>(style.padding.vertical());
    for (const GUILayoutOption& o : options) {
        // A fixed size replaces content plus padding rather than adding to it; negatives become 0,
        // and the last option of a type wins.
        if (o.type == GUILayoutOption::FixedWidth) w = std::max(0.0f, o.value);
        if (o.type == GUILayoutOption::FixedHeight) h = std::max(0.0f, o.value);
    }
    const RectOffset& m = style.margin;
    Group& g = Top();
    Rect r;
    if (g.horizontal) {
        float start = NextStart(g, m.left);
        r = {g.origin.x + start, g.origin.y + static_cast<float>(m.top), w, h};
        Advance(g, start, w, static_cast<float>(m.top) + h + static_cast<float>(m.bottom), m.right);
    } else {
        float start = NextStart(g, m.top);
        r = {g.origin.x + static_cast<float>(m.left), g.origin.y + start, w, h};
        Advance(g, start, h, static_cast<float>(m.left) + w + static_cast<float>(m.right), m.bottom);
    }
    return r;
}

// ---- textures ------------------------------------------------------------------------------

const Texture2D& Texture2D::blackTexture() {
    static const Texture2D black{"black", 1, 1, Color::black()};
    return black;
}

const Texture2D& Texture2D::whiteTexture() {
    static const Texture2D white{"white", 1, 1, Color::white()};
    return white;
}

// ---- facades -------------------------------------------------------------------------------

namespace {
GuiSystem& Gui() { return Engine::Current().gui(); }

// Rough size of `text` drawn in `style`: half an em per character, 1.2 em per line.
Vector2 TextSize(const std::string& text, const GUIStyle& style) {
    // The widest line sets the width: "ab\ncde" at size 14 gives 21 by 33.6 pixels. Empty text
    // still counts as one line high.
    std::size_t longest = 0, current = 0, lines = 1;
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if ((c & 0xC0) != 0x80) {  // count code points, not UTF-8 continuation bytes
            longest = std::max(longest, ++current);
        }
    }
    float em = static_cast<float>(style.effectiveFontSize());
    return {0.5f * em * static_cast<float>(longest), 1.2f * em * static_cast<float>(lines)};
}
}  // namespace

GUISkin& GUI::skin() { return Gui().skin(); }

bool GUI::Button(const Rect& rect, const Texture2D& image) {
    GuiSystem& g = Gui();
    const GUIStyle& s = g.skin().button;
    // The record holds its own copy of the style, so later skin changes don't affect it.
    g.Add({GuiRecord::Button, rect, "", image.color, s.fontSize, s, image.name});
    return g.Pressed(rect);
}

bool GUI::Button(const Rect& rect, const std::string& text) {
    GuiSystem& g = Gui();
    const GUIStyle& s = g.skin().button;
    g.Add({GuiRecord::Button, rect, text, s.textColor, s.fontSize, s, ""});
    return g.Pressed(rect);
}

void GUI::Label(const Rect& rect, const std::string& text) {
    GuiSystem& g = Gui();
    const GUIStyle& s = g.skin().label;
    g.Add({GuiRecord::Label, rect, text, s.textColor, s.fontSize, s, ""});
}

GUILayoutOption GUILayout::Width(float width) { return {GUILayoutOption::FixedWidth, width}; }
GUILayoutOption GUILayout::Height(float height) { return {GUILayoutOption::FixedHeight, height}; }
void GUILayout::BeginHorizontal() { Gui().BeginHorizontal(); }
void GUILayout::EndHorizontal() { Gui().EndHorizontal(); }
// Only the corner is passed on; the area's width and height have no effect on layout.
void GUILayout::BeginArea(const Rect& area) { Gui().BeginArea({area.x, area.y}); }
void GUILayout::EndArea() { Gui().EndArea(); }

void GUILayout::Label(const std::string& text, const GUIStyle& style, const std::vector<GUILayoutOption>& options) {
    GuiSystem& g = Gui();
    // LayoutCell advances the flow, so it must run exactly once per label.
    Rect r = g.LayoutCell(style, TextSize(text, style), options);
    g.Add({GuiRecord::Label, r, text, style.textColor, style.fontSize, style, ""});
}

void GUILayout::Label(const std::string& text, const std::vector<GUILayoutOption>& options) { Label(text, Gui().skin().label, options); }

}  // namespace engine
