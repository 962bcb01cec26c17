/*
 * Advances the frame clock and forwards the Time and Application calls to the state held by the
 * current Engine. Apart from one process-wide quit flag, the facades store nothing, so their
 * answers follow whichever Engine is current.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace engine {

void Clock::Advance(double unscaledDelta) {
    // A negative step counts as zero, so neither clock runs backwards, though the frame is still
    // counted.
    if (unscaledDelta < 0) unscaledDelta = 0;
    unscaledDeltaTime = unscaledDelta;
    // The scale is read once here: a 0.02 s frame at scale 0.5 adds 0.01 s of game time.
    deltaTime = unscaledDelta * timeScale;
    unscaledTime += unscaledDelta;
    time += deltaTime;
    ++frameCount;
}

namespace Time {
float time() { return static_cast<float>(Engine::Current().clock().time); }
float unscaledTime() { return static_cast<float>(Engine::Current().clock().unscaledTime); }
float deltaTime() { return static_cast<float>(Engine::Current().clock().deltaTime); }
float unscaledDeltaTime() { return static_cast<float>(Engine::Current().clock().unscaledDeltaTime); }
float timeScale() { return static_cast<float>(Engine::Current().clock().timeScale); }
// A negative scale is stored as 0, which halts game time while unscaled time runs on. The current
// deltaTime stays as it is until the next Advance.
void SetTimeScale(float scale) { Engine::Current().clock().timeScale = scale < 0 ? 0 : scale; }
std::int64_t frameCount() { return Engine::Current().clock().frameCount; }
double timeAsDouble() { return Engine::Current().clock().time; }
double unscaledTimeAsDouble() { return Engine::Current().clock().unscaledTime; }
}  // namespace Time

namespace Application {
int targetFrameRate() { return Engine::Current().application().targetFrameRate; }
void SetTargetFrameRate(int fps) { Engine::Current().application().targetFrameRate = fps; }
const std::string& persistentDataPath() { return Engine::Current().application().persistentDataPath; }
const std::string& assetsPath() { return Engine::Current().application().assetsPath; }
bool isEditor() { return Engine::Current().application().isEditor; }
void Quit() { Engine::Current().application().quitRequested = true; }
std::atomic<bool>& QuitSignalled() {
    static std::atomic<bool> signalled{false};
    return signalled;
}
}  // namespace Application

}  // namespace engine
