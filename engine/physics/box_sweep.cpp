// engine/physics/box_sweep.cpp — the exact box and ray sweeps (see box_sweep.h).
#include "engine/physics/box_sweep.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A cross-product axis shorter than this comes from (nearly) parallel edges: its direction is
// dominated by rounding and the face axes already decide such pairs.
constexpr double kMinCrossAxisSqr = 1e-14;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

[[noreturn]] void ThrowBad(const char* what, const char* field, Vector3 v) {
    std::ostringstream s;
    s << what << ": the box's " << field << " is not finite " << v;
    throw std::invalid_argument(s.str());
}

inline double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Running intersection of the per-axis travel intervals, exact and shrunk by the tolerance.
struct Intervals {
    double maxDistance;
    double tol;
    double enter = -kInf, exit = kInf;    // exact boxes
    double sEnter = -kInf, sExit = kInf;  // boxes shrunk by tol on every axis

    // One axis: along it the target's centre sits at p - t*v relative to the mover's after
    // travel t, and the shadows overlap while |p - t*v| <= r. `len` is the axis length (the
    // tolerance is a distance). Returns false once a miss is certain.
    bool Axis(double p, double v, double r, double len) {
        double rs = r - std::min(tol * len, 0.5 * r);
        if (std::fabs(v) < 1e-300) return std::fabs(p) <= rs;    // constant shadows: always or never
        const double inv = v == 1.0 || v == -1.0 ? v : 1.0 / v;  // (no division to wait for along an axis)
        double e0 = (p - r) * inv, e1 = (p + r) * inv;
        double s0 = (p - rs) * inv, s1 = (p + rs) * inv;
        if (inv < 0) {
            std::swap(e0, e1);
            std::swap(s0, s1);
        }
        enter = std::max(enter, e0);
        exit = std::min(exit, e1);
        sEnter = std::max(sEnter, s0);
        sExit = std::min(sExit, s1);
        return sEnter <= sExit && sExit >= 0.0 && enter <= maxDistance;
    }

    SweepOutcome Finish(double& distance) const {
        if (sEnter < 0.0) return SweepOutcome::StartsInside;  // shrunk boxes overlap at t = 0
        distance = std::max(0.0, enter);
        return SweepOutcome::Hit;
    }
};

}  // namespace

double ContactTolerance(double scale) { return 16.0 * double(FLT_EPSILON) * std::max(1.0, scale); }

OrientedBox OrientedBox::FromParts(const Vector3& center, const Vector3& halfExtents, const Quaternion& q, const char* what) {
    if (!Finite(center)) ThrowBad(what, "center", center);
    if (!Finite(halfExtents)) ThrowBad(what, "half extents", halfExtents);
    OrientedBox b;
    b.center[0] = center.x, b.center[1] = center.y, b.center[2] = center.z;
    b.half[0] = std::fabs(double(halfExtents.x));
    b.half[1] = std::fabs(double(halfExtents.y));
    b.half[2] = std::fabs(double(halfExtents.z));
    b.scale = 1.0;
    for (int k = 0; k < 3; ++k) b.scale = std::max({b.scale, std::fabs(b.center[k]), b.half[k]});
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1) return b;  // unturned: the default axes

    double x = q.x, y = q.y, z = q.z, w = q.w;
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    if (!std::isfinite(n) || n == 0.0) {
        std::ostringstream s;
        s << what << ": the box's rotation " << q << " is not a rotation (zero or not finite)";
        throw std::invalid_argument(s.str());
    }
    x /= n, y /= n, z /= n, w /= n;

    // Images of the unit axes under the rotation (same convention as Quaternion * Vector3).
    b.axis[0][0] = 1 - 2 * (y * y + z * z), b.axis[0][1] = 2 * (x * y + z * w), b.axis[0][2] = 2 * (x * z - y * w);
    b.axis[1][0] = 2 * (x * y - z * w), b.axis[1][1] = 1 - 2 * (x * x + z * z), b.axis[1][2] = 2 * (y * z + x * w);
    b.axis[2][0] = 2 * (x * z + y * w), b.axis[2][1] = 2 * (y * z - x * w), b.axis[2][2] = 1 - 2 * (x * x + y * y);
    b.aligned = true;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) b.aligned = b.aligned && b.axis[i][k] == (i == k ? 1.0 : 0.0);
    return b;
}

void OrientedBox::WorldHalfSize(double out[3]) const {
    if (aligned) {
        // The sums below with the unit axes: each is the half extent plus zeros.
        for (int k = 0; k < 3; ++k) out[k] = half[k];
        return;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = half[0] * std::fabs(axis[0][k]) + half[1] * std::fabs(axis[1][k]) + half[2] * std::fabs(axis[2][k]);
}

void OrientedBox::WorldBounds(double lo[3], double hi[3]) const {
    double h[3];
    WorldHalfSize(h);
    for (int k = 0; k < 3; ++k) lo[k] = center[k] - h[k], hi[k] = center[k] + h[k];
}

BoxShape PlacedBox(Vector3 position, Quaternion rotation, Vector3 size, Vector3 offset) {
    return {position + rotation * offset, size * 0.5f, rotation};
}

namespace {

// The separating-axis test of two boxes, written in A's frame. For each axis it calls
// axis(p, v, r, len): along the axis, B's centre sits at p from A's and A's travel along the
// unit direction `d` moves it by v per unit; r is the sum of the two shadows' half widths and
// len the axis length (edge cross products are not normalised, so p, v and r are distances
// times len). Stops, returning false, as soon as `axis` does. Two unturned boxes need only the
// three world axes: the target's face normals repeat them and every edge cross product vanishes.
template <class Axis>
bool ForEachSeparatingAxis(const OrientedBox& A, const OrientedBox& B, const double d[3], Axis&& axis) {
    const double D[3] = {B.center[0] - A.center[0], B.center[1] - A.center[1], B.center[2] - A.center[2]};
    if (A.aligned && B.aligned) {
        for (int i = 0; i < 3; ++i)
            if (!axis(D[i], d[i], A.half[i] + B.half[i], 1.0)) return false;
        return true;
    }
    // Everything in A's frame: offset, direction, and B's axes (columns of C).
    double Da[3], da[3], C[3][3], AC[3][3];
    for (int i = 0; i < 3; ++i) {
        Da[i] = Dot(D, A.axis[i]);
        da[i] = Dot(d, A.axis[i]);
        for (int j = 0; j < 3; ++j) {
            C[i][j] = Dot(A.axis[i], B.axis[j]);
            AC[i][j] = std::fabs(C[i][j]);
        }
    }
    const double* a = A.half;
    const double* b = B.half;

    // Face normals of A.
    for (int i = 0; i < 3; ++i) {
        double r = a[i] + b[0] * AC[i][0] + b[1] * AC[i][1] + b[2] * AC[i][2];
        if (!axis(Da[i], da[i], r, 1.0)) return false;
    }
    // Face normals of B.
    for (int j = 0; j < 3; ++j) {
        double p = C[0][j] * Da[0] + C[1][j] * Da[1] + C[2][j] * Da[2];
        double v = C[0][j] * da[0] + C[1][j] * da[1] + C[2][j] * da[2];
        double r = a[0] * AC[0][j] + a[1] * AC[1][j] + a[2] * AC[2][j] + b[j];
        if (!axis(p, v, r, 1.0)) return false;
    }
    // Edge cross products u_i x w_j, written in A's frame (u_i = e_i, w_j = column j).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double L[3];
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            L[i] = 0.0;
            L[i1] = -C[i2][j];
            L[i2] = C[i1][j];
            double len2 = L[i1] * L[i1] + L[i2] * L[i2];
            if (len2 < kMinCrossAxisSqr) continue;
            double p = Da[i1] * L[i1] + Da[i2] * L[i2];
            double v = da[i1] * L[i1] + da[i2] * L[i2];
            double ra = a[i1] * std::fabs(L[i1]) + a[i2] * std::fabs(L[i2]);
            // |w_m . (u_i x w_j)| = |u_i . (w_j x w_m)| = |C[i][n]| with n the third index.
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            double rb = b[j1] * AC[i][j2] + b[j2] * AC[i][j1];
            if (!axis(p, v, ra + rb, std::sqrt(len2))) return false;
        }
    }
    return true;
}

}  // namespace

double OverlapDepth(const OrientedBox& a, const OrientedBox& b) {
    static constexpr double kStill[3] = {0, 0, 0};
    double depth = kInf;
    ForEachSeparatingAxis(a, b, kStill, [&](double p, double, double r, double len) {
        depth = std::min(depth, (r - std::fabs(p)) / len);
        return true;
    });
    return depth;
}

SweepOutcome SweepBox(const OrientedBox& A, const double d[3], double maxDistance, const OrientedBox& B, double& distance) {
    Intervals iv{maxDistance, ContactTolerance(std::max(A.scale, B.scale))};
    if (!ForEachSeparatingAxis(A, B, d, [&](double p, double v, double r, double len) { return iv.Axis(p, v, r, len); }))
        return SweepOutcome::Miss;
    return iv.Finish(distance);
}

SweepOutcome SweepRay(const double origin[3], const double d[3], double maxDistance, const OrientedBox& B, double& distance) {
    const double rel[3] = {origin[0] - B.center[0], origin[1] - B.center[1], origin[2] - B.center[2]};
    double scale = B.scale;
    for (int k = 0; k < 3; ++k) scale = std::max(scale, std::fabs(origin[k]));
    Intervals iv{maxDistance, ContactTolerance(scale)};
    for (int k = 0; k < 3; ++k) {
        // The box's centre relative to the ray point is -rel along the box's axis k.
        if (!iv.Axis(-Dot(rel, B.axis[k]), Dot(d, B.axis[k]), B.half[k], 1.0)) return SweepOutcome::Miss;
    }
    return iv.Finish(distance);
}

Vector3 ClosestPointOnBox(const OrientedBox& box, const double p[3]) {
    const double rel[3] = {p[0] - box.center[0], p[1] - box.center[1], p[2] - box.center[2]};
    double out[3] = {box.center[0], box.center[1], box.center[2]};
    for (int i = 0; i < 3; ++i) {
        double t = std::clamp(Dot(rel, box.axis[i]), -box.half[i], box.half[i]);
        for (int k = 0; k < 3; ++k) out[k] += t * box.axis[i][k];
    }
    return {float(out[0]), float(out[1]), float(out[2])};
}

namespace {
void ClosestPointD(const OrientedBox& box, const double p[3], double out[3]) {
    const double rel[3] = {p[0] - box.center[0], p[1] - box.center[1], p[2] - box.center[2]};
    if (box.aligned) {
        // The same sums as below with the unit axes, without the products by 0 and 1.
        for (int k = 0; k < 3; ++k) out[k] = box.center[k] + std::clamp(rel[k], -box.half[k], box.half[k]);
        return;
    }
    for (int k = 0; k < 3; ++k) out[k] = box.center[k];
    for (int i = 0; i < 3; ++i) {
        double t = std::clamp(Dot(rel, box.axis[i]), -box.half[i], box.half[i]);
        for (int k = 0; k < 3; ++k) out[k] += t * box.axis[i][k];
    }
}
}  // namespace

Vector3 ContactPoint(const OrientedBox& a, const OrientedBox& b) {
    // Alternate between the nearest point of b and the nearest point of a until the point
    // stops moving: one round for faces that meet squarely, a few more at a slant.
    double p[3] = {a.center[0], a.center[1], a.center[2]};
    double q[3], next[3];
    const double still = 1e-9 * std::max(a.scale, b.scale);
    ClosestPointD(b, p, q);
    for (int it = 0; it < 32; ++it) {
        ClosestPointD(a, q, p);
        ClosestPointD(b, p, next);
        double moved = std::fabs(next[0] - q[0]) + std::fabs(next[1] - q[1]) + std::fabs(next[2] - q[2]);
        q[0] = next[0], q[1] = next[1], q[2] = next[2];
        if (moved < still) break;
    }
    return {float(q[0]), float(q[1]), float(q[2])};
}

}  // namespace engine
