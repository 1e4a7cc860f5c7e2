/*
 * Tests the easing curves, both by kind number through Ease and as per-family functions, against
 * end points, spot values and hand computations. Ease dispatches to the curve for a kind and
 * returns t unchanged for kinds outside the table. The tests check the dispatch order, that inputs
 * are not clamped, and how the trigonometric and power curves mix double and float arithmetic.
 * Cubic Bézier solving and the clamp helper are checked at their edges, including NaN results.
 */
#include "tweening/TweenEasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Clavern::Tweening;

namespace {

// Kinds 0 to 30; DispatchFollowsTheFamilyOrder pins BounceInOut at 30.
constexpr int KindCount = 31;

TEST(TweenEasing, EveryKindMapsTheEndPointsOntoThemselves) {
    for (int kind = 0; kind < KindCount; ++kind) {
        SCOPED_TRACE(kind);
        // ElasticInOut is skipped because its ends miss by more than this tolerance; the next test
        // gives the exact values.
        if (kind == static_cast<int>(EasingKind::ElasticInOut)) continue;
        EXPECT_NEAR(TweenEasing::Ease(kind, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(TweenEasing::Ease(kind, 1.0f), 1.0f, 1e-6f);
    }
}

TEST(TweenEasing, ElasticInOutMissesItsEndsByTwoToTheMinusEleven) {
    // ±2^−11 = 1/2048 = 0.00048828125. The results are exact floats, so EXPECT_EQ is used.
    EXPECT_EQ(TweenEasing::Ease(EasingKind::ElasticInOut, 0.0f), -0.00048828125f);
    EXPECT_EQ(TweenEasing::Ease(EasingKind::ElasticInOut, 1.0f), 1.00048828125f);
}

TEST(TweenEasing, ExponentialEndsAreExact) {
    EXPECT_EQ(TweenEasing::Exponential::In(0.0f), 0.0f);  // the formula alone gives 1/1024
    EXPECT_EQ(TweenEasing::Exponential::Out(1.0f), 1.0f);
    EXPECT_EQ(TweenEasing::Exponential::InOut(0.0f), 0.0f);
    EXPECT_EQ(TweenEasing::Exponential::InOut(1.0f), 1.0f);
}

TEST(TweenEasing, KindsOutsideTheTableAreTheIdentity) {
    // 31 is one past the last kind; negative and far-out kinds behave the same.
    for (int kind : {31, -1, 1000}) EXPECT_EQ(TweenEasing::Ease(kind, 0.3f), 0.3f) << kind;
}

// One curve from each family, in family order, with In, Out and InOut varied. An index shifted
// within or across families would fail the exact comparison.
TEST(TweenEasing, DispatchFollowsTheFamilyOrder) {
    struct Case { EasingKind kind; float (*curve)(float); };
    const Case cases[] = {
        {EasingKind::Linear, &TweenEasing::Linear},
        {EasingKind::QuadraticOut, &TweenEasing::Quadratic::Out},
        {EasingKind::CubicInOut, &TweenEasing::Cubic::InOut},
        {EasingKind::QuarticIn, &TweenEasing::Quartic::In},
        {EasingKind::QuinticOut, &TweenEasing::Quintic::Out},
        {EasingKind::SinusoidalInOut, &TweenEasing::Sinusoidal::InOut},
        {EasingKind::ExponentialIn, &TweenEasing::Exponential::In},
        {EasingKind::CircularOut, &TweenEasing::Circular::Out},
        {EasingKind::ElasticIn, &TweenEasing::Elastic::In},
        {EasingKind::BackInOut, &TweenEasing::Back::InOut},
        {EasingKind::BounceIn, &TweenEasing::Bounce::In},
        {EasingKind::BounceInOut, &TweenEasing::Bounce::InOut},
    };
    EXPECT_EQ(static_cast<int>(EasingKind::BounceInOut), 30);
    for (const auto& c : cases)
        for (float t : {0.13f, 0.5f, 0.77f})
            EXPECT_EQ(TweenEasing::Ease(c.kind, t), c.curve(t)) << static_cast<int>(c.kind) << " at " << t;
}

TEST(TweenEasing, SpotValues) {
    struct Case { EasingKind kind; float t; float expected; float tolerance; };
    // 0.03125 is 2^−5, and CircularIn at 0.6 is 1 − √(1 − 0.36) = 0.2. Tolerance 0 marks results
    // that are exact in float.
    const Case cases[] = {
        {EasingKind::QuadraticIn, 2.0f, 4.0f, 0.0f},  // not clamped
        {EasingKind::QuadraticIn, 0.5f, 0.25f, 0.0f},
        {EasingKind::QuadraticOut, 0.5f, 0.75f, 0.0f},
        {EasingKind::QuadraticInOut, 0.25f, 0.125f, 0.0f},
        {EasingKind::QuadraticInOut, 0.75f, 0.875f, 0.0f},
        {EasingKind::CubicInOut, 0.75f, 0.9375f, 0.0f},
        {EasingKind::QuarticOut, 0.5f, 0.9375f, 0.0f},
        {EasingKind::QuinticInOut, 0.25f, 0.015625f, 0.0f},
        {EasingKind::SinusoidalOut, 0.5f, 0.70710677f, 1e-7f},
        {EasingKind::SinusoidalInOut, 0.5f, 0.5f, 1e-7f},
        {EasingKind::ExponentialIn, 0.5f, 0.03125f, 0.0f},
        {EasingKind::ExponentialOut, 0.5f, 0.96875f, 0.0f},
        {EasingKind::ExponentialInOut, 0.75f, 0.984375f, 0.0f},
        {EasingKind::CircularIn, 0.6f, 0.2f, 1e-6f},
        {EasingKind::CircularInOut, 0.5f, 0.5f, 0.0f},
        {EasingKind::BounceOut, 0.5f, 0.765625f, 1e-6f},
        {EasingKind::BounceOut, 1.0f, 1.0f, 1e-6f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TweenEasing::Ease(c.kind, c.t), c.expected, c.tolerance)
            << static_cast<int>(c.kind) << " at " << c.t;
}

TEST(TweenEasing, CircularInOfValuesBeyondOneIsNotANumber) {
    // 1 − 1.5² is negative, and its square root is NaN.
    EXPECT_TRUE(std::isnan(TweenEasing::Circular::In(1.5f)));
}

TEST(TweenEasing, TranscendentalCurvesNarrowDoubleResults) {
    // Computed the same way by hand: double call, single rest.
    const float t = 0.3f;
    // The cosine is taken in double and narrowed, then the subtraction is done in float. Exact
    // equality needs the same conversion order.
    const float sineIn = 1.0f - static_cast<float>(std::cos(static_cast<double>(t) * 3.141592653589793 / 2.0));
    EXPECT_EQ(TweenEasing::Sinusoidal::In(t), sineIn);
    const float v = t - 1.0f;
    const float elasticIn = -static_cast<float>(std::pow(2.0, static_cast<double>(10.0f * v))) *
        static_cast<float>(std::sin(static_cast<double>(v - 0.1f) * (2.0 * 3.141592653589793) / static_cast<double>(0.4f)));
    EXPECT_EQ(TweenEasing::Elastic::In(t), elasticIn);
    // u = 1.6 falls in the second half. (u − 2)² = 0.16, and √0.84 is added to 1 in double before
    // the float halving.
    const float u = 0.8f * 2.0f;
    EXPECT_EQ(TweenEasing::Circular::InOut(0.8f),
              0.5f * static_cast<float>(std::sqrt(static_cast<double>(1.0f - (u - 2.0f) * (u - 2.0f))) + 1.0));
}

TEST(TweenEasing, BackOvershootsOnBothSides) {
    EXPECT_EQ(TweenEasing::Back::Overshoot, 1.70158f);
    EXPECT_EQ(TweenEasing::Back::OvershootInOut, 2.5949094f);
    // Scans 1001 samples for Back::In's dip below zero. The checks expect about −0.1 near t =
    // 0.42.
    float minimum = 1.0f;
    float atMinimum = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        if (TweenEasing::Back::In(t) < minimum) {
            minimum = TweenEasing::Back::In(t);
            atMinimum = t;
        }
        // Mirror image: Out(1 - t) = 1 - In(t).
        EXPECT_NEAR(TweenEasing::Back::Out(1.0f - t), 1.0f - TweenEasing::Back::In(t), 1e-5f);
    }
    EXPECT_NEAR(minimum, -0.1f, 0.001f);
    EXPECT_NEAR(atMinimum, 0.42f, 0.01f);
}

TEST(TweenEasing, BounceOutArcsMeetAtTheThresholds) {
    // 1/2.75 already belongs to the second arc, which is at its top there.
    EXPECT_NEAR(TweenEasing::Bounce::Out(1.0f / 2.75f), 1.0f, 1e-6f);
    // Each arc boundary of Bounce::Out reaches 1, so the piecewise curve has no jump.
    EXPECT_NEAR(TweenEasing::Bounce::Out(2.0f / 2.75f), 1.0f, 1e-6f);
    EXPECT_NEAR(TweenEasing::Bounce::Out(2.5f / 2.75f), 1.0f, 1e-6f);
    // InOut's first half is In at twice the input, scaled by one half. Tolerance 0 requires
    // exactly that arithmetic.
    EXPECT_NEAR(TweenEasing::Bounce::InOut(0.25f), 0.5f * TweenEasing::Bounce::In(0.5f), 0.0f);
}

TEST(TweenEasing, CubicBezierSolves) {
    // These control points are symmetric, so x = 0.5 solves to 0.5.
    EXPECT_NEAR(TweenEasing::SolveCubicBezier(0.5f, 0.42f, 0.0f, 0.58f, 1.0f), 0.5f, 1e-6f);
    // x = 0 gives exactly 0.
    EXPECT_EQ(TweenEasing::SolveCubicBezier(0.0f, 0.25f, 0.1f, 0.25f, 1.0f), 0.0f);
    EXPECT_NEAR(TweenEasing::SolveCubicBezier(1.0f, 0.25f, 0.1f, 0.25f, 0.9f), 1.0f, 1e-6f);
    // A start outside 0..1 is clamped after the first step: the result stays on the curve.
    for (float x : {-0.5f, 1.5f}) {
        const float y = TweenEasing::SolveCubicBezier(x, 0.42f, 0.0f, 0.58f, 1.0f);
        EXPECT_GE(y, 0.0f);
        EXPECT_LE(y, 1.0f);
    }
    // A flat start of the x curve (x1 = 0) divides by zero at s = 0.
    EXPECT_TRUE(std::isnan(TweenEasing::SolveCubicBezier(0.0f, 0.0f, 0.0f, 0.58f, 1.0f)));

    // CubicBezier returns a callable bound to the control points. It matches a direct
    // SolveCubicBezier call bit for bit.
    const auto ease = TweenEasing::CubicBezier(0.42f, 0.0f, 0.58f, 1.0f);
    for (float t : {0.1f, 0.3f, 0.9f})
        EXPECT_EQ(ease(t), TweenEasing::SolveCubicBezier(t, 0.42f, 0.0f, 0.58f, 1.0f));
    // Ease in and out: slow at the start.
    EXPECT_LT(ease(0.1f), 0.1f);
}

TEST(TweenEasing, ClampTestsMinimumFirst) {
    EXPECT_EQ(TweenEasing::Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(TweenEasing::Clamp(2.0f, 0.0f, 1.0f), 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // −inf ends at the minimum.
    EXPECT_EQ(TweenEasing::Clamp(-inf, 0.0f, 1.0f), 0.0f);
    // NaN fails both comparisons and comes back unchanged.
    EXPECT_TRUE(std::isnan(TweenEasing::Clamp(std::nanf(""), 0.0f, 1.0f)));
}

} // namespace
