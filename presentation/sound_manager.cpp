/*
 * Plays sound effects with their haptics and applies the player's switches. A play request becomes
 * a coroutine that waits out its delay, then checks _canPlay and _lastPlayedSound before it
 * sounds; Update counts the window down and sets _canPlay again. Options reads its switches from
 * the settings at start, and each change flips, stores and applies one switch and redraws the
 * icons.
 */
#include "presentation/sound_manager.h"

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"
#include "engine/services/settings_store.h"
#include "presentation/sound_effects.h"

namespace presentation {

const SoundEffect& SoundEffectOf(SoundType type) {
    // A negative value turns into a huge index here, so the one comparison rejects it as well.
    const auto i = static_cast<std::size_t>(type);
    if (i >= std::size(kSoundEffects))
        throw std::logic_error("SoundType " + std::to_string(i) + " has no row in kSoundEffects: add one to presentation/sound_effects.h");
    return kSoundEffects[i];
}

// The range is tested first because SoundEffectOf throws for a type without a row, while a name
// lookup answers "?".
const char* SoundTypeName(SoundType t) { return static_cast<std::size_t>(t) < std::size(kSoundEffects) ? SoundEffectOf(t).name : "?"; }

void SoundManager::Start() {
    // _canPlay begins as false and _lastPlayedSound as Drop, so without this line an early Drop
    // would be refused.
    _canPlay = true;
    _timer = playReleaseTime;
}

namespace {
// Float frame steps do not add up exactly (six steps of 1/60 s leave a 0.1 s timer a hair above
// zero), so the window counts as over within a tenth of a millisecond of zero: far below one
// frame, and the window then lasts exactly its length in whole frames.
constexpr float kWindowTolerance = 1e-4f;
}  // namespace

void SoundManager::Update() {
    if (_canPlay) return;
    _timer -= engine::Time::deltaTime();
    if (_timer <= kWindowTolerance) {
        _canPlay = true;
        _timer = playReleaseTime;
    }
}

void SoundManager::PlaySound(SoundType type, float delay, float pitch) { StartCoroutine(PlaySoundDelayed(type, delay, pitch)); }

engine::Routine SoundManager::PlaySoundDelayed(SoundType type, float delay, float pitch) {
    co_await engine::WaitForSeconds{delay};
    // Checked after the delay, against what has sounded by then: of two Drop requests due in the
    // same frame, the second to resume ends here, without haptics.
    if (!_canPlay && _lastPlayedSound == type) co_return;

    const SoundEffect& effect = SoundEffectOf(type);
    engine::Haptics::PlayPreset(effect.haptic);
    // The haptic has already fired and needs no source; with audioSource missing the effect still
    // vibrates and still closes the window.
    if (engine::AudioSource* src = audioSource.get()) {
        src->pitch = pitch;
        src->PlayOneShot((this->*effect.clip).get());
    }
    _canPlay = false;
    _lastPlayedSound = type;
}

void Options::Start() {
    soundsOn = engine::Settings::GetInt("Sounds", 1) != 0;
    vibrationsOn = engine::Settings::GetInt("Vibrations", 1) != 0;
    musicOn = engine::Settings::GetInt("Music", 1) != 0;
    sendOn = engine::Settings::GetInt("Send", 1) != 0;
    engine::AudioListener::SetPause(!soundsOn);
    if (engine::Engine::HasCurrent()) engine::Engine::Current().analytics().SetSending(sendOn);
    engine::Haptics::SetHapticsActive(vibrationsOn);
    ApplyMusic();
    ProcessOptions();
}

void Options::ApplyMusic() {
    engine::AudioSystem& audio = engine::Engine::Current().audio();
    // A switch that is on but has no clip also ends in StopMusic.
    if (musicOn && musicClip) audio.PlayMusic(musicClip.get(), musicVolume);
    else audio.StopMusic();
}

void Options::ChangeMusic() {
    musicOn = !musicOn;
    engine::Settings::SetInt("Music", musicOn ? 1 : 0);
    ApplyMusic();
    ProcessOptions();
}

void Options::ProcessOptions() {
    // Touches just the icons: in each pair one object is shown and the other hidden, and a missing
    // object is skipped.
    if (vibrations[0]) vibrations[0]->SetActive(vibrationsOn);
    if (vibrations[1]) vibrations[1]->SetActive(!vibrationsOn);
    if (sounds[0]) sounds[0]->SetActive(soundsOn);
    if (sounds[1]) sounds[1]->SetActive(!soundsOn);
    if (music[0]) music[0]->SetActive(musicOn);
    if (music[1]) music[1]->SetActive(!musicOn);
    if (send[0]) send[0]->SetActive(sendOn);
    if (send[1]) send[1]->SetActive(!sendOn);
}

void Options::ChangeSounds() {
    soundsOn = !soundsOn;
    engine::Settings::SetInt("Sounds", soundsOn ? 1 : 0);
    // The pause is the opposite of the switch: sounds on means not paused.
    engine::AudioListener::SetPause(!soundsOn);
    ProcessOptions();
}

void Options::ChangeVibrations() {
    vibrationsOn = !vibrationsOn;
    engine::Haptics::SetHapticsActive(vibrationsOn);
    engine::Settings::SetInt("Vibrations", vibrationsOn ? 1 : 0);
    ProcessOptions();
}

void Options::ChangeSend() {
    sendOn = !sendOn;
    engine::Settings::SetInt("Send", sendOn ? 1 : 0);
    if (engine::Engine::HasCurrent()) engine::Engine::Current().analytics().SetSending(sendOn);
    ProcessOptions();
}

}  // namespace presentation
