/*
 * Two-component float vector passed and returned by value: arithmetic is component-wise, the
 * static helpers return new vectors, and the in-place Normalize and compound operators reassign
 * *this from them. The matrix transforms are declared here and defined after Matrix in Matrix.h.
 */
#pragma once
// Two-component float vector (screen positions, texture coordinates, touch
// deltas).

#include "framework/math/MathHelper.h"

#include <cmath>

namespace Clavern::Scene {

struct Matrix;

struct Vector2 {
    float X = 0, Y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}
    // Explicit, so a bare float does not silently become a vector; both components get v.
    constexpr explicit Vector2(float v) : X(v), Y(v) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 UnitX() { return {1, 0}; }
    static constexpr Vector2 UnitY() { return {0, 1}; }

    float LengthSquared() const { return X * X + Y * Y; }
    float Length() const { return std::sqrt(LengthSquared()); }
    void Normalize() { *this = Normalize(*this); }

    static float Dot(Vector2 a, Vector2 b) { return a.X * b.X + a.Y * b.Y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
    static float DistanceSquared(Vector2 a, Vector2 b) { return (a - b).LengthSquared(); }
    // Multiplies by the reciprocal length; a zero vector gives 1 / 0, which is infinite, and then
    // 0 times infinity gives NaN components.
    static Vector2 Normalize(Vector2 v) {
        const float inv = 1.0f / v.Length();
        return {v.X * inv, v.Y * inv};
    }
    static Vector2 Negate(Vector2 v) { return {-v.X, -v.Y}; }
    static Vector2 Min(Vector2 a, Vector2 b) { return {std::min(a.X, b.X), std::min(a.Y, b.Y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {std::max(a.X, b.X), std::max(a.Y, b.Y)}; }
    // Max runs before Min, so if min exceeds max on a component the max bound wins: X = 5 with min
    // 3 and max 1 gives 1.
    static Vector2 Clamp(Vector2 v, Vector2 min, Vector2 max) { return Min(Max(v, min), max); }
    // t is not clamped, so a value of 2 extrapolates past b.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {MathHelper::Lerp(a.X, b.X, t), MathHelper::Lerp(a.Y, b.Y, t)}; }
    // (x, y, 0, 1) times m, keeping x and y.
    static Vector2 Transform(Vector2 v, const Matrix& m);
    // Same as Transform but without M41 and M42, so directions ignore translation.
    static Vector2 TransformNormal(Vector2 v, const Matrix& m);

    constexpr Vector2 operator-() const { return {-X, -Y}; }
    constexpr Vector2 operator+(Vector2 o) const { return {X + o.X, Y + o.Y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {X - o.X, Y - o.Y}; }
    constexpr Vector2 operator*(Vector2 o) const { return {X * o.X, Y * o.Y}; }
    constexpr Vector2 operator/(Vector2 o) const { return {X / o.X, Y / o.Y}; }
    constexpr Vector2 operator*(float s) const { return {X * s, Y * s}; }
    constexpr Vector2 operator/(float s) const { return {X / s, Y / s}; }
    friend constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector2&) const = default;

    // HashFloat maps -0 to 0, so values equal under operator== hash alike.
    std::size_t GetHashCode() const { return MathHelper::HashCombine(MathHelper::HashFloat(X), MathHelper::HashFloat(Y)); }
};

} // namespace Clavern::Scene
