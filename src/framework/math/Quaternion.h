#pragma once
// Rotation quaternion (X, Y, Z, W). The product a * b is the Hamilton
// product; as rotations of row vectors it means "b, then a" like the matrices
// CreateFromQuaternion(b) x CreateFromQuaternion(a). Concatenate(a, b) is "a
// followed by b" (= b * a).

#include "framework/math/Matrix.h"
#include "framework/math/Vector3.h"

namespace Clavern::Scene {

struct Quaternion {
    float X = 0, Y = 0, Z = 0, W = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}
    constexpr Quaternion(const Vector3& v, float w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    float LengthSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    float Length() const { return std::sqrt(LengthSquared()); }

    static Quaternion CreateFromAxisAngle(const Vector3& axis, float radians);
    // Roll about z, then pitch about x, then yaw about y (radians).
    static Quaternion CreateFromYawPitchRoll(float yaw, float pitch, float roll);
    static Quaternion CreateFromRotationMatrix(const Matrix& m);

    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    static Quaternion Concatenate(const Quaternion& first, const Quaternion& second) { return Multiply(second, first); }
    static Quaternion Conjugate(const Quaternion& q) { return {-q.X, -q.Y, -q.Z, q.W}; }
    static Quaternion Inverse(const Quaternion& q);
    static Quaternion Normalize(const Quaternion& q);
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W; }
    // Normalised linear interpolation along the shorter arc.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float amount);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float amount);

    Quaternion operator*(const Quaternion& o) const { return Multiply(*this, o); }
    Quaternion operator*(float s) const { return {X * s, Y * s, Z * s, W * s}; }
    Quaternion operator+(const Quaternion& o) const { return {X + o.X, Y + o.Y, Z + o.Z, W + o.W}; }
    Quaternion operator-(const Quaternion& o) const { return {X - o.X, Y - o.Y, Z - o.Z, W - o.W}; }
    Quaternion operator-() const { return {-X, -Y, -Z, -W}; }
    constexpr bool operator==(const Quaternion&) const = default;

    std::size_t GetHashCode() const {
        using namespace MathHelper;
        return HashCombine(HashCombine(HashCombine(HashFloat(X), HashFloat(Y)), HashFloat(Z)), HashFloat(W));
    }
};

} // namespace Clavern::Scene
