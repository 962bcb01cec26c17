// toolkit/particle_helpers.h — playing and stopping particle systems safely; particle effects.
//
// `ParticleSystemExtensions` plays or stops an engine particle system (with its child systems
// by default) only if it exists; stopping clears the live particles by default.
// `ParticleData` is a small record set with the scene: an effect and the lifetime of its
// clones. It plays the effect itself, or clones it (at a given world placement, or at the
// effect's own local placement), plays the clone and has the clone's scene object destroyed
// `lifeTime` seconds later. Without an effect it logs "Particle effect has not been assigned"
// and plays nothing.
//
// State: a ParticleData holds a Ref to its effect and the lifetime. Depends on
// engine/render/particles.h and engine/core (scenes, destroy, log).
#pragma once

#include "engine/render/particles.h"

namespace toolkit {

class ParticleSystemExtensions {
public:
    ParticleSystemExtensions() = delete;
    using ParticleSystemRef = engine::Ref<engine::ParticleSystem>;

    // Plays the system (and its child systems when `withChildren`) if it exists; otherwise
    // does nothing.
    static void SafePlay(const ParticleSystemRef& ps, bool withChildren = true);
    // Stops the system with `stopBehavior` if it exists; otherwise does nothing.
    static void SafeStop(const ParticleSystemRef& ps, bool withChildren = true,
                         engine::ParticleSystemStopBehavior stopBehavior = engine::ParticleSystemStopBehavior::StopEmittingAndClear);
};

struct ParticleData {
    inline static constexpr const char* kNoEffect = "Particle effect has not been assigned";

    engine::Ref<engine::ParticleSystem> effect;  // the effect to play or to clone
    float lifeTime = 0.0f;                       // seconds a clone lives before its object is destroyed

    // Plays `effect` itself (with its child systems).
    void Play() const;
    // Clones `effect` at world `position` and `rotation` under `parent` (missing: the scene
    // root), plays the clone, destroys its object after `lifeTime` and returns it; null
    // without an effect.
    engine::ParticleSystem* CreateAndPlay(engine::Vector3 position, engine::Quaternion rotation,
                                          const engine::Ref<engine::Transform>& parent = nullptr) const;
    // The same, keeping the effect's own local placement under `parent`.
    engine::ParticleSystem* CreateAndPlay(const engine::Ref<engine::Transform>& parent = nullptr) const;
};

}  // namespace toolkit
