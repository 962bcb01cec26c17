/*
 * Keeps a controller's clips and states, and moves an animator through those states by index. Play
 * and CrossFade turn a name or id into an index through Resolve, then hand it to Enter or FadeTo.
 * Update adds the frame's time and completes a fade. Only indices and times are tracked here; no
 * pose is computed.
 */
#include "engine/render/animator.h"

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/string_hash.h"
#include "engine/core/time.h"

namespace engine {

// ---- AnimatorController --------------------------------------------------------------------

AnimationClip* AnimatorController::AddClip(std::string name, float length) {
    // The clip lives on the heap, so the raw pointer kept in clips_ stays valid when either vector
    // grows.
    owned_.push_back(std::make_unique<AnimationClip>(std::move(name), length));
    clips_.push_back(owned_.back().get());
    return clips_.back();
}

void AnimatorController::AddState(std::string name, AnimationClip* motion) {
    // Hashed before the push, because the name is moved from there.
    int hash = Animator::StringToHash(name);
    states_.push_back({std::move(name), hash, motion});
}

int AnimatorController::FindState(int nameHash) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// ---- Animator ------------------------------------------------------------------------------

int Animator::StringToHash(const std::string& name) { return static_cast<int>(StringHash(name)); }

// Returns -1 after logging a warning; callers then leave the playing state and play count
// untouched.
int Animator::Resolve(int nameHash, const std::string& label, const char* operation) const {
    int index = controller ? controller->FindState(nameHash) : -1;
    if (index < 0)
        Debug::LogWarning(std::string("Animator.") + operation + ": " + (controller ? "the controller has" : "no controller, so") +
                          " no state " + label + ". Add the state to the controller or check the name.");
    return index;
}

// Also cancels a fade under way, and restarts the state if it is already current.
void Animator::Enter(int index) {
    current_ = index;
    next_ = -1;
    stateTime_ = 0.0f;
    fadeElapsed_ = fadeDuration_ = 0.0f;
    ++plays_;
}

void Animator::FadeTo(int index, float duration) {
    // Written as a negation so that a NaN duration also enters at once.
    if (!(duration > 0.0f)) {
        Enter(index);
        return;
    }
    if (current_ < 0 && controller && !controller->states().empty()) current_ = 0;
    // During an earlier fade this replaces the target and restarts the fade clock; current_ and
    // its running time stay.
    next_ = index;
    fadeElapsed_ = 0.0f;
    fadeDuration_ = duration;
    ++plays_;
}

void Animator::Play(const std::string& stateName) {
    if (int i = Resolve(StringToHash(stateName), "named '" + stateName + "'", "Play"); i >= 0) Enter(i);
}

void Animator::Play(int stateNameHash) {
    if (int i = Resolve(stateNameHash, "with id " + std::to_string(stateNameHash), "Play"); i >= 0) Enter(i);
}

void Animator::CrossFade(const std::string& stateName, float transitionDuration) {
    if (int i = Resolve(StringToHash(stateName), "named '" + stateName + "'", "CrossFade"); i >= 0) FadeTo(i, transitionDuration);
}

void Animator::CrossFade(int stateNameHash, float transitionDuration) {
    if (int i = Resolve(stateNameHash, "with id " + std::to_string(stateNameHash), "CrossFade"); i >= 0) FadeTo(i, transitionDuration);
}

const AnimatorState* Animator::currentState() const {
    if (!controller || controller->states().empty()) return nullptr;
    const auto& states = controller->states();
    // The controller can be swapped for one with fewer states, so an index outside its list falls
    // back to the first state.
    int i = current_ >= 0 && current_ < static_cast<int>(states.size()) ? current_ : 0;
    return &states[static_cast<std::size_t>(i)];
}

int Animator::currentStateNameHash() const {
    const AnimatorState* s = currentState();
    return s ? s->nameHash : 0;
}

const AnimatorState* Animator::nextState() const {
    if (next_ < 0 || !controller || next_ >= static_cast<int>(controller->states().size())) return nullptr;
    return &controller->states()[static_cast<std::size_t>(next_)];
}

void Animator::Update() {
    const float dt = Time::deltaTime();
    stateTime_ += dt;
    if (next_ < 0) return;
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fadeDuration_) {
        // The target has been playing since the fade began.
        current_ = next_;
        next_ = -1;
        // Keeps the overshoot: a 0.2 s fade stepped twice by 0.15 s ends with the new state at 0.3
        // s, not 0.
        stateTime_ = fadeElapsed_;
        fadeElapsed_ = fadeDuration_ = 0.0f;
    }
}

}  // namespace engine
