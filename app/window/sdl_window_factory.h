// app/window/sdl_window_factory.h — the SDL window as the command line's window platform.
#pragma once

#include <memory>
#include <string>

#include "app/cli.h"

namespace app {

// Opens the SDL window for `options`; null with `error` set when it cannot.
std::unique_ptr<engine::Platform> OpenSdlWindow(engine::Engine& e, const PlayOptions& options, std::string& error);

}  // namespace app
