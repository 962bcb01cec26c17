// app/input_script.h — scripted input: one event per line, replayed at game times.
//
//   at SECONDS down X Y     pointer down at screen pixel (X, Y), origin bottom left
//   at SECONDS move X Y     pointer moves (held or not)
//   at SECONDS up           pointer released
//   at SECONDS key K        key K pressed in that frame (A..Z, 0..9, space, escape, ...)
//   at SECONDS press NAME   the named UI button tapped (down, then up the next frame)
//   # comment               blank lines and comments are ignored
// SECONDS is game time since the first scene start. X and Y are from 0 to kMaxScriptPixel; the
// player clamps them to the screen it plays on. A malformed line is refused with its line
// number and what is wrong.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/math/vector.h"

namespace app {

// The largest X or Y a script may give (the largest screen side).
constexpr double kMaxScriptPixel = 16384;

// `p` moved onto the screen: each coordinate clamped to 0 .. size - 1 (a NaN becomes 0).
engine::Vector2 ClampToScreen(engine::Vector2 p, const engine::ScreenInfo& screen);

struct ScriptEvent {
    enum Kind { Down, Move, Up, Key, Press } kind;
    double at = 0;
    engine::Vector2 point;
    engine::KeyCode key = engine::KeyCode::None;
    std::string name;
    int line = 0;
};

// Throws std::runtime_error("<source>:<line>: <problem>") for a malformed line.
std::vector<ScriptEvent> ParseInputScript(std::istream& in, const std::string& source);

// Plays the events. A `press` whose control is not showing (not active, shrunk to nothing as a
// closed panel is, or covered by another element at its centre) is skipped: the warning goes
// to the log and to `warn` when one is given.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events, std::function<void(const std::string&)> warn = {})
        : events_(std::move(events)), warn_(std::move(warn)) {}
    // Applies the events that are due at the coming frame's time; call before Engine::Step.
    void Act(engine::Engine& e);
    bool done() const { return next_ >= events_.size() && !releasePending_; }

private:
    std::vector<ScriptEvent> events_;
    std::function<void(const std::string&)> warn_;
    std::size_t next_ = 0;
    bool releasePending_ = false;
};

}  // namespace app
