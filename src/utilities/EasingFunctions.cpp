/*
 * Evaluates 31 easing curves in float, with the transcendental helpers computed in double. Ease
 * picks a curve by indexing a table of function pointers, and ToEasing wraps a mode for
 * QEasingCurve through one instantiated function per mode. Both the table and the QEasingCurve
 * adapters follow the EasingMode order, so the enum and the table must stay in the same order.
 */
#include "utilities/EasingFunctions.h"

#include <array>
#include <cmath>
#include <utility>

namespace Clavern {

// Widening to double and rounding back gives the same result as the double library calls.
float EasingFunctions::PowF(float a, float b) { return float(std::pow(double(a), double(b))); }
float EasingFunctions::SinF(float x) { return float(std::sin(double(x))); }
float EasingFunctions::CosF(float x) { return float(std::cos(double(x))); }
float EasingFunctions::SqrtF(float x) { return float(std::sqrt(double(x))); }

float EasingFunctions::Linear(float p) { return p; }
float EasingFunctions::QuadraticIn(float p) { return p * p; }
float EasingFunctions::QuadraticOut(float p) { return -(p * (p - 2.0f)); }
// The two halves meet at p = 0.5: 2·0.25 = 0.5, and −0.5 + 2 − 1 = 0.5; p = 0.25 gives 0.125.
float EasingFunctions::QuadraticInOut(float p) {
    if (p < 0.5f) return 2.0f * p * p;
    return (-2.0f * p * p) + (4.0f * p) - 1.0f;
}
float EasingFunctions::CubicIn(float p) { return p * p * p; }
float EasingFunctions::CubicOut(float p) {
    const float f = p - 1.0f;
    return f * f * f + 1.0f;
}
// At p = 0.75: f = −0.5, and 0.5·(−0.125) + 1 = 0.9375.
float EasingFunctions::CubicInOut(float p) {
    if (p < 0.5f) return 4.0f * p * p * p;
    const float f = 2.0f * p - 2.0f;
    return 0.5f * f * f * f + 1.0f;
}
float EasingFunctions::QuarticIn(float p) { return p * p * p * p; }
float EasingFunctions::QuarticOut(float p) {
    const float f = p - 1.0f;
    // This equals 1 − (p−1)^4, because (1 − p) = −f.
    return f * f * f * (1.0f - p) + 1.0f;
}
float EasingFunctions::QuarticInOut(float p) {
    if (p < 0.5f) return 8.0f * p * p * p * p;
    const float f = p - 1.0f;
    return -8.0f * f * f * f * f + 1.0f;
}
float EasingFunctions::QuinticIn(float p) { return p * p * p * p * p; }
float EasingFunctions::QuinticOut(float p) {
    const float f = p - 1.0f;
    return f * f * f * f * f + 1.0f;
}
float EasingFunctions::QuinticInOut(float p) {
    if (p < 0.5f) return 16.0f * p * p * p * p * p;
    const float f = 2.0f * p - 2.0f;
    return 0.5f * f * f * f * f * f + 1.0f;
}
// p = 0 gives sin(−π/2) + 1 = 0, and p = 1 gives sin(0) + 1 = 1.
float EasingFunctions::SineIn(float p) { return SinF((p - 1.0f) * HalfPi) + 1.0f; }
float EasingFunctions::SineOut(float p) { return SinF(p * HalfPi); }
float EasingFunctions::SineInOut(float p) { return 0.5f * (1.0f - CosF(p * Pi)); }
float EasingFunctions::CircularIn(float p) { return 1.0f - SqrtF(1.0f - p * p); }
// (2 − p)·p equals 1 − (1 − p)², so this is the In curve mirrored.
float EasingFunctions::CircularOut(float p) { return SqrtF((2.0f - p) * p); }
float EasingFunctions::CircularInOut(float p) {
    if (p < 0.5f) return 0.5f * (1.0f - SqrtF(1.0f - 4.0f * (p * p)));
    // At p = 0.5 the root term is zero, giving 0.5, which matches the first half.
    return 0.5f * (SqrtF(-((2.0f * p) - 3.0f) * ((2.0f * p) - 1.0f)) + 1.0f);
}
float EasingFunctions::ExponentialIn(float p) {
    // The p = 0 case returns exactly 0; the formula alone would give 2^−10, about 0.001.
    return p == 0.0f ? p : PowF(2.0f, 10.0f * (p - 1.0f));
}
float EasingFunctions::ExponentialOut(float p) {
    // The p = 1 case returns exactly 1 instead of 1 − 2^−10.
    return p == 1.0f ? p : 1.0f - PowF(2.0f, -10.0f * p);
}
float EasingFunctions::ExponentialInOut(float p) {
    // Both ends are pinned exactly, for the same reason as the In and Out curves.
    if (p == 0.0f || p == 1.0f) return p;
    if (p < 0.5f) return 0.5f * PowF(2.0f, (20.0f * p) - 10.0f);
    return -0.5f * PowF(2.0f, (-20.0f * p) + 10.0f) + 1.0f;
}
float EasingFunctions::ElasticIn(float p) {
    // At p = 1 the power is 1 and the sine of 13π/2 is 1, so the curve ends at 1.
    return SinF(ThirteenHalfPi * p) * PowF(2.0f, 10.0f * (p - 1.0f));
}
float EasingFunctions::ElasticOut(float p) {
    return SinF(-ThirteenHalfPi * (p + 1.0f)) * PowF(2.0f, -10.0f * p) + 1.0f;
}
float EasingFunctions::ElasticInOut(float p) {
    if (p < 0.5f)
        return 0.5f * SinF(ThirteenHalfPi * (2.0f * p)) * PowF(2.0f, 10.0f * ((2.0f * p) - 1.0f));
    // The second half is the Out curve evaluated at 2p − 1, scaled to [0.5, 1].
    return 0.5f * (SinF(-ThirteenHalfPi * ((2.0f * p - 1.0f) + 1.0f)) *
                       PowF(2.0f, -10.0f * (2.0f * p - 1.0f)) +
                   2.0f);
}
// The value dips below zero before rising: p = 0.5 gives 0.125 − 0.5 = −0.375.
float EasingFunctions::BackIn(float p) { return p * p * p - p * SinF(p * Pi); }
float EasingFunctions::BackOut(float p) {
    const float f = 1.0f - p;
    return 1.0f - (f * f * f - f * SinF(f * Pi));
}
float EasingFunctions::BackInOut(float p) {
    if (p < 0.5f) {
        const float f = 2.0f * p;
        return 0.5f * (f * f * f - f * SinF(f * Pi));
    }
    // f runs from 1 down to 0 over the second half, mirroring the first half.
    const float f = 1.0f - (2.0f * p - 1.0f);
    return 0.5f * (1.0f - (f * f * f - f * SinF(f * Pi))) + 0.5f;
}
// Mirrors BounceOut about both axes: BounceIn(p) = 1 − BounceOut(1 − p).
float EasingFunctions::BounceIn(float p) { return 1.0f - BounceOut(1.0f - p); }
// Four parabolic pieces, split at the listed thresholds; p = 0 gives 0 and p = 1 gives 10.8 −
// 20.52 + 10.72 = 1.
float EasingFunctions::BounceOut(float p) {
    if (p < 0.36363637f) return (121.0f * p * p) / 16.0f;
    if (p < 0.72727275f) return (9.075f * p * p) - (9.9f * p) + 3.4f;
    if (p < 0.9f) return (12.066482f * p * p) - (19.635458f * p) + 8.898061f;
    return (10.8f * p * p) - (20.52f * p) + 10.72f;
}
float EasingFunctions::BounceInOut(float p) {
    // Each half is compressed into half the time and half the range.
    if (p < 0.5f) return 0.5f * BounceIn(p * 2.0f);
    return 0.5f * BounceOut(p * 2.0f - 1.0f) + 0.5f;
}

namespace {

using Curve = float (*)(float);

// The position of each function must equal its EasingMode value; Count fixes the size of the
// array.
constexpr std::array<Curve, EasingMode::Count> curves{
    &EasingFunctions::Linear,          &EasingFunctions::QuadraticIn,
    &EasingFunctions::QuadraticOut,    &EasingFunctions::QuadraticInOut,
    &EasingFunctions::CubicIn,         &EasingFunctions::CubicOut,
    &EasingFunctions::CubicInOut,      &EasingFunctions::QuarticIn,
    &EasingFunctions::QuarticOut,      &EasingFunctions::QuarticInOut,
    &EasingFunctions::QuinticIn,       &EasingFunctions::QuinticOut,
    &EasingFunctions::QuinticInOut,    &EasingFunctions::SineIn,
    &EasingFunctions::SineOut,         &EasingFunctions::SineInOut,
    &EasingFunctions::CircularIn,      &EasingFunctions::CircularOut,
    &EasingFunctions::CircularInOut,   &EasingFunctions::ExponentialIn,
    &EasingFunctions::ExponentialOut,  &EasingFunctions::ExponentialInOut,
    &EasingFunctions::ElasticIn,       &EasingFunctions::ElasticOut,
    &EasingFunctions::ElasticInOut,    &EasingFunctions::BackIn,
    &EasingFunctions::BackOut,         &EasingFunctions::BackInOut,
    &EasingFunctions::BounceIn,        &EasingFunctions::BounceOut,
    &EasingFunctions::BounceInOut,
};

// QEasingCurve takes a plain function pointer, so each mode gets its own
// instantiated function.
template <int Mode>
qreal QtCurve(qreal t) {
    // Mode is fixed at compile time, so each instantiation is a distinct plain function.
    return qreal(EasingFunctions::Ease(Mode, float(t)));
}
// Rounds t through float, like every other curve.
qreal IdentityCurve(qreal t) { return qreal(float(t)); }

template <std::size_t... Modes>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(Modes)> MakeQtCurves(
    std::index_sequence<Modes...>) {
    // Expands to one QtCurve instantiation for each index from 0 to Count − 1.
    return {&QtCurve<int(Modes)>...};
}
constexpr auto qtCurves = MakeQtCurves(std::make_index_sequence<EasingMode::Count>{});

} // namespace

float EasingFunctions::Ease(int mode, float p) {
    // Negative or too-large modes, such as −1 or 31, return p unchanged.
    if (mode < 0 || mode >= EasingMode::Count) return p;
    return curves[std::size_t(mode)](p);
}

QEasingCurve EasingFunctions::ToEasing(int mode) {
    QEasingCurve curve;
    // Uses the same range check as Ease, so the Qt curve and Ease agree on out-of-range modes.
    if (mode < 0 || mode >= EasingMode::Count)
        curve.setCustomType(&IdentityCurve);
    else
        curve.setCustomType(qtCurves[std::size_t(mode)]);
    return curve;
}

} // namespace Clavern
