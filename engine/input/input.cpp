/*
 * Turns input gathered between frames into a state that holds for one frame, and answers queries
 * from it. BeginFrame moves the queued button, keys and scroll into the current fields, and the
 * Input functions read these through the current Engine. Key names are translated separately,
 * without touching that state.
 */
#include "engine/input/input.h"

#include <cctype>
#include <string>

#include "engine/core/engine.h"

namespace engine {

void InputState::BeginFrame() {
    // The old value must be saved before it is overwritten, since the edges come from comparing
    // the two. Going from up to down sets downEdge_; if the button is still held at the next call,
    // both edges are false.
    bool was = button_;
    button_ = buttonNext_;
    downEdge_ = !was && button_;
    upEdge_ = was && !button_;
    // Clearing first makes a queued key read as down for one frame only; queuing it twice changes
    // nothing.
    keys_.fill(false);
    for (KeyCode k : keysQueued_) keys_[static_cast<std::size_t>(k)] = true;
    keysQueued_.clear();
    scroll_ = scrollNext_;
    scrollNext_ = {};
}

KeyCode KeyFromName(const char* name) {
    std::string n;
    // Lowercasing makes names case-insensitive; the unsigned char cast keeps negative chars out of
    // tolower, where they are undefined.
    for (const char* p = name; *p; ++p) n += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // Relies on consecutive letter codes: "c" gives A + 2.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
    if (n == "space") return KeyCode::Space;
    if (n == "return" || n == "enter") return KeyCode::Return;
    if (n == "escape" || n == "esc") return KeyCode::Escape;
    if (n == "backspace") return KeyCode::Backspace;
    if (n == "tab") return KeyCode::Tab;
    if (n == "left") return KeyCode::LeftArrow;
    if (n == "right") return KeyCode::RightArrow;
    if (n == "up") return KeyCode::UpArrow;
    if (n == "down") return KeyCode::DownArrow;
    if (n == "f1") return KeyCode::F1;
    if (n == "f2") return KeyCode::F2;
    if (n == "f3") return KeyCode::F3;
    return KeyCode::None;
}

namespace Input {
Vector3 mousePosition() {
    Vector2 p = Engine::Current().input().pointerPosition();
    return {p.x, p.y, 0};
}
// Only button 0 is tracked, so other numbers give false.
bool GetMouseButton(int b) { return b == 0 && Engine::Current().input().pointerHeld(); }
bool GetMouseButtonDown(int b) { return b == 0 && Engine::Current().input().pointerDownThisFrame(); }
bool GetMouseButtonUp(int b) { return b == 0 && Engine::Current().input().pointerUpThisFrame(); }
bool GetKeyDown(KeyCode k) { return Engine::Current().input().KeyDown(k); }
Vector2 mouseScrollDelta() { return Engine::Current().input().scroll(); }
bool multiTouchEnabled() { return Engine::Current().input().multiTouchEnabled; }
void SetMultiTouchEnabled(bool on) { Engine::Current().input().multiTouchEnabled = on; }
int touchCount() { return Engine::Current().input().touchCount(); }
}  // namespace Input

}  // namespace engine
