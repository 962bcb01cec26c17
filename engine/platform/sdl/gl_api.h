// engine/platform/sdl/gl_api.h — the OpenGL entry points the renderer uses, for both builds.
//
// The window build draws through desktop OpenGL 3.3 core; the web build through WebGL 2, which
// is OpenGL ES 3.0. The renderer keeps to the calls and shader features both have; this header
// picks the right system headers and smooths the two differences it meets: the depth clear
// call's name and the shaders' version line. Owns nothing.
#pragma once

#include <string>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define KB_GLES 1
// ES has only the float form of the depth clear value.
#define glClearDepth(d) glClearDepthf(static_cast<GLfloat>(d))
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace engine::sdl {

// The shader text for the current context: shaders are written for "#version 330 core"; on
// ES 3.0 that first line becomes "#version 300 es" (the rest is inside the shared subset).
inline std::string GlslForContext(const char* source) {
    std::string s = source;
#ifdef KB_GLES
    const std::string desktop = "#version 330 core";
    if (s.compare(0, desktop.size(), desktop) == 0) s.replace(0, desktop.size(), "#version 300 es");
#endif
    return s;
}

}  // namespace engine::sdl
