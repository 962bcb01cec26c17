// presentation/sound_effects.h — the game's sound effects in one table.
//
// One row per `SoundType`, in enumeration order: the effect's name (the name of its clip, so
// also what traces and the audio record show), the SoundManager field that holds its clip, the
// haptic preset played with it, and the synthesis parameters its clip is made from (a few
// voices and an optional noise strike; app/sounds.cpp renders them). Adding an effect is an
// enumerator, its clip field and one row here; the scene's clips, the haptics and the names
// follow. Holds no state. Depends on the engine's audio clips and haptic presets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/services/haptics.h"
#include "presentation/sound_manager.h"

namespace presentation {

// ---- synthesis parameters ------------------------------------------------------------------

// One voice: partials of a base frequency gliding exponentially from f0 to f1, shaped by a soft
// attack, an exponential decay and a soft release over its last `release` seconds, so it starts
// and ends at zero. A voice of no length adds nothing (the unused voices of a row).
struct SoundVoice {
    double start = 0, length = 0;  // seconds into the clip, seconds long
    double f0 = 440, f1 = 440;     // Hz at the start and at the end
    double gain = 0.4;
    double attack = 0.004, decay = 6, release = 0.03;  // seconds, 1/s, seconds
    double partials[3] = {1.0, 0.0, 0.0};              // amplitudes of the 1st, 2nd and 3rd harmonic
};

// A struck click at the clip's start: noise from a fixed-seed generator, low-passed twice with
// `smoothing`, under the same envelope shape as a voice. A strike of no length adds nothing.
struct SoundStrike {
    double length = 0;  // seconds
    double gain = 0;
    double attack = 0, decay = 0, release = 0;
    double smoothing = 0;  // share of the step to the new sample each low-pass takes
    std::uint32_t seed = 0;
};

constexpr std::size_t kMaxSoundVoices = 3;

// ---- the table -----------------------------------------------------------------------------

struct SoundEffect {
    SoundType type;
    const char* name;
    engine::Ref<engine::AudioClip> SoundManager::*clip;
    engine::HapticPreset haptic;
    std::array<SoundVoice, kMaxSoundVoices> voices;
    SoundStrike strike;
};

inline constexpr SoundEffect kSoundEffects[] = {
    // A quick rising "bloop" as the block pops out of the cluster.
    {SoundType::Drop,
     "Drop",
     &SoundManager::dropSound,
     engine::HapticPreset::Success,
     {{{.length = 0.26, .f0 = 520, .f1 = 1040, .gain = 0.5, .attack = 0.006, .decay = 9, .release = 0.06, .partials = {1.0, 0.2, 0.0}}}},
     {}},
    // Two soft falling notes, in the range a phone speaker plays well.
    {SoundType::Fail,
     "Fail",
     &SoundManager::failSound,
     engine::HapticPreset::Failure,
     {{{.length = 0.32, .f0 = 440, .f1 = 415, .gain = 0.4, .attack = 0.01, .decay = 4, .release = 0.08, .partials = {1.0, 0.25, 0.12}},
       {.start = 0.28,
        .length = 0.55,
        .f0 = 349,
        .f1 = 311,
        .gain = 0.4,
        .attack = 0.01,
        .decay = 3,
        .release = 0.2,
        .partials = {1.0, 0.25, 0.12}}}},
     {}},
    // A rising three-note chime with a bell-like overtone, the last note left to ring.
    {SoundType::LevelCompleted,
     "LevelCompleted",
     &SoundManager::levelCompletedSound,
     engine::HapticPreset::Success,
     {{{.start = 0,
        .length = 0.32,
        .f0 = 523.25,
        .f1 = 523.25,
        .gain = 0.3,
        .attack = 0.004,
        .decay = 6,
        .release = 0.06,
        .partials = {1.0, 0.3, 0.08}},
       {.start = 0.12,
        .length = 0.32,
        .f0 = 659.25,
        .f1 = 659.25,
        .gain = 0.3,
        .attack = 0.004,
        .decay = 6,
        .release = 0.06,
        .partials = {1.0, 0.3, 0.08}},
       {.start = 0.24,
        .length = 0.62,
        .f0 = 783.99,
        .f1 = 783.99,
        .gain = 0.34,
        .attack = 0.004,
        .decay = 4,
        .release = 0.2,
        .partials = {1.0, 0.3, 0.08}}}},
     {}},
    // The knock chain's sound: a hollow wooden knock, two inharmonic partials that die within a
    // few tens of milliseconds, struck by a short band-limited click gone after ~10 ms.
    {SoundType::Negative,
     "Negative",
     &SoundManager::negativeSound,
     engine::HapticPreset::Warning,
     {{{.length = 0.09, .f0 = 620, .f1 = 560, .gain = 0.45, .attack = 0.0015, .decay = 48, .release = 0.02},
       {.length = 0.09, .f0 = 1390, .f1 = 1330, .gain = 0.22, .attack = 0.0015, .decay = 80, .release = 0.02}}},
     {.length = 0.02, .gain = 0.9, .attack = 0.0015, .decay = 420, .release = 0.004, .smoothing = 0.35, .seed = 0x2545F491u}},
};

// Row i describes the SoundType of value i.
constexpr bool SoundEffectsInTypeOrder() {
    for (std::size_t i = 0; i < std::size(kSoundEffects); ++i)
        if (static_cast<std::size_t>(kSoundEffects[i].type) != i) return false;
    return true;
}
static_assert(SoundEffectsInTypeOrder(), "kSoundEffects: row i must describe the SoundType of value i");

// The row of `type`; a type without a row is a programmer error (std::logic_error).
const SoundEffect& SoundEffectOf(SoundType type);

}  // namespace presentation
