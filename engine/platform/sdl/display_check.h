// engine/platform/sdl/display_check.h — whether the display the environment names is there,
// before SDL is asked to open it.
//
// An X display (DISPLAY, without WAYLAND_DISPLAY) must accept a connection on its socket (the
// local one, in the file system or the abstract namespace, or TCP port 6000 + N of its host)
// within two seconds: the display libraries would otherwise wait minutes on a server that is
// gone or unreachable, or SDL would fall back to a driver that draws nowhere. SDL_VIDEODRIVER,
// when set, is taken as asked. Owns no state; POSIX sockets only.
#pragma once

#include <string>

namespace engine::sdl {

// "" when the display can be tried; otherwise why not, as "the display DISPLAY=:1 does not
// answer".
std::string DisplayProblem();

}  // namespace engine::sdl
