// tests/engine/physics/physics_test_util.h — shared helpers of the physics tests.
//
// A seeded random source that gives the same numbers with every standard library, and an
// oracle written independently of engine/physics: boxes rebuilt from their quaternion by
// quaternion products (not the engine's matrix formula), a static separating-axis depth, and
// a sweep found by fine stepping along the path followed by bisection.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/box_sweep.h"

namespace physics_test {

using engine::BoxShape;
using engine::Quaternion;
using engine::Vector3;

// Same sequence on every platform (the standard distributions are not portable).
class Rng {
public:
    explicit Rng(std::uint32_t seed) : gen_(seed) {}
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (double(gen_() >> 5) / double(1u << 27)); }
    float UniformF(float lo, float hi) { return float(Uniform(lo, hi)); }
    int Int(int lo, int hi) { return lo + int(gen_() % std::uint32_t(hi - lo + 1)); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    Vector3 InCube(float r) { return {UniformF(-r, r), UniformF(-r, r), UniformF(-r, r)}; }
    Vector3 UnitVector() {
        for (;;) {
            Vector3 v = InCube(1);
            float m = v.magnitude();
            if (m > 0.1f && m <= 1.0f) return v / m;
        }
    }
    // Any rotation, a quarter-turn one (edges parallel to the world's), or none.
    Quaternion Rotation() {
        double r = Uniform(0, 1);
        if (r < 0.2) return Quaternion::identity();
        if (r < 0.4) return Quaternion::Euler(float(90 * Int(0, 3)), float(90 * Int(0, 3)), float(90 * Int(0, 3)));
        if (r < 0.5) return Quaternion::Euler(0, UniformF(0, 360), 0);  // about one axis only
        return Quaternion::Euler(UniformF(0, 360), UniformF(0, 360), UniformF(0, 360));
    }
    BoxShape Box(float spread, float minHalf, float maxHalf) {
        return {InCube(spread), {UniformF(minHalf, maxHalf), UniformF(minHalf, maxHalf), UniformF(minHalf, maxHalf)}, Rotation()};
    }

private:
    std::mt19937 gen_;
};

// ---- the oracle ------------------------------------------------------------------------------

struct D3 {
    double x = 0, y = 0, z = 0;
};
inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline D3 ToD3(Vector3 v) { return {v.x, v.y, v.z}; }

struct OracleBox {
    D3 c;
    double h[3];
    D3 axis[3];
};

// Rotates v by the unit quaternion q as q * v * conj(q), in double.
inline D3 Rotate(double qx, double qy, double qz, double qw, D3 v) {
    // t = q * (v, 0)
    double tw = -qx * v.x - qy * v.y - qz * v.z;
    double tx = qw * v.x + qy * v.z - qz * v.y;
    double ty = qw * v.y + qz * v.x - qx * v.z;
    double tz = qw * v.z + qx * v.y - qy * v.x;
    // t * conj(q)
    return {tx * qw - tw * qx - ty * qz + tz * qy, ty * qw - tw * qy - tz * qx + tx * qz, tz * qw - tw * qz - tx * qy + ty * qx};
}

inline OracleBox MakeOracleBox(const BoxShape& s) {
    double qx = s.rotation.x, qy = s.rotation.y, qz = s.rotation.z, qw = s.rotation.w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    qx /= n, qy /= n, qz /= n, qw /= n;
    OracleBox b;
    b.c = ToD3(s.center);
    b.h[0] = std::fabs(s.halfExtents.x), b.h[1] = std::fabs(s.halfExtents.y), b.h[2] = std::fabs(s.halfExtents.z);
    b.axis[0] = Rotate(qx, qy, qz, qw, {1, 0, 0});
    b.axis[1] = Rotate(qx, qy, qz, qw, {0, 1, 0});
    b.axis[2] = Rotate(qx, qy, qz, qw, {0, 0, 1});
    return b;
}

// Static separating-axis depth: the smallest overlap of the two shadows over the 15 axes.
// Positive: the boxes overlap that deep; negative: separated by at least that much.
inline double SatDepth(const OracleBox& a, const OracleBox& b) {
    const D3 d = b.c - a.c;
    double depth = INFINITY;
    auto axis = [&](D3 l) {
        double len = std::sqrt(Dot(l, l));
        // Edges parallel to within 1e-7 radians give no axis of their own: the direction of
        // their cross product is float rounding, and the face axes already decide the overlap.
        if (len < 1e-7) return;
        l = l * (1.0 / len);
        double ra = 0, rb = 0;
        for (int k = 0; k < 3; ++k) {
            ra += a.h[k] * std::fabs(Dot(a.axis[k], l));
            rb += b.h[k] * std::fabs(Dot(b.axis[k], l));
        }
        depth = std::fmin(depth, ra + rb - std::fabs(Dot(d, l)));
    };
    for (int i = 0; i < 3; ++i) axis(a.axis[i]);
    for (int j = 0; j < 3; ++j) axis(b.axis[j]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axis(Cross(a.axis[i], b.axis[j]));
    return depth;
}

// How deep the point lies inside the box (negative: outside).
inline double PointDepth(D3 p, const OracleBox& b) {
    D3 rel = p - b.c;
    double depth = INFINITY;
    for (int k = 0; k < 3; ++k) depth = std::fmin(depth, b.h[k] - std::fabs(Dot(rel, b.axis[k])));
    return depth;
}

struct OracleSweep {
    std::optional<double> contact;  // first travel with positive depth, refined by bisection
    double deepest = -INFINITY;     // largest depth met inside the first overlap (up to 1e-3)
};

// Steps `depthAt(t)` over [0, maxDistance] in steps of `step`; the first step with positive
// depth is refined against the step before by bisection.
template <class DepthAt>
OracleSweep StepAndBisect(DepthAt depthAt, double maxDistance, double step) {
    OracleSweep r;
    double prev = 0;
    for (double t = 0;; t = std::fmin(t + step, maxDistance)) {
        double depth = depthAt(t);
        if (depth > 0) {
            double lo = prev, hi = t;
            for (int i = 0; i < 80 && hi - lo > 1e-13; ++i) {
                double mid = 0.5 * (lo + hi);
                (depthAt(mid) > 0 ? hi : lo) = mid;
            }
            r.contact = hi;
            // How deep the overlap gets (past maxDistance too): enough to tell a graze.
            for (double u = t; u < t + 50.0 && r.deepest < 1e-3; u += step / 4) {
                double du = depthAt(u);
                if (du <= 0) break;
                r.deepest = std::fmax(r.deepest, du);
            }
            return r;
        }
        prev = t;
        if (t >= maxDistance) return r;
    }
}

inline OracleSweep OracleBoxSweep(const BoxShape& mover, D3 dir, double maxDistance, const BoxShape& target, double step) {
    OracleBox a = MakeOracleBox(mover);
    const OracleBox b = MakeOracleBox(target);
    const D3 start = a.c;
    return StepAndBisect(
        [&](double t) {
            a.c = start + dir * t;
            return SatDepth(a, b);
        },
        maxDistance, step);
}

inline OracleSweep OracleRaySweep(D3 origin, D3 dir, double maxDistance, const BoxShape& target, double step) {
    const OracleBox b = MakeOracleBox(target);
    return StepAndBisect([&](double t) { return PointDepth(origin + dir * t, b); }, maxDistance, step);
}

}  // namespace physics_test
