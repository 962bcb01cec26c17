// engine/core/time.h — the frame clock.
//
// Game time is scaled by the time scale; unscaled time is not. Both are the same for the
// whole of one frame. Headless, every frame steps a fixed 1/60 s unless told otherwise.
// Internally seconds are kept in double so long runs stay exact; the facade hands out floats.
// Owned by the Engine; reached through the `Time` facade.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
public:
    // Starts a new frame that lasts `unscaledDelta` seconds of real time.
    void Advance(double unscaledDelta);

    double time = 0;          // game time since start (scaled)
    double unscaledTime = 0;  // real time since start
    double deltaTime = 0;     // this frame's scaled step
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    std::int64_t frameCount = 0;
    double fixedStep = 1.0 / 60.0;  // the headless frame length
    // The last frame advanced by fixedStep, not by real time (headless): game time then runs
    // as fast as the frames do, so work handed to another thread must be waited for to be
    // met at the same game time as where real time paces the frames.
    bool fixedSteps = true;
};

namespace Time {
float time();
float unscaledTime();
float deltaTime();
float unscaledDeltaTime();
float timeScale();
void SetTimeScale(float scale);
std::int64_t frameCount();
// Exact double-precision game time, for engine code that compares deadlines.
double timeAsDouble();
double unscaledTimeAsDouble();
}  // namespace Time

}  // namespace engine
