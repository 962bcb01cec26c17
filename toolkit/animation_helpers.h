// toolkit/animation_helpers.h — playing animator states safely, by type, and for a clip's length.
//
// `AnimatorExtensions` wraps the engine animator (engine/render/animator.h). Every operation
// names the state by its name (a string) or by its numeric id (an int). The `Safe` forms do
// nothing when the animator is missing (empty or destroyed). `PlayAnimationByType` plays at
// once (`Regular`), cross-fades (`CrossFade`, the fade time in seconds) or does nothing
// (`DurationOnly`, or any other value). `Duration` and `YieldDuration` look up the clip of
// that name (or whose engine instance id is that number) among the controller's clips, in the
// controller's order, play the state by type and give the clip's length (a wait of that length
// for a timed routine); no matching clip gives 0 (no wait) and plays nothing. The number forms
// use the number both as the clip's instance id in the lookup and as the state id in the play.
//
// `PlayAnimationByType`, `Duration` and `YieldDuration` expect a live animator: a missing one
// raises the engine's checked engine::MissingReferenceError, as every use of a missing
// reference does.
//
// State: none. Depends on engine/render/animator.h and engine/routine/routine.h (the wait).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/animator.h"
#include "engine/routine/routine.h"

namespace toolkit {

enum class AnimationPlayType : std::int32_t {
    DurationOnly = 0,  // play nothing
    Regular = 1,       // play the state at once
    CrossFade = 2,     // blend into the state
};

class AnimatorExtensions {
public:
    AnimatorExtensions() = delete;
    using AnimatorRef = engine::Ref<engine::Animator>;
    static constexpr float kDefaultFadeTime = 0.1f;

    // ---- null-safe play ----
    // Plays the state at once if the animator exists; otherwise does nothing.
    static void SafePlay(const AnimatorRef& animator, const std::string& animationName);
    static void SafePlay(const AnimatorRef& animator, int animationId);
    // Cross-fades into the state over `fadeTime` seconds if the animator exists; otherwise
    // does nothing.
    static void SafeCrossFade(const AnimatorRef& animator, const std::string& animationName, float fadeTime = kDefaultFadeTime);
    static void SafeCrossFade(const AnimatorRef& animator, int animationId, float fadeTime = kDefaultFadeTime);

    // ---- play by type ----
    // CrossFade: cross-fades over `crossFadeTime` seconds; Regular: plays at once; otherwise nothing.
    static void PlayAnimationByType(const AnimatorRef& animator, const std::string& animationName, AnimationPlayType playType,
                                    float crossFadeTime = kDefaultFadeTime);
    static void PlayAnimationByType(const AnimatorRef& animator, int animationId, AnimationPlayType playType,
                                    float crossFadeTime = kDefaultFadeTime);

    // ---- clip lengths ----
    // Length in seconds of the first clip named `animationName`, after playing that state by
    // type; 0 (nothing played) when no clip has that name.
    static float Duration(const AnimatorRef& animator, const std::string& animationName,
                          AnimationPlayType playType = AnimationPlayType::DurationOnly, float crossFadeTime = kDefaultFadeTime);
    // The same for the first clip whose engine instance id is `id`.
    static float Duration(const AnimatorRef& animator, int id, AnimationPlayType playType = AnimationPlayType::DurationOnly,
                          float crossFadeTime = kDefaultFadeTime);
    // As Duration, as a wait of the clip's length for a timed routine; none when no clip matches.
    static std::optional<engine::WaitForSeconds> YieldDuration(const AnimatorRef& animator, int id,
                                                               AnimationPlayType playType = AnimationPlayType::DurationOnly,
                                                               float crossFadeTime = kDefaultFadeTime);
    static std::optional<engine::WaitForSeconds> YieldDuration(const AnimatorRef& animator, const std::string& animationName,
                                                               AnimationPlayType playType = AnimationPlayType::DurationOnly,
                                                               float crossFadeTime = kDefaultFadeTime);
};

}  // namespace toolkit
