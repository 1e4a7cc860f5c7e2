/*
 * Easing curves that map progress t, meant for 0..1, to eased progress. Ease picks a curve by the
 * integer value of an EasingKind from a fixed table. Each family has In, Out and InOut forms; the
 * Out forms mirror In, and InOut runs In on the first half and Out on the second. Some pow, sin,
 * cos and sqrt calls are widened to double and narrowed back to float. CubicBezier returns a
 * closure that solves a cubic Bézier curve running from (0,0) to (1,1).
 */
#include "tweening/TweenEasing.h"

#include <array>
#include <cmath>
#include <numbers>

namespace Clavern::Tweening {

namespace {

// Pi is a double so every trig argument is formed in double.
constexpr double Pi = std::numbers::pi;

// Widened single-precision constants of the elastic curves.
constexpr double ElasticPeriod = static_cast<double>(0.4f);
// The phase is a quarter of the 0.4 period, so ElasticSine(0) is sin(-π/2) = -1, and Elastic::Out
// at t = 0 would come out as 1·(-1) + 1 = 0.
constexpr float ElasticPhase = 0.1f;

float ElasticSine(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v - ElasticPhase) * (2.0 * Pi) / ElasticPeriod));
}

// Pow1024(e) equals 2^(10e), so Pow1024(0) = 1 and Pow1024(-1) = 2^-10.
float Pow2(float exponent) { return static_cast<float>(std::pow(2.0, static_cast<double>(exponent))); }
float Pow1024(float exponent) { return static_cast<float>(std::pow(1024.0, static_cast<double>(exponent))); }

using Curve = float (*)(float);

// The position in this table sets which kind value picks which curve: 0 is Linear, then In, Out
// and InOut for each family in turn.
constexpr std::array<Curve, 31> Curves = {
    &TweenEasing::Linear,
    &TweenEasing::Quadratic::In, &TweenEasing::Quadratic::Out, &TweenEasing::Quadratic::InOut,
    &TweenEasing::Cubic::In, &TweenEasing::Cubic::Out, &TweenEasing::Cubic::InOut,
    &TweenEasing::Quartic::In, &TweenEasing::Quartic::Out, &TweenEasing::Quartic::InOut,
    &TweenEasing::Quintic::In, &TweenEasing::Quintic::Out, &TweenEasing::Quintic::InOut,
    &TweenEasing::Sinusoidal::In, &TweenEasing::Sinusoidal::Out, &TweenEasing::Sinusoidal::InOut,
    &TweenEasing::Exponential::In, &TweenEasing::Exponential::Out, &TweenEasing::Exponential::InOut,
    &TweenEasing::Circular::In, &TweenEasing::Circular::Out, &TweenEasing::Circular::InOut,
    &TweenEasing::Elastic::In, &TweenEasing::Elastic::Out, &TweenEasing::Elastic::InOut,
    &TweenEasing::Back::In, &TweenEasing::Back::Out, &TweenEasing::Back::InOut,
    &TweenEasing::Bounce::In, &TweenEasing::Bounce::Out, &TweenEasing::Bounce::InOut,
};

} // namespace

// Negative kinds and kinds past 30 give t back unchanged.
float TweenEasing::Ease(EasingKind kind, float t) {
    const auto index = static_cast<std::int32_t>(kind);
    if (index < 0 || index >= static_cast<std::int32_t>(Curves.size())) return t;
    return Curves[static_cast<std::size_t>(index)](t);
}

float TweenEasing::Quadratic::In(float t) { return t * t; }
float TweenEasing::Quadratic::Out(float t) { return t * (2.0f - t); }
float TweenEasing::Quadratic::InOut(float t) {
    float u = t * 2.0f;
    // With t = 0.25, u = 0.5 gives 0.125; both halves give 0.5 at t = 0.5.
    if (u < 1.0f) return 0.5f * u * u;
    float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float TweenEasing::Cubic::In(float t) { return t * t * t; }
float TweenEasing::Cubic::Out(float t) {
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}
float TweenEasing::Cubic::InOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float TweenEasing::Quartic::In(float t) { return t * t * t * t; }
float TweenEasing::Quartic::Out(float t) {
    float v = t - 1.0f;
    return 1.0f - v * v * v * v;
}
float TweenEasing::Quartic::InOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u;
    float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float TweenEasing::Quintic::In(float t) { return t * t * t * t * t; }
float TweenEasing::Quintic::Out(float t) {
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}
float TweenEasing::Quintic::InOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float TweenEasing::Sinusoidal::In(float t) {
    return 1.0f - static_cast<float>(std::cos(static_cast<double>(t) * Pi / 2.0));
}
float TweenEasing::Sinusoidal::Out(float t) {
    return static_cast<float>(std::sin(static_cast<double>(t) * Pi / 2.0));
}
float TweenEasing::Sinusoidal::InOut(float t) {
    return 0.5f * (1.0f - static_cast<float>(std::cos(Pi * static_cast<double>(t))));
}

float TweenEasing::Exponential::In(float t) {
    // Zero needs its own case because 1024^-1 is 2^-10, not 0.
    return t == 0.0f ? 0.0f : Pow1024(t - 1.0f);
}
float TweenEasing::Exponential::Out(float t) {
    // Without the end case, t = 1 would give 1 - 2^-10.
    return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
}
float TweenEasing::Exponential::InOut(float t) {
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    float u = t * 2.0f;
    // At u = 1, both branches give 0.5.
    if (u < 1.0f) return 0.5f * Pow1024(u - 1.0f);
    // The difference is narrowed only after it is formed.
    return 0.5f * static_cast<float>(2.0 - std::pow(2.0, static_cast<double>(-10.0f * (u - 1.0f))));
}

float TweenEasing::Circular::In(float t) {
    // For |t| > 1, the square root of a negative double is NaN.
    return 1.0f - static_cast<float>(std::sqrt(static_cast<double>(1.0f - t * t)));
}
float TweenEasing::Circular::Out(float t) {
    float v = t - 1.0f;
    return static_cast<float>(std::sqrt(static_cast<double>(1.0f - v * v)));
}
float TweenEasing::Circular::InOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return -0.5f * static_cast<float>(std::sqrt(static_cast<double>(1.0f - u * u)) - 1.0);
    float v = u - 2.0f;
    return 0.5f * static_cast<float>(std::sqrt(static_cast<double>(1.0f - v * v)) + 1.0);
}

float TweenEasing::Elastic::In(float t) {
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    float v = t - 1.0f;
    // Here v runs from -1 to 0, so the swing grows toward t = 1.
    return -Pow2(10.0f * v) * ElasticSine(v);
}
float TweenEasing::Elastic::Out(float t) {
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    return Pow2(-10.0f * t) * ElasticSine(t) + 1.0f;
}
float TweenEasing::Elastic::InOut(float t) {
    // No end cases: the curve misses 0 and 1 by 2^-11 at its ends.
    float u = t * 2.0f;
    float v = u - 1.0f;
    if (u < 1.0f) return -0.5f * Pow2(10.0f * v) * ElasticSine(v);
    return Pow2(-10.0f * v) * ElasticSine(v) * 0.5f + 1.0f;
}

float TweenEasing::Back::In(float t) {
    // Back::In reaches 1 at t = 1 and dips below 0 first, lowest at t = 2s/(3(s+1)).
    const float s = Overshoot;
    return t * t * ((s + 1.0f) * t - s);
}
float TweenEasing::Back::Out(float t) {
    const float s = Overshoot;
    float v = t - 1.0f;
    return v * v * ((s + 1.0f) * v + s) + 1.0f;
}
float TweenEasing::Back::InOut(float t) {
    const float s = OvershootInOut;
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * (u * u * ((s + 1.0f) * u - s));
    float v = u - 2.0f;
    return 0.5f * (v * v * ((s + 1.0f) * v + s) + 2.0f);
}

float TweenEasing::Bounce::In(float t) { return 1.0f - Out(1.0f - t); }
float TweenEasing::Bounce::Out(float t) {
    // The constant 7.5625 is 2.75², so each arc reaches exactly 1 at t = 1/2.75. At t = 1, v =
    // 0.125/2.75, which gives 0.015625 + 0.984375 = 1.
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        float v = t - 1.5f / 2.75f;
        return 7.5625f * v * v + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        float v = t - 2.25f / 2.75f;
        return 7.5625f * v * v + 0.9375f;
    }
    float v = t - 2.625f / 2.75f;
    return 7.5625f * v * v + 0.984375f;
}
float TweenEasing::Bounce::InOut(float t) {
    // Each half runs a whole bounce over half the time and half the height.
    if (t < 0.5f) return 0.5f * In(t * 2.0f);
    return 0.5f * Out(t * 2.0f - 1.0f) + 0.5f;
}

float TweenEasing::SolveCubicBezier(float x, float x1, float y1, float x2, float y2) {
    // These are the polynomial coefficients for the control values 0, x1, x2 and 1; the 0.0f terms
    // stand for the fixed start point.
    const float ax = 1.0f - 3.0f * x2 + 3.0f * x1 - 0.0f;
    const float bx = 3.0f * x2 - 6.0f * x1 + 3.0f * 0.0f;
    const float cx = 3.0f * x1 - 3.0f * 0.0f;
    const float ay = 1.0f - 3.0f * y2 + 3.0f * y1 - 0.0f;
    const float by = 3.0f * y2 - 6.0f * y1 + 3.0f * 0.0f;
    const float cy = 3.0f * y1 - 3.0f * 0.0f;
    float s = x;
    // A fixed five steps keep the cost constant; a flat spot of the x curve
    // (x1 = 0 at the start, x2 = 1 at the end) yields NaN, which callers avoid.
    for (int i = 0; i < 5; ++i) {
        // Starting from s = x, each step subtracts the x error times InverseSlope at s, then
        // clamps s back into 0..1.
        s = s - (EvaluateX(s, ax, bx, cx, 0.0f) - x) * InverseSlope(s, ax, bx, cx);
        s = Clamp(s, 0.0f, 1.0f);
    }
    // The eased value is the curve's y at the parameter found for x.
    return EvaluateY(s, ay, by, cy, 0.0f);
}

EasingFunction TweenEasing::CubicBezier(float x1, float y1, float x2, float y2) {
    // The closure holds its own copies of the four control values.
    return [x1, y1, x2, y2](float t) { return SolveCubicBezier(t, x1, y1, x2, y2); };
}

} // namespace Clavern::Tweening
