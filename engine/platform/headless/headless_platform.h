// engine/platform/headless/headless_platform.h — the null platform: frames without a window.
//
// Tests, benchmarks and the headless runner step the engine with nothing drawn, played or
// shown: input comes from whoever writes Engine::input() (the bot, an input script, a test),
// the clock steps its fixed 1/60 s, sounds and haptic presets are reported to the engine's
// listeners and go nowhere else. It never closes by itself. Owns nothing.
#pragma once

#include "engine/platform/platform.h"

namespace engine {

class HeadlessPlatform final : public Platform {
public:
    // Always true: there is no window to close.
    bool BeginFrame(Engine&) override { return true; }
    // Negative: the clock's fixed step.
    double FrameDelta() override { return -1; }
    // Does nothing.
    void EndFrame(Engine&) override {}
};

}  // namespace engine
