// engine/ui/gui.h — the immediate-mode GUI pass.
//
// Components draw in OnGUI (frame step 8). Headless, the pass records what was drawn — labels
// and buttons with their rectangles and texts — so tests can read it; the window front end
// draws the same records. A button reports a press when the pointer went up inside its
// rectangle in this frame after going down inside it.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/ui/ui.h"

namespace engine {

struct GuiRecord {
    enum Kind { Label, Button, Box } kind;
    Rect rect;  // GUI pixels: origin top left, y down
    std::string text;
    Color color;
    int fontSize = 0;
};

class GuiSystem {
public:
    void BeginFrame();
    const std::vector<GuiRecord>& records() const { return records_; }
    void Add(GuiRecord r) { records_.push_back(std::move(r)); }
    // True when a press completed inside `r` (GUI pixels) this frame.
    bool Pressed(const Rect& r) const;

private:
    std::vector<GuiRecord> records_;
};

}  // namespace engine
