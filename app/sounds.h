// app/sounds.h — the game's sound effects, synthesised in code from their rows of the sound table
// (presentation/sound_effects.h).
//
// Short mono clips at 44.1 kHz: a quick rising "drop" bloop, two soft falling "fail" notes, a
// rising three-note "level completed" chime and, for `Negative`, the knock chain's percussive
// wooden knock (a struck click and a body that dies within a few tens of milliseconds; played at
// rising pitches in a knock chain). Every clip starts and ends at zero along a soft ramp, so it
// never clicks. No sample files.
//
// The background music is a quiet loop of the same voices: four soft chords (I, vi, IV, V) held
// as a pad over a low note each, with a gentle arpeggio of their tones, every note ending within
// the loop so it repeats without a seam. MusicLoop makes it once per process and keeps it;
// MusicLoopMaker makes the same samples a voice at a time, so a frame that makes it never
// waits for the whole loop.
#pragma once

#include <cstddef>
#include <vector>

#include "presentation/sound_effects.h"
#include "presentation/sound_manager.h"

namespace app {

// The samples of effect `type` at `sampleRate`, each in [-1, 1].
std::vector<float> SynthesizeEffect(presentation::SoundType type, int sampleRate = 44100);

// The background loop's sample rate and its samples, each in [-1, 1] (made on the first call).
inline constexpr int kMusicSampleRate = 22050;
const std::vector<float>& MusicLoop();

// The background loop made a voice at a time: Step adds the next one (a held chord tone takes a
// few milliseconds) and says whether the loop is whole; Take hands the finished samples over.
class MusicLoopMaker {
public:
    MusicLoopMaker();
    bool Step();
    bool done() const { return next_ == voices_.size(); }
    // The loop, each sample in [-1, 1]; only once done.
    std::vector<float> Take();

private:
    std::vector<presentation::SoundVoice> voices_;
    std::size_t next_ = 0;
    std::vector<float> out_;
};

}  // namespace app
