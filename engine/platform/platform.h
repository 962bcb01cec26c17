// engine/platform/platform.h — the seam between the engine and the machine it runs on.
//
// A platform runs the engine's frames somewhere: the headless runner (engine/platform/headless:
// no window, the clock's fixed step), the desktop window (engine/platform/sdl: SDL2 + OpenGL)
// and the browser page (engine/platform/web: WebGL 2). A new platform (a phone) derives from
// Platform, gives itself an Open(Engine&, its own config, error) and touches the engine only
// through these hooks:
//   - input and screen: BeginFrame feeds the frame's pointer, touches and keys into
//     Engine::input() and keeps Engine::screen() at the drawing size;
//   - time: FrameDelta gives the seconds the frame's Engine::Step advances the clock by
//     (real time in a window; negative for the clock's fixed step);
//   - drawing: EndFrame draws the stepped frame, after Engine::Step, so the frame's GUI records
//     are complete (Engine::SetRenderHook stays free for a platform that must draw inside the
//     frame, before the GUI pass);
//   - sound and haptics: ConnectOutputs hands the engine the platform's mixer, its global
//     pause and its haptic output; DisconnectOutputs takes them back before the platform goes.
//     The platform's mixer reads the clips it plays (it does not own them) while they sound:
//     whoever owns the clips calls StopSound before they go, and the platform then never
//     reads a clip again.
// The frame loop that owns the platform (the command line's, the page's animation frame) runs
//   platform.BeginFrame(e) -> e.Step(platform.FrameDelta()) -> platform.EndFrame(e)
// once per frame, and stops when BeginFrame returns false.
// State: none here; each platform owns its context, device and event queue.
// Depends on: engine/core/engine.h, engine/audio, engine/services/haptics.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/services/haptics.h"

namespace engine {

class Platform {
public:
    virtual ~Platform() = default;
    // Feeds this frame's events into `e`'s input and screen size; false once the user closed it.
    virtual bool BeginFrame(Engine& e) = 0;
    // Seconds for this frame's Engine::Step: real time since the previous frame, or negative
    // for the clock's fixed step.
    virtual double FrameDelta() = 0;
    // Draws the stepped frame and shows it (waiting for the frame rate where the platform holds one).
    virtual void EndFrame(Engine& e) = 0;
    // CPU time the last EndFrame spent drawing, in milliseconds; negative when not measured.
    virtual double LastDrawCpuMs() const { return -1; }
    // Writes a PNG of the last frame; false with `error` set when it cannot (a platform that
    // draws nothing always says so).
    virtual bool Screenshot(const std::string& /*path*/, std::string& error) {
        error = "this platform draws no frames";
        return false;
    }
    // Silences every sound now and for good, and unhooks the platform's outputs from `e` (sounds
    // and presets are still reported, never played). On return no clip the platform was given
    // is read again, so their owner may free them. Safe to call more than once.
    virtual void StopSound(Engine& e);
};

// What a platform plays the engine's sounds and haptic presets on.
struct PlatformOutputs {
    std::function<void(const AudioClip* clip, float pitch, float volume)> sound;  // mixes a one-shot in
    std::function<void(bool paused)> pause;                                       // holds or releases all sound
    std::function<void(HapticPreset preset)> haptic;                              // plays or shows a preset
    std::function<void(const AudioClip* clip, float volume)> music;               // loops a clip (null: stops)
};

// Hooks `outputs` into `e`'s audio and haptics, and tells `pause` whether the global pause is on.
inline void ConnectOutputs(Engine& e, PlatformOutputs outputs) {
    if (outputs.pause) outputs.pause(e.audio().paused());
    e.audio().SetOutput(std::move(outputs.sound));
    e.audio().SetPauseOutput(std::move(outputs.pause));
    e.haptics().SetOutput(std::move(outputs.haptic));
    e.audio().SetMusicOutput(std::move(outputs.music));
}

// Unhooks every platform output from `e`: sounds and presets are still reported, never played.
inline void DisconnectOutputs(Engine& e) {
    e.audio().SetOutput({});
    e.audio().SetPauseOutput({});
    e.haptics().SetOutput({});
    e.audio().SetMusicOutput({});
}

// A platform whose sounds never outlive the call that hands them over (or that has none) needs
// nothing more than the unhooking.
inline void Platform::StopSound(Engine& e) { DisconnectOutputs(e); }

}  // namespace engine
