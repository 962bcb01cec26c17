// game/side_play.h — a scene that plays something else than the stored progress: a level passed
// before (a replay, chosen on the level map) or the daily puzzle.
//
// SidePlay is owned by whoever installs the game scene and outlives the scene loads, so a
// restart of a failed replay plays it again; the level flow reads it at every scene start and
// ends it when the side level is passed and left, or when the map's next level is chosen. It
// keeps the template to play and how to show it. Its plays move no stored progress and pay no
// money again (the daily puzzle pays once a day). Depends on game/calendar.h and Level.
#pragma once

#include <string>

#include "game/calendar.h"

namespace game {

class Level;

struct SidePlay {
    enum class Kind { None, Replay, Daily };
    Kind kind = Kind::None;
    Level* level = nullptr;  // the template to play (in the engine's template store)
    std::string title;       // the level title shown while it plays ("Level 4", "Daily 2027-01-03")
    Day day;                 // the daily puzzle's day

    bool active() const { return kind != Kind::None && level; }
    void End() { *this = {}; }
};

}  // namespace game
