// The application's easing curves.

#include "utilities/EasingFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Clavern;
using E = EasingFunctions;

// Every mode, with none excluded, maps 0 to 0 and 1 to 1 within 1e-6.
TEST(EasingFunctions, EveryCurveRunsFromZeroToOne) {
    for (int mode = 0; mode < EasingMode::Count; ++mode) {
        EXPECT_NEAR(E::Ease(mode, 0.0f), 0.0f, 1e-6f) << mode;
        EXPECT_NEAR(E::Ease(mode, 1.0f), 1.0f, 1e-6f) << mode;
    }
}

TEST(EasingFunctions, SpotValues) {
    struct Case { int mode; float p; float expected; };
    // BackOut at 0.5 mirrors BackIn: 1 − (−0.375) = 1.375. BounceIn at 0.7 is 1 − BounceOut(0.3).
    const Case cases[] = {
        {EasingMode::Linear, 0.3f, 0.3f},
        {EasingMode::QuadraticIn, 0.5f, 0.25f},
        {EasingMode::QuadraticOut, 0.5f, 0.75f},
        {EasingMode::QuadraticInOut, 0.25f, 0.125f},
        {EasingMode::QuadraticInOut, 0.5f, 0.5f}, // second branch: -0.5 + 2 - 1
        {EasingMode::CubicIn, 0.5f, 0.125f},
        {EasingMode::CubicOut, 0.5f, 0.875f},
        {EasingMode::CubicInOut, 0.25f, 0.0625f},
        {EasingMode::CubicInOut, 0.75f, 0.9375f},
        {EasingMode::QuarticIn, 0.5f, 0.0625f},
        {EasingMode::QuarticOut, 0.5f, 0.9375f},
        {EasingMode::QuarticInOut, 0.75f, 0.96875f},
        {EasingMode::QuinticIn, 0.5f, 0.03125f},
        {EasingMode::QuinticOut, 0.5f, 0.96875f},
        {EasingMode::QuinticInOut, 0.25f, 0.015625f},
        {EasingMode::SineIn, 0.5f, 1.0f - std::sqrt(0.5f)},
        {EasingMode::SineOut, 0.5f, std::sqrt(0.5f)},
        {EasingMode::SineInOut, 0.5f, 0.5f},
        {EasingMode::CircularIn, 0.6f, 0.2f},
        {EasingMode::CircularOut, 0.4f, 0.8f},
        {EasingMode::CircularInOut, 0.25f, 0.5f * (1.0f - std::sqrt(0.75f))},
        {EasingMode::ExponentialIn, 0.5f, 0.03125f},
        {EasingMode::ExponentialOut, 0.5f, 0.96875f},
        {EasingMode::ExponentialInOut, 0.25f, 0.015625f},
        {EasingMode::ElasticIn, 0.5f, float(std::sin(20.420353 * 0.5) / 32.0)},
        {EasingMode::BackIn, 0.5f, -0.375f}, // undershoot
        {EasingMode::BackOut, 0.5f, 1.375f},
        {EasingMode::BackInOut, 0.25f, -0.1875f},
        {EasingMode::BounceOut, 0.3f, 0.680625f},
        {EasingMode::BounceOut, 0.5f, 9.075f * 0.25f - 9.9f * 0.5f + 3.4f},
        {EasingMode::BounceIn, 0.7f, 1.0f - 0.680625f},
        {EasingMode::BounceInOut, 0.5f, 0.5f},
    };
    // One tolerance of 2e-6 covers both the exact and the transcendental cases.
    for (const Case& c : cases) EXPECT_NEAR(E::Ease(c.mode, c.p), c.expected, 2e-6f) << c.mode;
}

// Exponential ends are exact, not near. CircularIn past 1 is NaN, and QuadraticIn is not clamped:
// 2² = 4.
TEST(EasingFunctions, ExactEndsAndUnclampedInput) {
    EXPECT_EQ(E::ExponentialIn(0.0f), 0.0f);
    EXPECT_EQ(E::ExponentialOut(1.0f), 1.0f);
    EXPECT_EQ(E::ExponentialInOut(0.0f), 0.0f);
    EXPECT_EQ(E::ExponentialInOut(1.0f), 1.0f);
    EXPECT_NEAR(E::BounceOut(1.0f), 1.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(E::CircularIn(1.5f)));
    EXPECT_EQ(E::QuadraticIn(2.0f), 4.0f);
}

TEST(EasingFunctions, OutOfRangeModesAreTheIdentity) {
    // These modes return p unchanged.
    for (int mode : {-1, 31, 1000}) EXPECT_EQ(E::Ease(mode, 0.37f), 0.37f) << mode;
}

TEST(EasingFunctions, ToEasingRunsTheSameCurveInQt) {
    for (int mode = 0; mode < EasingMode::Count; ++mode) {
        const QEasingCurve curve = E::ToEasing(mode);
        // Each mode becomes a Qt curve of Custom type.
        EXPECT_EQ(curve.type(), QEasingCurve::Custom);
        for (float t : {0.1f, 0.45f, 0.8f})
            EXPECT_EQ(curve.valueForProgress(t), qreal(E::Ease(mode, t))) << mode << " " << t;
    }
    // An unknown mode gives the identity curve.
    EXPECT_DOUBLE_EQ(E::ToEasing(99).valueForProgress(0.25), 0.25);
}
