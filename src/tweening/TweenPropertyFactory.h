#pragma once
// The ready-made interpolations of the seven value types the scene animates.

#include "framework/math/Math.h"
#include "tweening/KeyframeTrack.h"

namespace Clavern::Tweening {

using Scene::Color;
using Scene::Quaternion;
using Scene::Rectangle;
using Scene::Vector2;
using Scene::Vector3;
using Scene::Vector4;

struct TweenPropertyFactory {
    // a + (b - a) * t without clamping t.
    static float LerpFloat(const float& a, const float& b, float t) { return a + (b - a) * t; }
    // Per component: the integer difference scaled in single precision, the
    // result truncated toward zero; t is not clamped.
    static Rectangle LerpRectangle(const Rectangle& a, const Rectangle& b, float t);

    static inline const LerpFunction<float> FloatLerp = &LerpFloat;
    static inline const LerpFunction<Vector2> Vector2Lerp = [](const Vector2& a, const Vector2& b, float t) {
        return Vector2::Lerp(a, b, t);
    };
    static inline const LerpFunction<Vector3> Vector3Lerp = [](const Vector3& a, const Vector3& b, float t) {
        return Vector3::Lerp(a, b, t);
    };
    static inline const LerpFunction<Vector4> Vector4Lerp = [](const Vector4& a, const Vector4& b, float t) {
        return Vector4::Lerp(a, b, t);
    };
    static inline const LerpFunction<Color> ColorLerp = [](const Color& a, const Color& b, float t) {
        return Color::Lerp(a, b, t);
    };
    static inline const LerpFunction<Quaternion> QuaternionLerp = [](const Quaternion& a, const Quaternion& b,
                                                                     float t) { return Quaternion::Lerp(a, b, t); };
    static inline const LerpFunction<Rectangle> RectangleLerp = &LerpRectangle;
};

} // namespace Clavern::Tweening
