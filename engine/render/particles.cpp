/*
 * Runs timed particle emission by keeping one age per live particle. Play, Stop, Clear and
 * IsRunning find their targets through one helper, then change or read the flags and ages of each
 * system found. Update turns those flags into progress: it ages and expires particles, then emits
 * new ones, then decides whether the system has finished. Instantiate copies the whole source
 * object through a scene and then looks up the counterpart system on the copy.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      duration(other.duration),
      loop(other.loop),
      emissionRate(other.emissionRate),
      startLifetime(other.startLifetime),
      maxParticles(other.maxParticles) {}

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) const {
    if (!withChildren || !gameObject()) return {const_cast<ParticleSystem*>(this)};
    std::vector<ParticleSystem*> all = gameObject()->GetComponentsInChildren<ParticleSystem>(true);
    // Other systems on this very object come with the hierarchy; make sure this one is there.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.insert(all.begin(), const_cast<ParticleSystem*>(this));
    return all;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* ps : Targets(withChildren)) {
        // A system stopped with particles still alive passes this test: its cycle restarts and
        // those particles stay, since ages_ is not touched.
        if (ps->playing_) continue;
        ps->playing_ = true;
        ps->emitting_ = true;
        ps->time_ = 0.0f;
        ps->emissionCarry_ = 0.0f;
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
    for (ParticleSystem* ps : Targets(withChildren)) {
        ps->playing_ = false;
        ps->emitting_ = false;
        ps->emissionCarry_ = 0.0f;
        if (stopBehavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps->ages_.clear();
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* ps : Targets(withChildren)) ps->ages_.clear();
}

bool ParticleSystem::IsRunning(bool withChildren) const {
    for (ParticleSystem* ps : Targets(withChildren))
        if (ps->emitting_ || !ps->ages_.empty()) return true;
    return false;
}

void ParticleSystem::Update() {
    const float dt = Time::deltaTime();
    // Every particle ages by the same step, so the expired ones are the oldest: a prefix.
    for (float& age : ages_) age += dt;
    // The search may stop at the first age below startLifetime because new ages are appended at
    // the back, which keeps ages_ sorted oldest first. Expiring before emission also frees room
    // under maxParticles in the same step.
    auto firstAlive = std::find_if(ages_.begin(), ages_.end(), [this](float age) { return age < startLifetime; });
    ages_.erase(ages_.begin(), firstAlive);

    if (emitting_) {
        // Emit only for the part of this step that lies inside the cycle of a one-shot system.
        float emitTime = dt;
        bool cycleEnds = false;
        if (!loop && time_ + dt >= duration) {
            // With duration 1, time_ 0.95 and a step of 0.1, only 0.05 seconds count, so a rate of
            // 10 adds 0.5 of a particle instead of 1.
            emitTime = std::max(0.0f, duration - time_);
            cycleEnds = true;
        }
        emissionCarry_ += std::max(0.0f, emissionRate) * emitTime;
        float whole = std::floor(emissionCarry_);
        emissionCarry_ -= whole;
        // Particles over the cap are dropped, not postponed: their whole count has already left
        // emissionCarry_.
        for (int i = 0; i < static_cast<int>(whole) && particleCount() < maxParticles; ++i) ages_.push_back(0.0f);
        time_ += dt;
        if (cycleEnds) {
            emitting_ = false;
            time_ = duration;
        } else if (loop && duration > 0.0f && time_ >= duration) {
            // The remainder keeps the overshoot: 2.3 seconds with duration 1 continues at 0.3. A
            // zero duration must not get here, as fmod would give NaN.
            time_ = std::fmod(time_, duration);
        }
    }
    if (playing_ && !emitting_ && ages_.empty()) playing_ = false;
}

namespace {
// The system of `copy` that matches `original` on `source`: the same rank among the object's
// live particle systems.
ParticleSystem* Matching(const GameObject& source, const ParticleSystem& original, const GameObject& copy) {
    int rank = 0;
    for (const auto& c : source.components()) {
        if (c.get() == &original) break;
        if (c->IsAlive() && dynamic_cast<ParticleSystem*>(c.get())) ++rank;
    }
    // The short-circuit lets rank-- run only for live particle systems: with rank 1, the first one
    // lowers it to 0 and the second is returned.
    for (const auto& c : copy.components())
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get()); ps && ps->IsAlive() && rank-- == 0) return ps;
    return nullptr;
}
}  // namespace

ParticleSystem* ParticleSystem::Instantiate(const ParticleSystem& original, Transform* parent) {
    GameObject* source = original.gameObject();
    if (!source || !original.IsAlive())
        throw std::logic_error("ParticleSystem::Instantiate: the particle system is missing. Check it before copying.");
    Scene& scene = parent ? *parent->gameObject()->scene() : RunningScene();
    GameObject* copy = scene.Instantiate(*source, parent);
    return Matching(*source, original, *copy);
}

ParticleSystem* ParticleSystem::Instantiate(const ParticleSystem& original, Vector3 position, Quaternion rotation, Transform* parent) {
    ParticleSystem* copy = Instantiate(original, parent);
    Transform* t = copy->transform();
    t->SetPosition(position);
    t->SetRotation(rotation);
    return copy;
}

}  // namespace engine
