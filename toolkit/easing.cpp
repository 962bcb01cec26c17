#include "toolkit/easing.h"

#include <cmath>

#include "engine/math/vector.h"

namespace toolkit {

namespace {
// 13·π/2, the elastic curves' angular frequency, held as one single-precision constant.
constexpr float kElasticFrequency = 20.420353f;

// Bounce arcs: where each ends, and each parabola's coefficients.
constexpr float kBounceEnd1 = 0.36363637f;  // 4/11
constexpr float kBounceEnd2 = 0.72727275f;  // 8/11
constexpr float kBounceEnd3 = 0.9f;

// Moves a progress by `step` and clamps it to 0..1; a step that is not a number (0·∞, 0/0)
// moves nothing, so the progress never turns into NaN.
float Advance(float progress, float step) {
    if (std::isnan(step)) return progress;
    return engine::Mathf::Clamp01(progress + step);
}
}  // namespace

// ---- curve selection ---------------------------------------------------------------------

float Easing::Interpolate(float p, EaseType easeType) {
    switch (easeType) {
        case EaseType::QuadraticEaseIn: return QuadraticEaseIn(p);
        case EaseType::QuadraticEaseOut: return QuadraticEaseOut(p);
        case EaseType::QuadraticEaseInOut: return QuadraticEaseInOut(p);
        case EaseType::CubicEaseIn: return CubicEaseIn(p);
        case EaseType::CubicEaseOut: return CubicEaseOut(p);
        case EaseType::CubicEaseInOut: return CubicEaseInOut(p);
        case EaseType::QuarticEaseIn: return QuarticEaseIn(p);
        case EaseType::QuarticEaseOut: return QuarticEaseOut(p);
        case EaseType::QuarticEaseInOut: return QuarticEaseInOut(p);
        case EaseType::QuinticEaseIn: return QuinticEaseIn(p);
        case EaseType::QuinticEaseOut: return QuinticEaseOut(p);
        case EaseType::QuinticEaseInOut: return QuinticEaseInOut(p);
        case EaseType::SineEaseIn: return SineEaseIn(p);
        case EaseType::SineEaseOut: return SineEaseOut(p);
        case EaseType::SineEaseInOut: return SineEaseInOut(p);
        case EaseType::CircularEaseIn: return CircularEaseIn(p);
        case EaseType::CircularEaseOut: return CircularEaseOut(p);
        case EaseType::CircularEaseInOut: return CircularEaseInOut(p);
        case EaseType::ExponentialEaseIn: return ExponentialEaseIn(p);
        case EaseType::ExponentialEaseOut: return ExponentialEaseOut(p);
        case EaseType::ExponentialEaseInOut: return ExponentialEaseInOut(p);
        case EaseType::ElasticEaseIn: return ElasticEaseIn(p);
        case EaseType::ElasticEaseOut: return ElasticEaseOut(p);
        case EaseType::ElasticEaseInOut: return ElasticEaseInOut(p);
        case EaseType::BackEaseIn: return BackEaseIn(p);
        case EaseType::BackEaseOut: return BackEaseOut(p);
        case EaseType::BackEaseInOut: return BackEaseInOut(p);
        case EaseType::BounceEaseIn: return BounceEaseIn(p);
        case EaseType::BounceEaseOut: return BounceEaseOut(p);
        case EaseType::BounceEaseInOut: return BounceEaseInOut(p);
        case EaseType::Linear: break;
    }
    return p;  // Linear, and any value read from data that names no curve
}

float Easing::Interpolate(float& currentTime, float duration, float deltaTime, bool reverse, EaseType easeType) {
    float step = deltaTime / duration;
    if (reverse) step = -step;
    currentTime = Advance(currentTime, step);
    return Interpolate(currentTime, easeType);
}

// ---- polynomial curves -------------------------------------------------------------------

float Easing::Linear(float p) { return p; }

float Easing::QuadraticEaseIn(float p) { return p * p; }

float Easing::QuadraticEaseOut(float p) { return -(p * (p - 2.0f)); }

float Easing::QuadraticEaseInOut(float p) {
    if (p < 0.5f) return 2.0f * p * p;
    return (-2.0f * p * p) + (4.0f * p) - 1.0f;
}

float Easing::CubicEaseIn(float p) { return p * p * p; }

float Easing::CubicEaseOut(float p) {
    float f = p - 1.0f;
    return f * f * f + 1.0f;
}

float Easing::CubicEaseInOut(float p) {
    if (p < 0.5f) return 4.0f * p * p * p;
    float f = (2.0f * p) - 2.0f;
    return 0.5f * f * f * f + 1.0f;
}

float Easing::QuarticEaseIn(float p) { return p * p * p * p; }

float Easing::QuarticEaseOut(float p) {
    float f = p - 1.0f;
    return f * f * f * (1.0f - p) + 1.0f;
}

float Easing::QuarticEaseInOut(float p) {
    if (p < 0.5f) return 8.0f * p * p * p * p;
    float f = p - 1.0f;
    return -8.0f * f * f * f * f + 1.0f;
}

float Easing::QuinticEaseIn(float p) { return p * p * p * p * p; }

float Easing::QuinticEaseOut(float p) {
    float f = p - 1.0f;
    return f * f * f * f * f + 1.0f;
}

float Easing::QuinticEaseInOut(float p) {
    if (p < 0.5f) return 16.0f * p * p * p * p * p;
    float f = (2.0f * p) - 2.0f;
    return 0.5f * f * f * f * f * f + 1.0f;
}

// ---- trigonometric and circular curves ---------------------------------------------------

float Easing::SineEaseIn(float p) { return std::sin((p - 1.0f) * HALF_PI) + 1.0f; }

float Easing::SineEaseOut(float p) { return std::sin(p * HALF_PI); }

float Easing::SineEaseInOut(float p) { return 0.5f * (1.0f - std::cos(p * PI)); }

float Easing::CircularEaseIn(float p) { return 1.0f - std::sqrt(1.0f - (p * p)); }

float Easing::CircularEaseOut(float p) { return std::sqrt((2.0f - p) * p); }

float Easing::CircularEaseInOut(float p) {
    if (p < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * (p * p)));
    return 0.5f * (std::sqrt(-((2.0f * p) - 3.0f) * ((2.0f * p) - 1.0f)) + 1.0f);
}

// ---- exponential and elastic curves ------------------------------------------------------

float Easing::ExponentialEaseIn(float p) {
    // Exactly 0 only: any positive progress, however small, already follows the curve.
    return p == 0.0f ? p : std::exp2(10.0f * (p - 1.0f));
}

float Easing::ExponentialEaseOut(float p) { return engine::Mathf::Approximately(p, 1.0f) ? p : 1.0f - std::exp2(-10.0f * p); }

float Easing::ExponentialEaseInOut(float p) {
    if (engine::Mathf::Approximately(p, 0.0f) || engine::Mathf::Approximately(p, 1.0f)) return p;
    if (p < 0.5f) return 0.5f * std::exp2((20.0f * p) - 10.0f);
    return -0.5f * std::exp2((-20.0f * p) + 10.0f) + 1.0f;
}

float Easing::ElasticEaseIn(float p) { return std::sin(kElasticFrequency * p) * std::exp2(10.0f * (p - 1.0f)); }

float Easing::ElasticEaseOut(float p) { return std::sin(-kElasticFrequency * (p + 1.0f)) * std::exp2(-10.0f * p) + 1.0f; }

float Easing::ElasticEaseInOut(float p) {
    if (p < 0.5f) {
        return 0.5f * std::sin(kElasticFrequency * (2.0f * p)) * std::exp2(10.0f * ((2.0f * p) - 1.0f));
    }
    return 0.5f * (std::sin(-kElasticFrequency * (((2.0f * p) - 1.0f) + 1.0f)) * std::exp2(-10.0f * ((2.0f * p) - 1.0f)) + 2.0f);
}

// ---- back curves (the overshoot comes from the p·sin(p·π) term alone) -------------------

float Easing::BackEaseIn(float p) { return p * p * p - p * std::sin(p * PI); }

float Easing::BackEaseOut(float p) {
    float f = 1.0f - p;
    return 1.0f - (f * f * f - f * std::sin(f * PI));
}

float Easing::BackEaseInOut(float p) {
    if (p < 0.5f) {
        float f = 2.0f * p;
        return 0.5f * (f * f * f - f * std::sin(f * PI));
    }
    float f = 1.0f - ((2.0f * p) - 1.0f);
    return 0.5f * (1.0f - (f * f * f - f * std::sin(f * PI))) + 0.5f;
}

// ---- bounce curves -----------------------------------------------------------------------

float Easing::BounceEaseIn(float p) { return 1.0f - BounceEaseOut(1.0f - p); }

float Easing::BounceEaseOut(float p) {
    if (p < kBounceEnd1) return (121.0f * p * p) / 16.0f;
    if (p < kBounceEnd2) return (9.075f * p * p) - (9.9f * p) + 3.4f;
    if (p < kBounceEnd3) return (12.066482f * p * p) - (19.635458f * p) + 8.898061f;
    return (10.8f * p * p) - (20.52f * p) + 10.72f;
}

float Easing::BounceEaseInOut(float p) {
    if (p < 0.5f) return 0.5f * BounceEaseIn(p * 2.0f);
    return 0.5f * BounceEaseOut(p * 2.0f - 1.0f) + 0.5f;
}

// ---- Easer -------------------------------------------------------------------------------

void Easer::SetDuration(float value) {
    duration = value;
    speed = 1.0f / value;
}

void Easer::Init() {
    speed = 1.0f / duration;
    isInitialized = true;
}

void Easer::Reset() {
    interpolatedValue_ = 0.0f;
    time = 0.0f;
}

bool Easer::Step(float deltaTime) {
    if (!isInitialized) Init();
    time = Advance(time, speed * deltaTime);
    interpolatedValue_ = Easing::Interpolate(time, easeType);
    return time < 1.0f;
}

}  // namespace toolkit
