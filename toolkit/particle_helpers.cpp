/*
 * Starts and stops particle systems held through references that may be empty. The extension
 * helpers pass over an empty reference silently, while ParticleData logs an error and does nothing
 * more. Its Play acts on the referenced effect itself; both CreateAndPlay overloads leave that
 * effect alone and launch a new copy with a limited life.
 */
#include "toolkit/particle_helpers.h"

#include "engine/core/log.h"

namespace toolkit {

using engine::ParticleSystem;

// ---- ParticleSystemExtensions --------------------------------------------------------------

void ParticleSystemExtensions::SafePlay(const ParticleSystemRef& ps, bool withChildren) {
    if (ParticleSystem* p = ps.get()) p->Play(withChildren);
}

void ParticleSystemExtensions::SafeStop(const ParticleSystemRef& ps, bool withChildren, engine::ParticleSystemStopBehavior stopBehavior) {
    if (ParticleSystem* p = ps.get()) p->Stop(withChildren, stopBehavior);
}

// ---- ParticleData --------------------------------------------------------------------------

namespace {
// Plays the clone and schedules its object's destruction.
ParticleSystem* Launch(ParticleSystem* clone, float lifeTime) {
    clone->Play();
    // Takes the whole game object, not just the particle component, so callers must not use the
    // returned pointer once lifeTime has run out.
    engine::Object::Destroy(clone->gameObject(), lifeTime);
    return clone;
}
}  // namespace

void ParticleData::Play() const {
    ParticleSystem* e = effect.get();
    if (!e) {
        engine::Debug::LogError(kNoEffect);
        return;
    }
    e->Play();
}

ParticleSystem* ParticleData::CreateAndPlay(engine::Vector3 position, engine::Quaternion rotation,
                                            const engine::Ref<engine::Transform>& parent) const {
    ParticleSystem* e = effect.get();
    if (!e) {
        engine::Debug::LogError(kNoEffect);
        return nullptr;
    }
    // Only a missing effect is an error here; an empty parent is passed on as null.
    return Launch(ParticleSystem::Instantiate(*e, position, rotation, parent.get()), lifeTime);
}

ParticleSystem* ParticleData::CreateAndPlay(const engine::Ref<engine::Transform>& parent) const {
    ParticleSystem* e = effect.get();
    if (!e) {
        engine::Debug::LogError(kNoEffect);
        return nullptr;
    }
    return Launch(ParticleSystem::Instantiate(*e, parent.get()), lifeTime);
}

}  // namespace toolkit
