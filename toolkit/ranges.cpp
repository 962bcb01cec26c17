/*
 * Four range types share the same few helpers: one limits the fraction, one interpolates, one
 * clamps. The scalar ranges call them directly, and the vector ranges call them once per component
 * and reassemble the results. Whole numbers take an extra step, because interpolation runs in
 * float and has to be brought back to int. Random values bypass the helpers and come straight from
 * the engine's shared source.
 */
#include "toolkit/ranges.h"

#include <cmath>

#include "engine/core/random.h"

namespace toolkit {

namespace {

// Keeps Lerp from running past the ends: a time of 1.5 becomes 1 and gives the upper end.
float Fraction(float t) { return engine::Mathf::Clamp01(t); }

// Works downwards too: from 10 to 4 at 0.5 gives 10 + (-6) * 0.5 = 7.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The lower end is tested first, which decides the result for reversed ends: with lo 10 and hi 4,
// 7 gives 10 and 12 gives 4. A float NaN fails both tests and comes back unchanged.
template <typename T>
T ClampValue(T v, T lo, T hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Truncates toward zero; values beyond the int range saturate instead of being undefined.
int TruncateToInt(float v) {
    // The bound is 2^31, which float holds exactly; 2147483647 would round up to it.
    if (v >= 2147483648.0f) return 2147483647;
    // Strictly below, since -2^31 itself is a valid int. The result is written as a subtraction
    // because 2147483648 does not fit an int literal.
    if (v < -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

// ---- IntRange ----------------------------------------------------------------------------

int IntRange::Get(float time) const {
    // A fraction that is not a number would turn the result into NaN, which has no int value.
    float t = std::isnan(time) ? 0.0f : Fraction(time);
    // Truncation goes toward zero on both sides: 0 to 3 at 0.5 gives 1, and -3 to 0 gives -1.
    return TruncateToInt(Lerp(static_cast<float>(min), static_cast<float>(max), t));
}

int IntRange::Get() const { return engine::Random::Range(min, max); }

int IntRange::Clamp(const int& val) const { return ClampValue(val, min, max); }

void IntRange::Clamp(int& val) const { val = ClampValue(val, min, max); }

// Neighbouring ends leave nothing inside: no int lies strictly between 3 and 4.
bool IntRange::IsInRangeExclusive(const int& val) const { return min < val && val < max; }

bool IntRange::IsInRangeInclusive(const int& val) const { return min <= val && val <= max; }

// ---- FloatRange --------------------------------------------------------------------------

float FloatRange::Get(float time) const { return Lerp(min, max, Fraction(time)); }

float FloatRange::Get() const { return engine::Random::Range(min, max); }

float FloatRange::Clamp(const float& val) const { return ClampValue(val, min, max); }

void FloatRange::Clamp(float& val) const { val = ClampValue(val, min, max); }

bool FloatRange::IsInRangeExclusive(const float& val) const { return min < val && val < max; }

bool FloatRange::IsInRangeInclusive(const float& val) const { return min <= val && val <= max; }

// ---- Vector2Range ------------------------------------------------------------------------

engine::Vector2 Vector2Range::Get(float time) const {
    float t = Fraction(time);
    return {Lerp(min.x, max.x, t), Lerp(min.y, max.y, t)};
}

engine::Vector2 Vector2Range::Get() const {
    // One draw per component, in the order x, y.
    float x = engine::Random::Range(min.x, max.x);
    float y = engine::Random::Range(min.y, max.y);
    return {x, y};
}

engine::Vector2 Vector2Range::Clamp(const engine::Vector2& val) const {
    return {ClampValue(val.x, min.x, max.x), ClampValue(val.y, min.y, max.y)};
}

// The cast selects the overload that returns a value. Without it, the modifiable `val` would
// select this void overload again and the assignment would not compile.
void Vector2Range::Clamp(engine::Vector2& val) const { val = Clamp(static_cast<const engine::Vector2&>(val)); }

bool Vector2Range::IsInRangeExclusive(const engine::Vector2& val) const {
    return min.x < val.x && val.x < max.x && min.y < val.y && val.y < max.y;
}

bool Vector2Range::IsInRangeInclusive(const engine::Vector2& val) const {
    return min.x <= val.x && val.x <= max.x && min.y <= val.y && val.y <= max.y;
}

// ---- Vector3Range ------------------------------------------------------------------------

engine::Vector3 Vector3Range::Get(float time) const {
    float t = Fraction(time);
    return {Lerp(min.x, max.x, t), Lerp(min.y, max.y, t), Lerp(min.z, max.z, t)};
}

engine::Vector3 Vector3Range::Get() const {
    // One draw per component, in the order x, y, z.
    float x = engine::Random::Range(min.x, max.x);
    float y = engine::Random::Range(min.y, max.y);
    float z = engine::Random::Range(min.z, max.z);
    return {x, y, z};
}

engine::Vector3 Vector3Range::Clamp(const engine::Vector3& val) const {
    return {ClampValue(val.x, min.x, max.x), ClampValue(val.y, min.y, max.y), ClampValue(val.z, min.z, max.z)};
}

void Vector3Range::Clamp(engine::Vector3& val) const { val = Clamp(static_cast<const engine::Vector3&>(val)); }

bool Vector3Range::IsInRangeExclusive(const engine::Vector3& val) const {
    return min.x < val.x && val.x < max.x && min.y < val.y && val.y < max.y && min.z < val.z && val.z < max.z;
}

bool Vector3Range::IsInRangeInclusive(const engine::Vector3& val) const {
    return min.x <= val.x && val.x <= max.x && min.y <= val.y && val.y <= max.y && min.z <= val.z && val.z <= max.z;
}

}  // namespace toolkit
