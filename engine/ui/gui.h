// engine/ui/gui.h — the immediate-mode GUI pass.
//
// Components draw in OnGUI (frame step 8). Headless, the pass records what was drawn — labels
// and buttons with their rectangles and texts — so tests can read it; the window front end
// draws the same records. A button reports a press when the pointer went up inside its
// rectangle in this frame after going down inside it. The GUI is drawn above every canvas, so
// it also comes first for the pointer: a press that starts on a button or box of the last pass
// reaches no UI element (EventSystem asks Covers).
//
// Automatic layout (GUILayout): cells flow top to bottom from the top left corner of the
// screen, through the whole pass; a horizontal group places its cells left to right and then
// takes one row of the flow; an area (BeginArea) starts a flow of its own at another corner.
// Neighbouring cells are kept apart by the larger of their facing
// margins. A cell is as large as its fixed width and height options say, or else as large as
// its text (an estimate from the font size) plus its style's padding. Groups left open at the
// end of a pass are dropped at the next. Styles (GUIStyle) carry a font size and four spacing
// rectangles (border, padding, margin, overflow); the skin (GUI::skin()) holds the default
// label, button and box styles of the current engine. Depends on input and the screen size.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/ui/ui.h"

namespace engine {

// ---- styles, textures, layout options --------------------------------------------------------

// Four pixel distances: left, right, top, bottom.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

// How a GUI cell's text and background are drawn.
struct GUIStyle {
    int fontSize = 0;  // 0: the front end's default size (kDefaultFontSize)
    RectOffset border, padding, margin, overflow;
    Color textColor = Color::white();
    static constexpr int kDefaultFontSize = 14;
    // The font size that is drawn: fontSize, or the default size when it is 0.
    int effectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
    bool operator==(const GUIStyle&) const = default;
};

// The default styles of the immediate-mode GUI.
struct GUISkin {
    GUIStyle label{0, {}, {2, 2, 1, 2}, {4, 4, 4, 4}, {}, Color::white()};
    GUIStyle button{0, {6, 6, 6, 4}, {6, 6, 3, 3}, {4, 4, 4, 4}, {}, Color::white()};
    GUIStyle box{0, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, {}, Color::white()};
};

// A flat-coloured texture, as the GUI draws it.
struct Texture2D {
    std::string name;
    int width = 1, height = 1;
    Color color = Color::white();
    // The engine's plain opaque black texture, named "black".
    static const Texture2D& blackTexture();
    // The engine's plain white texture, named "white".
    static const Texture2D& whiteTexture();
};

// A size rule for one automatically laid-out cell.
struct GUILayoutOption {
    enum Type { FixedWidth, FixedHeight } type;
    float value;
    bool operator==(const GUILayoutOption&) const = default;
};

struct GuiRecord {
    enum Kind { Label, Button, Box } kind;
    Rect rect;  // GUI pixels: origin top left, y down
    std::string text;
    Color color;
    int fontSize = 0;
    GUIStyle style;       // the style the cell was drawn with
    std::string texture;  // a button's or box's texture name; empty when it shows text only
};

class GuiSystem {
public:
    // Clears the records and notes where the pointer went down this frame, if it did.
    void BeginFrame();
    const std::vector<GuiRecord>& records() const { return records_; }
    void Add(GuiRecord r) { records_.push_back(std::move(r)); }
    // True when a press completed inside `r` (GUI pixels) this frame.
    bool Pressed(const Rect& r) const;
    // True when a button or box of the last pass covers `screen` (screen pixels, origin bottom
    // left): the pointer there belongs to the GUI, and the UI event system gives it to nobody.
    bool Covers(Vector2 screen) const;
    // Puts `r` at position `at` of the records (drawn before the ones after it; at most the end).
    void Insert(std::size_t at, GuiRecord r);

    // ---- automatic layout (see the header) ----
    // Opens a group whose cells are placed left to right.
    void BeginHorizontal();
    // Closes the innermost horizontal group; one without a matching Begin is a programming error.
    void EndHorizontal();
    // Places a cell of `style` around content of `contentSize` pixels (before padding), applying
    // `options`, and returns its rectangle in GUI pixels.
    Rect LayoutCell(const GUIStyle& style, Vector2 contentSize, const std::vector<GUILayoutOption>& options);
    // Opens an area whose cells flow top to bottom from `origin` (GUI pixels) instead of the
    // screen's top left corner; its size does not clip.
    void BeginArea(Vector2 origin);
    // Closes the innermost area (with the groups left open inside it); one without a matching
    // Begin is a programming error.
    void EndArea();
    // Depth of open horizontal groups and areas.
    int openGroups() const { return static_cast<int>(groups_.size()) - 1; }
    // The default styles.
    GUISkin& skin() { return skin_; }

private:
    struct Group {
        bool horizontal = false;
        bool area = false;
        Vector2 origin;      // top left corner of the group's content
        float cursor = 0;    // end of the last cell along the flow
        float across = 0;    // the group's size across the flow (margins included)
        int lastMargin = 0;  // the trailing margin of the last cell
        bool empty = true;
    };
    Group& Top() { return groups_.back(); }
    // Where a new item with leading margin `lead` starts along the flow of `g`.
    static float NextStart(const Group& g, int lead);
    // Takes `size` (along, across) from `g` at `start`, with trailing margin `trail`.
    static void Advance(Group& g, float start, float along, float across, int trail);
    void ResetLayout();

    std::vector<GuiRecord> records_;
    std::vector<Group> groups_{Group{}};
    GUISkin skin_;
    Vector2 pressPosition_{-1e9f, -1e9f};  // where the pointer last went down (GUI pixels)
};

// ---- facades over the current engine's GUI pass (call them from OnGUI) ----------------------
namespace GUI {
// The current engine's skin.
GUISkin& skin();
// Draws a button over `rect` (GUI pixels) showing `image`; true when it was pressed this pass.
bool Button(const Rect& rect, const Texture2D& image);
// Draws a button over `rect` showing `text`; true when it was pressed this pass.
bool Button(const Rect& rect, const std::string& text);
// Draws `text` in `rect` with the skin's label style.
void Label(const Rect& rect, const std::string& text);
}  // namespace GUI

namespace GUILayout {
// A fixed width / height option for a laid-out cell.
GUILayoutOption Width(float width);
GUILayoutOption Height(float height);
void BeginHorizontal();
void EndHorizontal();
// Cells between these flow from the top left corner of `area` (GUI pixels).
void BeginArea(const Rect& area);
void EndArea();
// Lays out and draws a label cell with `text` in `style`, sized by `options`.
void Label(const std::string& text, const GUIStyle& style, const std::vector<GUILayoutOption>& options = {});
// The same with the skin's label style.
void Label(const std::string& text, const std::vector<GUILayoutOption>& options = {});
}  // namespace GUILayout

}  // namespace engine
