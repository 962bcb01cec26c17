/*
 * Adapts the SDL window to the frame driver interface. The factory opens the window from the play
 * options before handing the driver out, and the per-frame calls then pass straight through to it.
 */
#include "app/window/sdl_driver.h"

#include <cstdlib>

#include "engine/platform/sdl/sdl_window.h"

namespace app {

namespace {

class SdlDriver : public FrameDriver {
public:
    bool Open(engine::Engine& e, const PlayOptions& o, std::string& error) {
        engine::sdl::WindowConfig c;
        c.width = o.width;
        c.height = o.height;
        // An unset or empty variable leaves the config's own font path in place.
        if (const char* f = std::getenv("KNOCKBLOCK_FONT"); f && *f) c.fontPath = f;
        if (const char* f = std::getenv("KNOCKBLOCK_BOLD_FONT"); f && *f) c.boldFontPath = f;
        // Screenshots and benchmarks render at exactly the size asked for, without waiting for
        // the display's refresh.
        bool offscreen = !o.screenshot.empty() || o.benchFrames > 0;
        c.exactSize = offscreen;
        c.vsync = !offscreen;
        // Differs from vsync for a screenshot without a benchmark: exact size, no vsync, but the
        // frame rate is still held.
        c.holdFrameRate = o.benchFrames == 0;  // a benchmark measures frames as fast as they come
        return window_.Open(e, c, error);
    }
    bool BeginFrame(engine::Engine& e) override { return window_.PollEvents(e); }
    double FrameDelta() override { return window_.FrameDelta(); }
    void EndFrame(engine::Engine& e) override { window_.Present(e); }
    double LastDrawCpuMs() override { return window_.LastDrawCpuMs(); }
    bool Screenshot(const std::string& path, std::string& error) override { return window_.Screenshot(path, error); }

private:
    engine::sdl::SdlWindow window_;
};

}  // namespace

std::unique_ptr<FrameDriver> MakeSdlDriver(engine::Engine& e, const PlayOptions& o, std::string& error) {
    auto d = std::make_unique<SdlDriver>();
    // On failure the half-made driver is destroyed here, and the caller gets null with the
    // window's error text.
    if (!d->Open(e, o, error)) return nullptr;
    return d;
}

}  // namespace app
