// app/window/sdl_driver.h — the window front end as the command line's frame driver.
#pragma once

#include <memory>
#include <string>

#include "app/cli.h"

namespace app {

// Opens the SDL window for `options`; null with `error` set when it cannot.
std::unique_ptr<FrameDriver> MakeSdlDriver(engine::Engine& e, const PlayOptions& options, std::string& error);

}  // namespace app
