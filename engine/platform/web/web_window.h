// engine/platform/web/web_window.h — the browser front end: a WebGL 2 canvas, touch and mouse as
// the one pointer, keys, the page's frame clock, Web Audio and the Vibration API.
//
// The canvas fills the page; its drawing buffer follows the CSS size times the device pixel
// ratio (within a pixel budget), checked every frame, so resizes and rotation are followed. The first finger drives
// the engine's pointer (origin bottom left) like the mouse does, with the page's own scrolling,
// zooming and text selection held off. Pointer events are queued as they arrive and fed to the
// engine at the start of a frame, one press or release per frame, so a tap shorter than a frame
// is still seen. Sound plays through one Web Audio context, made on the first touch, click or
// key (browsers allow sound only after a gesture); the global pause silences it. A haptic
// preset becomes a short vibration where the browser has navigator.vibrate.
// It is one implementation of engine::Platform (engine/platform/platform.h).
// Owns the GL context, the renderer and the event queue.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/platform.h"

namespace engine::web {

struct WebConfig {
    std::string canvas = "#canvas";
    std::string fontPath = "/fonts/DejaVuSans.ttf";
    std::string boldFontPath = "/fonts/DejaVuSans-Bold.ttf";
    // The most pixels the drawing buffer holds (0: no limit). A screen with more (a 1440 x 3200
    // phone) gets a buffer of the same shape within it, which the browser scales to the page:
    // a phone fills a 1080 x 1920 buffer at 60 frames a second while a block is held.
    long pixelBudget = 1080L * 1920L;
};

class WebWindow final : public Platform {
public:
    WebWindow();
    ~WebWindow() override;
    // Makes the WebGL 2 context and wires input, audio and haptics into `e`; false with `error` set.
    bool Open(Engine& e, const WebConfig& config, std::string& error);
    // Follows the canvas size and feeds queued input into the engine; always true (the page
    // closes without telling).
    bool BeginFrame(Engine& e) override;
    // Seconds since the previous call (a stall counts as at most 0.1 s).
    double FrameDelta() override;
    // Draws the scene into the canvas (the page shows it when the frame returns).
    void EndFrame(Engine& e) override;
    // CSS pixels per drawing-buffer pixel (to place test touches).
    double CssPerPixel() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::web
