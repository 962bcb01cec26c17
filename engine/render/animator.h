// engine/render/animator.h — animation clips, controllers and the animator that plays their states.
//
// An AnimationClip is an engine object with a name and a length in seconds. An
// AnimatorController owns its clips (in the order added) and its states; each state has a
// name, a numeric id (Animator::StringToHash of the name) and the clip it plays (or none).
// An Animator plays the states of its controller (`controller`, shared by every copy of the
// animator): Play switches to a state at once, CrossFade blends into it over a duration in
// seconds of game time, after which the target is the current state. A state is named by its
// name or its id; one the controller does not have logs a warning naming it and changes
// nothing. Before anything is played the current state is the controller's first state.
// Time moves on in the animator's Update (frame step 4).
//
// State: a controller owns its clips and states; an animator owns its current state, the
// seconds spent in it and the cross-fade under way. Depends on engine/core (objects,
// components, time, log).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class AnimationClip : public Object {
public:
    AnimationClip(std::string name, float length) : length_(length) { SetName(std::move(name)); }
    // Length in seconds.
    float length() const { return length_; }

private:
    float length_;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;                 // Animator::StringToHash(name)
    AnimationClip* motion = nullptr;  // owned by the controller; may be null
};

class AnimatorController : public Object {
public:
    AnimatorController() = default;
    AnimatorController(const AnimatorController&) = delete;

    // Adds a clip and returns it (owned by the controller).
    AnimationClip* AddClip(std::string name, float length);
    // Adds a state named `name` that plays `motion` (a clip of this controller, or null).
    void AddState(std::string name, AnimationClip* motion = nullptr);

    // The clips, in the order they were added.
    const std::vector<AnimationClip*>& animationClips() const { return clips_; }
    // The states, in the order they were added (the first is the default state).
    const std::vector<AnimatorState>& states() const { return states_; }
    // Index of the first state with this id, or −1.
    int FindState(int nameHash) const;

private:
    std::vector<std::unique_ptr<AnimationClip>> owned_;
    std::vector<AnimationClip*> clips_;
    std::vector<AnimatorState> states_;
};

class Animator : public Behaviour {
public:
    // The controller whose states are played (null: nothing to play).
    std::shared_ptr<AnimatorController> controller;

    Animator() = default;
    // Shares the controller; the copy starts in the first state with no cross-fade.
    Animator(const Animator& other) : Behaviour(other), controller(other.controller) {}

    // Numeric id of a state name (engine::StringHash of it; the same on every run).
    static int StringToHash(const std::string& name);

    // ---- playing ----
    // Makes `stateName` the current state at once, from its start.
    void Play(const std::string& stateName);
    void Play(int stateNameHash);
    // Blends into `stateName` over `transitionDuration` seconds; 0 or less plays it at once.
    void CrossFade(const std::string& stateName, float transitionDuration);
    void CrossFade(int stateNameHash, float transitionDuration);

    // ---- read-outs ----
    // The current state (the controller's first before anything played), or null.
    const AnimatorState* currentState() const;
    // Id of the current state, or 0 when there is none.
    int currentStateNameHash() const;
    // Seconds of game time since the current state began.
    float currentStateTime() const { return stateTime_; }
    // True while a cross-fade is under way.
    bool IsInTransition() const { return next_ >= 0; }
    // The state a cross-fade is heading for, or null.
    const AnimatorState* nextState() const;
    // Duration in seconds of the cross-fade under way (0 when there is none).
    float transitionDuration() const { return next_ >= 0 ? fadeDuration_ : 0.0f; }
    // How many times Play or CrossFade has started a state (a read-out for tests and tools).
    int playCount() const { return plays_; }

    // Advances the state time and the cross-fade (frame step 4).
    void Update() override;

private:
    int Resolve(int nameHash, const std::string& label, const char* operation) const;
    void Enter(int index);
    void FadeTo(int index, float duration);

    int current_ = -1;  // index into the controller's states; −1 until something played
    int next_ = -1;     // cross-fade target, −1 when none
    float stateTime_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    float fadeDuration_ = 0.0f;
    int plays_ = 0;
};

}  // namespace engine
