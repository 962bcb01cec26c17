// Tests of the easing curves, the two Interpolate operations and Easer stepping.
//
// The curves are checked against references written here from the curve formulas in double
// precision with exact constants (π, the bounce arcs' exact fractions), so a wrong operator,
// constant, branch or arc shows up as a difference far above float rounding.

#include "toolkit/easing.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

using toolkit::Easer;
using toolkit::Easing;
using Type = Easing::EaseType;

// ---- double-precision references ---------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;

// Four parabolas that meet at height 1: at p = 4/11 the first gives 121 · (16/121) / 16 = 1, and
// the second gives 1.2 − 3.6 + 3.4 = 1 at the same point. The last arc ends at 10.8 − 20.52 +
// 10.72 = 1 for p = 1.
double RBounceOut(double p) {
    if (p < 4.0 / 11.0) return 121.0 * p * p / 16.0;
    if (p < 8.0 / 11.0) return 363.0 / 40.0 * p * p - 99.0 / 10.0 * p + 17.0 / 5.0;
    if (p < 9.0 / 10.0) return 4356.0 / 361.0 * p * p - 35442.0 / 1805.0 * p + 16061.0 / 1805.0;
    return 54.0 / 5.0 * p * p - 513.0 / 25.0 * p + 268.0 / 25.0;
}
// The out and in-out references reuse this by reflection, 1 − f(1 − p), so a mistake here would
// shift all three back curves together.
double RBackIn(double f) { return f * f * f - f * std::sin(f * kPi); }

// Ties an enum value to the float function under test and to its double reference. Both are plain
// function pointers, so the reference lambdas in the table must stay without captures.
struct Curve {
    Type type;
    const char* name;
    float (*eased)(float);
    double (*reference)(double);
    // Size of the float rounding to allow for, in units of FLT_EPSILON · 4: larger where terms
    // near 20 cancel (bounce arcs, the elastic phase) or a square root sharpens errors near 1.
    double scale = 1;
};

// The table is built once, on the first call, and shared by the tests that loop over the curves.
// Entries must stand in the order of their enum values, and a new curve needs an entry here as
// well as a new count in the size check.
const std::vector<Curve>& Curves() {
    static const std::vector<Curve> curves = {
        {Type::Linear, "Linear", Easing::Linear, [](double p) { return p; }},
        {Type::QuadraticEaseIn, "QuadraticEaseIn", Easing::QuadraticEaseIn, [](double p) { return p * p; }},
        {Type::QuadraticEaseOut, "QuadraticEaseOut", Easing::QuadraticEaseOut, [](double p) { return -p * (p - 2); }},
        {Type::QuadraticEaseInOut, "QuadraticEaseInOut", Easing::QuadraticEaseInOut,
         [](double p) { return p < 0.5 ? 2 * p * p : -2 * p * p + 4 * p - 1; }},
        {Type::CubicEaseIn, "CubicEaseIn", Easing::CubicEaseIn, [](double p) { return std::pow(p, 3); }},
        {Type::CubicEaseOut, "CubicEaseOut", Easing::CubicEaseOut, [](double p) { return std::pow(p - 1, 3) + 1; }},
        {Type::CubicEaseInOut, "CubicEaseInOut", Easing::CubicEaseInOut,
         [](double p) { return p < 0.5 ? 4 * std::pow(p, 3) : 0.5 * std::pow(2 * p - 2, 3) + 1; }},
        {Type::QuarticEaseIn, "QuarticEaseIn", Easing::QuarticEaseIn, [](double p) { return std::pow(p, 4); }},
        {Type::QuarticEaseOut, "QuarticEaseOut", Easing::QuarticEaseOut, [](double p) { return std::pow(p - 1, 3) * (1 - p) + 1; }},
        {Type::QuarticEaseInOut, "QuarticEaseInOut", Easing::QuarticEaseInOut,
         [](double p) { return p < 0.5 ? 8 * std::pow(p, 4) : -8 * std::pow(p - 1, 4) + 1; }},
        {Type::QuinticEaseIn, "QuinticEaseIn", Easing::QuinticEaseIn, [](double p) { return std::pow(p, 5); }},
        {Type::QuinticEaseOut, "QuinticEaseOut", Easing::QuinticEaseOut, [](double p) { return std::pow(p - 1, 5) + 1; }},
        {Type::QuinticEaseInOut, "QuinticEaseInOut", Easing::QuinticEaseInOut,
         [](double p) { return p < 0.5 ? 16 * std::pow(p, 5) : 0.5 * std::pow(2 * p - 2, 5) + 1; }},
        {Type::SineEaseIn, "SineEaseIn", Easing::SineEaseIn, [](double p) { return std::sin((p - 1) * kHalfPi) + 1; }},
        {Type::SineEaseOut, "SineEaseOut", Easing::SineEaseOut, [](double p) { return std::sin(p * kHalfPi); }},
        {Type::SineEaseInOut, "SineEaseInOut", Easing::SineEaseInOut, [](double p) { return 0.5 * (1 - std::cos(p * kPi)); }},
        {Type::CircularEaseIn, "CircularEaseIn", Easing::CircularEaseIn, [](double p) { return 1 - std::sqrt(1 - p * p); }, 2},
        {Type::CircularEaseOut, "CircularEaseOut", Easing::CircularEaseOut, [](double p) { return std::sqrt((2 - p) * p); }},
        {Type::CircularEaseInOut, "CircularEaseInOut", Easing::CircularEaseInOut,
         [](double p) { return p < 0.5 ? 0.5 * (1 - std::sqrt(1 - 4 * p * p)) : 0.5 * (std::sqrt(-(2 * p - 3) * (2 * p - 1)) + 1); }, 2},
        {Type::ExponentialEaseIn, "ExponentialEaseIn", Easing::ExponentialEaseIn,
         [](double p) { return p == 0 ? p : std::exp2(10 * (p - 1)); }},
        {Type::ExponentialEaseOut, "ExponentialEaseOut", Easing::ExponentialEaseOut,
         [](double p) { return p == 1 ? p : 1 - std::exp2(-10 * p); }},
        {Type::ExponentialEaseInOut, "ExponentialEaseInOut", Easing::ExponentialEaseInOut,
         [](double p) {
             // The formulas miss the ends slightly: at p = 0 the first half would give 0.5 · 2^−10
             // ≈ 0.00049 instead of 0, and at p = 1 the second would give about 0.99951. Both ends
             // are therefore returned directly.
             if (p == 0 || p == 1) return p;
             return p < 0.5 ? 0.5 * std::exp2(20 * p - 10) : -0.5 * std::exp2(-20 * p + 10) + 1;
         }},
        {Type::ElasticEaseIn, "ElasticEaseIn", Easing::ElasticEaseIn,
         [](double p) { return std::sin(13 * kHalfPi * p) * std::exp2(10 * (p - 1)); }, 5},
        {Type::ElasticEaseOut, "ElasticEaseOut", Easing::ElasticEaseOut,
         [](double p) { return std::sin(-13 * kHalfPi * (p + 1)) * std::exp2(-10 * p) + 1; }, 5},
        {Type::ElasticEaseInOut, "ElasticEaseInOut", Easing::ElasticEaseInOut,
         [](double p) {
             // The first half is the in-curve run at double speed and halved; the second is the
             // out-curve on 2p − 1, halved and raised by a half, which is where the + 2 inside the
             // bracket comes from. They meet at p = 0.5: the second half gives 0.5 · (−1 + 2) =
             // 0.5.
             return p < 0.5 ? 0.5 * std::sin(13 * kHalfPi * 2 * p) * std::exp2(10 * (2 * p - 1))
                            : 0.5 * (std::sin(-13 * kHalfPi * ((2 * p - 1) + 1)) * std::exp2(-10 * (2 * p - 1)) + 2);
         },
         5},
        {Type::BackEaseIn, "BackEaseIn", Easing::BackEaseIn, RBackIn, 2},
        {Type::BackEaseOut, "BackEaseOut", Easing::BackEaseOut, [](double p) { return 1 - RBackIn(1 - p); }, 2},
        {Type::BackEaseInOut, "BackEaseInOut", Easing::BackEaseInOut,
         [](double p) { return p < 0.5 ? 0.5 * RBackIn(2 * p) : 0.5 * (1 - RBackIn(1 - (2 * p - 1))) + 0.5; }, 2},
        {Type::BounceEaseIn, "BounceEaseIn", Easing::BounceEaseIn, [](double p) { return 1 - RBounceOut(1 - p); }, 10},
        {Type::BounceEaseOut, "BounceEaseOut", Easing::BounceEaseOut, RBounceOut, 10},
        {Type::BounceEaseInOut, "BounceEaseInOut", Easing::BounceEaseInOut,
         [](double p) { return p < 0.5 ? 0.5 * (1 - RBounceOut(1 - 2 * p)) : 0.5 * RBounceOut(2 * p - 1) + 0.5; }, 10},
    };
    return curves;
}

// ---- the curves --------------------------------------------------------------------------

TEST(EasingCurves, EveryTypeHasACurveInOrder) {
    // ASSERT rather than EXPECT, so a table of the wrong length ends the test before the entries
    // are compared one by one.
    ASSERT_EQ(Curves().size(), 31u);
    for (std::size_t i = 0; i < Curves().size(); ++i) {
        // Comparing the enum value with the table index catches a gap, a duplicate or two swapped
        // entries, and the name tells which one.
        EXPECT_EQ(static_cast<int>(Curves()[i].type), static_cast<int>(i)) << Curves()[i].name;
    }
}

TEST(EasingCurves, MatchTheDoublePrecisionFormulasAtQuarterPoints) {
    for (const Curve& c : Curves()) {
        // These points are exact in binary, so float and double start from the same p. 0.5 belongs
        // to the second half of the in-out curves, since their references split on p < 0.5.
        for (float p : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            double expected = c.reference(p);
            // About 4.8e-7 at scale 1, and ten times that for the bounce curves. The bound is
            // absolute, not relative to the expected value.
            double tolerance = 4 * FLT_EPSILON * c.scale;
            EXPECT_NEAR(c.eased(p), expected, tolerance) << c.name << "(" << p << ")";
        }
    }
}

TEST(EasingCurves, MatchTheDoublePrecisionFormulasAcrossTheWholeSpan) {
    // A finer sweep catches an arc or branch that is only wrong between the quarter points.
    for (const Curve& c : Curves()) {
        for (int i = 0; i <= 200; ++i) {
            // The division is rounded to float first and that same float is widened for the
            // reference, so the rounding of i / 200 does not count as a curve error. i = 0 and i =
            // 200 give exactly 0 and 1.
            float p = static_cast<float>(i) / 200.0f;
            EXPECT_NEAR(c.eased(p), c.reference(p), 4 * FLT_EPSILON * c.scale) << c.name << "(" << p << ")";
        }
    }
}

TEST(EasingCurves, InterpolateByTypeIsTheNamedCurve) {
    for (const Curve& c : Curves()) {
        // The list goes past both ends on purpose: choosing a curve by type must not add a clamp
        // that the direct call lacks.
        for (float p : {-0.5f, 0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.95f, 1.0f, 1.5f}) {
            float viaType = Easing::Interpolate(p, c.type);
            float direct = c.eased(p);
            // Outside 0..1 the circular curves take square roots of negatives: NaN both ways.
            bool same = viaType == direct || (std::isnan(viaType) && std::isnan(direct));
            // The match must be exact, without a tolerance, because both calls should run the same
            // arithmetic. NaN needs its own case in the test above since it never equals itself.
            EXPECT_TRUE(same) << c.name << "(" << p << "): " << viaType << " vs " << direct;
        }
    }
}

TEST(EasingCurves, UnknownTypesAndLinearReturnTheProgress) {
    EXPECT_EQ(Easing::Interpolate(0.3f, static_cast<Type>(99)), 0.3f);
    // The types run from 0 to 30, so 31 is the first value past the end and −1 the last one before
    // the start.
    EXPECT_EQ(Easing::Interpolate(0.3f, static_cast<Type>(31)), 0.3f);
    EXPECT_EQ(Easing::Interpolate(0.3f, static_cast<Type>(-1)), 0.3f);
    for (float p : {-2.0f, 0.0f, 0.3f, 1.0f, 7.5f}) EXPECT_EQ(Easing::Interpolate(p, Type::Linear), p);
}

TEST(EasingCurves, DoNotClampTheProgress) {
    // Progress outside 0..1 goes straight into the formula: 2² = 4 here, and below (−1)³ = −1, −2
    // · (2 − 2) = 0 and 1.5⁴ = 5.0625.
    EXPECT_FLOAT_EQ(Easing::QuadraticEaseIn(2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Easing::CubicEaseIn(-1.0f), -1.0f);
    EXPECT_FLOAT_EQ(Easing::QuadraticEaseOut(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(Easing::Interpolate(1.5f, Type::QuarticEaseIn), 5.0625f);
}

TEST(EasingCurves, BounceArcs) {
    EXPECT_NEAR(Easing::BounceEaseOut(1.0f), 1.0f, 1e-6f);
    // By the reference, 363/40 · 0.25 − 99/10 · 0.5 + 17/5 = 2.26875 − 4.95 + 3.4 = 0.71875.
    EXPECT_FLOAT_EQ(Easing::BounceEaseOut(0.5f), 0.71875f);  // second arc
    // The ball touches the ground where one arc ends and the next begins.
    for (float edge : {0.36363637f, 0.72727275f, 0.9f}) {
        EXPECT_NEAR(Easing::BounceEaseOut(edge), 1.0f, 1e-5f) << edge;
        // nextafter gives the closest float below the edge, so the curve is sampled tightly around
        // the joint and a jump between two arcs would show.
        EXPECT_NEAR(Easing::BounceEaseOut(std::nextafter(edge, 0.0f)), 1.0f, 1e-5f) << edge;
    }
    EXPECT_NEAR(Easing::BounceEaseIn(0.0f), 0.0f, 1e-6f);
    // The midpoint takes the second half, 0.5 · BounceEaseOut(0) + 0.5, and the out-curve starts
    // at 0.
    EXPECT_FLOAT_EQ(Easing::BounceEaseInOut(0.5f), 0.5f);
}

TEST(EasingCurves, BackCurvesOvershootWithoutAConstant) {
    // p³ − p·sin(pπ) dips below 0 early and the out-curve rises above 1 late.
    EXPECT_LT(Easing::BackEaseIn(0.25f), 0.0f);
    // The out-curve mirrors the in-curve: f(0.25) = 0.0156 − 0.25 · 0.7071 ≈ −0.161, so this value
    // is 1 + 0.161 ≈ 1.161.
    EXPECT_GT(Easing::BackEaseOut(0.75f), 1.0f);
    EXPECT_FLOAT_EQ(Easing::BackEaseIn(1.0f), 1.0f);
    EXPECT_NEAR(Easing::BackEaseOut(0.0f), 0.0f, 2e-7f);  // sin(π) is not exactly 0 in float
}

TEST(EasingCurves, ExponentialEndPoints) {
    // Exact equality matters here, because the bare formula would give 2^−10 ≈ 0.00098 at the
    // start.
    EXPECT_EQ(Easing::ExponentialEaseIn(0.0f), 0.0f);
    EXPECT_EQ(Easing::ExponentialEaseOut(1.0f), 1.0f);
    EXPECT_EQ(Easing::ExponentialEaseInOut(0.5f), 0.5f);  // the p ≥ 0.5 branch: −½·2⁰ + 1
    EXPECT_EQ(Easing::ExponentialEaseInOut(0.0f), 0.0f);
    EXPECT_EQ(Easing::ExponentialEaseInOut(1.0f), 1.0f);
}

TEST(EasingCurves, ExponentialEndTestsUseApproximateEqualityExceptTheStartOfEaseIn) {
    // The smallest positive float is not 0 but lies within the tolerance around 0, so it separates
    // the two kinds of test: the in-out curve hands it back, while the in-curve computes 2^−10
    // from it.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Within a millionth of 1: the progress is returned as it is, not 1 − 2^(−10p) ≈ 0.999.
    EXPECT_EQ(Easing::ExponentialEaseOut(0.9999995f), 0.9999995f);
    EXPECT_EQ(Easing::ExponentialEaseInOut(0.9999995f), 0.9999995f);
    // 0.999 is well outside the tolerance around 1, so the formula applies and gives about
    // 0.99902.
    EXPECT_NEAR(Easing::ExponentialEaseOut(0.999f), 1.0 - std::exp2(-9.99), 1e-6);
    // Near 0 the tolerance is 8 · the smallest positive float.
    EXPECT_EQ(Easing::ExponentialEaseInOut(tiny), tiny);
    // 1e-6 is tiny but far above the tolerance near 0, so the result is about 0.00049 and not the
    // progress itself. A fixed tolerance of a millionth at both ends would blur this case.
    EXPECT_NEAR(Easing::ExponentialEaseInOut(1e-6f), 0.5 * std::exp2(20e-6 - 10), 1e-9);
    // The in-curve tests for exactly 0 only.
    EXPECT_FLOAT_EQ(Easing::ExponentialEaseIn(tiny), std::exp2(-10.0f));
}

// ---- Interpolate with a caller-held progress ---------------------------------------------

TEST(EasingInterpolateStep, AdvancesTheCallersProgressAndReturnsTheEasedValue) {
    // This overload takes the progress by reference and writes the new value back, so t carries
    // the state from one call to the next and the caller must keep it.
    float t = 0.0f;
    // The progress moves by time step / duration, 0.5 / 2 = 0.25, before the curve is applied:
    // 0.25² = 0.0625.
    float v = Easing::Interpolate(t, 2.0f, 0.5f, false, Type::QuadraticEaseIn);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.0625f);
    v = Easing::Interpolate(t, 2.0f, 1.0f, false, Type::QuadraticEaseIn);
    EXPECT_FLOAT_EQ(t, 0.75f);
    EXPECT_FLOAT_EQ(v, 0.5625f);
    // 0.75 + 0.5 would be 1.25. The clamp acts on the progress before easing, so the result is the
    // curve's end value and not 1.25².
    v = Easing::Interpolate(t, 2.0f, 1.0f, false, Type::QuadraticEaseIn);
    EXPECT_EQ(t, 1.0f);  // clamped
    EXPECT_EQ(v, 1.0f);
}

TEST(EasingInterpolateStep, DefaultsToForwardAndLinear) {
    float t = 0.5f;
    // With the last two arguments left out, the result equals the new progress: 0.5 + 1 / 4 =
    // 0.75.
    EXPECT_FLOAT_EQ(Easing::Interpolate(t, 4.0f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(t, 0.75f);
}

TEST(EasingInterpolateStep, ReverseLowersTheProgressAndStopsAtZero) {
    float t = 0.5f;
    float v = Easing::Interpolate(t, 2.0f, 0.5f, true, Type::CubicEaseIn);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(v, Easing::CubicEaseIn(0.25f));
    // A step of 5 / 2 = 2.5 would take the progress far below 0; it stops there, and the eased
    // value is that of the start.
    v = Easing::Interpolate(t, 2.0f, 5.0f, true, Type::CubicEaseIn);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(v, 0.0f);
    // A negative time step with reverse set moves forward again.
    Easing::Interpolate(t, 2.0f, -1.0f, true);
    // The last call left t at 0, and subtracting −1 / 2 adds 0.5.
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(EasingInterpolateStep, ZeroDurationJumpsToAnEndAndAZeroStepKeepsTheProgress) {
    float t = 0.4f;
    Easing::Interpolate(t, 0.0f, 0.0f);  // 0 / 0: no step at all
    EXPECT_EQ(t, 0.4f);
    // 0.1 / 0 is infinite in float arithmetic, and the clamp turns it into the end of the curve,
    // or into its start when reversed.
    Easing::Interpolate(t, 0.0f, 0.1f);
    EXPECT_EQ(t, 1.0f);
    Easing::Interpolate(t, 0.0f, 0.1f, true);
    EXPECT_EQ(t, 0.0f);
}

// ---- Easer -------------------------------------------------------------------------------

TEST(EaserStep, RunsForItsDurationThenReportsDone) {
    Easer e;
    e.duration = 2.0f;
    e.easeType = Type::QuadraticEaseOut;
    std::vector<bool> running;
    std::vector<float> values;
    for (int i = 0; i < 4; ++i) {
        // Step moves the progress and returns whether the easer is still running; the eased value
        // is read afterwards. Each call adds 0.5 / 2 = 0.25, so the fourth reaches 1.
        running.push_back(e.Step(0.5f));
        values.push_back(e.InterpolatedValue());
    }
    // The step that reaches the end already returns false, yet it still updates the value. A
    // caller looping on the result must apply the value after that last step too, or it misses the
    // end position.
    EXPECT_EQ(running, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(values[0], Easing::QuadraticEaseOut(0.25f));
    EXPECT_EQ(values[1], Easing::QuadraticEaseOut(0.5f));
    EXPECT_EQ(values[2], Easing::QuadraticEaseOut(0.75f));
    EXPECT_EQ(e.Time(), 1.0f);
    EXPECT_EQ(e.InterpolatedValue(), Easing::QuadraticEaseOut(1.0f));

    // Further positive steps keep it complete.
    EXPECT_FALSE(e.Step(0.5f));
    EXPECT_EQ(e.Time(), 1.0f);
}

TEST(EaserStep, NegativeStepsRunBackwardsAndStopAtZero) {
    Easer e;
    e.duration = 1.0f;
    e.Step(0.75f);
    // The sign of the time step sets the direction, so there is no separate reverse flag as in
    // Interpolate.
    EXPECT_TRUE(e.Step(-0.5f));
    EXPECT_FLOAT_EQ(e.Time(), 0.25f);
    // Arriving at 0 still returns true: only progress at the end counts as done, so a loop that
    // runs an easer backwards cannot use the result to stop.
    EXPECT_TRUE(e.Step(-3.0f));
    EXPECT_EQ(e.Time(), 0.0f);
    EXPECT_EQ(e.InterpolatedValue(), 0.0f);
}

TEST(EaserStep, StartsFromTheSavedProgress) {
    Easer e;
    // A progress set in the field before the first step is kept by the setup that step performs.
    e.time = 0.5f;
    e.duration = 4.0f;
    // The eased value is stored by Step, not computed on reading, so before the first step it is 0
    // even though the progress is already 0.5.
    EXPECT_EQ(e.InterpolatedValue(), 0.0f);
    EXPECT_TRUE(e.Step(1.0f));
    EXPECT_FLOAT_EQ(e.Time(), 0.75f);
    EXPECT_FLOAT_EQ(e.InterpolatedValue(), 0.75f);
}

TEST(EaserStep, DefaultsAreOneSecondLinearAtRest) {
    Easer e;
    EXPECT_EQ(e.Duration(), 1.0f);
    EXPECT_EQ(e.EaseType(), Type::Linear);
    EXPECT_EQ(e.Time(), 0.0f);
    EXPECT_EQ(e.InterpolatedValue(), 0.0f);
    EXPECT_FALSE(e.IsInitialized());
    // A step of zero time moves nothing but still performs the first-step setup.
    e.Step(0.0f);
    EXPECT_TRUE(e.IsInitialized());
}

TEST(EaserSpeed, FixedOnTheFirstStepAndChangedOnlyByDurationOrInit) {
    Easer e;
    // The speed becomes 1 / 2 per second, so the half-second step below adds 0.25.
    e.duration = 2.0f;  // seen: the speed is derived on the first step
    e.Step(0.5f);
    EXPECT_FLOAT_EQ(e.Time(), 0.25f);

    e.duration = 10.0f;  // the field alone is not seen by a running easer
    // Still at the old speed: 0.25 + 0.25 = 0.5. With the new duration it would be only 0.3.
    e.Step(0.5f);
    EXPECT_FLOAT_EQ(e.Time(), 0.5f);

    // Init derives the speed again and leaves the progress alone: 0.5 + 1 / 10 = 0.6.
    e.Init();  // now it is
    e.Step(1.0f);
    EXPECT_FLOAT_EQ(e.Time(), 0.6f);
}

TEST(EaserSpeed, WritingDurationChangesTheSpeedAtOnceAndResetKeepsIt) {
    Easer e;
    e.duration = 2.0f;
    e.Step(0.5f);  // 0.25
    // Unlike a write to the field, the setter updates the speed along with the duration and keeps
    // the progress of 0.25.
    e.SetDuration(4.0f);
    EXPECT_EQ(e.Duration(), 4.0f);
    e.Step(0.5f);  // half the speed: +0.125
    EXPECT_FLOAT_EQ(e.Time(), 0.375f);

    // Reset clears the progress and the eased value only. The easer stays initialized at the speed
    // for 4 seconds, which is why one second then gives 0.25.
    e.Reset();
    EXPECT_EQ(e.Time(), 0.0f);
    EXPECT_EQ(e.InterpolatedValue(), 0.0f);
    EXPECT_TRUE(e.IsInitialized());
    e.Step(1.0f);
    EXPECT_FLOAT_EQ(e.Time(), 0.25f);
}

TEST(EaserSpeed, InitBeforeTheFirstStepFixesTheSpeed) {
    Easer e;
    e.duration = 4.0f;
    e.Init();
    // This write comes after the speed was fixed, so it has no effect: the step moves by 1 / 4,
    // where a one-second duration would have finished at once.
    e.duration = 1.0f;
    e.Step(1.0f);
    EXPECT_FLOAT_EQ(e.Time(), 0.25f);
}

TEST(EaserSpeed, ZeroDurationFinishesOnAnyForwardStepAndAZeroStepKeepsTheProgress) {
    Easer e;
    e.duration = 0.0f;
    e.easeType = Type::SineEaseOut;
    // The result is true because the progress is still at 0, not at the end, even though the
    // duration is zero.
    EXPECT_TRUE(e.Step(0.0f));  // ∞ · 0: no movement, never NaN
    EXPECT_EQ(e.Time(), 0.0f);
    EXPECT_EQ(e.InterpolatedValue(), Easing::SineEaseOut(0.0f));
    // Any positive time, however small, times an infinite speed is infinite and is clamped to 1.
    EXPECT_FALSE(e.Step(0.001f));
    EXPECT_EQ(e.Time(), 1.0f);
    // Even a finished easer can be taken back: the negative step jumps to 0, and it counts as
    // running again.
    EXPECT_TRUE(e.Step(-0.001f));
    EXPECT_EQ(e.Time(), 0.0f);
}

TEST(EaserStep, CurveChangeTakesEffectOnTheNextStep) {
    Easer e;
    e.Step(0.5f);
    EXPECT_FLOAT_EQ(e.InterpolatedValue(), 0.5f);
    e.SetEaseType(Type::QuadraticEaseIn);
    // The setter leaves the stored value as the old curve computed it.
    EXPECT_FLOAT_EQ(e.InterpolatedValue(), 0.5f);
    // A zero step is enough to refresh the value: the progress stays at 0.5 and the new curve
    // gives 0.25.
    e.Step(0.0f);
    EXPECT_FLOAT_EQ(e.InterpolatedValue(), 0.25f);
}

TEST(EaserStep, DrivenByTheEngineClock) {
    // The usual owner steps its easer with the frame's scaled time step.
    engine::Engine eng;
    eng.clock().timeScale = 0.5;
    Easer e;
    e.duration = 1.0f;
    int frames = 0;
    bool running = true;
    // The frame limit makes an easer that never finishes fail the count below instead of hanging
    // the test run.
    while (running && frames < 1000) {
        // The clock advances before the easer steps, so the first frame already has a time step.
        // Each frame is 0.25 · 0.5 = 0.125 s of scaled time, and eight of them make up the
        // one-second duration.
        eng.clock().Advance(0.25);
        running = e.Step(engine::Time::deltaTime());
        ++frames;
    }
    EXPECT_EQ(frames, 8);  // 1 s of game time at half speed is 2 s of real time
    EXPECT_EQ(e.InterpolatedValue(), 1.0f);
}

}  // namespace
