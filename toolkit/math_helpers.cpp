#include "toolkit/math_helpers.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace toolkit {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float kMinDirectionLength = 0.00001f;
constexpr float kTwoPi = 6.2831855f;

// Divides by the length when it is above the minimum direction length; otherwise zero.
Vector3 UnitOrZero(Vector3 v) {
    float length = v.magnitude();
    return length > kMinDirectionLength ? v / length : Vector3::zero();
}

// The look rotation of `direction` with world up; the identity for the zero vector.
Quaternion LookRotationOrIdentity(Vector3 direction) {
    if (direction == Vector3::zero()) return Quaternion::identity();
    return Quaternion::LookRotation(direction, Vector3::up());
}

float Jitter(float c, float jit) {
    float r = engine::Random::Range(-jit, jit);
    // c + c·0 is c for every finite c; skipping it also keeps an infinite c from turning NaN.
    return r == 0.0f ? c : c + c * r;
}
}  // namespace

// ---- MathExtensions ----------------------------------------------------------------------

float MathExtensions::SafeDivide(float a, float b, float defaultValue) { return b == 0.0f ? defaultValue : a / b; }

int MathExtensions::SafeDivide(int a, int b, int defaultValue) {
    if (b == 0) return defaultValue;
    // INT_MIN / −1 is 2^31, which no int holds (and overflows the division itself).
    if (a == INT_MIN && b == -1) return defaultValue;
    return a / b;
}

// ---- Vector3Extensions -------------------------------------------------------------------

Vector3 Vector3Extensions::LocalToWorld(Vector3 vector, const engine::Transform& transform) { return transform.rotation() * vector; }

Vector3 Vector3Extensions::WorldToLocal(Vector3 vector, const engine::Transform& transform) {
    return Quaternion::Inverse(transform.rotation()) * vector;
}

Vector3 Vector3Extensions::JitterVector(Vector3 vector, float xJit, float yJit, float zJit) {
    // Separate statements fix the draw order x, y, z.
    float x = Jitter(vector.x, xJit);
    float y = Jitter(vector.y, yJit);
    float z = Jitter(vector.z, zJit);
    return {x, y, z};
}

Vector3 Vector3Extensions::GetNaNSafeVector3(Vector3 vector3) {
    return {std::isnan(vector3.x) ? 0.0f : vector3.x, std::isnan(vector3.y) ? 0.0f : vector3.y, std::isnan(vector3.z) ? 0.0f : vector3.z};
}

// ---- MathUtils ---------------------------------------------------------------------------

Vector3 MathUtils::GetDirection(Vector3 target, Vector3 start, bool flatY) {
    Vector3 d = target - start;
    if (flatY) d.y = 0.0f;
    return UnitOrZero(d);
}

Quaternion MathUtils::LookAt(Vector3 target, Vector3 start, bool flatY) {
    return LookRotationOrIdentity(GetDirection(target, start, flatY));
}

std::vector<Vector3> MathUtils::GetCircularPositions(Vector3 startPosition, int initialAmount, float radius, int step) {
    std::vector<Vector3> positions;
    std::int64_t count = static_cast<std::int64_t>(initialAmount) * step;
    if (count < 1) return positions;
    if (count > INT_MAX) {
        engine::Debug::LogError("GetCircularPositions: initialAmount (" + std::to_string(initialAmount) + ") times step (" +
                                std::to_string(step) + ") is too many points for one ring");
        return positions;
    }
    int n = static_cast<int>(count);
    float angleStep = kTwoPi / static_cast<float>(n);
    float distance = 2.0f * static_cast<float>(step) * radius;

    positions.reserve(static_cast<std::size_t>(n));
    float angle = 0.0f;
    for (int i = 0; i < n; ++i) {
        Quaternion q = LookRotationOrIdentity({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
        // Forward plus right of the ring's look rotation: 45 degrees off the spoke.
        Vector3 u = UnitOrZero(q * Vector3::forward() + q * Vector3::right());
        positions.push_back(startPosition + u * distance);
        angle -= angleStep;
    }
    return positions;
}

}  // namespace toolkit
