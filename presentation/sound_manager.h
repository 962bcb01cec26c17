// presentation/sound_manager.h — the four sound effects with their haptic presets, and the
// player's sound, vibration and sending switches.
//
// SoundManager plays each effect through one audio source after an optional delay, at a chosen
// pitch, with the effect's haptic preset; once an effect has played, the same effect is dropped
// until `playReleaseTime` seconds have passed (a different effect still plays). Options holds
// the four switches, stores them as "Sounds", "Vibrations", "Music" and "Send" (1 on, 0 off;
// absent reads on) and applies them to the global audio pause (the effects), the haptics enable,
// the background music (its clip looped quietly under the effects while the switch is on) and
// the analytics client's sending (the level events sent to the publisher). Each effect's clip field,
// haptic preset, name and sound are its row of kSoundEffects (presentation/sound_effects.h).
#pragma once

#include <array>

#include "engine/audio/audio.h"
#include "engine/routine/routine.h"
#include "toolkit/mono_singleton.h"

namespace presentation {

enum class SoundType : int { Drop = 0, Fail = 1, LevelCompleted = 2, Negative = 3 };
// The effect's name from its row of kSoundEffects ("Drop", "Fail", "LevelCompleted", "Negative"),
// or "?" for a value with no row.
const char* SoundTypeName(SoundType t);

class SoundManager : public toolkit::MonoSingleton<SoundManager> {
public:
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::AudioClip> dropSound;
    engine::Ref<engine::AudioClip> failSound;
    engine::Ref<engine::AudioClip> levelCompletedSound;
    engine::Ref<engine::AudioClip> negativeSound;
    float playReleaseTime = 0;
    float _timer = 0;
    bool _canPlay = false;
    SoundType _lastPlayedSound = SoundType::Drop;

    void Start() override;
    void Update() override;
    // Starts the delayed play on this manager and returns at once.
    void PlaySound(SoundType type, float delay, float pitch);
    engine::Routine PlaySoundDelayed(SoundType type, float delay, float pitch);
};

class Options : public toolkit::MonoSingleton<Options> {
public:
    std::array<engine::Ref<engine::GameObject>, 2> vibrations;  // [0] shown while on, [1] while off
    std::array<engine::Ref<engine::GameObject>, 2> sounds;
    std::array<engine::Ref<engine::GameObject>, 2> music;
    std::array<engine::Ref<engine::GameObject>, 2> send;  // sending the level events to the publisher
    bool soundsOn = true;
    bool vibrationsOn = true;
    bool musicOn = true;
    bool sendOn = true;
    // The background track and how loud it loops (the effects play at 1).
    engine::Ref<engine::AudioClip> musicClip;
    float musicVolume = 0.25f;

    void Start() override;
    void ChangeSounds();
    void ChangeVibrations();
    void ChangeMusic();
    void ChangeSend();
    void ProcessOptions();

private:
    // Loops the track while the music switch is on, else stops it.
    void ApplyMusic();
};

}  // namespace presentation
