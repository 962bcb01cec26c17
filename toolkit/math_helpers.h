// toolkit/math_helpers.h — small number and 3D-vector helpers.
//
// `MathExtensions`: a division that cannot fail. `Vector3Extensions`: directions turned into or
// out of an object's frame, random relative jitter and removal of NaN components. `MathUtils`: the unit direction from one point to another, the look
// rotation towards a point, and rings of points around a centre.
//
// All arithmetic is 32-bit float unless an integer type is named. Coordinates are the engine's:
// y up, left-handed, a rotation's right axis is up × forward. Random numbers come from the
// engine's shared random source (engine::Random), so an Engine must exist for `JitterVector`;
// messages go to the engine's console (engine::Debug).
//
// State: none. Depends on engine/math (vectors, quaternions), engine/core/game_object.h
// (transforms), engine/core/random.h and engine/core/log.h.
#pragma once

#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {
class Transform;
}

namespace toolkit {

class MathExtensions {
public:
    MathExtensions() = delete;

    // a / b, or `defaultValue` when b is zero (of either sign).
    static float SafeDivide(float a, float b, float defaultValue = 0.0f);
    // a / b truncated toward zero, or `defaultValue` when b is 0 or the quotient does not fit
    // an int (the lowest int divided by −1).
    static int SafeDivide(int a, int b, int defaultValue = 0);
};

class Vector3Extensions {
public:
    Vector3Extensions() = delete;

    // The direction `vector`, given in `transform`'s frame, in world space: rotated by the
    // object's world rotation (no translation, no scale).
    static engine::Vector3 LocalToWorld(engine::Vector3 vector, const engine::Transform& transform);
    // The world direction `vector` in `transform`'s frame: rotated by the inverse of the
    // object's world rotation (no translation, no scale).
    static engine::Vector3 WorldToLocal(engine::Vector3 vector, const engine::Transform& transform);

    // Each component c becomes c + c·r with r a random float in [−jit, +jit] of that
    // component; the three numbers are always drawn, in the order x, y, z. Relative: a zero
    // component stays zero, and a draw of exactly 0 leaves its component untouched.
    static engine::Vector3 JitterVector(engine::Vector3 vector, float xJit = 0.0f, float yJit = 0.0f, float zJit = 0.0f);
    // The vector with every NaN component replaced by 0; infinities and other values are kept.
    static engine::Vector3 GetNaNSafeVector3(engine::Vector3 vector3);
};

class MathUtils {
public:
    MathUtils() = delete;

    // Unit vector from `start` towards `target` (vertical part dropped first when `flatY`);
    // the zero vector when they are 0.00001 or less apart.
    static engine::Vector3 GetDirection(engine::Vector3 target, engine::Vector3 start, bool flatY);
    // Rotation turning forward (0, 0, 1) onto GetDirection(target, start, flatY) with its up as
    // close to world up as possible; the identity when that direction is the zero vector.
    static engine::Quaternion LookAt(engine::Vector3 target, engine::Vector3 start, bool flatY);
    // Ring number `step` of `initialAmount`·`step` points on the horizontal circle of radius
    // 2·step·|radius| around `startPosition`: the first at −45 degrees, each next one 2π/n
    // further towards decreasing angle (angle measured from +x towards +z). Empty when the
    // count is below 1; empty with an error on the console when it does not fit an int.
    static std::vector<engine::Vector3> GetCircularPositions(engine::Vector3 startPosition, int initialAmount, float radius, int step);
};

}  // namespace toolkit
