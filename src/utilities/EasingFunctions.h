#pragma once
// The application's 31 easing curves in single precision, selected by an
// integer EasingMode, and their adapter to QEasingCurve for Qt animations.
// (The 3D scene's tweening keeps an easing set of its own.)

#include <QEasingCurve>

namespace Clavern {

namespace EasingMode {
enum : int {
    Linear, QuadraticIn, QuadraticOut, QuadraticInOut, CubicIn, CubicOut, CubicInOut,
    QuarticIn, QuarticOut, QuarticInOut, QuinticIn, QuinticOut, QuinticInOut,
    SineIn, SineOut, SineInOut, CircularIn, CircularOut, CircularInOut,
    ExponentialIn, ExponentialOut, ExponentialInOut, ElasticIn, ElasticOut, ElasticInOut,
    BackIn, BackOut, BackInOut, BounceIn, BounceOut, BounceInOut,
    Count
};
} // namespace EasingMode

class EasingFunctions {
public:
    static constexpr float Pi = 3.1415927f;
    static constexpr float HalfPi = 1.5707964f;
    static constexpr float ThirteenHalfPi = 20.420353f;

    // Computed in double precision, rounded to float.
    static float PowF(float a, float b);
    static float SinF(float x);
    static float CosF(float x);
    static float SqrtF(float x);

    // A mode from 0 to 30 evaluates its curve; any other mode returns p.
    // No curve clamps p.
    static float Ease(int mode, float p);

    // An easing curve of Qt running Ease(mode, t); an out-of-range mode gives
    // the identity curve.
    static QEasingCurve ToEasing(int mode);

    static float Linear(float p);
    static float QuadraticIn(float p);
    static float QuadraticOut(float p);
    static float QuadraticInOut(float p);
    static float CubicIn(float p);
    static float CubicOut(float p);
    static float CubicInOut(float p);
    static float QuarticIn(float p);
    static float QuarticOut(float p);
    static float QuarticInOut(float p);
    static float QuinticIn(float p);
    static float QuinticOut(float p);
    static float QuinticInOut(float p);
    static float SineIn(float p);
    static float SineOut(float p);
    static float SineInOut(float p);
    static float CircularIn(float p);
    static float CircularOut(float p);
    static float CircularInOut(float p);
    static float ExponentialIn(float p);
    static float ExponentialOut(float p);
    static float ExponentialInOut(float p);
    static float ElasticIn(float p);
    static float ElasticOut(float p);
    static float ElasticInOut(float p);
    static float BackIn(float p);
    static float BackOut(float p);
    static float BackInOut(float p);
    static float BounceIn(float p);
    static float BounceOut(float p);
    static float BounceInOut(float p);
};

} // namespace Clavern
