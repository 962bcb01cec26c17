/*
 * Turns a state name or number into animator calls and clip lengths, holding no state between
 * calls. The length functions run in a fixed order: find a clip, return early if there is none,
 * play through the by-type switch, then read the length from the clip found at the start. String
 * and int overloads share one search loop and one switch, so a change to either helper affects
 * both. The null-safe functions bypass those helpers and call the animator directly.
 */
#include "toolkit/animation_helpers.h"

namespace toolkit {

using engine::AnimationClip;
using engine::Animator;

namespace {

// The first clip of the animator's controller that `matches`, or null (also without a
// controller). A missing animator raises MissingReferenceError.
template <class Match>
const AnimationClip* FindClip(const AnimatorExtensions::AnimatorRef& animator, Match matches) {
    // Dereferencing before the controller test keeps the two cases apart: a missing animator
    // raises, while a live one without a controller just finds nothing.
    const Animator& a = *animator;
    if (!a.controller) return nullptr;
    // Null entries in the clip list are skipped, so `matches` can take a reference. With two
    // matching clips the earlier one wins.
    for (const AnimationClip* clip : a.controller->animationClips())
        if (clip && matches(*clip)) return clip;
    return nullptr;
}

const AnimationClip* ClipNamed(const AnimatorExtensions::AnimatorRef& animator, const std::string& name) {
    return FindClip(animator, [&](const AnimationClip& c) { return c.name() == name; });
}

const AnimationClip* ClipWithId(const AnimatorExtensions::AnimatorRef& animator, int id) {
    return FindClip(animator, [&](const AnimationClip& c) { return c.GetInstanceID() == id; });
}

// `State` is a string or an int here and selects the matching animator overload. `crossFadeTime`
// is read only in the CrossFade case.
template <class State>
void PlayByType(const AnimatorExtensions::AnimatorRef& animator, const State& state, AnimationPlayType playType, float crossFadeTime) {
    Animator& a = *animator;  // checked for every play type alike
    switch (playType) {
        case AnimationPlayType::CrossFade: a.CrossFade(state, crossFadeTime); break;
        case AnimationPlayType::Regular: a.Play(state); break;
        default:  // DurationOnly and values outside the enumeration play nothing
            break;
    }
}

}  // namespace

// ---- null-safe play ------------------------------------------------------------------------

void AnimatorExtensions::SafePlay(const AnimatorRef& animator, const std::string& animationName) {
    // `get()` gives a null pointer for a missing animator where dereferencing the reference would
    // raise, so this test is what makes the call a no-op.
    if (Animator* a = animator.get()) a->Play(animationName);
}
void AnimatorExtensions::SafePlay(const AnimatorRef& animator, int animationId) {
    if (Animator* a = animator.get()) a->Play(animationId);
}
void AnimatorExtensions::SafeCrossFade(const AnimatorRef& animator, const std::string& animationName, float fadeTime) {
    if (Animator* a = animator.get()) a->CrossFade(animationName, fadeTime);
}
void AnimatorExtensions::SafeCrossFade(const AnimatorRef& animator, int animationId, float fadeTime) {
    if (Animator* a = animator.get()) a->CrossFade(animationId, fadeTime);
}

// ---- play by type --------------------------------------------------------------------------

void AnimatorExtensions::PlayAnimationByType(const AnimatorRef& animator, const std::string& animationName, AnimationPlayType playType,
                                             float crossFadeTime) {
    PlayByType(animator, animationName, playType, crossFadeTime);
}
void AnimatorExtensions::PlayAnimationByType(const AnimatorRef& animator, int animationId, AnimationPlayType playType,
                                             float crossFadeTime) {
    PlayByType(animator, animationId, playType, crossFadeTime);
}

// ---- clip lengths --------------------------------------------------------------------------

float AnimatorExtensions::Duration(const AnimatorRef& animator, const std::string& animationName, AnimationPlayType playType,
                                   float crossFadeTime) {
    const AnimationClip* clip = ClipNamed(animator, animationName);
    // Returning before the play leaves the animator's current state undisturbed when the name is
    // unknown.
    if (!clip) return 0.0f;
    PlayAnimationByType(animator, animationName, playType, crossFadeTime);
    // The fade is not counted: a 1.5 second clip cross-faded over 0.1 seconds still gives 1.5.
    return clip->length();
}

float AnimatorExtensions::Duration(const AnimatorRef& animator, int id, AnimationPlayType playType, float crossFadeTime) {
    const AnimationClip* clip = ClipWithId(animator, id);
    if (!clip) return 0.0f;
    PlayAnimationByType(animator, id, playType, crossFadeTime);
    return clip->length();
}

std::optional<engine::WaitForSeconds> AnimatorExtensions::YieldDuration(const AnimatorRef& animator, int id, AnimationPlayType playType,
                                                                        float crossFadeTime) {
    const AnimationClip* clip = ClipWithId(animator, id);
    // An empty optional separates "no such clip" from a clip of length 0, which the float result
    // of `Duration` cannot do.
    if (!clip) return std::nullopt;
    PlayAnimationByType(animator, id, playType, crossFadeTime);
    return engine::WaitForSeconds{clip->length()};
}

std::optional<engine::WaitForSeconds> AnimatorExtensions::YieldDuration(const AnimatorRef& animator, const std::string& animationName,
                                                                        AnimationPlayType playType, float crossFadeTime) {
    const AnimationClip* clip = ClipNamed(animator, animationName);
    if (!clip) return std::nullopt;
    PlayAnimationByType(animator, animationName, playType, crossFadeTime);
    // The wait is only built here; the caller's routine has to yield it for time to pass.
    return engine::WaitForSeconds{clip->length()};
}

}  // namespace toolkit
