// engine/platform/sdl/gl_renderer.h — draws the running scene with OpenGL 3.3.
//
// What it draws, in order: the background (a quiet vertical gradient), the opaque boxes of
// every active mesh renderer (lit from above-front plus ambient, with a darker edge so
// neighbours separate, and a dark outline along the shape's edges where the renderer asks for
// one), arrow markers in white on the faces along their axis, then the transparent boxes sorted
// back to front by their centres' depth, each drawn back faces first and then its front faces
// with its markers on them (all in one instanced call), tested against the opaque boxes' depth
// and writing none (a faded block at alpha 0.4, a see-through stone at 0.3 really show what is
// behind them), then the UI canvases in draw order (rounded images with optional shadow and
// gradient, the game's small procedural icons, text through the font rasteriser), then the
// immediate-mode GUI records. Shaders stay inside the OpenGL ES 3.0 subset.
// Owns the GL objects and the text cache; needs a current GL context.
#pragma once

#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace engine::sdl {

class TextCache;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    // Compiles shaders and makes buffers; false with `error` set on failure.
    bool Init(const std::string& fontPath, const std::string& boldFontPath, std::string& error);
    // Draws one frame of `e`'s running scene into the current framebuffer of the given size.
    void Draw(Engine& e, int width, int height);
    // A brief pulse at the screen's edge (haptic feedback on a desktop), 0..1.
    void SetPulse(float strength) { pulse_ = strength; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float pulse_ = 0;
};

}  // namespace engine::sdl
