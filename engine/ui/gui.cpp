#include "engine/ui/gui.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace engine {

void GuiSystem::BeginFrame() { records_.clear(); }

bool GuiSystem::Pressed(const Rect& r) const {
    InputState& in = Engine::Current().input();
    if (!in.pointerUpThisFrame()) return false;
    float h = static_cast<float>(Engine::Current().screen().height);
    Vector2 p = in.pointerPosition();
    return r.Contains({p.x, h - p.y});
}

}  // namespace engine
