// app/sounds.h — the game's four sound effects, synthesised in code.
//
// Short mono clips at 44.1 kHz: a quick rising "drop" bloop, two soft falling "fail" notes, a
// rising three-note "level completed" chime and a percussive wooden "knock" (a struck click
// and a body that dies within a few tens of milliseconds; played at rising pitches in a knock
// chain). Every clip starts and ends at zero along a soft ramp, so it never clicks. No sample
// files.
#pragma once

#include <vector>

namespace app {

enum class Effect { Drop, Fail, LevelCompleted, Knock };
// The samples of effect `e` at `sampleRate`, each in [-1, 1].
std::vector<float> SynthesizeEffect(Effect e, int sampleRate = 44100);

}  // namespace app
