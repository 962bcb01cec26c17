// engine/input/input.h — input state for one frame.
//
// The platform (or a test) sets the pointer position, the pointer button and key presses
// between frames; BeginFrame turns them into this frame's state: pointer down / held / up
// edges and the keys pressed in this frame. One pointer is followed unless multi-touch is on
// (the mouse, or the first touch). Screen pixels with the origin at the bottom left.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

enum class KeyCode : int {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F1,
    F2,
    F3,
    Count
};
// "A" -> KeyCode::A, "space" -> Space, ...; None when unknown.
KeyCode KeyFromName(const char* name);

class InputState {
public:
    // ---- set by the platform or a test between frames ----
    void SetPointerPosition(Vector2 p) { pointer_ = p; }
    void SetPointerDown(bool down) { buttonNext_ = down; }
    void PressKey(KeyCode k) { keysQueued_.push_back(k); }
    void SetScroll(Vector2 s) { scrollNext_ = s; }
    void SetTouchCount(int n) { touchCount_ = n; }

    // ---- frame ----
    void BeginFrame();

    // ---- read by game code ----
    Vector2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return button_; }
    bool pointerDownThisFrame() const { return downEdge_; }
    bool pointerUpThisFrame() const { return upEdge_; }
    bool KeyDown(KeyCode k) const { return keys_[static_cast<std::size_t>(k)]; }
    Vector2 scroll() const { return scroll_; }
    bool multiTouchEnabled = true;
    int touchCount() const { return touchCount_; }

private:
    Vector2 pointer_;
    bool button_ = false, buttonNext_ = false;
    bool downEdge_ = false, upEdge_ = false;
    std::vector<KeyCode> keysQueued_;
    std::array<bool, static_cast<std::size_t>(KeyCode::Count)> keys_{};
    Vector2 scroll_, scrollNext_;
    int touchCount_ = 0;
};

// Facade over the current engine's input.
namespace Input {
Vector3 mousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetKeyDown(KeyCode key);
Vector2 mouseScrollDelta();
bool multiTouchEnabled();
void SetMultiTouchEnabled(bool on);
int touchCount();
}  // namespace Input

}  // namespace engine
