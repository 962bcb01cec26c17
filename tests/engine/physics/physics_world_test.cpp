// PhysicsWorld: collider records, the query filters, hit results, misuse, and the broadphase
// (same answers as a loop over every collider, through moves, switches and removals).
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_test_util.h"

namespace {

using namespace engine;
using physics_test::Rng;

// Argument half is half the edge length, so the default 0.5 gives a unit cube and Cube({3, 0, 0})
// spans x from 2.5 to 3.5. Most expected distances below come from that arithmetic.
BoxShape Cube(Vector3 c, float half = 0.5f, Quaternion q = Quaternion::identity()) { return {c, {half, half, half}, q}; }

// Sets only the box and the direction; maxDistance, the mask, the ignore filters and the rotation
// keep the defaults of BoxCastParams, and tests overwrite what they need afterwards.
BoxCastParams CubeCast(Vector3 c, Vector3 dir, float half = 0.5f) {
    BoxCastParams p;
    p.center = c;
    p.halfExtents = {half, half, half};
    p.direction = dir;
    return p;
}

RayParams Ray(Vector3 origin, Vector3 dir) {
    RayParams p;
    p.origin = origin;
    p.direction = dir;
    return p;
}

// ---- the brute-force reference ---------------------------------------------------------------

struct Answer {
    // The distance stays in double so that Nearest compares candidates before any rounding to
    // float; two colliders that differ only below float precision are still told apart.
    ColliderId collider;
    double distance;
};

// Normalizes in double, since squaring float components in float would lose digits that the exact
// comparison of distances later depends on. The vector must not be zero: n would be 0 and the
// result not finite.
void UnitDirection(Vector3 v, double d[3]) {
    double n = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    d[0] = v.x / n, d[1] = v.y / n, d[2] = v.z / n;
}

// Tests every collider in slot order, keeping the first of the nearest.
template <class Test>
std::optional<Answer> Nearest(const PhysicsWorld& world, std::vector<ColliderId> ids, std::uint32_t mask, std::uint64_t ignoreGroup,
                              ColliderId ignoreId, Test test) {
    // The list is taken by value, so sorting it leaves the caller's order alone. Sorting by index
    // matters because ids are listed in the order they were added, which need not be slot order
    // once colliders have been removed and others added.
    std::sort(ids.begin(), ids.end(), [](ColliderId a, ColliderId b) { return a.index < b.index; });
    std::optional<Answer> best;
    for (ColliderId id : ids) {
        if (!world.Enabled(id) || !(mask & LayerMask::Of(world.Layer(id)))) continue;
        // Group 0 means no group on both sides: an ignoreGroup of 0 filters nothing, even
        // colliders whose own group is 0.
        if (ignoreGroup != 0 && world.Group(id) == ignoreGroup) continue;
        if (id == ignoreId) continue;
        double dist;
        // Any outcome other than Hit drops the collider, and dist is read only after a Hit, so it
        // may stay uninitialized until then.
        if (test(OrientedBox::FromShape(world.Shape(id)), dist) != SweepOutcome::Hit) continue;
        // The strict comparison keeps the earlier collider on a tie; with <= the highest index
        // would win and the reference would disagree with the rule tested in
        // AmongEqualDistancesTheEarlierColliderWins.
        if (!best || dist < best->distance) best = Answer{id, dist};
    }
    return best;
}

std::optional<Answer> BruteBoxCast(const PhysicsWorld& world, const std::vector<ColliderId>& ids, const BoxCastParams& p) {
    // The sweep is the engine's own SweepBox. What this reference does independently is the
    // search: a plain loop with plain filters in place of the tree, so a difference points at the
    // broadphase or the filters.
    const OrientedBox mover = OrientedBox::FromShape({p.center, p.halfExtents, p.rotation});
    double d[3];
    UnitDirection(p.direction, d);
    return Nearest(world, ids, p.layerMask, p.ignoreGroup, p.ignoreId,
                   [&](const OrientedBox& b, double& dist) { return SweepBox(mover, d, p.maxDistance, b, dist); });
}

std::optional<Answer> BruteRaycast(const PhysicsWorld& world, const std::vector<ColliderId>& ids, const RayParams& p) {
    double d[3];
    UnitDirection(p.direction, d);
    const double o[3] = {p.origin.x, p.origin.y, p.origin.z};
    // Rays have no ignoreId, so an empty id is passed; it equals no live collider and the check in
    // Nearest never fires.
    return Nearest(world, ids, p.layerMask, p.ignoreGroup, ColliderId{},
                   [&](const OrientedBox& b, double& dist) { return SweepRay(o, d, p.maxDistance, b, dist); });
}

// ---- records ---------------------------------------------------------------------------------

TEST(PhysicsWorld, KeepsRecordsAndNeverReusesAnId) {
    // Follows ids through add, remove and clear. The point is that a stale id must stay dead even
    // after a later Add, which is why a is checked again once c exists.
    PhysicsWorld w;
    int tag = 0;
    ColliderId a = w.Add(Cube({1, 2, 3}), Layers::Block, 42, &tag);
    ColliderId b = w.Add(Cube({5, 0, 0}), Layers::Default);
    EXPECT_EQ(w.Count(), 2u);
    EXPECT_TRUE(w.Contains(a));
    EXPECT_EQ(w.Shape(a).center, Vector3(1, 2, 3));
    EXPECT_EQ(w.Layer(a), Layers::Block);
    EXPECT_EQ(w.Group(a), 42u);
    EXPECT_EQ(w.User(a), &tag);
    EXPECT_TRUE(w.Enabled(a));

    w.Remove(a);
    EXPECT_EQ(w.Count(), 1u);
    EXPECT_FALSE(w.Contains(a));
    ColliderId c = w.Add(Cube({0, 0, 0}), Layers::Default);
    EXPECT_NE(c, a);
    EXPECT_FALSE(w.Contains(a));
    EXPECT_TRUE(w.Contains(b));
    EXPECT_TRUE(w.Contains(c));
    EXPECT_FALSE(w.Contains(ColliderId{}));

    w.Clear();
    EXPECT_EQ(w.Count(), 0u);
    EXPECT_FALSE(w.Contains(b));
    // Contains alone would not show that the search structure was emptied too. This ray would meet
    // the cube c at distance 4.5 if Clear had left it in place.
    RaycastHit hit;
    EXPECT_FALSE(w.Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
}

TEST(PhysicsWorld, MisuseThrowsAnErrorThatNamesTheFault) {
    PhysicsWorld w;
    // This is the first collider of a fresh world, so its index is 0, which the first case expects
    // to read in the message. Once removed, it serves as a stale id.
    ColliderId gone = w.Add(Cube({}), 0);
    w.Remove(gone);
    // The one collider that stays in the world; the layer case needs a valid id so that the layer
    // is the only thing wrong.
    ColliderId live = w.Add(Cube({}), 0);
    RaycastHit hit;
    BoxCastParams nanBox = CubeCast({NAN, 0, 0}, {1, 0, 0});
    BoxCastParams negative = CubeCast({}, {1, 0, 0});
    negative.maxDistance = -1;
    RayParams zeroDir = Ray({}, {0, 0, 0});
    // Holds an infinity rather than a NaN, so together with nanBox both kinds of non-finite input
    // are covered.
    RayParams nanOrigin = Ray({0, INFINITY, 0}, {1, 0, 0});
    struct Case {
        const char* name;
        std::function<void()> call;
        // A substring that must occur in the exception's text, so the wording around it can change
        // without breaking the test.
        const char* mentions;
    } cases[] = {
        {"update a removed id", [&] { w.Update(gone, Cube({})); }, "PhysicsWorld::Update: collider id #0"},
        {"remove twice", [&] { w.Remove(gone); }, "not in this world"},
        {"empty id", [&] { w.SetEnabled(ColliderId{}, false); }, "is empty"},
        {"layer too high", [&] { w.SetLayer(live, 32); }, "layer 32 is out of range"},
        {"negative layer", [&] { w.Add(Cube({}), -1); }, "PhysicsWorld::Add: layer -1"},
        {"non-finite box",
         [&] {
             w.Add(Cube({0, NAN, 0}), 0);
         },
         "center is not finite"},
        {"non-finite cast box", [&] { w.BoxCast(nanBox, hit); }, "PhysicsWorld::BoxCast: the box's center"},
        {"negative maxDistance", [&] { w.BoxCast(negative, hit); }, "maxDistance -1 must be 0 or more"},
        {"zero direction", [&] { w.Raycast(zeroDir, hit); }, "direction is zero"},
        {"non-finite origin", [&] { w.Raycast(nanOrigin, hit); }, "origin"},
    };
    for (const Case& c : cases) {
        // Only std::invalid_argument is caught here. An exception of another type leaves the loop
        // and fails the test, and a call that returns normally reaches ADD_FAILURE.
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // The rejected Add calls must not leave a record behind: only the collider live is counted.
    EXPECT_EQ(w.Count(), 1u);
}

// The float bounds of the broadphase: the nearest float on the asked side of a double, also
// where the double is a float, zero, beyond the float range or infinite.
TEST(FloatBounds, AreTheNearestFloatOnTheirSide) {
    Rng rng(7);
    // The edge cases: 1e-50 is smaller than the smallest positive float, so its bounds are 0 and
    // that smallest float; 1e39 is above the largest float, so its bounds are the largest float
    // and infinity. The long literal is the largest float itself, where both bounds must coincide.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, -0.1, 1e-50, -1e-50, 1e39, -1e39, 3.4028234663852886e38, INFINITY, -INFINITY};
    // The exponent runs from -40 to 38, so the samples reach from the subnormal floats up to
    // nearly the top of the float range, with both signs.
    for (int i = 0; i < 2000; ++i) values.push_back(rng.Uniform(-1, 1) * std::pow(10.0, rng.Int(-40, 38)));
    for (double x : values) {
        const float lo = FloatAtMost(x), hi = FloatAtLeast(x);
        EXPECT_LE(double(lo), x) << x;
        EXPECT_GE(double(hi), x) << x;
        // Being on the right side is not enough; the next float inwards must already lie past x,
        // which proves the bound is the tightest one. An infinite x has no float beyond it, so the
        // strict comparison could not hold there.
        if (std::isfinite(x)) {
            EXPECT_GT(double(std::nextafter(lo, INFINITY)), x) << x;
            EXPECT_LT(double(std::nextafter(hi, -INFINITY)), x) << x;
        }
    }
}

// Lookups are case-sensitive and report failure in three ways: -1 for an unknown name, an empty
// string for an unnamed layer, and an exception from GetMask. The mask 0x81 is bit 7 for Block
// plus bit 0 for Default, 128 + 1.
TEST(LayerMask, NamesLayersAndBuildsMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Block"), 7);
    EXPECT_EQ(LayerMask::NameToLayer("block"), -1);
    EXPECT_EQ(LayerMask::LayerToName(7), "Block");
    EXPECT_EQ(LayerMask::LayerToName(9), "");
    EXPECT_EQ(LayerMask::GetMask({"Block", "Default"}), 0x81u);
    EXPECT_EQ(LayerMask::DefaultRaycastLayers, ~(1u << 2));
    EXPECT_THROW(LayerMask::GetMask({"Nope"}), std::invalid_argument);
}

// ---- filters and results ---------------------------------------------------------------------

// Two unit cubes ahead along +x, the near one at x = 3 and the far one at x = 6; the cast starts at 0.
class TwoAhead : public ::testing::Test {
protected:
    // Must be declared before the ids: members are initialized in declaration order, and the
    // initializers of nearBox and farBox call Add on this world. The fixture is built anew for
    // each test.
    PhysicsWorld w;
    int nearTag = 1, farTag = 2;
    ColliderId nearBox = w.Add(Cube({3, 0, 0}), Layers::Default, 10, &nearTag);
    ColliderId farBox = w.Add(Cube({6, 0, 0}), Layers::Block, 20, &farTag);

    // The collider that a ray and a box cast from the origin along +x hit first (both must agree).
    ColliderId FirstHit(std::uint32_t mask = LayerMask::DefaultRaycastLayers, std::uint64_t ignoreGroup = 0, ColliderId ignoreId = {}) {
        // The ray runs at y = 0.1 and the box spans y from -0.05 to 0.45, both well inside the
        // cubes' range of -0.5 to 0.5, so the two casts should agree on the collider though their
        // distances differ.
        RayParams r = Ray({0, 0.1f, 0}, {1, 0, 0});
        r.layerMask = mask;
        r.ignoreGroup = ignoreGroup;
        BoxCastParams b = CubeCast({0, 0.2f, 0}, {1, 0, 0}, 0.25f);
        b.layerMask = mask;
        b.ignoreGroup = ignoreGroup;
        b.ignoreId = ignoreId;
        RaycastHit rh, bh;
        bool rayHit = w.Raycast(r, rh);
        bool boxHit = w.BoxCast(b, bh);
        if (!ignoreId.valid()) {  // the ray knows no ignoreId
            EXPECT_EQ(rayHit, boxHit);
            if (rayHit && boxHit) {
                EXPECT_EQ(rh.collider, bh.collider);
            }
        }
        // The box cast's answer is returned because it is the one that honours all three filters;
        // the ray has served only as a cross-check.
        return boxHit ? bh.collider : ColliderId{};
    }
};

// The steps build on each other: each change of group, layer or switch stays in force for the
// checks after it unless it is undone, so reordering them changes what is expected.
TEST_F(TwoAhead, FiltersDecideWhichColliderIsHit) {
    EXPECT_EQ(FirstHit(), nearBox);
    EXPECT_EQ(FirstHit(LayerMask::GetMask({"Block"})), farBox) << "layer mask";
    EXPECT_EQ(FirstHit(LayerMask::Nothing), ColliderId{}) << "empty mask";
    EXPECT_EQ(FirstHit(LayerMask::DefaultRaycastLayers, 10), farBox) << "ignoreGroup";
    EXPECT_EQ(FirstHit(LayerMask::DefaultRaycastLayers, 30), nearBox) << "ignoreGroup of nobody";
    EXPECT_EQ(FirstHit(LayerMask::DefaultRaycastLayers, 0, nearBox), farBox) << "ignoreId";

    w.SetGroup(nearBox, 0);
    EXPECT_EQ(FirstHit(LayerMask::DefaultRaycastLayers, 0), nearBox) << "group 0 is never ignored";

    w.SetLayer(nearBox, Layers::IgnoreRaycast);
    EXPECT_EQ(FirstHit(), farBox) << "the default mask leaves out the ignore-raycast layer";
    EXPECT_EQ(FirstHit(LayerMask::Everything), nearBox);
    w.SetLayer(nearBox, Layers::Default);

    w.SetEnabled(nearBox, false);
    EXPECT_EQ(FirstHit(), farBox) << "switched off";
    w.SetEnabled(farBox, false);
    EXPECT_EQ(FirstHit(), ColliderId{});
    // The far box is still off at this point, so a hit can only come from the near one being
    // searchable again.
    w.SetEnabled(nearBox, true);
    EXPECT_EQ(FirstHit(), nearBox) << "switched back on";

    w.Remove(nearBox);
    w.SetEnabled(farBox, true);
    EXPECT_EQ(FirstHit(), farBox) << "removed";
}

TEST_F(TwoAhead, ACastStartingInsideAColliderSkipsItAndFindsTheNextOne) {
    RaycastHit hit;
    ASSERT_TRUE(w.Raycast(Ray({3, 0.1f, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, farBox);
    // The ray starts at the centre of the near cube, and the far cube's front face is at 6 - 0.5 =
    // 5.5, hence 5.5 - 3 = 2.5.
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    ASSERT_TRUE(w.BoxCast(CubeCast({3.2f, 0, 0}, {1, 0, 0}, 0.25f), hit));
    EXPECT_EQ(hit.collider, farBox);
    // The caster's leading face starts at 3.2 + 0.25 = 3.45, already inside the near cube, and has
    // 5.5 - 3.45 = 2.05 to go to the far one.
    EXPECT_FLOAT_EQ(hit.distance, 2.05f);
    // Touching the near box from behind while moving away: no hit at all.
    EXPECT_FALSE(w.BoxCast(CubeCast({2.25f, 0, 0}, {-1, 0, 0}, 0.25f), hit));
    // The variable hit still held the far box from the cast before, so this checks that a miss
    // clears the result instead of leaving old data.
    EXPECT_FALSE(hit.collider.valid());
}

TEST_F(TwoAhead, AHitReportsColliderUserDistanceAndPoint) {
    RaycastHit hit;
    // The direction has length 2, yet the expected distance is 2.5 and not 1.25: distances are in
    // world units, whatever the length of the direction.
    ASSERT_TRUE(w.Raycast(Ray({0, 0.1f, 0.2f}, {2, 0, 0}), hit));
    EXPECT_EQ(hit.collider, nearBox);
    EXPECT_EQ(hit.user, &nearTag);
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    EXPECT_EQ(hit.point, Vector3(2.5f, 0.1f, 0.2f));

    ASSERT_TRUE(w.BoxCast(CubeCast({0, 0.2f, 0}, {1, 0, 0}, 0.25f), hit));
    EXPECT_EQ(hit.user, &nearTag);
    EXPECT_FLOAT_EQ(hit.distance, 2.25f);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-6);  // on the hit face, within the caster's footprint
    EXPECT_GE(hit.point.y, -0.05f - 1e-6f);
    EXPECT_LE(hit.point.y, 0.45f + 1e-6f);
    BoxCastParams noPoint = CubeCast({0, 0.2f, 0}, {1, 0, 0}, 0.25f);
    // Without a contact point the collider, user and distance must still be filled in, and the
    // point left by the previous cast must be reset to zero.
    noPoint.contactPoint = false;
    ASSERT_TRUE(w.BoxCast(noPoint, hit));
    EXPECT_EQ(hit.user, &nearTag);
    EXPECT_FLOAT_EQ(hit.distance, 2.25f);
    EXPECT_EQ(hit.point, Vector3{}) << "asked for no point";

    EXPECT_FALSE(w.Raycast(Ray({0, 3, 0}, {1, 0, 0}), hit));
    EXPECT_FALSE(hit.collider.valid());
    EXPECT_EQ(hit.user, nullptr);
}

// Both cubes overlap the caster's path and have their front face at 2 - 0.4 = 1.6, so each is met
// at 1.6 - 0.5 = 1.1. Swapping which of them is added first shows that the order of adding
// decides, not the position.
TEST(PhysicsWorld, AmongEqualDistancesTheEarlierColliderWins) {
    for (bool upperFirst : {false, true}) {
        PhysicsWorld w;
        ColliderId first = w.Add(Cube({2, upperFirst ? 0.5f : -0.5f, 0}, 0.4f), 0);
        w.Add(Cube({2, upperFirst ? -0.5f : 0.5f, 0}, 0.4f), 0);
        RaycastHit hit;
        ASSERT_TRUE(w.BoxCast(CubeCast({0, 0, 0}, {1, 0, 0}, 0.5f), hit));
        EXPECT_EQ(hit.collider, first);
        EXPECT_FLOAT_EQ(hit.distance, 1.1f);
    }
}

TEST(PhysicsWorld, UpdateMovesACollider) {
    PhysicsWorld w;
    ColliderId id = w.Add(Cube({5, 0, 0}), 0);
    RaycastHit hit;
    const RayParams along = Ray({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(w.Raycast(along, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    w.Update(id, Cube({5.01f, 0, 0}));  // a small step stays inside the tree's room
    ASSERT_TRUE(w.Raycast(along, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.51f);
    w.Update(id, Cube({0, 40, 0}));  // far away
    EXPECT_FALSE(w.Raycast(along, hit));
    ASSERT_TRUE(w.Raycast(Ray({0, 0, 0}, {0, 1, 0}), hit));
    EXPECT_FLOAT_EQ(hit.distance, 39.5f);
    // Turned 45 degrees about y, the cube points an edge at the ray. That edge lies half a
    // diagonal, 1 * sqrt(2), before the centre, so the distance is about 8 - 1.414 = 6.586; the
    // rotation is rounded, hence the tolerance.
    w.Update(id, Cube({8, 0, 0}, 1.0f, Quaternion::Euler(0, 45, 0)));
    ASSERT_TRUE(w.Raycast(along, hit));
    EXPECT_NEAR(hit.distance, 8 - std::sqrt(2.0), 1e-5);
    // An empty string means the tree is consistent; otherwise the text goes into the failure
    // output.
    EXPECT_EQ(w.ValidateBroadphase(), "");
}

// ---- the broadphase --------------------------------------------------------------------------

// 0.98-unit boxes on a 1-unit n x n x n grid, as in the game's largest clusters.
std::vector<ColliderId> AddGrid(PhysicsWorld& w, int n) {
    std::vector<ColliderId> ids;
    // The innermost loop runs over z, so box (x, y, z) lands at index (x * n + y) * n + z. The
    // lookup lambda in the grid test relies on this order.
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z) ids.push_back(w.Add(Cube({float(x), float(y), float(z)}, 0.49f), Layers::Block));
    return ids;
}

TEST(PhysicsWorld, ACastInADenseGridTestsOnlyTheBoxesAroundItsPath) {
    PhysicsWorld w;
    std::vector<ColliderId> ids = AddGrid(w, 30);
    ASSERT_EQ(w.Count(), 27000u);
    // Worked out from the float 0.49f widened to double, not from the decimal 0.49, because the
    // distances below are compared for equality and the two differ in the last digits. The gap is
    // about 0.02.
    const double gap = 1.0 - 2.0 * double(0.49f);
    auto at = [&](int x, int y, int z) { return ids[std::size_t((x * 30 + y) * 30 + z)]; };
    RaycastHit hit;

    BoxCastParams fromInside = CubeCast({3, 15, 15}, {1, 0, 0}, 0.49f);
    // The caster has the same place and size as this grid box, so it is left out as a moving block
    // would leave out itself.
    fromInside.ignoreId = at(3, 15, 15);
    ASSERT_TRUE(w.BoxCast(fromInside, hit));
    EXPECT_EQ(hit.collider, at(4, 15, 15));
    EXPECT_EQ(hit.distance, float(gap));
    // LastQueryTests counts the exact tests of the last cast. The bound of 3 against 27000 boxes
    // is what shows that the tree prunes.
    EXPECT_LE(w.LastQueryTests(), 3u);

    ASSERT_TRUE(w.Raycast(Ray({-2, 15.1f, 15.2f}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, at(0, 15, 15));
    EXPECT_EQ(hit.distance, float(2.0 - double(0.49f)));
    EXPECT_LE(w.LastQueryTests(), 2u);

    // Each coordinate falls at the same rate, so z arrives last, after a drop of 31.7 - 29.49 =
    // 2.21. By then x is 29.29 and y is 29.39, both within the corner box's range of 28.51 to
    // 29.49, so that box is hit first.
    ASSERT_TRUE(w.Raycast(Ray({31.5f, 31.6f, 31.7f}, {-1, -1, -1}), hit));
    EXPECT_EQ(hit.collider, at(29, 29, 29));
    EXPECT_LE(w.LastQueryTests(), 4u);

    // Along a gap between rows: nothing is hit and no box even needs the exact test.
    EXPECT_FALSE(w.Raycast(Ray({-2, 14.5f, 15.5f}, {1, 0, 0}), hit));
    EXPECT_EQ(w.LastQueryTests(), 0u);

    // With the row's neighbour switched off, the cast runs on to the one after it.
    w.SetEnabled(at(4, 15, 15), false);
    ASSERT_TRUE(w.BoxCast(fromInside, hit));
    EXPECT_EQ(hit.collider, at(5, 15, 15));
    EXPECT_EQ(hit.distance, float(1.0 + gap));
    EXPECT_EQ(w.ValidateBroadphase(), "");
}

// A turned cluster of exactly touching cubes (positions rounded to float): every inner cube
// cast along any of its six axes meets its neighbour at distance 0 and nothing else; an outer
// cube cast outwards, or along the cluster's face, meets nothing.
TEST(PhysicsWorld, CubesOfATurnedClusterMeetTheirTouchingNeighboursAtZero) {
    // Rounding the turned positions to float leaves neighbours a hair apart or a hair overlapping.
    // The sweep has to treat both as touching, and the test accepts distances up to 1e-5 for that
    // reason.
    PhysicsWorld w;
    const Quaternion q = Quaternion::Euler(17, 33, 5);
    const Vector3 origin{4.3f, -2.1f, 7.7f};
    std::vector<ColliderId> ids;
    auto centre = [&](int x, int y, int z) { return origin + q * Vector3(float(x), float(y), float(z)); };
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z) ids.push_back(w.Add(Cube(centre(x, y, z), 0.5f, q), Layers::Block));
    auto at = [&](int x, int y, int z) { return ids[std::size_t((x * 4 + y) * 4 + z)]; };
    const int axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    RaycastHit hit;
    // Only indices 1 and 2 are used, so a neighbour exists on all six sides and the lookup below
    // stays in range: 8 cubes times 6 directions make 48 casts.
    for (int x = 1; x < 3; ++x)
        for (int y = 1; y < 3; ++y)
            for (int z = 1; z < 3; ++z)
                for (const auto& a : axes) {
                    BoxCastParams p;
                    p.center = centre(x, y, z);
                    p.rotation = q;
                    // The axis is turned with the cluster, so the caster moves square to its own
                    // faces; its four side neighbours slide along it and must not count as hits.
                    p.direction = q * Vector3(float(a[0]), float(a[1]), float(a[2]));
                    p.ignoreId = at(x, y, z);
                    ASSERT_TRUE(w.BoxCast(p, hit)) << x << y << z;
                    EXPECT_EQ(hit.collider, at(x + a[0], y + a[1], z + a[2])) << x << y << z;
                    EXPECT_LE(hit.distance, 1e-5f);
                }
    BoxCastParams out;
    out.center = centre(3, 1, 2);
    out.rotation = q;
    out.ignoreId = at(3, 1, 2);
    out.direction = q * Vector3::right();
    EXPECT_FALSE(w.BoxCast(out, hit)) << "outwards";
    out.center = centre(3, 0, 2);
    out.ignoreId = at(3, 0, 2);
    out.direction = q * Vector3::down();
    EXPECT_FALSE(w.BoxCast(out, hit)) << "outwards from an edge cube";
    out.center = centre(3, 1, 2) + q * Vector3::right();  // a cube resting on the cluster's face
    // This caster is not a member of the cluster, so nothing is ignored: the cubes it touches at x
    // = 3 must be passed over because the motion is parallel to the shared face.
    out.ignoreId = {};
    out.direction = q * Vector3::up();
    EXPECT_FALSE(w.BoxCast(out, hit)) << "sliding along the cluster's face";
}

TEST(PhysicsWorld, InsertsOneByOneKeepTheTreeShallow) {
    PhysicsWorld w;
    RaycastHit hit;
    for (int i = 0; i < 4000; ++i) {
        // Fills a 40 x 10 x 10 grid row by row; i = 1234 gives (34, 0, 3). Adding in such a sorted
        // order would make a tree without balancing grow deep.
        w.Add(Cube({float(i % 40), float(i / 40 % 10), float(i / 400)}, 0.45f), 0);
        w.Raycast(Ray({-5, 0, 0}, {1, 0, 0}), hit);  // applies each insert on its own
    }
    EXPECT_EQ(w.ValidateBroadphase(), "");
    // For 4000 boxes 1.2 log2(n) is about 14.4, so 20 leaves some slack while still ruling out a
    // tree that degenerates into a chain.
    EXPECT_LE(w.Broadphase().Height(), 20);  // balanced: about 1.2 log2(n)
    ASSERT_TRUE(w.Raycast(Ray({-5, 3.1f, 4.2f}, {1, 0, 0}), hit));
    EXPECT_LE(w.LastQueryTests(), 3u);
}

// Random boxes of all sizes, turned every way, on four layers and in many groups; random ray
// and box casts (some along world axes) with random filters must give exactly the brute-force
// answer, before and after rounds of moves (small and large), switches, layer changes, removals
// and additions.
TEST(PhysicsWorld, BroadphaseGivesTheBruteForceAnswerThroughChanges) {
    Rng rng(4242);
    PhysicsWorld w;
    std::vector<ColliderId> ids;
    // Includes layer 9, which has no name, to show that filtering works on the number alone.
    const int layers[] = {Layers::Default, Layers::IgnoreRaycast, Layers::Block, 9};
    // About one box in twenty may have half extents up to 4, so the tree also has to cope with
    // large bounds that cover many small ones.
    auto randomBox = [&] { return rng.Box(10.0f, 0.05f, rng.Chance(0.05) ? 4.0f : 0.8f); };
    auto add = [&] { ids.push_back(w.Add(randomBox(), layers[rng.Int(0, 3)], std::uint64_t(rng.Int(0, 40)))); };
    for (int i = 0; i < 1500; ++i) add();

    auto mask = [&]() -> std::uint32_t {
        switch (rng.Int(0, 3)) {
            case 0: return LayerMask::DefaultRaycastLayers;
            case 1: return LayerMask::Everything;
            case 2: return LayerMask::Of(Layers::Block);
            default: return LayerMask::Of(Layers::Block) | LayerMask::Of(9);
        }
    };
    // Counted so that the final checks can tell that the comparison met plenty of both outcomes; a
    // run made up of misses alone would prove little.
    int hits = 0, misses = 0;
    auto compare = [&](int round) {
        // A failed ASSERT inside the lambda returns from the lambda only, so the test goes on to
        // its next round.
        ASSERT_EQ(w.ValidateBroadphase(), "") << "round " << round;
        for (int n = 0; n < 250; ++n) {
            const Vector3 from = rng.InCube(14.0f);
            // Any way, towards the middle, or along a world axis (of any length and either sign),
            // which the broadphase tests as a swept box.
            Vector3 dir = rng.Chance(0.5) ? rng.UnitVector() : rng.InCube(3.0f) - from;
            if (rng.Chance(0.35)) {
                const float length = rng.Chance(0.5) ? rng.UniformF(0.2f, 3.0f) : -rng.UniformF(0.2f, 3.0f);
                const int axis = rng.Int(0, 2);
                dir = {axis == 0 ? length : 0.0f, axis == 1 ? length : 0.0f, axis == 2 ? length : 0.0f};
            }
            // A direction near zero has no reliable unit vector, and the world throws on a zero
            // one, so such a draw is skipped.
            if (dir.magnitude() < 1e-3f) continue;
            const float maxDistance = rng.Chance(0.5) ? Mathf::Infinity : rng.UniformF(0.0f, 20.0f);
            RaycastHit hit;
            std::optional<Answer> want;
            bool got;
            if (rng.Chance(0.5)) {
                RayParams p = Ray(from, dir);
                p.maxDistance = maxDistance;
                p.layerMask = mask();
                // Drawn from the same range as the colliders' groups, so it usually leaves out a
                // few dozen boxes, while a draw of 0 turns the filter off.
                p.ignoreGroup = std::uint64_t(rng.Int(0, 40));
                got = w.Raycast(p, hit);
                want = BruteRaycast(w, ids, p);
            } else {
                BoxCastParams p;
                p.center = from;
                p.halfExtents = {rng.UniformF(0.05f, 1.0f), rng.UniformF(0.05f, 1.0f), rng.UniformF(0.05f, 1.0f)};
                p.rotation = rng.Rotation();
                p.direction = dir;
                p.maxDistance = maxDistance;
                p.layerMask = mask();
                p.ignoreGroup = std::uint64_t(rng.Int(0, 40));
                p.ignoreId = ids[std::size_t(rng.Int(0, int(ids.size()) - 1))];
                got = w.BoxCast(p, hit);
                want = BruteBoxCast(w, ids, p);
            }
            // Must be an ASSERT: the lines below read want, which is empty if only the world
            // reported a hit.
            ASSERT_EQ(got, want.has_value()) << "round " << round << " cast " << n;
            if (got) {
                EXPECT_EQ(hit.collider, want->collider) << "round " << round << " cast " << n;
                // Equality without tolerance is intended: pruning in the tree may skip work but
                // must not alter the result, so the world's distance has to be the reference's
                // double rounded to float.
                EXPECT_EQ(hit.distance, float(want->distance)) << "round " << round << " cast " << n;
                ++hits;
            } else {
                ++misses;
            }
        }
    };

    compare(0);
    for (int round = 1; round <= 6; ++round) {
        for (int i = 0; i < 150; ++i) {  // small steps, as a sliding block makes
            ColliderId id = ids[std::size_t(rng.Int(0, int(ids.size()) - 1))];
            BoxShape s = w.Shape(id);
            s.center += rng.InCube(0.15f);
            w.Update(id, s);
        }
        for (int i = 0; i < 60; ++i) {  // jumps, turns and new sizes
            w.Update(ids[std::size_t(rng.Int(0, int(ids.size()) - 1))], randomBox());
        }
        // The switch is set to on with probability 0.4 whatever it was before, so disabled
        // colliders build up over the rounds and some come back.
        for (int i = 0; i < 40; ++i) w.SetEnabled(ids[std::size_t(rng.Int(0, int(ids.size()) - 1))], rng.Chance(0.4));
        for (int i = 0; i < 20; ++i) w.SetLayer(ids[std::size_t(rng.Int(0, int(ids.size()) - 1))], layers[rng.Int(0, 3)]);
        for (int i = 0; i < 40; ++i) {
            std::size_t k = std::size_t(rng.Int(0, int(ids.size()) - 1));
            w.Remove(ids[k]);
            // Keeps ids in step with the world. A removed id left in the list would make the later
            // Update calls throw.
            ids.erase(ids.begin() + std::ptrdiff_t(k));
        }
        // Every other round adds as many as it removed; round 3 gains 760, so the count goes from
        // 1500 to 2260 and stays there.
        for (int i = 0; i < (round == 3 ? 800 : 40); ++i) add();  // round 3 adds enough to rebuild
        ASSERT_EQ(w.Count(), ids.size());
        compare(round);
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 100);
}

}  // namespace
