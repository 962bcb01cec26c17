// engine/math/vector.h — single-precision vectors and colours.
//
// Vector2, Vector3, Vector4 and Color are plain aggregates of floats with the usual
// arithmetic. Vector2Int and Vector3Int hold 32-bit integers. The world is left-handed
// with y up: right is +x, up is +y, forward is +z.
//
// Owns no state; depends only on the C++ standard library.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>

namespace engine {

// ---- scalar helpers ----------------------------------------------------------------------
namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 57.29578f;
// The smallest positive float, a subnormal. It is far too small to serve as a general tolerance;
// Approximately uses it just as a floor near zero.
inline constexpr float Epsilon = 1.401298e-45f;
inline constexpr float Infinity = INFINITY;

// A NaN fails both comparisons and passes through unchanged. The bounds must satisfy lo <= hi.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// t is clamped, so the blend does not run past either end; LerpUnclamped extrapolates instead.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// True when a and b differ by less than a small tolerance relative to their size.
inline bool Approximately(float a, float b) {
    // The tolerance scales with the larger operand: 1 and 1.0000005 match, while 0 and 1e-10 do
    // not, since their tolerance is only 1e-16. The Epsilon term lets 0 match 0 under the strict
    // comparison. Two equal infinities do not match, because their difference is NaN.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
}  // namespace Mathf

// ---- Vector2 -------------------------------------------------------------------------------
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector in the same direction; the zero vector when the length is 1e-5 or less.
    Vector2 normalized() const {
        float m = magnitude();
        // The length cutoff also keeps the division away from zero.
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    // Unsigned angle in degrees between a and b; 0 when either is (near) zero.
    static float Angle(Vector2 a, Vector2 b) {
        // Works in double because the product of two squared lengths can leave float's range: two
        // vectors of length 1e10 give 1e40, past the float limit of about 3.4e38.
        double d = std::sqrt(double(a.sqrMagnitude()) * double(b.sqrMagnitude()));
        if (d < 1e-15) return 0.0f;
        double c = double(Dot(a, b)) / d;
        // Rounding can put the cosine of parallel vectors just outside [-1, 1], where acos returns
        // NaN.
        c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
        return float(std::acos(c)) * Mathf::Rad2Deg;
    }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Division by zero is not tested for; IEEE floats then give infinities or NaN, so the caller
    // must pass a nonzero s.
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison with no tolerance: 0 equals -0, and a vector holding a NaN does not equal
    // itself.
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
};
// Lets the scalar stand on the left as well.
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

// ---- Vector3 -------------------------------------------------------------------------------
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Deliberately usable as an implicit conversion, so a Vector2 can be passed where a Vector3 is
    // expected, landing on the z = 0 plane.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector in the same direction; the zero vector when the length is 1e-5 or less.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    // True when the squared length is below 9.9999994e-11 (the engine's equality tolerance).
    bool isZero() const { return sqrMagnitude() < 9.9999994e-11f; }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: right x up gives forward, (0, 0, 1), and up x right
    // gives back. LookRotation relies on up x forward being right.
    static Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    // Multiplies component by component; the result is a vector, unlike Dot.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t outside [0, 1] extrapolates along the line. At t = 1 rounding can leave the result
    // slightly off b.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    // Works per component, so the result can mix parts of both inputs: (1, 5, 0) and (2, 3, 0)
    // give (1, 3, 0). fmin and fmax return the other operand when one is NaN.
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

    // Index 0 is x and 1 is y; any other value selects z, with no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Returns a reference, so v[1] = 2 writes y.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact, in contrast to isZero, which accepts very short vectors.
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    // Explicit because it drops z, so the loss has to be written out at the call.
    explicit operator Vector2() const { return {x, y}; }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

// ---- Vector4 and Color ---------------------------------------------------------------------
struct Vector4 {
    // w defaults to 0. Matrix4x4::MultiplyPoint sets it to 1 so that the translation column takes
    // part.
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// Four float channels where a default-constructed value is opaque black, since a starts at 1 while
// the other channels start at 0.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    // Leaving out a_ gives an opaque colour.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // A slightly warm yellow, 235/255 green and 4/255 blue, so it does not compare equal to
    // Color(1, 1, 0).
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Blends alpha along with the other channels and clamps nothing: black to white at t = 1.5
    // gives 1.5 in r, g and b, with a still 1.
    static Color LerpUnclamped(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// ---- integer vectors -----------------------------------------------------------------------
struct Vector2Int {
    // Integer components, so equality here has no rounding concerns.
    int32_t x = 0, y = 0;
    bool operator==(const Vector2Int& o) const { return x == o.x && y == o.y; }
};
struct Vector3Int {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const Vector3Int& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Prints text such as (1, 2); the digits shown follow the stream's own precision settings.
inline std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, Vector3 v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace engine
