// The window front end and its display: a display that does not answer and one that SDL can
// only stand in for open no window (so the game runs headless instead of drawing nowhere), and
// Esc and Q close a real window. The last needs a display (run under xvfb-run).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl/sdl_window.h"

namespace {

// Sets (or, with nullopt, unsets) environment variables for the test's length.
class EnvGuard {
public:
    void Set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

engine::sdl::WindowConfig Small() {
    engine::sdl::WindowConfig c;
    c.width = 270;
    c.height = 480;
    c.hidden = true;
    return c;
}

TEST(SdlDisplay, ADisplayThatIsNotThereOrOnlyStoodInForOpensNoWindow) {
    struct Case {
        std::optional<std::string> display, wayland;
        const char* message;
    };
    const Case cases[] = {
        // No server on that display: found before SDL would wait for it.
        {":4711", std::nullopt, "the display DISPLAY=:4711 does not answer"},
        // A Wayland name that leads nowhere: SDL falls back to its off-screen driver.
        {std::nullopt, "kb-no-such-wayland-display", "no display to open (only SDL's offscreen driver started)"},
    };
    for (const Case& c : cases) {
        EnvGuard env;
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", c.wayland);
        env.Set("SDL_VIDEODRIVER", std::nullopt);
        env.Set("XDG_RUNTIME_DIR", "/tmp");
        engine::Engine e;
        engine::sdl::SdlWindow window;
        std::string error;
        EXPECT_FALSE(window.Open(e, Small(), error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(SdlDisplay, EscAndQCloseTheWindow) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_q}) {
        engine::Engine e;
        engine::sdl::SdlWindow window;
        std::string error;
        if (!window.Open(e, Small(), error)) GTEST_SKIP() << "no window could be opened: " << error;
        SDL_Event press{};
        press.type = SDL_KEYDOWN;
        press.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&press);
        EXPECT_TRUE(window.BeginFrame(e)) << "another key plays on";
        press.key.keysym.sym = key;
        SDL_PushEvent(&press);
        EXPECT_FALSE(window.BeginFrame(e)) << SDL_GetKeyName(key);
    }
}

}  // namespace
