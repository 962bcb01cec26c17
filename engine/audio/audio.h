// engine/audio/audio.h — clips, the audio source and the global pause.
//
// An AudioClip is a named engine object with mono float samples at `frequency` Hz (made in
// code; no sample files). AudioSource plays clips as one-shots that overlap, at its current
// pitch and volume. The AudioSystem tells its listeners of every play (clip, pitch, time, and
// whether the global pause held it) and hands it to the platform's mixer; while paused (the
// global pause), the effects are silent but plays are still reported as requested. Plays are
// kept in memory only while the history is on (engine/core/history.h). Beside the effects the
// system keeps one music clip that the mixer loops, quietly and under the effects, until it is
// stopped; the global pause does not hold it (music has a switch of its own).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/history.h"

namespace engine {

class AudioClip : public Object {
public:
    AudioClip() = default;
    AudioClip(std::string name, std::vector<float> samples, int frequency = 44100) : samples(std::move(samples)), frequency(frequency) {
        SetName(std::move(name));
    }
    float length() const { return frequency > 0 ? static_cast<float>(samples.size()) / frequency : 0.0f; }
    std::vector<float> samples;
    int frequency = 44100;
};

struct AudioPlay {
    std::string clip;
    float pitch;
    float volume;
    double time;
    bool paused;  // the global pause was on
};

class AudioSystem {
public:
    void Play(const AudioClip* clip, float pitch, float volume);
    bool paused() const { return paused_; }
    void SetPaused(bool p);
    // The plays requested while the history was on.
    const std::vector<AudioPlay>& played() const { return played_; }
    void ClearRecord() { played_.clear(); }
    void SetKeepHistory(bool keep) { keep_ = keep; }
    // Adds a listener of every play; returns the id for RemoveListener.
    int AddListener(std::function<void(const AudioPlay&)> l) { return listeners_.Add(std::move(l)); }
    void RemoveListener(int id) { listeners_.Remove(id); }
    // The platform mixer.
    void SetOutput(std::function<void(const AudioClip*, float pitch, float volume)> out) { output_ = std::move(out); }
    void SetPauseOutput(std::function<void(bool)> out) { pauseOutput_ = std::move(out); }

    // ---- music ----
    // Loops `clip` at `volume` from its start; the clip already looping keeps its place (only
    // its volume follows). A missing clip stops the music.
    void PlayMusic(const AudioClip* clip, float volume);
    void StopMusic();
    // The clip looping now, or null.
    const AudioClip* music() const { return music_.get(); }
    float musicVolume() const { return musicVolume_; }
    // The platform's looping channel: a clip to loop at a volume, or null to stop.
    void SetMusicOutput(std::function<void(const AudioClip*, float volume)> out);

private:
    bool paused_ = false;
    bool keep_ = ServicesKeepHistory();
    std::vector<AudioPlay> played_;
    ListenerList<AudioPlay> listeners_;
    std::function<void(const AudioClip*, float, float)> output_;
    std::function<void(bool)> pauseOutput_;
    Ref<const AudioClip> music_;
    float musicVolume_ = 0;
    std::function<void(const AudioClip*, float)> musicOutput_;
};

class AudioSource : public Behaviour {
public:
    float pitch = 1.0f;
    float volume = 1.0f;
    Ref<AudioClip> clip;
    // Plays `c` once at this source's pitch and volume (times `volumeScale`); plays overlap.
    void PlayOneShot(AudioClip* c, float volumeScale = 1.0f);
};

// The global pause: with it on, the whole audio output is held.
namespace AudioListener {
bool pause();
void SetPause(bool on);
}  // namespace AudioListener

}  // namespace engine
