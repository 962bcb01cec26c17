// app/sounds.h — the game's four sound effects, synthesised in code.
//
// Short mono clips at 44.1 kHz: a soft falling "drop", a low descending "fail", a rising
// three-note "level completed" chime and a short wooden "knock" (played at rising pitches in a
// knock chain). No sample files.
#pragma once

#include <vector>

namespace app {

enum class Effect { Drop, Fail, LevelCompleted, Knock };
std::vector<float> SynthesizeEffect(Effect e, int sampleRate = 44100);

}  // namespace app
