/*
 * A four-component float value type for homogeneous points and float colours. It can be built from
 * four floats, one repeated float, a Vector3 plus w, or a Vector2 plus z and w. It has length,
 * dot, normalize and interpolation helpers and component-wise operators, and XYZ() returns to
 * Vector3. Equality is exact per component, and the hash combines X, Y, Z and W in that order.
 */
#pragma once
// Four-component float vector (homogeneous points, colours as floats).

#include "framework/math/Vector2.h"
#include "framework/math/Vector3.h"

namespace Clavern::Scene {

struct Vector4 {
    float X = 0, Y = 0, Z = 0, W = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}
    constexpr Vector4(const Vector3& v, float w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}
    constexpr Vector4(const Vector2& v, float z, float w) : X(v.X), Y(v.Y), Z(z), W(w) {}
    constexpr explicit Vector4(float v) : X(v), Y(v), Z(v), W(v) {}

    static constexpr Vector4 Zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 One() { return {1, 1, 1, 1}; }

    float LengthSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Drops W without dividing by it: (2, 4, 6, 2).XYZ() is (2, 4, 6), not (1, 2, 3). Any
    // perspective divide is left to the caller.
    constexpr Vector3 XYZ() const { return {X, Y, Z}; }

    static float Dot(const Vector4& a, const Vector4& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W; }
    // Scales by one reciprocal of the length. A zero vector gives NaN in every component.
    static Vector4 Normalize(const Vector4& v) { return v * (1.0f / v.Length()); }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        using MathHelper::Lerp;
        return {Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t), Lerp(a.Z, b.Z, t), Lerp(a.W, b.W, t)};
    }
    static Vector4 Transform(const Vector4& v, const Matrix& m);
    // (x, y, z, 1) times m, with w kept.
    static Vector4 Transform(const Vector3& v, const Matrix& m);

    constexpr Vector4 operator-() const { return {-X, -Y, -Z, -W}; }
    constexpr Vector4 operator+(const Vector4& o) const { return {X + o.X, Y + o.Y, Z + o.Z, W + o.W}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {X - o.X, Y - o.Y, Z - o.Z, W - o.W}; }
    constexpr Vector4 operator*(const Vector4& o) const { return {X * o.X, Y * o.Y, Z * o.Z, W * o.W}; }
    constexpr Vector4 operator*(float s) const { return {X * s, Y * s, Z * s, W * s}; }
    constexpr Vector4 operator/(float s) const { return {X / s, Y / s, Z / s, W / s}; }
    friend constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }
    constexpr bool operator==(const Vector4&) const = default;

    std::size_t GetHashCode() const {
        using namespace MathHelper;
        return HashCombine(HashCombine(HashCombine(HashFloat(X), HashFloat(Y)), HashFloat(Z)), HashFloat(W));
    }
};

} // namespace Clavern::Scene
