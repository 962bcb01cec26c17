// engine/physics/box_sweep.h — the geometry of oriented boxes: placing, bounds, overlap, and
// exact sweeps of a box or a ray against one box.
//
// The narrow phase of the physics queries, usable on its own, and the one home of box geometry
// for whatever else reasons about boxes (the level loader's overlap check, the level models).
// BoxShape is the caller's float description of an oriented box; PlacedBox makes one from an
// object's position and rotation and a scaled unit cube in its frame. OrientedBox is the same
// box prepared in double precision (unit rotation matrix, absolute half extents) so that it can
// be tested many times, with its world-axis-aligned bounds.
//
// SweepBox moves one box along a unit direction and finds the first travel distance at which
// it touches another box: the separating-axis test over the 15 axes of two boxes (3 face
// normals of each, 9 edge cross products), where each axis gives the interval of travel over
// which the two shadows overlap; the boxes meet where all intervals overlap. No sampling and no
// margins: the distance is exact up to double rounding of float inputs. Two unturned boxes need
// only the three world axes (the target's face normals repeat them, and every edge cross
// product vanishes). SweepRay does the same for a ray against a box (the three slabs of the
// box, in the box's own frame). OverlapDepth runs SweepBox's test on two boxes at rest: the
// least overlap of their shadows over the same axes.
//
// Contact rules, shared by both sweeps. `tol` is ContactTolerance of the coordinates involved:
// a few float roundings of their magnitude.
//   - Penetrating deeper than tol where the motion starts: StartsInside (queries skip these).
//   - Touching to within tol where the motion starts: a Hit at distance 0 when the motion
//     drives the two into each other by more than tol; a Miss when it slides along the contact
//     or moves away.
//   - Otherwise a Hit at the exact first contact, provided the motion goes on to penetrate by
//     more than tol (a graze that stays within tol is a Miss); Miss beyond maxDistance.
// A reported distance is never negative.
//
// Owns no state; depends on engine/math.
#pragma once

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// An oriented box: centre, half extents along its own axes, rotation to world space.
// A negative half extent counts as its absolute value (a mirrored scale).
struct BoxShape {
    Vector3 center;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};
    Quaternion rotation;
};

// The box of a unit cube scaled by `size` and placed at `offset` in the frame of an unscaled
// object at `position` turned by `rotation`: a block's piece, or (no offset) an obstacle. The
// same box as a collider on such a child object, computed without the transforms.
BoxShape PlacedBox(Vector3 position, Quaternion rotation, Vector3 size = {1, 1, 1}, Vector3 offset = {});

// A box prepared for exact tests: everything in double, rotation as a matrix.
struct OrientedBox {
    double center[3] = {0, 0, 0};
    double half[3] = {0, 0, 0};                             // >= 0
    double axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // axis[i] = world direction of local axis i
    double scale = 1;                                       // largest of 1, |center| components and half extents (for tolerances)
    bool aligned = true;                                    // axis is exactly the identity (an unturned box)

    // Prepares `shape`; throws std::invalid_argument (message starting with `what`) when a
    // value is not finite or the rotation has zero length. The rotation is normalised here.
    static OrientedBox FromShape(const BoxShape& shape, const char* what = "BoxShape") {
        return FromParts(shape.center, shape.halfExtents, shape.rotation, what);
    }
    // The same from a box's parts where the caller keeps them (a cast's mover): no copy of a
    // shape to build first and read back.
    static OrientedBox FromParts(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                                 const char* what = "BoxShape");
    // Half size of the world-axis-aligned box around this box, per world axis.
    void WorldHalfSize(double out[3]) const;
    // The world-axis-aligned box around this box: centre minus and plus WorldHalfSize.
    void WorldBounds(double lo[3], double hi[3]) const;
};

enum class SweepOutcome {
    Miss,          // no contact within range
    Hit,           // contact at the distance given
    StartsInside,  // already penetrating where the motion starts
};

// Tolerance for "touching" among coordinates of magnitude up to `scale`.
double ContactTolerance(double scale);

// Depth by which `a` and `b` overlap: the least overlap of their shadows over the separating
// axes, in units of distance. Zero or less when they only touch or are apart (for boxes apart,
// at least how far apart along some axis, not necessarily the gap between them).
double OverlapDepth(const OrientedBox& a, const OrientedBox& b);

// Sweeps `mover` along the unit vector `direction` (not checked) up to `maxDistance` (may be
// infinite) against `target`. On Hit, `distance` is the exact first contact (>= 0).
SweepOutcome SweepBox(const OrientedBox& mover, const double direction[3], double maxDistance, const OrientedBox& target, double& distance);

// Casts the ray origin + t * direction (unit vector, not checked), 0 <= t <= maxDistance,
// against `target`. On Hit, `distance` is the exact entry (>= 0).
SweepOutcome SweepRay(const double origin[3], const double direction[3], double maxDistance, const OrientedBox& target, double& distance);

// The point of `box` nearest to `p`.
Vector3 ClosestPointOnBox(const OrientedBox& box, const double p[3]);

// A point where two touching boxes meet, on `b`'s surface: `a` is the mover already placed at
// the contact. Found by alternating nearest-point projections; exact for faces and edges that
// meet squarely, otherwise within a small fraction of the boxes' size of the contact region.
Vector3 ContactPoint(const OrientedBox& a, const OrientedBox& b);

}  // namespace engine
