// engine/platform/sdl/sdl_window.h — the window front end: an SDL2 window with an OpenGL 3.3
// core context, mouse and touch as the one pointer, keys, the real frame clock, sound through
// SDL's audio device, and the renderer.
//
// The window is portrait (1080 x 1920 reference, scaled to fit the display, resizable); the
// engine's screen size follows the drawable size. Mouse and the first finger both drive the
// engine's pointer (origin bottom left). Every one-shot play the engine asks for is mixed in
// (overlapping, resampled by its pitch) on SDL's audio thread, reading the clip's samples in
// place: the clips must stay until StopSound (or the window's end); the global pause silences
// the device. Esc and Q close the window. A haptic preset shows as a brief pulse at the screen's edge. It is one
// implementation of engine::Platform (engine/platform/platform.h).
#pragma once

#include <memory>
#include <string>

#include "engine/platform/platform.h"

namespace engine::sdl {

struct WindowConfig {
    int width = 1080, height = 1920;  // reference size, scaled down to fit the display
    std::string title = "Knockblock";
    std::string fontPath;      // empty: the system's DejaVu Sans
    std::string boldFontPath;  // empty: the system's DejaVu Sans Bold
    bool vsync = true;
    bool holdFrameRate = true;  // sleep to the engine's target frame rate when vsync is off
    bool hidden = false;        // for off-screen runs (screenshots, benchmarks)
    bool exactSize = false;     // keep width x height even when larger than the display
};

class SdlWindow final : public Platform {
public:
    SdlWindow();
    ~SdlWindow() override;
    // Opens the window and wires audio and haptics into `e`; false with `error` set. A display
    // that does not answer within two seconds, or one SDL can only stand in for (its offscreen
    // or dummy driver, unless SDL_VIDEODRIVER asks for it), opens no window. Without an audio
    // device the window plays silently: the sound libraries' own messages are not shown, and
    // one info line of the engine's log says that sound is off.
    bool Open(Engine& e, const WindowConfig& config, std::string& error);
    // Feeds this frame's events into the engine's input; false once the window is closed.
    bool BeginFrame(Engine& e) override;
    // Seconds since the previous call (a stall counts as at most 0.1 s).
    double FrameDelta() override;
    // Draws the scene and shows it; waits to hold the target frame rate when vsync is off.
    void EndFrame(Engine& e) override;
    // CPU time this thread spent drawing in the last EndFrame (the scene walk and the GL calls,
    // without the buffer swap), in milliseconds.
    double LastDrawCpuMs() const override;
    // Writes the last drawn frame as a PNG.
    bool Screenshot(const std::string& path, std::string& error) override;
    // Closes the audio device and drops every voice playing: no clip is read after it returns,
    // and the window stays silent from then on.
    void StopSound(Engine& e) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
