/*
 * Routes sound requests to the mixer callbacks that are installed, and keeps the pause flag, the
 * music clip and its volume. A one-shot is reported to the listeners before the output is tried,
 * so it is seen even with no mixer.
 */
#include "engine/audio/audio.h"

#include "engine/core/engine.h"

namespace engine {

void AudioSystem::Play(const AudioClip* clip, float pitch, float volume) {
    if (!clip) return;
    AudioPlay play{clip->name(), pitch, volume, Engine::HasCurrent() ? Engine::Current().clock().time : 0.0, paused_};
    if (keep_) played_.push_back(play);
    listeners_.Notify(play);
    // A play asked for while paused is dropped, not queued.
    if (output_ && !paused_) output_(clip, pitch, volume);
}

void AudioSystem::SetPaused(bool p) {
    paused_ = p;
    if (pauseOutput_) pauseOutput_(p);
}

void AudioSystem::PlayMusic(const AudioClip* clip, float volume) {
    if (IsMissing(clip)) {
        StopMusic();
        return;
    }
    const bool same = music_.get() == clip;
    // An exact repeat sends nothing; the same clip at a new volume is still passed on.
    if (same && musicVolume_ == volume) return;
    music_ = clip;
    musicVolume_ = volume;
    if (musicOutput_) musicOutput_(clip, volume);
}

void AudioSystem::StopMusic() {
    if (!music_.get()) return;
    music_ = nullptr;
    if (musicOutput_) musicOutput_(nullptr, 0);
}

void AudioSystem::SetMusicOutput(std::function<void(const AudioClip*, float)> out) {
    musicOutput_ = std::move(out);
    // A mixer installed late is told at once of music already chosen.
    if (musicOutput_ && music_.get()) musicOutput_(music_.get(), musicVolume_);
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    if (IsMissing(c)) return;
    Engine::Current().audio().Play(c, pitch, volume * volumeScale);
}

namespace AudioListener {
bool pause() { return Engine::Current().audio().paused(); }
void SetPause(bool on) { Engine::Current().audio().SetPaused(on); }
}  // namespace AudioListener

}  // namespace engine
