#pragma once
// 4x4 float matrix for row vectors: a point p becomes p x M, the translation
// sits in the fourth row (M41, M42, M43), and "A followed by B" is A x B.
// Right-handed, y up; projections map the visible depth range to 0..1.
// Elements are stored row by row (M11, M12, ... M44).

#include "framework/math/Vector3.h"
#include "framework/math/Vector4.h"

namespace Clavern::Scene {

struct Quaternion;

struct Matrix {
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;

    constexpr Matrix() = default;
    constexpr Matrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                     float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : M11(m11), M12(m12), M13(m13), M14(m14), M21(m21), M22(m22), M23(m23), M24(m24), M31(m31), M32(m32),
          M33(m33), M34(m34), M41(m41), M42(m42), M43(m43), M44(m44) {}

    static constexpr Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

    // Element (row, column), both 0..3.
    float& At(int row, int column) { return (&M11)[row * 4 + column]; }
    float At(int row, int column) const { return (&M11)[row * 4 + column]; }
    const float* Data() const { return &M11; }

    Vector3 Translation() const { return {M41, M42, M43}; }
    void SetTranslation(const Vector3& t) { M41 = t.X; M42 = t.Y; M43 = t.Z; }
    Vector3 Right() const { return {M11, M12, M13}; }
    Vector3 Up() const { return {M21, M22, M23}; }
    Vector3 Backward() const { return {M31, M32, M33}; }
    Vector3 Forward() const { return {-M31, -M32, -M33}; }

    static Matrix CreateTranslation(const Vector3& t);
    static Matrix CreateTranslation(float x, float y, float z) { return CreateTranslation({x, y, z}); }
    static Matrix CreateScale(float s) { return CreateScale(s, s, s); }
    static Matrix CreateScale(const Vector3& s) { return CreateScale(s.X, s.Y, s.Z); }
    static Matrix CreateScale(float x, float y, float z);
    // Rotations in radians, counter-clockwise looking from the positive axis
    // towards the origin.
    static Matrix CreateRotationX(float radians);
    static Matrix CreateRotationY(float radians);
    static Matrix CreateRotationZ(float radians);
    static Matrix CreateFromAxisAngle(const Vector3& axis, float radians);
    static Matrix CreateFromQuaternion(const Quaternion& q);
    // Roll about z, then pitch about x, then yaw about y.
    static Matrix CreateFromYawPitchRoll(float yaw, float pitch, float roll);
    // View matrix of a camera at position looking at target.
    static Matrix CreateLookAt(const Vector3& position, const Vector3& target, const Vector3& up);
    // World matrix placing an object at position facing forward.
    static Matrix CreateWorld(const Vector3& position, const Vector3& forward, const Vector3& up);
    // Perspective projection; view-space z = -near maps to depth 0, -far to 1.
    static Matrix CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Matrix CreatePerspective(float width, float height, float nearPlane, float farPlane);
    static Matrix CreateOrthographic(float width, float height, float nearPlane, float farPlane);
    static Matrix CreateOrthographicOffCenter(float left, float right, float bottom, float top, float nearPlane,
                                              float farPlane);

    static Matrix Multiply(const Matrix& a, const Matrix& b);
    static Matrix Transpose(const Matrix& m);
    // General inverse; a singular matrix gives non-finite elements.
    static Matrix Invert(const Matrix& m);
    static Matrix Lerp(const Matrix& a, const Matrix& b, float amount);
    float Determinant() const;

    Matrix operator*(const Matrix& o) const { return Multiply(*this, o); }
    Matrix operator*(float s) const;
    Matrix operator+(const Matrix& o) const;
    Matrix operator-(const Matrix& o) const;
    Matrix& operator*=(const Matrix& o) { return *this = Multiply(*this, o); }
    bool operator==(const Matrix&) const = default;

    std::size_t GetHashCode() const;
};

inline Vector2 Vector2::Transform(Vector2 v, const Matrix& m) {
    return {v.X * m.M11 + v.Y * m.M21 + m.M41, v.X * m.M12 + v.Y * m.M22 + m.M42};
}
inline Vector2 Vector2::TransformNormal(Vector2 v, const Matrix& m) {
    return {v.X * m.M11 + v.Y * m.M21, v.X * m.M12 + v.Y * m.M22};
}
inline Vector3 Vector3::Transform(const Vector3& v, const Matrix& m) {
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31 + m.M41, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32 + m.M42,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33 + m.M43};
}
inline Vector3 Vector3::TransformNormal(const Vector3& v, const Matrix& m) {
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33};
}
inline Vector4 Vector4::Transform(const Vector4& v, const Matrix& m) {
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31 + v.W * m.M41, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32 + v.W * m.M42,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33 + v.W * m.M43, v.X * m.M14 + v.Y * m.M24 + v.Z * m.M34 + v.W * m.M44};
}
inline Vector4 Vector4::Transform(const Vector3& v, const Matrix& m) { return Transform(Vector4(v, 1.0f), m); }

} // namespace Clavern::Scene
