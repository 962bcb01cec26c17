// Exact box and ray sweeps against one box: random cases against the stepped oracle, and the
// contact rules (touching, penetrating at the start, sliding, limits) case by case.
#include "engine/physics/box_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "tests/engine/physics/physics_test_util.h"

namespace {

using namespace engine;
using physics_test::D3;
using physics_test::Rng;

// Checks the sweeps, contact point, bounds, overlap depth and placed boxes in two ways: seeded
// random cases are compared with a separate oracle, and tables of hand-made cases carry answers
// worked out from the geometry. Shapes start as float BoxShape values, become double-precision
// boxes through OrientedBox::FromShape, and go through the small helpers here, which also bring
// directions to unit length. A sweep returns an outcome and writes a distance, which the tests
// compare only for a hit. Near exact touching, rounding alone can decide the outcome, so the
// random sweep tests set such cases aside and the tables pin the rules there.
void Unit(Vector3 v, double out[3]) {
    // Each product is taken in double, so the result has unit length to double precision and not
    // just to float. A zero vector would divide by zero, so callers must pass a direction with
    // some length.
    double n = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    out[0] = v.x / n, out[1] = v.y / n, out[2] = v.z / n;
}

// Since dir is brought to unit length here, maxDistance and distance are world lengths and not
// multiples of dir. With dir (0, 0, -7) and unit cubes 3 apart, the distance is 2, not 2/7.
SweepOutcome Sweep(const BoxShape& mover, Vector3 dir, double maxDistance, const BoxShape& target, double& distance) {
    double d[3];
    Unit(dir, d);
    return SweepBox(OrientedBox::FromShape(mover), d, maxDistance, OrientedBox::FromShape(target), distance);
}

SweepOutcome Ray(Vector3 origin, Vector3 dir, double maxDistance, const BoxShape& target, double& distance) {
    double d[3];
    Unit(dir, d);
    const double o[3] = {origin.x, origin.y, origin.z};
    return SweepRay(o, d, maxDistance, OrientedBox::FromShape(target), distance);
}

// Gives the oracle the same double direction the sweep gets, so a difference between their answers
// cannot come from rounding the direction.
D3 UnitD3(Vector3 v) {
    double d[3];
    Unit(v, d);
    return {d[0], d[1], d[2]};
}

std::string Describe(const BoxShape& b) {
    std::ostringstream s;
    // Nine significant digits bring a float back exactly, so the numbers of a failed case can be
    // copied into a table and reproduce it.
    s.precision(9);
    s << "{c" << b.center << " h" << b.halfExtents << " q" << b.rotation << "}";
    return s.str();
}

// Outcomes are compared as names to make failures readable. One side of such a comparison must be
// a std::string, or two char pointers would be compared instead of their text.
const char* Name(SweepOutcome o) {
    switch (o) {
        case SweepOutcome::Miss: return "Miss";
        case SweepOutcome::Hit: return "Hit";
        case SweepOutcome::StartsInside: return "StartsInside";
    }
    return "?";
}

// Half width along world x of a box, from the oracle's own rotation.
double HalfWidthX(const BoxShape& b) {
    physics_test::OracleBox o = physics_test::MakeOracleBox(b);
    // Each half size counts by how far its axis leans towards x. A unit cube turned 45 degrees
    // about y gives 0.5 * 0.7071 + 0 + 0.5 * 0.7071 = 0.7071.
    return o.h[0] * std::fabs(o.axis[0].x) + o.h[1] * std::fabs(o.axis[1].x) + o.h[2] * std::fabs(o.axis[2].x);
}

double HalfWidthY(const BoxShape& b) {
    physics_test::OracleBox o = physics_test::MakeOracleBox(b);
    // The same sum with the y parts of the axes; a unit cube turned 45 degrees about z or x also
    // gives 0.7071.
    return o.h[0] * std::fabs(o.axis[0].y) + o.h[1] * std::fabs(o.axis[1].y) + o.h[2] * std::fabs(o.axis[2].y);
}

constexpr double kInf = INFINITY;

// ---- preparation -----------------------------------------------------------------------------

TEST(OrientedBox, AxesAreTheRotationsImagesOfTheUnitAxes) {
    // The seed is fixed, so a failing rotation comes back on the next run.
    Rng rng(7);
    for (int n = 0; n < 200; ++n) {
        Quaternion q = rng.Rotation();
        OrientedBox b = OrientedBox::FromShape({{}, {1, 1, 1}, q});
        // Turning the unit vectors by the quaternion is a second way to the same axes. It works in
        // float, hence the tolerance of 1e-6.
        const Vector3 want[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.axis[i][0], want[i].x, 1e-6) << q;
            EXPECT_NEAR(b.axis[i][1], want[i].y, 1e-6) << q;
            EXPECT_NEAR(b.axis[i][2], want[i].z, 1e-6) << q;
        }
    }
}

TEST(OrientedBox, NormalisesTheRotationAndTakesMirroredExtentsAsPositive) {
    // The rotation (0, 0, 0, 2) is no turn at all, but twice unit length. Used without
    // normalising, it would not give axes of length 1.
    OrientedBox b = OrientedBox::FromShape({{1, 2, 3}, {-0.5f, 2, -1}, {0, 0, 0, 2}});
    EXPECT_DOUBLE_EQ(b.axis[0][0], 1.0);
    EXPECT_DOUBLE_EQ(b.axis[1][1], 1.0);
    EXPECT_DOUBLE_EQ(b.half[0], 0.5);
    EXPECT_DOUBLE_EQ(b.half[2], 1.0);
    // Here 3 is the largest size among the center's coordinates and the half extents.
    EXPECT_DOUBLE_EQ(b.scale, 3.0);
}

TEST(OrientedBox, RefusesNonFiniteValuesAndAZeroRotation) {
    const float nan = NAN;
    struct Case {
        BoxShape shape;
        const char* mentions;
    } cases[] = {
        {{{nan, 0, 0}, {1, 1, 1}, {}}, "center"},
        {{{0, 0, 0}, {1, INFINITY, 1}, {}}, "half extents"},
        {{{0, 0, 0}, {1, 1, 1}, {0, 0, 0, 0}}, "rotation"},
        {{{0, 0, 0}, {1, 1, 1}, {nan, 0, 0, 1}}, "rotation"},
    };
    for (const Case& c : cases) {
        try {
            // The second argument is the caller's name, which has to lead the error text.
            OrientedBox::FromShape(c.shape, "Test");
            ADD_FAILURE() << "accepted " << Describe(c.shape);
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            // A backward search from position 0 can match only at the very start, so this checks a
            // prefix and not just that the text occurs.
            EXPECT_EQ(std::string(e.what()).rfind("Test: ", 0), 0u) << e.what();
        }
    }
}

// ---- against the oracle ----------------------------------------------------------------------

TEST(BoxSweep, AgreesWithSteppedOracleOnRandomBoxesAndRotations) {
    Rng rng(20240611);
    // The oracle looks along the path every 0.002, so an overlap shorter than that can fall
    // between two looks. The hit branch without an oracle contact exists for this.
    const double step = 2e-3;
    int hits = 0, misses = 0, inside = 0, unclear = 0, shortOverlaps = 0;
    for (int n = 0; n < 1500; ++n) {
        BoxShape target = rng.Box(0.5f, 0.1f, 1.0f);
        BoxShape mover = rng.Box(3.0f, 0.1f, 1.0f);
        // Three quarters of the directions aim near the target's center, since purely random ones
        // would mostly miss and leave the hit distance hardly tested.
        Vector3 dir = rng.Chance(0.75) ? (target.center - mover.center + rng.InCube(0.8f)) : rng.UnitVector();
        // Too short to give a reliable direction, and a zero vector could not be normalised at
        // all.
        if (dir.magnitude() < 1e-3f) continue;
        const double maxDistance = rng.Uniform(0.5, 6.0);
        const D3 d = UnitD3(dir);
        const std::string what = "case " + std::to_string(n) + ": mover " + Describe(mover) + " target " + Describe(target) + " dir " +
                                 std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.z) + " max " +
                                 std::to_string(maxDistance);

        double dist = -1;
        const SweepOutcome got = Sweep(mover, dir, maxDistance, target, dist);
        const physics_test::OracleBox a0 = physics_test::MakeOracleBox(mover);
        const physics_test::OracleBox b = physics_test::MakeOracleBox(target);
        const double depth0 = physics_test::SatDepth(a0, b);
        // A positive depth is overlap and a negative one a gap. Only a clear overlap is judged
        // here; within 1e-4 of touching either way, rounding could decide.
        if (depth0 > 1e-4) {
            EXPECT_EQ(got, SweepOutcome::StartsInside) << what;
            ++inside;
            continue;
        }
        if (depth0 > -1e-4) {  // touching at the start: the table tests cover these
            ++unclear;
            continue;
        }
        physics_test::OracleSweep o = physics_test::OracleBoxSweep(mover, d, maxDistance, target, step);
        if (o.contact) {
            // An overlap never deeper than 1e-4, or a contact within 1e-6 of the limit, may
            // rightly come out as a hit or a miss, so it is counted and not judged.
            if (o.deepest < 1e-4 || std::fabs(*o.contact - maxDistance) < 1e-6) {  // a graze or at the limit
                ++unclear;
                continue;
            }
            // Ends the test on a wrong outcome, because the distance compared next has a meaning
            // only for a hit.
            ASSERT_EQ(got, SweepOutcome::Hit) << what;
            // The tolerance grows with the distance above 1: a contact at 4 may be off by 4e-7,
            // one at 0.5 by 1e-7.
            EXPECT_NEAR(dist, *o.contact, 1e-7 * std::fmax(1.0, *o.contact)) << what;
            ++hits;
        } else if (got == SweepOutcome::Hit) {
            // The steps can jump over an overlap shorter than one step: check the hit itself.
            physics_test::OracleBox a = a0;
            // Moves the box to distance t along the path and measures its overlap. Only the center
            // changes, since a sweep never turns the mover.
            auto depthAt = [&](double t) {
                a.c = a0.c + d * t;
                return physics_test::SatDepth(a, b);
            };
            bool overlapsAfter = false;
            // Probes at 1e-7, 1.5e-7, 2.25e-7 and so on past the hit, up to one oracle step.
            // Growing gaps between probes cover both a tiny sliver and an overlap lasting almost a
            // whole step without many calls.
            for (double e = 1e-7; e <= step; e *= 1.5) overlapsAfter = overlapsAfter || depthAt(dist + e) > 0;
            EXPECT_TRUE(overlapsAfter) << what << " hit at " << dist << " that the oracle does not see";
            // Just before the hit the boxes must not overlap yet, or the reported distance would
            // be too late. The fmax keeps the probe from going behind the start.
            EXPECT_LE(depthAt(std::fmax(0.0, dist - 1e-6)), 1e-9) << what;
            ++shortOverlaps;
        } else {
            EXPECT_EQ(got, SweepOutcome::Miss) << what << " got " << Name(got) << " at " << dist;
            ++misses;
        }
    }
    // The random cases must exercise every outcome.
    EXPECT_GT(hits, 700);
    // With a fixed seed these floors stay met unless the generator or the sweep changes; a drift
    // towards one outcome would otherwise weaken the test unnoticed.
    EXPECT_GT(misses, 400);
    EXPECT_GT(inside, 50);
    // These cases are checked loosely or not at all, so their number is kept small against the
    // 1500 tried.
    EXPECT_LT(unclear + shortOverlaps, 20);
}

TEST(RaySweep, AgreesWithSteppedOracleOnRandomBoxesAndRotations) {
    Rng rng(99);
    const double step = 2e-3;
    int hits = 0, misses = 0, inside = 0, unclear = 0;
    for (int n = 0; n < 2000; ++n) {
        BoxShape target = rng.Box(0.5f, 0.05f, 1.0f);
        // One origin in ten is placed around the target's center, so that enough rays start inside
        // for the count at the end.
        Vector3 origin = rng.Chance(0.1) ? target.center + rng.InCube(0.5f) : rng.InCube(3.0f);
        Vector3 dir = rng.Chance(0.75) ? (target.center - origin + rng.InCube(0.5f)) : rng.UnitVector();
        if (dir.magnitude() < 1e-3f) continue;
        const double maxDistance = rng.Uniform(0.5, 6.0);
        const D3 d = UnitD3(dir);
        const std::string what = "case " + std::to_string(n) + ": target " + Describe(target);

        double dist = -1;
        const SweepOutcome got = Ray(origin, dir, maxDistance, target, dist);
        const physics_test::OracleBox b = physics_test::MakeOracleBox(target);
        const double depth0 = physics_test::PointDepth(physics_test::ToD3(origin), b);
        if (depth0 > 1e-4) {
            EXPECT_EQ(got, SweepOutcome::StartsInside) << what;
            ++inside;
            // A start inside has no entry point to compare, so the oracle's walk along the ray is
            // not needed.
            continue;
        }
        if (depth0 > -1e-4) {
            ++unclear;
            continue;
        }
        physics_test::OracleSweep o = physics_test::OracleRaySweep(physics_test::ToD3(origin), d, maxDistance, target, step);
        // Same exclusions as for boxes: a corner cut less than 1e-4 deep, or an entry so close to
        // the limit that rounding picks the side.
        if (o.contact && (o.deepest < 1e-4 || std::fabs(*o.contact - maxDistance) < 1e-6)) {
            ++unclear;
        } else if (o.contact) {
            ASSERT_EQ(got, SweepOutcome::Hit) << what;
            EXPECT_NEAR(dist, *o.contact, 1e-7 * std::fmax(1.0, *o.contact)) << what;
            ++hits;
        } else if (got == SweepOutcome::Hit) {
            // A corner clipped in less than one step: the point just past the hit is inside.
            const D3 p = physics_test::ToD3(origin) + d * (dist + 1e-7);
            // The point may lie a hair outside, because a ray that only clips a corner can be
            // almost level with the face there.
            EXPECT_GT(physics_test::PointDepth(p, b), -1e-9) << what;
            // Counted as unclear because the oracle has no distance to compare with, only the
            // check of this one point.
            ++unclear;
        } else {
            EXPECT_EQ(got, SweepOutcome::Miss) << what;
            ++misses;
        }
    }
    EXPECT_GT(hits, 600);
    EXPECT_GT(misses, 800);
    EXPECT_GT(inside, 60);
    EXPECT_LT(unclear, 20);
}

// ---- contact rules ---------------------------------------------------------------------------

struct SweepCase {
    const char* name;
    BoxShape mover;
    Vector3 dir;
    double maxDistance;
    BoxShape target;
    SweepOutcome want;
    // Zero in the cases that expect no hit, where it is not looked at.
    double distance;  // when a hit
    // A tolerance of 0 demands the exact distance; it is used where touching has to give precisely
    // 0.
    double tolerance;
};

// With half sizes of 0.5, two unturned cubes touch when their centers are 1 apart along one axis,
// which makes the gaps in the tables easy to read off.
BoxShape Cube(Vector3 c, Quaternion q = Quaternion::identity()) { return {c, {0.5f, 0.5f, 0.5f}, q}; }

TEST(BoxSweep, ContactRules) {
    // The floats next to 1 on either side, about 1.2e-7 above and 6e-8 below: the smallest gap and
    // overlap that float positions can express at this distance.
    const float justOver1 = std::nextafter(1.0f, 2.0f);
    const float justUnder1 = std::nextafter(1.0f, 0.0f);
    const Quaternion turnY45 = Quaternion::Euler(0, 45, 0);
    const Quaternion tilted = Quaternion::Euler(35, 45, 10);
    const Quaternion turnZ45 = Quaternion::Euler(0, 0, 45);
    const Quaternion turnX45 = Quaternion::Euler(45, 0, 0);
    // Center distance at which the turned cube's edge just reaches the face: 0.5 + 0.7071 =
    // 1.2071. Rounding it to float leaves a tiny gap or overlap, so these cases allow 1e-7.
    const float edgeFace = float(0.5 + HalfWidthX(Cube({}, turnY45)));
    // Two edges crossing at right angles, each 0.7071 from its cube's center, touch at 1.4142.
    const float edgeEdge = float(HalfWidthY(Cube({}, turnZ45)) + HalfWidthY(Cube({}, turnX45)));
    // Centers 3 apart, less the target's 0.5 and the tilted cube's reach along x. It stays in
    // double because it is an expected distance, not a position.
    const double tiltedGap = 3.0 - 0.5 - HalfWidthX(Cube({}, tilted));
    // Centers 2 apart less 1.4142 leaves a gap of about 0.5858.
    const double edgeEdgeGap = 2.0 - (HalfWidthY(Cube({}, turnZ45)) + HalfWidthY(Cube({}, turnX45)));
    using O = SweepOutcome;

    // Touching is a hit at 0 only when the motion goes into the other box; sliding along or moving
    // away is a miss. An overlap of one float step is treated as touching, while 0.001 already
    // means starting inside, whatever the direction. The limit itself still counts as reached.
    const SweepCase cases[] = {
        {"face contact, moving in", Cube({}), {1, 0, 0}, kInf, Cube({1, 0, 0}), O::Hit, 0, 0},
        {"face contact, moving away", Cube({}), {-1, 0, 0}, kInf, Cube({1, 0, 0}), O::Miss, 0, 0},
        {"face contact, sliding along", Cube({}), {0, 1, 0}, kInf, Cube({1, 0, 0}), O::Miss, 0, 0},
        {"face contact, sliding slantwise along", Cube({}), {0, 1, 1}, kInf, Cube({1, 0, 0}), O::Miss, 0, 0},
        {"face contact, slanting in", Cube({}), {1, 1, 0}, kInf, Cube({1, 0, 0}), O::Hit, 0, 0},
        {"face contact, barely slanting in", Cube({}), {0.01f, 1, 0}, kInf, Cube({1, 0, 0}), O::Hit, 0, 0},
        {"gap of one float step", Cube({}), {1, 0, 0}, kInf, Cube({justOver1, 0, 0}), O::Hit, 0, 2e-7},
        {"overlap of one float step", Cube({}), {1, 0, 0}, kInf, Cube({justUnder1, 0, 0}), O::Hit, 0, 0},
        {"overlap of one float step, moving away", Cube({}), {-1, 0, 0}, kInf, Cube({justUnder1, 0, 0}), O::Miss, 0, 0},
        {"overlap of 0.001 at the start", Cube({}), {1, 0, 0}, kInf, Cube({0.999f, 0, 0}), O::StartsInside, 0, 0},
        {"deep overlap, moving away", Cube({}), {-1, 0, 0}, kInf, Cube({0.5f, 0, 0}), O::StartsInside, 0, 0},
        {"gap of 0.25", Cube({}), {1, 0, 0}, kInf, Cube({1.25f, 0, 0}), O::Hit, 0.25, 1e-12},
        {"gap equal to maxDistance", Cube({}), {1, 0, 0}, 0.25, Cube({1.25f, 0, 0}), O::Hit, 0.25, 1e-12},
        {"gap beyond maxDistance", Cube({}), {1, 0, 0}, 0.2499, Cube({1.25f, 0, 0}), O::Miss, 0, 0},
        {"touching with maxDistance 0", Cube({}), {1, 0, 0}, 0, Cube({1, 0, 0}), O::Hit, 0, 0},
        {"gap with maxDistance 0", Cube({}), {1, 0, 0}, 0, Cube({1.25f, 0, 0}), O::Miss, 0, 0},
        {"unnormalised direction", Cube({}), {0, 0, -7}, kInf, Cube({0, 0, -3}), O::Hit, 2, 1e-12},
        {"passing beside with a gap", Cube({}), {0, 0, 1}, kInf, Cube({0, 1.001f, 3}), O::Miss, 0, 0},
        {"passing beside face to face", Cube({}), {0, 0, 1}, kInf, Cube({0, 1, 3}), O::Miss, 0, 0},
        {"passing beside overlapping a float step", Cube({}), {0, 0, 1}, kInf, Cube({0, justUnder1, 3}), O::Miss, 0, 0},
        {"turned box's edge on a face, moving in", Cube({}, turnY45), {1, 0, 0}, kInf, Cube({edgeFace, 0, 0}), O::Hit, 0, 1e-7},
        {"turned box's edge on a face, along the edge", Cube({}, turnY45), {0, 1, 0}, kInf, Cube({edgeFace, 0, 0}), O::Miss, 0, 0},
        {"turned box's edge on a face, across the face", Cube({}, turnY45), {0, 0, 1}, kInf, Cube({edgeFace, 0, 0}), O::Miss, 0, 0},
        {"tilted box's corner meets a face", Cube({}, tilted), {1, 0, 0}, kInf, Cube({3, 0, 0}), O::Hit, tiltedGap, 1e-7},
        {"crossed edges touching, moving in", Cube({}, turnZ45), {0, 1, 0}, kInf, Cube({0, edgeEdge, 0}, turnX45), O::Hit, 0, 1e-7},
        {"crossed edges meet after a gap", Cube({}, turnZ45), {0, 1, 0}, kInf, Cube({0, 2, 0}, turnX45), O::Hit, edgeEdgeGap, 1e-7},
        {"crossed edges pass beside", Cube({}, turnZ45), {0, 1, 0}, kInf, Cube({0, 2, 1.3f}, turnX45), O::Miss, 0, 0},
        {"far from the origin, touching", Cube({1000, -500, 30}), {1, 0, 0}, kInf, Cube({1001, -500, 30}), O::Hit, 0, 0},
        {"far from the origin, gap", Cube({1000, -500, 30}), {1, 0, 0}, kInf, Cube({1001.5f, -500, 30}), O::Hit, 0.5, 1e-9},
    };
    for (const SweepCase& c : cases) {
        double dist = -1;
        SweepOutcome got = Sweep(c.mover, c.dir, c.maxDistance, c.target, dist);
        EXPECT_EQ(Name(got), std::string(Name(c.want))) << c.name;
        // A wrong outcome has already been reported above, and comparing its distance would only
        // add a second, misleading failure.
        if (got == SweepOutcome::Hit && c.want == SweepOutcome::Hit) {
            EXPECT_NEAR(dist, c.distance, c.tolerance) << c.name;
            // A tolerance would let a slightly negative distance pass. A mover must never be sent
            // backwards to its contact.
            EXPECT_GE(dist, 0.0) << c.name;
        }
    }
}

// Face-to-face neighbours under any rotation, placed with float arithmetic (so the gap is
// a float rounding either way): driving into the neighbour is a hit at 0, sliding along its
// face or moving away is not, whatever the rounding did.
TEST(BoxSweep, TouchingNeighboursAtAnyRotation) {
    Rng rng(31337);
    for (int n = 0; n < 2000; ++n) {
        // Both boxes share this rotation, so their faces are parallel and can meet flat.
        const Quaternion q = rng.Rotation();
        BoxShape a{rng.InCube(5.0f), {rng.UniformF(0.1f, 1), rng.UniformF(0.1f, 1), rng.UniformF(0.1f, 1)}, q};
        BoxShape b{{}, {rng.UniformF(0.1f, 1), rng.UniformF(0.1f, 1), rng.UniformF(0.1f, 1)}, q};
        // The axis on which the boxes touch; sign picks which of the two faces on it.
        const int i = rng.Int(0, 2);
        const float sign = rng.Chance(0.5) ? 1.0f : -1.0f;
        Vector3 local;
        for (int k = 0; k < 3; ++k) {
            const float reach = a.halfExtents[k] + b.halfExtents[k];
            // On axis i the centers are the sum of the half sizes apart, so the faces just meet.
            // On the other two they are shifted by at most 0.8 of that sum, so the faces share an
            // area and do not meet merely at an edge or corner.
            local[k] = k == i ? sign * reach : rng.UniformF(-0.8f, 0.8f) * reach;
        }
        b.center = a.center + q * local;
        // The contact normal and a direction in the contact plane, from the box's own axes
        // in double (a direction made in float would lean into the face by its rounding).
        const physics_test::OracleBox axes = physics_test::MakeOracleBox(a);
        const double turn = rng.Uniform(0, 6.283185307179586);
        const D3 nd = axes.axis[i] * sign;
        // Cosine and sine of one angle on the two remaining axes give a unit direction in the
        // contact plane, at a random turn around the normal.
        const D3 ad = axes.axis[(i + 1) % 3] * std::cos(turn) + axes.axis[(i + 2) % 3] * std::sin(turn);
        const Vector3 n3{float(nd.x), float(nd.y), float(nd.z)};
        const Vector3 along{float(ad.x), float(ad.y), float(ad.z)};
        const std::string what = "case " + std::to_string(n) + ": " + Describe(a) + " against " + Describe(b);

        double dist = -1;
        EXPECT_EQ(Name(Sweep(a, n3, kInf, b, dist)), std::string("Hit")) << what << " moving in";
        // The placement in float can leave a small gap, so the hit need not be at exactly 0.
        EXPECT_LE(dist, 1e-6) << what;
        const Vector3 slant = n3 * rng.UniformF(0.05f, 1.0f) + along;
        EXPECT_EQ(Name(Sweep(a, slant, kInf, b, dist)), std::string("Hit")) << what << " slanting in";
        // A gap measured along the normal takes longer to close at a slant, by one over the cosine
        // that the dot product gives. At a cosine of 0.1, the 1e-6 allowed becomes 1e-5.
        EXPECT_LE(dist, 1e-6 / Vector3::Dot(slant.normalized(), n3)) << what;  // the rounding gap, slantwise
        EXPECT_EQ(Name(Sweep(a, along, kInf, b, dist)), std::string("Miss")) << what << " sliding";
        EXPECT_EQ(Name(Sweep(a, -n3 + along * 0.5f, kInf, b, dist)), std::string("Miss")) << what << " moving away";
        // The neighbour driven back towards the first box must hit as well, so the answer does not
        // depend on which box moves.
        EXPECT_EQ(Name(Sweep(b, -n3, kInf, a, dist)), std::string("Hit")) << what << " the other way in";
    }
}

TEST(RaySweep, ContactRules) {
    // The floats next to 0.5 on either side put the origin just off the face or just under it.
    // Both must count as on the face, so going in is a hit and not a start inside.
    const float justOut = std::nextafter(0.5f, 1.0f);
    const float justIn = std::nextafter(0.5f, 0.0f);
    const BoxShape cube = Cube({});
    const BoxShape turned = Cube({}, Quaternion::Euler(0, 45, 0));
    using O = SweepOutcome;
    // In the slanted case the ray starts at (-2, -2) and travels 1.5 on both axes to reach -0.5,
    // so the distance is 1.5 * sqrt(2), about 2.1213, whatever the length of the direction given.
    struct Case {
        const char* name;
        Vector3 origin, dir;
        double maxDistance;
        BoxShape target;
        O want;
        double distance, tolerance;
    } cases[] = {
        {"from outside, straight in", {-2, 0, 0}, {1, 0, 0}, kInf, cube, O::Hit, 1.5, 1e-12},
        {"from inside", {0.1f, 0.2f, 0}, {1, 0, 0}, kInf, cube, O::StartsInside, 0, 0},
        {"on the face, going in", {-0.5f, 0.1f, 0}, {1, 0, 0}, kInf, cube, O::Hit, 0, 0},
        {"on the face, going out", {-0.5f, 0.1f, 0}, {-1, 0, 0}, kInf, cube, O::Miss, 0, 0},
        {"on the face, along it", {-0.5f, 0.1f, 0}, {0, 1, 0}, kInf, cube, O::Miss, 0, 0},
        {"a float step outside, going in", {-justOut, 0, 0}, {1, 0, 0}, kInf, cube, O::Hit, 0, 1e-7},
        {"a float step inside, going in", {-justIn, 0, 0}, {1, 0, 0}, kInf, cube, O::Hit, 0, 0},
        {"parallel beside the box", {-2, 0.5001f, 0}, {1, 0, 0}, kInf, cube, O::Miss, 0, 0},
        {"entry equal to maxDistance", {-2, 0, 0}, {1, 0, 0}, 1.5, cube, O::Hit, 1.5, 1e-12},
        {"entry beyond maxDistance", {-2, 0, 0}, {1, 0, 0}, 1.4999, cube, O::Miss, 0, 0},
        {"pointing away", {-2, 0, 0}, {-1, 0, 0}, kInf, cube, O::Miss, 0, 0},
        {"unnormalised slant", {-2, -2, 0}, {3, 3, 0}, kInf, cube, O::Hit, 1.5 * std::sqrt(2.0), 1e-12},
        {"onto a turned box's edge", {-3, 0, 0}, {1, 0, 0}, kInf, turned, O::Hit, 3 - HalfWidthX(turned), 1e-7},
    };
    for (const Case& c : cases) {
        double dist = -1;
        SweepOutcome got = Ray(c.origin, c.dir, c.maxDistance, c.target, dist);
        EXPECT_EQ(Name(got), std::string(Name(c.want))) << c.name;
        if (got == SweepOutcome::Hit && c.want == SweepOutcome::Hit) {
            EXPECT_NEAR(dist, c.distance, c.tolerance) << c.name;
        }
    }
}

TEST(ContactPoint, LiesWhereTheBoxesMeet) {
    // A turned box resting its edge on a face: the point is on that face, under the edge.
    OrientedBox a = OrientedBox::FromShape(Cube({0, 0, 0.2f}, Quaternion::Euler(0, 45, 0)));
    // Placed at 0.5 + 0.7071 = 1.2071 on x, where the edge of the turned cube just touches the
    // near face.
    OrientedBox b = OrientedBox::FromShape(Cube({float(0.5 + HalfWidthX(Cube({}, Quaternion::Euler(0, 45, 0)))), 0, 0}));
    Vector3 p = ContactPoint(a, b);
    // The near face of b lies half a cube before its center, at about 0.7071.
    EXPECT_NEAR(p.x, b.center[0] - 0.5, 1e-5);
    // The edge stands at the z of its own cube, 0.2. Along y the boxes meet over the edge's whole
    // height, so no single y is expected.
    EXPECT_NEAR(p.z, 0.2, 1e-3);
    // Two faces: the point is on both.
    Vector3 q = ContactPoint(OrientedBox::FromShape(Cube({})), OrientedBox::FromShape(Cube({1, 0.3f, 0})));
    EXPECT_NEAR(q.x, 0.5, 1e-6);
    // The faces share the heights from 0.3 - 0.5 = -0.2, the bottom of the second cube, to 0.5,
    // the top of the first. A point anywhere in that range is accepted.
    EXPECT_GE(q.y, -0.2 - 1e-6);
    EXPECT_LE(q.y, 0.5 + 1e-6);
}

// ---- bounds and overlap ----------------------------------------------------------------------

// A turned box's world bounds: the half sizes of the box's shadow on the world axes.
TEST(OrientedBox, WorldBoundsOfATurnedBox) {
    // Sine and cosine of 45 degrees. In the eighth turn, half sizes of 1 on x and z each cast
    // 0.7071 on both axes, giving bounds of 2 * 0.7071 = 1.4142.
    const double r2 = std::sqrt(0.5);
    struct Case {
        const char* name;
        BoxShape shape;
        double lo[3], hi[3];
    } cases[] = {
        {"unturned", {{1, 2, 3}, {0.5f, 1, 1.5f}, {}}, {0.5, 1, 1.5}, {1.5, 3, 4.5}},
        {"quarter turn about y swaps x and z",
         {{0, 0, 0}, {1.5f, 0.5f, 0.5f}, Quaternion::Euler(0, 90, 0)},
         {-0.5, -0.5, -1.5},
         {0.5, 0.5, 1.5}},
        {"eighth turn about y", {{0, 0, 0}, {1, 0.5f, 1}, Quaternion::Euler(0, 45, 0)}, {-2 * r2, -0.5, -2 * r2}, {2 * r2, 0.5, 2 * r2}},
        {"mirrored extents", {{0, 0, 0}, {-1, 1, -1}, {}}, {-1, -1, -1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        double lo[3], hi[3];
        OrientedBox::FromShape(c.shape).WorldBounds(lo, hi);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-6) << c.name << " axis " << k;
            EXPECT_NEAR(hi[k], c.hi[k], 1e-6) << c.name << " axis " << k;
        }
    }
}

// Touching is no overlap; the depth is how far the boxes would have to part.
TEST(OverlapDepth, TouchingApartAndOverlappingBoxes) {
    const double r2 = std::sqrt(0.5);
    const BoxShape cube = Cube({});
    struct Case {
        const char* name;
        BoxShape other;
        // Negative when apart: cubes 3 apart with reaches of 0.5 each give -2. For the edge poking
        // in, reaches of 0.5 + 0.7071 over a distance of 1 leave 0.2071, which is r2 - 0.5.
        double depth;
    } cases[] = {
        {"faces touching", Cube({1, 0, 0}), 0},
        {"edges touching", Cube({1, 1, 0}), 0},
        {"apart", Cube({0, 3, 0}), -2},
        {"overlap by a thousandth", Cube({0.999f, 0, 0}), 0.001},
        {"one inside another", Cube({0, 0, 0}), 1},
        {"turned cube's edge touching a face", {{0.5f + float(r2), 0, 0}, {0.5f, 0.5f, 0.5f}, Quaternion::Euler(0, 45, 0)}, 0},
        {"turned cube's edge poking in", {{1, 0, 0}, {0.5f, 0.5f, 0.5f}, Quaternion::Euler(0, 45, 0)}, r2 - 0.5},
    };
    const OrientedBox a = OrientedBox::FromShape(cube);
    for (const Case& c : cases) {
        const OrientedBox b = OrientedBox::FromShape(c.other);
        EXPECT_NEAR(OverlapDepth(a, b), c.depth, 1e-6) << c.name;
        // How far two boxes overlap does not depend on which is named first, so swapping them must
        // give the same depth.
        EXPECT_NEAR(OverlapDepth(b, a), c.depth, 1e-6) << c.name << ", the other way round";
    }
}

TEST(OverlapDepth, AgreesWithTheOracleOnRandomBoxesAndRotations) {
    Rng rng(424242);
    for (int n = 0; n < 5000; ++n) {
        const BoxShape a = rng.Box(1.5f, 0.1f, 1.0f), b = rng.Box(1.5f, 0.1f, 1.0f);
        // No case is set aside here, unlike in the sweeps: depth changes smoothly through
        // touching, so rounding moves it slightly but cannot flip an outcome.
        const double want = physics_test::SatDepth(physics_test::MakeOracleBox(a), physics_test::MakeOracleBox(b));
        EXPECT_NEAR(OverlapDepth(OrientedBox::FromShape(a), OrientedBox::FromShape(b)), want, 1e-6)
            << Describe(a) << " and " << Describe(b);
    }
}

// A piece placed from level data is the box a collider on the piece's object reports.
TEST(PlacedBox, IsTheBoxOfAColliderOnAChildObject) {
    struct Case {
        const char* name;
        Vector3 position, euler, size, offset;
    } cases[] = {
        {"unit cube at the object", {1, 2, 3}, {}, {1, 1, 1}, {}},
        {"offset turns with the object", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}},
        {"long piece, turned twice", {-2, 0.5f, 4}, {90, 0, 45}, {3, 1, 0.5f}, {0.5f, -1, 2}},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so objects of an earlier case cannot take part.
        Engine e;
        GameObject* parent = e.scene().CreateGameObject("Block");
        parent->transform()->SetLocalPosition(c.position);
        parent->transform()->SetLocalEulerAngles(c.euler);
        // The parent carries the position and the turn, the child the offset and the size. The
        // offset is therefore turned with the parent: 90 degrees about y carries (1, 0, 0) onto
        // the z axis. Scaling the child and not the parent keeps the size from stretching the
        // offset.
        GameObject* piece = e.scene().CreateGameObject("Piece", parent->transform());
        piece->transform()->SetLocalPosition(c.offset);
        piece->transform()->SetLocalScale(c.size);
        const BoxShape want = piece->AddComponent<BoxCollider>()->shape();
        const BoxShape got = PlacedBox(c.position, Quaternion::Euler(c.euler), c.size, c.offset);
        EXPECT_LT(Vector3::Distance(got.center, want.center), 1e-5f) << c.name << ": " << Describe(got) << " vs " << Describe(want);
        EXPECT_LT(Vector3::Distance(got.halfExtents, want.halfExtents), 1e-5f) << c.name;
        // A quaternion and its negative describe the same turn, so the angle between the two is
        // compared and not their components.
        EXPECT_LT(Quaternion::Angle(got.rotation, want.rotation), 0.01f) << c.name;
    }
}

}  // namespace
