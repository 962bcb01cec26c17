// The renderer's shader programs on their error paths: when a shader fails to compile or a
// program fails to link, Init reports the error and leaves no shader or program object behind.
// The GL calls of program set-up are defined here as a counting stand-in, so the renderer
// runs without a display; the failing step is chosen per case.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/platform/sdl/gl_renderer.h"

namespace {

struct FakeGl {
    std::set<GLuint> shaders, programs;
    GLuint next = 1;
    int compiles = 0;
    int failCompileAt = -1;  // the n-th compile (from 0) fails
    bool failLink = false;
    std::set<GLuint> failed;
} gl;

}  // namespace

GLuint glCreateShader(GLenum) {
    gl.shaders.insert(gl.next);
    return gl.next++;
}
void glShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void glCompileShader(GLuint s) {
    if (gl.compiles++ == gl.failCompileAt) gl.failed.insert(s);
}
void glGetShaderiv(GLuint s, GLenum, GLint* out) { *out = gl.failed.count(s) ? GL_FALSE : GL_TRUE; }
void glGetShaderInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* log) { std::strncpy(log, "bad shader", size); }
void glDeleteShader(GLuint s) { gl.shaders.erase(s); }
GLuint glCreateProgram() {
    gl.programs.insert(gl.next);
    return gl.next++;
}
void glAttachShader(GLuint, GLuint) {}
void glLinkProgram(GLuint) {}
void glGetProgramiv(GLuint, GLenum, GLint* out) { *out = gl.failLink ? GL_FALSE : GL_TRUE; }
void glGetProgramInfoLog(GLuint, GLsizei size, GLsizei*, GLchar* log) { std::strncpy(log, "bad link", size); }
void glDeleteProgram(GLuint p) { gl.programs.erase(p); }

namespace {

TEST(GlPrograms, AFailedCompileOrLinkLeavesNoShaderOrProgramBehind) {
    struct Case {
        const char* what;
        int failCompileAt;
        bool failLink;
        const char* error;
    } cases[] = {
        {"the vertex shader fails", 0, false, "shader: bad shader"},
        {"the fragment shader fails", 1, false, "shader: bad shader"},
        {"the link fails", -1, true, "link: bad link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gl = FakeGl{};
        gl.failCompileAt = c.failCompileAt;
        gl.failLink = c.failLink;
        std::string error;
        {
            engine::sdl::GlRenderer renderer;
            EXPECT_FALSE(renderer.Init("no-font.ttf", "no-font.ttf", error));
        }
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(gl.shaders.empty()) << gl.shaders.size() << " shader(s) left";
        EXPECT_TRUE(gl.programs.empty()) << gl.programs.size() << " program(s) left";
    }
}

}  // namespace
