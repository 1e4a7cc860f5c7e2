#pragma once
// Easing curves of the scene's tweens: pure functions from a progress t (0 at
// the start of a segment, 1 at its end) to an eased progress. Nothing clamps
// t; values outside 0..1 go through the same formulas.
//
// Arithmetic is single precision; the transcendental families call the
// double-precision library functions and narrow their results, so the
// numbers match the reference curves bit for bit (the build turns
// floating-point contraction off for the same reason).

#include <cstdint>
#include <functional>

namespace Clavern::Tweening {

using EasingFunction = std::function<float(float)>;

enum class EasingKind : std::int32_t {
    Linear = 0,
    QuadraticIn, QuadraticOut, QuadraticInOut,
    CubicIn, CubicOut, CubicInOut,
    QuarticIn, QuarticOut, QuarticInOut,
    QuinticIn, QuinticOut, QuinticInOut,
    SinusoidalIn, SinusoidalOut, SinusoidalInOut,
    ExponentialIn, ExponentialOut, ExponentialInOut,
    CircularIn, CircularOut, CircularInOut,
    ElasticIn, ElasticOut, ElasticInOut,
    BackIn, BackOut, BackInOut,
    BounceIn, BounceOut, BounceInOut,
};

struct TweenEasing {
    // Curve by kind; a kind outside 0..30 returns t unchanged.
    static float Ease(EasingKind kind, float t);
    static float Ease(std::int32_t kind, float t) { return Ease(static_cast<EasingKind>(kind), t); }

    static float Linear(float t) { return t; }

    struct Quadratic { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Cubic { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Quartic { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Quintic { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Sinusoidal { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Exponential { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Circular { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Elastic { static float In(float t); static float Out(float t); static float InOut(float t); };
    struct Back {
        static constexpr float Overshoot = 1.70158f;
        static constexpr float OvershootInOut = 1.70158f * 1.525f;
        static float In(float t); static float Out(float t); static float InOut(float t);
    };
    struct Bounce { static float In(float t); static float Out(float t); static float InOut(float t); };

    // An easing along the cubic Bezier from (0, 0) over (x1, y1), (x2, y2)
    // to (1, 1); each call solves the curve for x with five Newton steps.
    static EasingFunction CubicBezier(float x1, float y1, float x2, float y2);
    static float SolveCubicBezier(float x, float x1, float y1, float x2, float y2);

    static float Clamp(float value, float min, float max) {
        if (min > value) return min;
        if (value > max) return max;
        return value;
    }
    static float EvaluateX(float s, float a, float b, float c, float d) { return a * s * s * s + b * s * s + c * s + d; }
    static float EvaluateY(float s, float a, float b, float c, float d) { return a * s * s * s + b * s * s + c * s + d; }
    static float InverseSlope(float s, float a, float b, float c) { return 1.0f / (3.0f * a * s * s + 2.0f * b * s + c); }
};

} // namespace Clavern::Tweening
