#include "app/window/sdl_window_factory.h"

#include <cstdlib>
#include <filesystem>

#include "engine/platform/sdl/sdl_window.h"

namespace app {

namespace fs = std::filesystem;

std::unique_ptr<engine::Platform> OpenSdlWindow(engine::Engine& e, const PlayOptions& o, std::string& error) {
    engine::sdl::WindowConfig c;
    c.width = o.width;
    c.height = o.height;
    // The fonts installed with the assets, else the system's (the window's default).
    const fs::path fonts = fs::path(e.application().assetsPath) / "fonts";
    std::error_code ec;
    if (fs::is_regular_file(fonts / "DejaVuSans.ttf", ec)) c.fontPath = (fonts / "DejaVuSans.ttf").string();
    if (fs::is_regular_file(fonts / "DejaVuSans-Bold.ttf", ec)) c.boldFontPath = (fonts / "DejaVuSans-Bold.ttf").string();
    if (const char* f = std::getenv("KNOCKBLOCK_FONT"); f && *f) c.fontPath = f;
    if (const char* f = std::getenv("KNOCKBLOCK_BOLD_FONT"); f && *f) c.boldFontPath = f;
    // Screenshots and benchmarks render at exactly the size asked for, without waiting for the
    // display's refresh.
    bool offscreen = !o.screenshot.empty() || o.benchFrames > 0;
    c.exactSize = offscreen;
    c.vsync = !offscreen;
    c.holdFrameRate = o.benchFrames == 0;  // a benchmark measures frames as fast as they come
    auto window = std::make_unique<engine::sdl::SdlWindow>();
    if (!window->Open(e, c, error)) return nullptr;
    return window;
}

}  // namespace app
