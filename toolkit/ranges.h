// toolkit/ranges.h — value ranges with a minimum and a maximum.
//
// A range is a pair of saved fields (`min`, `max`) that a component holds and its scene data
// sets. It gives the value at a fraction of the way from min to max, a random value inside,
// a value clamped into it, and whether a value lies inside (ends excluded or included). The
// vector ranges apply every rule to each component separately, with one fraction for all.
//
// A range whose min is above its max is not an error: clamping sends values below min to min
// and everything else to max, and no value is inside.
//
// State: a range owns only its two ends. Random values come from the engine's shared random
// source (engine::Random), so an Engine must exist when `Get()` is called; nothing else here
// needs one. Depends on engine/core/random.h and engine/math/vector.h.
#pragma once

#include "engine/math/vector.h"

namespace toolkit {

// The common shape of every range. `Clamp` comes in two forms: given a modifiable variable it
// clamps that variable in place (and returns nothing, so the two cannot be mixed up); given a
// constant or a temporary it returns the clamped value.
template <typename T>
class BaseRange {
public:
    T min{};  // lower end
    T max{};  // upper end

    virtual ~BaseRange() = default;

    // The value at fraction `time` (clamped to 0..1) of the way from min to max.
    virtual T Get(float time) const = 0;
    // A random value in the range, drawn from the engine's shared random source.
    virtual T Get() const = 0;
    // `val` clamped into the range: below min gives min, else above max gives max, else val.
    virtual T Clamp(const T& val) const = 0;
    // Clamps the caller's variable in place, by the same rule.
    virtual void Clamp(T& val) const = 0;
    // True when min < val < max.
    virtual bool IsInRangeExclusive(const T& val) const = 0;
    // True when min <= val <= max.
    virtual bool IsInRangeInclusive(const T& val) const = 0;

protected:
    BaseRange() = default;
};

// Whole numbers. `Get(t)` is computed in float and truncated toward zero (a fraction that is not
// a number counts as 0; results beyond the int range saturate). `Get()` includes min and
// excludes max.
class IntRange final : public BaseRange<int> {
public:
    IntRange() = default;
    IntRange(int minValue, int maxValue) {
        min = minValue;
        max = maxValue;
    }

    int Get(float time) const override;
    int Get() const override;
    int Clamp(const int& val) const override;
    void Clamp(int& val) const override;
    bool IsInRangeExclusive(const int& val) const override;
    bool IsInRangeInclusive(const int& val) const override;
};

// Floats. `Get()` includes both ends.
class FloatRange final : public BaseRange<float> {
public:
    FloatRange() = default;
    FloatRange(float minValue, float maxValue) {
        min = minValue;
        max = maxValue;
    }

    float Get(float time) const override;
    float Get() const override;
    float Clamp(const float& val) const override;
    void Clamp(float& val) const override;
    bool IsInRangeExclusive(const float& val) const override;
    bool IsInRangeInclusive(const float& val) const override;
};

// 2D vectors, per component. `Get()` draws x, then y, both ends included; the inside tests hold
// only when every component is inside.
class Vector2Range final : public BaseRange<engine::Vector2> {
public:
    Vector2Range() = default;
    Vector2Range(engine::Vector2 minValue, engine::Vector2 maxValue) {
        min = minValue;
        max = maxValue;
    }

    engine::Vector2 Get(float time) const override;
    engine::Vector2 Get() const override;
    engine::Vector2 Clamp(const engine::Vector2& val) const override;
    void Clamp(engine::Vector2& val) const override;
    bool IsInRangeExclusive(const engine::Vector2& val) const override;
    bool IsInRangeInclusive(const engine::Vector2& val) const override;
};

// 3D vectors, per component. `Get()` draws x, then y, then z, both ends included; the inside
// tests hold only when every component is inside.
class Vector3Range final : public BaseRange<engine::Vector3> {
public:
    Vector3Range() = default;
    Vector3Range(engine::Vector3 minValue, engine::Vector3 maxValue) {
        min = minValue;
        max = maxValue;
    }

    engine::Vector3 Get(float time) const override;
    engine::Vector3 Get() const override;
    engine::Vector3 Clamp(const engine::Vector3& val) const override;
    void Clamp(engine::Vector3& val) const override;
    bool IsInRangeExclusive(const engine::Vector3& val) const override;
    bool IsInRangeInclusive(const engine::Vector3& val) const override;
};

}  // namespace toolkit
