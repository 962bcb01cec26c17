/*
 * Every play request becomes one record that goes to the history, then the listeners, then the
 * mixer. The pause stops only that last step.
 */
#include "engine/audio/audio.h"

#include "engine/core/engine.h"

namespace engine {

// A null clip leaves no trace; without a current engine the record's time is 0.0.
void AudioSystem::Play(const AudioClip* clip, float pitch, float volume) {
    if (!clip) return;
    AudioPlay play{clip->name(), pitch, volume, Engine::HasCurrent() ? Engine::Current().clock().time : 0.0, paused_};
    if (keep_) played_.push_back(play);
    listeners_.Notify(play);
    if (output_ && !paused_) output_(clip, pitch, volume);
}

void AudioSystem::SetPaused(bool p) {
    paused_ = p;
    if (pauseOutput_) pauseOutput_(p);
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
