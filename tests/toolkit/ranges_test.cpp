// Tests of the value ranges and the number and vector helpers.

#include "toolkit/ranges.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "toolkit/math_helpers.h"

namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using toolkit::FloatRange;
using toolkit::IntRange;
using toolkit::MathExtensions;
using toolkit::MathUtils;
using toolkit::Vector2Range;
using toolkit::Vector3Extensions;
using toolkit::Vector3Range;

// NaN is unequal to everything, itself included, and makes every ordered comparison false, so code
// has to handle it on purpose rather than rely on a bounds check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares component by component with an absolute tolerance, and prints both whole vectors
// whichever component fails. The default 1e-5 suits coordinates of about unit size; tests with
// larger coordinates pass a wider one.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << actual << " vs " << expected;
}

// Every test that draws random numbers gets its own engine, seeded the same way.
class RandomDraws : public ::testing::Test {
protected:
    // The engine member is already constructed when SetUp runs, so the seed is set while that
    // test's engine exists. The fixture is built anew for each test, so no draw count or sequence
    // position depends on the order of tests.
    void SetUp() override { engine::Random::InitState(1234); }
    // Reseeds so a test can replay the same draws straight from the shared source.
    void Replay() { engine::Random::InitState(1234); }
    engine::Engine e;
};

// ---- fractions ---------------------------------------------------------------------------

TEST(IntRangeGet, FractionIsClampedComputedInFloatAndTruncatedTowardZero) {
    struct Case {
        int min, max;
        float t;
        int expected;
    };
    // The row −10..0 at 0.55 tells truncation from rounding down: −4.5 must give −4, not −5. For
    // INT_MIN..INT_MAX the width is 2^32 − 1, more than an int holds, and INT_MAX as a float
    // rounds up to 2^31. So the result at fraction 1 has to be saturated before it is converted
    // back to int.
    const Case cases[] = {
        {0, 10, 0.55f, 5},    // 5.5 truncated
        {0, 10, 2.0f, 10},    // fraction clamped to 1
        {0, 10, -1.0f, 0},    // fraction clamped to 0
        {-10, 0, 0.55f, -4},  // −4.5 truncated toward zero
        {-10, 0, 0.0f, -10},
        {10, 0, 0.25f, 7},  // min above max: 7.5 from the top
        {3, 3, 0.7f, 3},
        // Ends too far apart for an int difference; the float result saturates at the ends.
        {INT_MIN, INT_MAX, 1.0f, INT_MAX},
        {INT_MIN, INT_MAX, 0.0f, INT_MIN},
        {INT_MIN, INT_MAX, 0.5f, 0},
        {0, 10, kNaN, 0},  // a fraction that is not a number counts as 0
    };
    for (const Case& c : cases) {
        // Get with an argument interpolates at that fraction; Get without one draws a random
        // value.
        EXPECT_EQ(IntRange(c.min, c.max).Get(c.t), c.expected) << c.min << ".." << c.max << " at " << c.t;
    }
}

TEST(FloatRangeGet, FractionIsClamped) {
    FloatRange r(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(r.Get(0.25f), 1.5f);
    EXPECT_EQ(r.Get(-4.0f), 1.0f);
    EXPECT_EQ(r.Get(4.0f), 3.0f);
    EXPECT_FLOAT_EQ(FloatRange(3.0f, 1.0f).Get(0.25f), 2.5f);
}

TEST(VectorRangeGet, OneFractionForEveryComponent) {
    // The components may run in opposite directions. At 0.25, x rises to 0 + 4·0.25 = 1 while y
    // falls to 10 − 20·0.25 = 5. Clamping acts on the fraction, so 9 gives exactly the max vector.
    Vector2Range r2({0, 10}, {4, -10});
    EXPECT_EQ(r2.Get(0.25f), Vector2(1, 5));
    EXPECT_EQ(r2.Get(9.0f), Vector2(4, -10));
    Vector3Range r3({0, 0, 100}, {8, -8, 200});
    EXPECT_EQ(r3.Get(0.5f), Vector3(4, -4, 150));
    EXPECT_EQ(r3.Get(-1.0f), Vector3(0, 0, 100));
}

// ---- random values -----------------------------------------------------------------------

TEST_F(RandomDraws, IntRangeRandomIncludesMinAndExcludesMax) {
    IntRange r(0, 10);
    std::set<int> seen;
    // With ten equally likely values, 2000 draws leave practically no chance of missing one, and
    // the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 2000; ++i) {
        int v = r.Get();
        // ASSERT ends the test at the first bad draw instead of reporting up to 2000 failures.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        seen.insert(v);
    }
    // Ten different values, all within 0..9, can only be the whole set, so this also proves that
    // min itself is drawn.
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(RandomDraws, FloatRangeRandomStaysWithinBothEnds) {
    FloatRange r(-2.0f, 5.0f);
    for (int i = 0; i < 2000; ++i) {
        float v = r.Get();
        ASSERT_GE(v, -2.0f);
        // Unlike the int range, the float range may return its max, hence LE here and not LT.
        ASSERT_LE(v, 5.0f);
    }
}

TEST_F(RandomDraws, RandomValuesComeFromTheSharedSourceOneDrawPerComponentInOrder) {
    IntRange ir(-5, 50);
    FloatRange fr(0.5f, 2.5f);
    Vector2Range v2({0, 10}, {1, 20});
    Vector3Range v3({-1, -2, -3}, {1, 2, 3});

    // Only the difference in the count matters, so the test does not depend on where the counter
    // starts.
    std::uint64_t before = engine::Random::DrawCount();
    int i = ir.Get();
    float f = fr.Get();
    Vector2 a = v2.Get();
    Vector3 b = v3.Get();
    // One draw for the int, one for the float, two for the Vector2 and three for the Vector3 make
    // 7. An extra or a saved draw would shift every later random value of the same seed.
    EXPECT_EQ(engine::Random::DrawCount() - before, 7u);

    // After reseeding, the same draws are made by hand in the same order. The results must match
    // exactly, since both sides do the same float arithmetic. If a vector drew y before x, the
    // values would be paired with the wrong limits and the checks would fail.
    Replay();
    EXPECT_EQ(i, engine::Random::Range(-5, 50));
    EXPECT_EQ(f, engine::Random::Range(0.5f, 2.5f));
    EXPECT_EQ(a.x, engine::Random::Range(0.0f, 1.0f));
    EXPECT_EQ(a.y, engine::Random::Range(10.0f, 20.0f));
    EXPECT_EQ(b.x, engine::Random::Range(-1.0f, 1.0f));
    EXPECT_EQ(b.y, engine::Random::Range(-2.0f, 2.0f));
    EXPECT_EQ(b.z, engine::Random::Range(-3.0f, 3.0f));
}

// ---- clamping and inside tests -----------------------------------------------------------

TEST(FloatRangeBounds, EndsAreOutsideExclusivelyAndInsideInclusively) {
    FloatRange r(1.0f, 3.0f);
    EXPECT_FALSE(r.IsInRangeExclusive(1.0f));
    EXPECT_TRUE(r.IsInRangeInclusive(1.0f));
    EXPECT_FALSE(r.IsInRangeExclusive(3.0f));
    EXPECT_TRUE(r.IsInRangeInclusive(3.0f));
    EXPECT_TRUE(r.IsInRangeExclusive(2.0f));
    // Floats near 3 are about 2.4e-7 apart, so 3.0001 is a distinct value just past the end.
    EXPECT_FALSE(r.IsInRangeInclusive(3.0001f));
    // A NaN must come out as not inside, even though it is neither below min nor above max.
    EXPECT_FALSE(r.IsInRangeInclusive(kNaN));
    EXPECT_EQ(r.Clamp(5.0f), 3.0f);
    EXPECT_EQ(r.Clamp(-5.0f), 1.0f);
    EXPECT_EQ(r.Clamp(2.5f), 2.5f);
}

TEST(IntRangeBounds, EndsAreOutsideExclusivelyAndInsideInclusively) {
    // For 0..10 the exclusive test accepts 1 to 9 and the inclusive one 0 to 10. This inclusive
    // test and the random draw differ at the top: 10 is in range but is not drawn.
    IntRange r(0, 10);
    EXPECT_FALSE(r.IsInRangeExclusive(0));
    EXPECT_TRUE(r.IsInRangeInclusive(0));
    EXPECT_FALSE(r.IsInRangeExclusive(10));
    EXPECT_TRUE(r.IsInRangeInclusive(10));
    EXPECT_FALSE(r.IsInRangeInclusive(11));
    EXPECT_EQ(r.Clamp(-3), 0);
    EXPECT_EQ(r.Clamp(13), 10);
    EXPECT_EQ(r.Clamp(7), 7);
}

// Clamp compares with min first and only then with max, and it does not swap the ends. With min 5
// and max 1, the value 3 is below 5 and gives 5, while 6 is not below 5 but is above 1 and gives
// 1.
TEST(RangeBounds, InvertedRangeClampsBelowMinToMinAndEverythingElseToMax) {
    FloatRange f(5.0f, 1.0f);
    EXPECT_EQ(f.Clamp(0.0f), 5.0f);
    EXPECT_EQ(f.Clamp(3.0f), 5.0f);  // between the ends is still below min
    EXPECT_EQ(f.Clamp(5.0f), 1.0f);
    EXPECT_EQ(f.Clamp(10.0f), 1.0f);
    IntRange i(5, 1);
    EXPECT_EQ(i.Clamp(0), 5);
    EXPECT_EQ(i.Clamp(3), 5);
    EXPECT_EQ(i.Clamp(6), 1);
    Vector2Range v({5, 0}, {1, 1});
    // Only x is inverted here. In x, 3 is below the min 5 and becomes 5; in y, 3 is above the max
    // 1 and becomes 1.
    EXPECT_EQ(v.Clamp(Vector2(3, 3)), Vector2(5, 1));
    // No value can be at least 5 and at most 1 at once, so both inside tests reject everything,
    // the ends included. The loop variable hides the vector range v declared above.
    for (float v : {0.0f, 1.0f, 3.0f, 5.0f, 9.0f}) {
        EXPECT_FALSE(f.IsInRangeInclusive(v)) << v;
        EXPECT_FALSE(f.IsInRangeExclusive(v)) << v;
        EXPECT_FALSE(i.IsInRangeInclusive(static_cast<int>(v))) << v;
    }
}

// Clamp has two forms. A modifiable variable selects the one that changes it in place; a constant
// or a temporary selects the one that only returns the result. A caller that needs the original
// value must therefore not pass its variable directly.
TEST(RangeBounds, ClampOfAVariableWritesItBack) {
    FloatRange f(1.0f, 3.0f);
    float x = 7.0f;
    f.Clamp(x);
    EXPECT_EQ(x, 3.0f);
    IntRange i(0, 10);
    int n = -4;
    i.Clamp(n);
    EXPECT_EQ(n, 0);
    Vector3Range v({0, 0, 0}, {1, 1, 1});
    Vector3 p{2, 0.5f, -1};
    // Each component is written back on its own: 2 falls to 1, 0.5 stays and −1 rises to 0.
    v.Clamp(p);
    EXPECT_EQ(p, Vector3(1, 0.5f, 0));

    // Through the common base, both forms dispatch to the concrete range.
    const toolkit::BaseRange<float>& base = f;
    float y = -1.0f;
    // The const is what selects the returning form; y, which is not const, is clamped in place
    // below.
    const float constant = 9.0f;
    EXPECT_EQ(base.Clamp(constant), 3.0f);
    base.Clamp(y);
    EXPECT_EQ(y, 1.0f);
}

// A vector is inside only if all its components are, so one component on an end fails the
// exclusive test and one past an end fails both. Clamping changes only the components that lie
// outside.
TEST(VectorRangeBounds, EveryComponentSeparately) {
    Vector2Range r2({0, 0}, {2, 4});
    EXPECT_EQ(r2.Clamp(Vector2(-1, 9)), Vector2(0, 4));
    EXPECT_EQ(r2.Clamp(Vector2(1, 1)), Vector2(1, 1));
    EXPECT_TRUE(r2.IsInRangeExclusive({1, 1}));
    EXPECT_FALSE(r2.IsInRangeExclusive({1, 0}));  // y on an end
    EXPECT_TRUE(r2.IsInRangeInclusive({1, 0}));
    EXPECT_FALSE(r2.IsInRangeInclusive({1, 5}));

    Vector3Range r3({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(r3.Clamp(Vector3(-1, 5, 1.5f)), Vector3(0, 2, 1.5f));
    EXPECT_TRUE(r3.IsInRangeExclusive({0.5f, 1, 2}));
    EXPECT_FALSE(r3.IsInRangeExclusive({0.5f, 1, 3}));  // z on an end
    EXPECT_TRUE(r3.IsInRangeInclusive({0.5f, 1, 3}));
    EXPECT_FALSE(r3.IsInRangeInclusive({0.5f, 1, 3.5f}));
    EXPECT_FALSE(r3.IsInRangeInclusive({-0.1f, 1, 1}));
}

// ---- SafeDivide --------------------------------------------------------------------------

TEST(SafeDivide, FloatsGiveTheDefaultForEitherZero) {
    // Without a third argument the default result is 0.
    EXPECT_EQ(MathExtensions::SafeDivide(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(MathExtensions::SafeDivide(1.0f, 0.0f, 7.0f), 7.0f);
    // Negative zero compares equal to zero, so it gives the default and not minus infinity.
    EXPECT_EQ(MathExtensions::SafeDivide(1.0f, -0.0f, 7.0f), 7.0f);
    EXPECT_EQ(MathExtensions::SafeDivide(7.0f, 2.0f, 9.0f), 3.5f);
    // The divisor is tested for exact zero, without a tolerance: 1e-30 is tiny but still divides,
    // and 1e30 fits in a float.
    EXPECT_FLOAT_EQ(MathExtensions::SafeDivide(1.0f, 1e-30f), 1e30f);
}

TEST(SafeDivide, IntsTruncateTowardZero) {
    EXPECT_EQ(MathExtensions::SafeDivide(1, 0), 0);
    EXPECT_EQ(MathExtensions::SafeDivide(1, 0, 7), 7);
    EXPECT_EQ(MathExtensions::SafeDivide(7, 2), 3);
    // −7/2 is −3.5, which becomes −3 as in the language's own integer division, not −4.
    EXPECT_EQ(MathExtensions::SafeDivide(-7, 2), -3);
    EXPECT_EQ(MathExtensions::SafeDivide(7, -2), -3);
    // INT_MIN is an ordinary dividend. Only together with −1 does the quotient, 2^31, go one past
    // INT_MAX.
    EXPECT_EQ(MathExtensions::SafeDivide(INT_MIN, 1), INT_MIN);
    // The one quotient no int holds counts as no quotient.
    EXPECT_EQ(MathExtensions::SafeDivide(INT_MIN, -1, 9), 9);
}

// ---- vector helpers ----------------------------------------------------------------------

TEST(GetNaNSafeVector3, ReplacesOnlyNaN) {
    // Each NaN component becomes 0 while the others, infinities included, pass through. Negating a
    // NaN still gives a NaN, so the z of the second vector is replaced as well.
    Vector3 v = Vector3Extensions::GetNaNSafeVector3({kNaN, kInf, 1.0f});
    EXPECT_EQ(v, Vector3(0, kInf, 1));
    v = Vector3Extensions::GetNaNSafeVector3({-kInf, -2.0f, -kNaN});
    EXPECT_EQ(v, Vector3(-kInf, -2, 0));
}

TEST_F(RandomDraws, JitterWithZeroJittersReturnsTheVectorUnchanged) {
    // The infinite component is the hard one: −inf + −inf·0 would be NaN, yet the vector must come
    // back as it was.
    Vector3 v{1.5f, -kInf, 0.0f};
    std::uint64_t before = engine::Random::DrawCount();
    Vector3 j = Vector3Extensions::JitterVector(v);
    EXPECT_EQ(j, v);
    EXPECT_EQ(engine::Random::DrawCount() - before, 3u);  // the three numbers are still drawn
}

TEST_F(RandomDraws, JitterIsRelativeAndDrawnInTheOrderXYZ) {
    Vector3 v{10.0f, -4.0f, 0.0f};
    // Each component c becomes c + c·r, with r drawn between minus and plus its own jitter. So 10
    // with 0.1 lies in 9..11, −4 with 0.5 lies in −6..−2, and 0 cannot move however large its
    // jitter is.
    Vector3 j = Vector3Extensions::JitterVector(v, 0.1f, 0.5f, 2.0f);
    EXPECT_GE(j.x, 9.0f);
    EXPECT_LE(j.x, 11.0f);
    EXPECT_GE(j.y, -6.0f);
    EXPECT_LE(j.y, -2.0f);
    EXPECT_EQ(j.z, 0.0f);  // a zero component stays zero

    Replay();
    float rx = engine::Random::Range(-0.1f, 0.1f);
    float ry = engine::Random::Range(-0.5f, 0.5f);
    // The third draw cannot show in the result, since z is 0; it is made here to follow the full
    // x, y, z sequence.
    float rz = engine::Random::Range(-2.0f, 2.0f);
    EXPECT_EQ(j.x, 10.0f + 10.0f * rx);
    EXPECT_EQ(j.y, -4.0f + -4.0f * ry);
    (void)rz;
}

// ---- directions and look rotations -------------------------------------------------------

TEST(GetDirection, UnitVectorOrZero) {
    // The direction runs from the second point to the first. With true as the last argument the
    // height difference is dropped before normalising, so (1, 5, 0) becomes (1, 0, 0); with false
    // it keeps its length of √26 to divide by.
    ExpectNear(MathUtils::GetDirection({1, 5, 0}, {0, 0, 0}, true), {1, 0, 0});
    ExpectNear(MathUtils::GetDirection({1, 5, 0}, {0, 0, 0}, false), Vector3(1, 5, 0) / std::sqrt(26.0f));
    ExpectNear(MathUtils::GetDirection({3, 1, 7}, {3, 1, 3}, false), {0, 0, 1});
    EXPECT_EQ(MathUtils::GetDirection({2, 2, 2}, {2, 2, 2}, false), Vector3::zero());
    EXPECT_EQ(MathUtils::GetDirection({2, 9, 2}, {2, 2, 2}, true), Vector3::zero());  // straight above, flattened
    // Very short differences count as no direction, which avoids dividing by a length near zero. A
    // length of 5e-6 gives zero and 2e-5 already gives a unit vector, so the cutoff lies between
    // them.
    EXPECT_EQ(MathUtils::GetDirection({0.000005f, 0, 0}, {0, 0, 0}, false), Vector3::zero());
    ExpectNear(MathUtils::GetDirection({0.00002f, 0, 0}, {0, 0, 0}, false), {1, 0, 0});
}

TEST(LookAt, TurnsForwardOntoTheDirectionKeepingUpNearWorldUp) {
    // None of these directions is vertical. For a vertical one up × target would be zero, and
    // there would be no horizontal right axis to expect.
    const Vector3 targets[] = {{5, 0, 0}, {-3, 0, -3}, {1, 2, 3}, {0, -4, 1}};
    for (Vector3 target : targets) {
        Vector3 start{1, 1, -1};
        // Adding start to the target makes the expected direction the target itself, and a start
        // away from the origin shows that the two positions are really subtracted.
        Quaternion q = MathUtils::LookAt(target + start, start, false);
        ExpectNear(q * Vector3::forward(), target.normalized());
        // The right axis stays horizontal (up × forward), so up leans no more than it must.
        Vector3 right = q * Vector3::right();
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << target;
        ExpectNear(right, Vector3::Cross(Vector3::up(), target).normalized());
        EXPECT_GT((q * Vector3::up()).y, 0.0f) << target;
    }
    // Flattened: the rotation only turns about the vertical.
    Quaternion flat = MathUtils::LookAt({0, 10, 5}, {0, 0, 0}, true);
    // Dropping the height of 10 leaves (0, 0, 5), which is already forward, so both axes must stay
    // where they are.
    ExpectNear(flat * Vector3::forward(), {0, 0, 1});
    ExpectNear(flat * Vector3::up(), {0, 1, 0});
}

TEST(LookAt, ZeroDirectionGivesTheIdentity) {
    // With no direction to turn to, the result is the identity, whether the points coincide or
    // differ only in the height that flattening removes.
    EXPECT_EQ(MathUtils::LookAt({1, 2, 3}, {1, 2, 3}, false), Quaternion::identity());
    EXPECT_EQ(MathUtils::LookAt({1, 9, 3}, {1, 2, 3}, true), Quaternion::identity());
}

// ---- rings of points ---------------------------------------------------------------------

// Point i of a ring of n points: the angle a = −i·2π/n, at 45 degrees behind it.
Vector3 RingPoint(Vector3 centre, int n, int i, float distance) {
    // For n = 4 and i = 1 the angle is −90 − 45 = −135 degrees, so at distance 2 the point lies at
    // (−1.414, 0, −1.414) from the centre. The 2.0 makes the division a floating one, and working
    // in double keeps the reference more exact than the floats it is compared with.
    double a = -i * 2.0 * 3.14159265358979323846 / n - 3.14159265358979323846 / 4.0;
    return centre + Vector3(float(std::cos(a)), 0.0f, float(std::sin(a))) * distance;
}

TEST(GetCircularPositions, FirstRingOfFour) {
    // The arguments are centre, amount, radius and ring step. Amount 4, radius 1 and step 1 give
    // four points at distance 2, so each coordinate is 2·cos 45° = 1.4142 in size.
    std::vector<Vector3> points = MathUtils::GetCircularPositions({0, 0, 0}, 4, 1.0f, 1);
    ASSERT_EQ(points.size(), 4u);
    ExpectNear(points[0], {1.4142135f, 0, -1.4142135f});
    ExpectNear(points[1], {-1.4142135f, 0, -1.4142135f});
    ExpectNear(points[2], {-1.4142135f, 0, 1.4142135f});
    ExpectNear(points[3], {1.4142135f, 0, 1.4142135f});
    for (Vector3 p : points) EXPECT_NEAR(p.magnitude(), 2.0f, 1e-5f);
}

TEST(GetCircularPositions, RingStepMultipliesCountAndDistance) {
    struct Case {
        int amount, step;
        float radius;
    };
    // The count is amount·step and the distance 2·step·|radius|: 8 points at 4, 9 at 3, 6 at 5 and
    // 10 at 6.
    const Case cases[] = {{4, 2, 1.0f}, {3, 3, 0.5f}, {6, 1, 2.5f}, {5, 2, -1.5f}};
    const Vector3 centre{3, -2, 7};
    for (const Case& c : cases) {
        std::vector<Vector3> points = MathUtils::GetCircularPositions(centre, c.amount, c.radius, c.step);
        int n = c.amount * c.step;
        // The size must be right before the loop indexes the points, so a mismatch ends the test
        // here.
        ASSERT_EQ(points.size(), static_cast<std::size_t>(n));
        // A negative radius turns both the look rotation and the distance round: same points.
        float distance = 2.0f * c.step * std::fabs(c.radius);
        for (int i = 0; i < n; ++i) {
            // The offset centre brings coordinates up to about 13, where float rounding is coarser
            // than near 1, hence the wider tolerance.
            ExpectNear(points[i], RingPoint(centre, n, i, distance), 2e-5f);
            EXPECT_EQ(points[i].y, centre.y);
        }
    }
}

TEST(GetCircularPositions, EmptyOrDegenerateRings) {
    // The count is the product of amount and step, so a zero in either one, or a negative product
    // such as −4·2, gives an empty list.
    EXPECT_TRUE(MathUtils::GetCircularPositions({1, 1, 1}, 0, 1.0f, 1).empty());
    EXPECT_TRUE(MathUtils::GetCircularPositions({1, 1, 1}, 4, 1.0f, 0).empty());
    EXPECT_TRUE(MathUtils::GetCircularPositions({1, 1, 1}, -4, 1.0f, 2).empty());
    // Two negatives make a positive count: the ring lies at 2·step·radius, turned round.
    EXPECT_EQ(MathUtils::GetCircularPositions({0, 0, 0}, -2, 1.0f, -2).size(), 4u);
    // A zero radius puts every point on the centre.
    for (Vector3 p : MathUtils::GetCircularPositions({1, 2, 3}, 3, 0.0f, 1)) EXPECT_EQ(p, Vector3(1, 2, 3));
}

TEST(GetCircularPositions, CountBeyondAnIntIsRefused) {
    engine::Engine e;
    // 2^20 · 2^12 is 2^32, which wraps to 0 in 32 bits and would look like an ordinary empty ring.
    // The logged error is what tells a refusal from a ring of no points.
    EXPECT_TRUE(MathUtils::GetCircularPositions({0, 0, 0}, 1 << 20, 1.0f, 1 << 12).empty());
    EXPECT_TRUE(e.log().Contains(engine::LogLevel::Error, "GetCircularPositions"));
}

}  // namespace

// ---- directions in and out of an object's frame -------------------------------------------------

namespace {

TEST(Vector3ExtensionsFrames, LocalToWorldRotatesByTheWorldRotationOnlyAndWorldToLocalUndoesIt) {
    engine::Engine e;
    engine::GameObject* parent = e.scene().CreateGameObject("Parent");
    parent->transform()->SetPosition({100, 0, 0});
    // The parent's position and scale are far from neutral, so any use of them in the direction
    // conversion would show up as a large error.
    parent->transform()->SetLocalScale({5, 5, 5});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    engine::Transform* child = e.scene().CreateGameObject("Child", parent->transform())->transform();
    child->SetLocalRotation(Quaternion::Euler(90, 0, 0));
    child->SetLocalPosition({1, 2, 3});

    // Forward of the child points down (its x tilt), and the parent's turn does not change that;
    // right of the child is the parent's right, which the turn sends to −z.
    ExpectNear(Vector3Extensions::LocalToWorld(Vector3::forward(), *child), {0, -1, 0});
    ExpectNear(Vector3Extensions::LocalToWorld(Vector3::right(), *child), {0, 0, -1});
    ExpectNear(Vector3Extensions::LocalToWorld({0, 0, 2}, *child), {0, -2, 0});  // no scale applied
    // Converting forward must agree with the transform's own forward axis.
    ExpectNear(Vector3Extensions::LocalToWorld(Vector3::forward(), *child), child->forward());

    ExpectNear(Vector3Extensions::WorldToLocal({0, -1, 0}, *child), Vector3::forward());
    const Vector3 v{0.3f, -2.0f, 7.0f};
    // A vector along no axis makes the round trip, so a wrong order or sign of rotation in either
    // method could not cancel out unnoticed.
    ExpectNear(Vector3Extensions::WorldToLocal(Vector3Extensions::LocalToWorld(v, *child), *child), v);
    // An object with no parent and no rotation leaves the vector as it is.
    ExpectNear(Vector3Extensions::LocalToWorld(v, *e.scene().CreateGameObject("Plain")->transform()), v);
}

}  // namespace
