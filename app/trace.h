// app/trace.h — the observable events of a run, one JSON object per line.
//
// Every line has "event" and "t" (game time). The log, analytics, sound, haptic and setting
// lines are written the moment the service reports them, so within a frame they stand in the
// order things happened; after every frame the writer looks at what the frame changed and adds
// the move and panel lines; after a scene load, the reload and scene_start lines. Events and
// their fields: scene_start (level, boss), reload, move (left), sound (type, pitch, heard),
// haptic (preset), analytics (call, level, and name for a named event), log (level, text),
// setting (key, value), panel (name), stars (stars, best), music (playing); a scene_start of a
// side level (a replay, the daily puzzle) adds side and title. docs/trace.md describes each. A PlayLog prints a short
// readable summary of each level instead.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "engine/core/engine.h"

namespace app {

class TraceWriter {
public:
    // Writes lines through `out` (one JSON object each, without the newline).
    TraceWriter(engine::Engine& e, std::function<void(const std::string&)> out);
    ~TraceWriter();
    // Call after every Engine::Step.
    void Poll();
    // Called by the engine after each scene load.
    void OnSceneLoaded();

private:
    void Emit(const std::string& json);
    engine::Engine& e_;
    std::function<void(const std::string&)> out_;
    int logListener_ = 0, soundListener_ = 0, hapticListener_ = 0, analyticsListener_ = 0;
    int moves_ = -1;
    long applied_ = -1;  // moves on the board's history at the last poll
    bool win_ = false, lose_ = false, ask_ = false, map_ = false;
    bool starsShown_ = false;  // the stars of this scene's pass were written
    bool music_ = false;       // the music was playing at the last poll
    int loads_ = 0;
};

}  // namespace app
