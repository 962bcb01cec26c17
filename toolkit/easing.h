// toolkit/easing.h — easing curves and a self-running ease.
//
// `Easing` maps a linear progress p (normally 0..1) onto a curved progress: 30 curves named by
// `Easing::EaseType`, plus two `Interpolate` operations that pick a curve by type. `Easer` runs
// one ease over time: each step advances its own progress, applies the chosen curve and says
// whether the ease is still running.
//
// Everything is 32-bit float arithmetic with the single-precision sine, cosine, square root and
// power of two. The curves do not clamp p. Neither class touches the scene, the clock or any
// other engine service; the caller hands in the time step.
//
// State: `Easing` owns none. An `Easer` owns its progress, duration, curve and derived speed.
// Depends on the standard library and engine/math/vector.h (Mathf::Approximately).
#pragma once

#include <cstdint>

namespace toolkit {

class Easing {
public:
    // The curves, numbered as stored in saved data. Values outside 1..30 act as `Linear`.
    enum class EaseType : std::int32_t {
        Linear = 0,
        QuadraticEaseIn = 1,
        QuadraticEaseOut = 2,
        QuadraticEaseInOut = 3,
        CubicEaseIn = 4,
        CubicEaseOut = 5,
        CubicEaseInOut = 6,
        QuarticEaseIn = 7,
        QuarticEaseOut = 8,
        QuarticEaseInOut = 9,
        QuinticEaseIn = 10,
        QuinticEaseOut = 11,
        QuinticEaseInOut = 12,
        SineEaseIn = 13,
        SineEaseOut = 14,
        SineEaseInOut = 15,
        CircularEaseIn = 16,
        CircularEaseOut = 17,
        CircularEaseInOut = 18,
        ExponentialEaseIn = 19,
        ExponentialEaseOut = 20,
        ExponentialEaseInOut = 21,
        ElasticEaseIn = 22,
        ElasticEaseOut = 23,
        ElasticEaseInOut = 24,
        BackEaseIn = 25,
        BackEaseOut = 26,
        BackEaseInOut = 27,
        BounceEaseIn = 28,
        BounceEaseOut = 29,
        BounceEaseInOut = 30,
    };

    Easing() = delete;

    // ---- curve selection ----
    // The curve of `easeType` applied to p; `Linear` and unknown types return p unchanged.
    static float Interpolate(float p, EaseType easeType);
    // Moves the caller's `currentTime` by deltaTime / duration (backwards when `reverse`),
    // clamps it to 0..1, writes it back and returns the eased value of it. A step that is not
    // a number (a time step of 0 with a duration of 0) leaves `currentTime` where it was.
    static float Interpolate(float& currentTime, float duration, float deltaTime, bool reverse = false,
                             EaseType easeType = EaseType::Linear);

    // ---- the curves (p in, eased progress out) ----
    static float Linear(float p);                // p
    static float QuadraticEaseIn(float p);       // p²
    static float QuadraticEaseOut(float p);      // −p(p − 2)
    static float QuadraticEaseInOut(float p);    // 2p², then −2p² + 4p − 1
    static float CubicEaseIn(float p);           // p³
    static float CubicEaseOut(float p);          // (p − 1)³ + 1
    static float CubicEaseInOut(float p);        // 4p³, then ½(2p − 2)³ + 1
    static float QuarticEaseIn(float p);         // p⁴
    static float QuarticEaseOut(float p);        // (p − 1)³(1 − p) + 1
    static float QuarticEaseInOut(float p);      // 8p⁴, then −8(p − 1)⁴ + 1
    static float QuinticEaseIn(float p);         // p⁵
    static float QuinticEaseOut(float p);        // (p − 1)⁵ + 1
    static float QuinticEaseInOut(float p);      // 16p⁵, then ½(2p − 2)⁵ + 1
    static float SineEaseIn(float p);            // sin((p − 1)·π/2) + 1
    static float SineEaseOut(float p);           // sin(p·π/2)
    static float SineEaseInOut(float p);         // ½(1 − cos(p·π))
    static float CircularEaseIn(float p);        // 1 − √(1 − p²)
    static float CircularEaseOut(float p);       // √((2 − p)·p)
    static float CircularEaseInOut(float p);     // both halves of the circle
    static float ExponentialEaseIn(float p);     // 2^(10(p − 1)); p when p is exactly 0
    static float ExponentialEaseOut(float p);    // 1 − 2^(−10p); p when p is about 1
    static float ExponentialEaseInOut(float p);  // both halves; p when p is about 0 or 1
    static float ElasticEaseIn(float p);         // sin(13·π/2·p)·2^(10(p − 1))
    static float ElasticEaseOut(float p);        // sin(−13·π/2·(p + 1))·2^(−10p) + 1
    static float ElasticEaseInOut(float p);      // both halves
    static float BackEaseIn(float p);            // p³ − p·sin(p·π)
    static float BackEaseOut(float p);           // mirror of BackEaseIn
    static float BackEaseInOut(float p);         // both halves
    static float BounceEaseIn(float p);          // 1 − BounceEaseOut(1 − p)
    static float BounceEaseOut(float p);         // four parabolic arcs
    static float BounceEaseInOut(float p);       // both halves

private:
    static constexpr float PI = 3.1415927f;
    static constexpr float HALF_PI = 1.5707964f;
};

// One ease run over time. The saved fields (`time`, `duration`, `easeType`) are public so the
// owner's scene data can set them; `speed` is derived from `duration` on the first step or by
// `Init`, and afterwards only `SetDuration` or another `Init` changes it.
class Easer {
public:
    // ---- state ----
    // Last eased value.
    float InterpolatedValue() const { return interpolatedValue_; }
    // The curve.
    Easing::EaseType EaseType() const { return easeType; }
    // Chooses the curve; takes effect at the next step.
    void SetEaseType(Easing::EaseType value) { easeType = value; }
    // Length of the ease in seconds.
    float Duration() const { return duration; }
    // Sets the length and the speed (1 / value) at once, also on a running easer.
    void SetDuration(float value);
    // Linear progress, 0..1.
    float Time() const { return time; }
    // Whether the speed has been derived from the duration.
    bool IsInitialized() const { return isInitialized; }

    // ---- running ----
    // Derives the speed from the duration and marks the easer initialized.
    void Init();
    // Rewinds progress and value to 0; keeps the speed and the initialized mark.
    void Reset();
    // Advances progress by speed · deltaTime (clamped to 0..1; a step that is not a number,
    // as 0 · infinity with a zero duration, leaves it unchanged), updates InterpolatedValue and
    // returns true while progress is below 1. Initializes first if needed.
    bool Step(float deltaTime);

    // ---- fields, in saved-data order (`time`, `duration` and `easeType` are saved) ----
private:
    float interpolatedValue_ = 0;  // last eased value

public:
    float time = 0;      // linear progress, kept between 0 and 1
    float duration = 1;  // seconds
    Easing::EaseType easeType = Easing::EaseType::Linear;

private:
    float speed = 0;  // progress per second, 1 / duration
    bool isInitialized = false;
};

}  // namespace toolkit
