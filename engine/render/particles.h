// engine/render/particles.h — particle systems: timed emission of short-lived particles.
//
// A ParticleSystem emits `emissionRate` particles per second of game time while it emits;
// each particle lives `startLifetime` seconds. One emission cycle lasts `duration` seconds;
// a looping system starts the next cycle at once, a non-looping one stops emitting at the end
// of its cycle and stops playing when its last particle has died. Particles are counted, not
// drawn: the system's read-outs say whether it plays, whether it emits and how many particles
// are alive, which is what game code and tests observe.
//
// Play and Stop act on this system and, with `withChildren`, on every particle system in the
// hierarchy below its object (inactive ones included). Stop behaviours:
//   StopEmittingAndClear (0): stop emitting and remove the particles alive now;
//   StopEmitting (1):         stop emitting; the particles alive now live out their lifetime.
// Particles age in the system's Update (frame step 4), so a system on an inactive object, or
// in the template store, keeps its state but does not age.
//
// A copy made with a scene copy (Scene::Instantiate, or ParticleSystem::Instantiate below)
// keeps the settings and starts stopped with no particles. ParticleSystem::Instantiate copies
// the system's object (with its children) and returns the copy's system, placed either where
// it is told (world position and rotation) or at the source's own local placement.
//
// State: settings, the play and emit flags, the time in the current cycle, the emission carry
// and the age of every live particle. Depends on engine/core (components, scenes, time).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

enum class ParticleSystemStopBehavior : std::int32_t {
    StopEmittingAndClear = 0,
    StopEmitting = 1,
};

class ParticleSystem : public Component {
public:
    float duration = 1.0f;       // seconds of one emission cycle
    bool loop = true;            // start the next cycle at the end of each one
    float emissionRate = 10.0f;  // particles per second while emitting
    float startLifetime = 1.0f;  // seconds each particle lives
    int maxParticles = 1000;     // no more particles are emitted while this many are alive

    ParticleSystem() = default;
    // Copies the settings only: the copy is stopped and has no particles.
    ParticleSystem(const ParticleSystem& other);

    // ---- control ----
    // Starts playing and emitting from the start of a cycle; a system that is playing
    // carries on unchanged.
    void Play(bool withChildren = true);
    // Stops playing and emitting, clearing the particles alive with StopEmittingAndClear.
    void Stop(bool withChildren = true, ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmitting);
    // Removes every particle alive now; playing and emitting go on.
    void Clear(bool withChildren = true);

    // ---- read-outs ----
    // From Play until Stop, or until a one-shot system's last particle has died.
    bool isPlaying() const { return playing_; }
    // While new particles are being made.
    bool isEmitting() const { return emitting_; }
    // Particles alive now.
    int particleCount() const { return static_cast<int>(ages_.size()); }
    // Seconds into the current emission cycle.
    float time() const { return time_; }
    // True while the system (or, with `withChildren`, one below it) emits or has particles.
    // (Object::IsAlive, unrelated, says whether the component has been destroyed.)
    bool IsRunning(bool withChildren = true) const;

    // ---- cloning ----
    // Copies `original`'s object with its children under `parent` (null: the running scene's
    // root), at world `position` and `rotation`; returns the copy's particle system.
    static ParticleSystem* Instantiate(const ParticleSystem& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
    // The same, keeping the source object's own local placement under `parent`.
    static ParticleSystem* Instantiate(const ParticleSystem& original, Transform* parent = nullptr);

    // Ages the particles and emits new ones (frame step 4).
    void Update() override;

private:
    // This system and, with `withChildren`, every one in the hierarchy below it.
    std::vector<ParticleSystem*> Targets(bool withChildren) const;

    std::vector<float> ages_;  // ages of the live particles, oldest first
    float time_ = 0.0f;
    float emissionCarry_ = 0.0f;  // fraction of a particle owed to the next frame
    bool playing_ = false;
    bool emitting_ = false;
};

}  // namespace engine
