/*
 * A three-component float value type for points, directions and scales: named axis constants,
 * length, dot, cross, distance, clamping and interpolation helpers, and component-wise operators,
 * each returning a new vector that the compound forms assign back. Matrix and Quaternion are only
 * forward-declared, so the Transform functions can be declared without their headers. The hash
 * combines one hash per component in X, Y, Z order.
 */
#pragma once
// Three-component float vector. Right-handed, y up; forward is -z.

#include "framework/math/MathHelper.h"

#include <cmath>

namespace Clavern::Scene {

struct Matrix;
struct Quaternion;

struct Vector3 {
    float X = 0, Y = 0, Z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : X(x), Y(y), Z(z) {}
    constexpr explicit Vector3(float v) : X(v), Y(v), Z(v) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 UnitX() { return {1, 0, 0}; }
    static constexpr Vector3 UnitY() { return {0, 1, 0}; }
    static constexpr Vector3 UnitZ() { return {0, 0, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, -1}; }
    static constexpr Vector3 Backward() { return {0, 0, 1}; }

    float LengthSquared() const { return X * X + Y * Y + Z * Z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    void Normalize() { *this = Normalize(*this); }

    static float Dot(const Vector3& a, const Vector3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
    // Right-handed: Cross(Right(), Up()) = (0*0 - 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0, 1), which is
    // Backward(). Swapping a and b negates the result.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }
    // No square root is taken. Squared distances keep the same order as distances, so they suit
    // comparisons such as checking against a radius squared.
    static float DistanceSquared(const Vector3& a, const Vector3& b) { return (a - b).LengthSquared(); }
    // Takes one reciprocal, then does three products. Needs a non-zero length: for (0, 0, 0), inv
    // is infinity and each component is 0 * infinity, which is NaN.
    static Vector3 Normalize(const Vector3& v) {
        const float inv = 1.0f / v.Length();
        return {v.X * inv, v.Y * inv, v.Z * inv};
    }
    static Vector3 Negate(const Vector3& v) { return -v; }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)};
    }
    // Max is applied first, then Min, so where min exceeds max on an axis that axis ends at max.
    // For v = 5, min = 3, max = 1: Max gives 5, then Min gives 1.
    static Vector3 Clamp(const Vector3& v, const Vector3& min, const Vector3& max) { return Min(Max(v, min), max); }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return {MathHelper::Lerp(a.X, b.X, t), MathHelper::Lerp(a.Y, b.Y, t), MathHelper::Lerp(a.Z, b.Z, t)};
    }
    // A point: (x, y, z, 1) times m, keeping x, y and z (no division by w).
    static Vector3 Transform(const Vector3& v, const Matrix& m);
    // A direction: (x, y, z, 0) times m.
    static Vector3 TransformNormal(const Vector3& v, const Matrix& m);
    // Rotated by a unit quaternion.
    static Vector3 Transform(const Vector3& v, const Quaternion& q);

    constexpr Vector3 operator-() const { return {-X, -Y, -Z}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    // Component-wise product, not the dot product: (1, 2, 3) * (4, 5, 6) is (4, 10, 18). Use Dot
    // for the scalar.
    constexpr Vector3 operator*(const Vector3& o) const { return {X * o.X, Y * o.Y, Z * o.Z}; }
    constexpr Vector3 operator/(const Vector3& o) const { return {X / o.X, Y / o.Y, Z / o.Z}; }
    constexpr Vector3 operator*(float s) const { return {X * s, Y * s, Z * s}; }
    constexpr Vector3 operator/(float s) const { return {X / s, Y / s, Z / s}; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    // Exact float comparison per component, so 0 and -0 compare equal and a vector holding NaN is
    // unequal to itself.
    constexpr bool operator==(const Vector3&) const = default;

    std::size_t GetHashCode() const {
        using namespace MathHelper;
        return HashCombine(HashCombine(HashFloat(X), HashFloat(Y)), HashFloat(Z));
    }
};

} // namespace Clavern::Scene
