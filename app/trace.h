// app/trace.h — the observable events of a run, one JSON object per line.
//
// After every frame the trace writer looks at what the frame changed and writes one line per
// event, each with "event" and "t" (game time): scene_start (level, boss), move (left), sound
// (type, pitch), haptic (preset), analytics (call, level), log (text), setting (key, value),
// panel (name), reload. A PlayLog prints a short readable summary of each level instead.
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
    std::size_t sounds_ = 0, haptics_ = 0, analytics_ = 0, logs_ = 0;
    int moves_ = -1;
    bool win_ = false, lose_ = false, ask_ = false;
    int loads_ = 0;
};

}  // namespace app
