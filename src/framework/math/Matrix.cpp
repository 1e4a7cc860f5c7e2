/*
 * Builds the row-vector matrices of Matrix.h, the rotation quaternions of Quaternion.h and the
 * quaternion overload of Vector3::Transform. Most factories start from Identity() and overwrite
 * only the elements their transform needs, while the perspective ones start from the zero matrix.
 * Sums, scaling, products and transposes treat the sixteen fields as one row-major array, through
 * At, Data or &M11. Matrices and quaternions meet in CreateFromQuaternion,
 * CreateFromRotationMatrix and CreateFromYawPitchRoll, and the rotation builders take axes and
 * quaternions as given, without normalising them.
 */
#include "framework/math/Matrix.h"

#include "framework/math/Quaternion.h"

namespace Clavern::Scene {

// The offset sits in the fourth row, so the point (1, 2, 3) with implicit w = 1 lands at (1 + t.X,
// 2 + t.Y, 3 + t.Z).
Matrix Matrix::CreateTranslation(const Vector3& t) {
    Matrix m = Identity();
    m.M41 = t.X;
    m.M42 = t.Y;
    m.M43 = t.Z;
    return m;
}

Matrix Matrix::CreateScale(float x, float y, float z) {
    Matrix m = Identity();
    m.M11 = x;
    m.M22 = y;
    m.M33 = z;
    return m;
}

// At pi/2 the point (0, 1, 0) becomes (0, 0, 1), so y turns toward z.
Matrix Matrix::CreateRotationX(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m = Identity();
    m.M22 = c;
    m.M23 = s;
    m.M32 = -s;
    m.M33 = c;
    return m;
}

// At pi/2, (1, 0, 0) becomes (0, 0, -1), because -s sits in M13 rather than M31 as the X and Z
// patterns would suggest.
Matrix Matrix::CreateRotationY(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m = Identity();
    m.M11 = c;
    m.M13 = -s;
    m.M31 = s;
    m.M33 = c;
    return m;
}

Matrix Matrix::CreateRotationZ(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m = Identity();
    m.M11 = c;
    m.M12 = s;
    m.M21 = -s;
    m.M22 = c;
    return m;
}

// Assumes a unit axis: axis (0, 0, 1) reduces exactly to CreateRotationZ (M11 = c, M12 = s, M21 =
// -s, M33 = 1), while an axis of other length gives a matrix that is no pure rotation.
Matrix Matrix::CreateFromAxisAngle(const Vector3& axis, float radians) {
    const float x = axis.X, y = axis.Y, z = axis.Z;
    const float s = std::sin(radians), c = std::cos(radians);
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z;
    Matrix m = Identity();
    m.M11 = xx + c * (1 - xx);
    m.M12 = xy - c * xy + s * z;
    m.M13 = xz - c * xz - s * y;
    m.M21 = xy - c * xy - s * z;
    m.M22 = yy + c * (1 - yy);
    m.M23 = yz - c * yz + s * x;
    m.M31 = xz - c * xz + s * y;
    m.M32 = yz - c * yz - s * x;
    m.M33 = zz + c * (1 - zz);
    return m;
}

// Assumes a unit quaternion and does not rescale it; Identity (0, 0, 0, 1) gives the identity
// matrix.
Matrix Matrix::CreateFromQuaternion(const Quaternion& q) {
    const float xx = q.X * q.X, yy = q.Y * q.Y, zz = q.Z * q.Z;
    const float xy = q.X * q.Y, zw = q.Z * q.W, zx = q.Z * q.X, yw = q.Y * q.W, yz = q.Y * q.Z, xw = q.X * q.W;
    Matrix m = Identity();
    m.M11 = 1 - 2 * (yy + zz);
    m.M12 = 2 * (xy + zw);
    m.M13 = 2 * (zx - yw);
    m.M21 = 2 * (xy - zw);
    m.M22 = 1 - 2 * (zz + xx);
    m.M23 = 2 * (yz + xw);
    m.M31 = 2 * (zx + yw);
    m.M32 = 2 * (yz - xw);
    m.M33 = 1 - 2 * (yy + xx);
    return m;
}

Matrix Matrix::CreateFromYawPitchRoll(float yaw, float pitch, float roll) {
    return CreateFromQuaternion(Quaternion::CreateFromYawPitchRoll(yaw, pitch, roll));
}

// z points from the target back to the camera, which therefore looks along -z; the axes sit in
// columns and the fourth row undoes the position, making this the inverse of CreateWorld for the
// same camera. Example: position (0, 0, 5), target at the origin and up (0, 1, 0) give a fourth
// row of (0, 0, -5), so the origin lands at view z = -5. up must not be parallel to position -
// target.
Matrix Matrix::CreateLookAt(const Vector3& position, const Vector3& target, const Vector3& up) {
    const Vector3 z = Vector3::Normalize(position - target);
    const Vector3 x = Vector3::Normalize(Vector3::Cross(up, z));
    const Vector3 y = Vector3::Cross(z, x);
    return {x.X, y.X, z.X, 0,
            x.Y, y.Y, z.Y, 0,
            x.Z, y.Z, z.Z, 0,
            -Vector3::Dot(x, position), -Vector3::Dot(y, position), -Vector3::Dot(z, position), 1};
}

// Rows hold Right, Up and Backward (z = -forward) and the fourth row holds the position; x and y
// are re-derived by cross products, so up need not be perpendicular to forward.
Matrix Matrix::CreateWorld(const Vector3& position, const Vector3& forward, const Vector3& up) {
    const Vector3 z = Vector3::Normalize(-forward);
    const Vector3 x = Vector3::Normalize(Vector3::Cross(up, z));
    const Vector3 y = Vector3::Cross(z, x);
    return {x.X, x.Y, x.Z, 0, y.X, y.Y, y.Z, 0, z.X, z.Y, z.Z, 0, position.X, position.Y, position.Z, 1};
}

// The zero start keeps M44 = 0, so with M34 = -1 the output w is -z. Example: fieldOfView pi/2,
// aspect 2, near 1 and far 10 give yScale 1, xScale 0.5 and M33 = M43 = -10/9; view z = -1 gives
// depth 0 / 1 = 0, and z = -10 gives 10 / 10 = 1.
Matrix Matrix::CreatePerspectiveFieldOfView(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspectRatio;
    Matrix m;
    m.M11 = xScale;
    m.M22 = yScale;
    m.M33 = farPlane / (nearPlane - farPlane);
    m.M34 = -1;
    m.M43 = nearPlane * farPlane / (nearPlane - farPlane);
    return m;
}

// width and height measure the view volume at the near plane; the depth terms match
// CreatePerspectiveFieldOfView.
Matrix Matrix::CreatePerspective(float width, float height, float nearPlane, float farPlane) {
    Matrix m;
    m.M11 = 2 * nearPlane / width;
    m.M22 = 2 * nearPlane / height;
    m.M33 = farPlane / (nearPlane - farPlane);
    m.M34 = -1;
    m.M43 = nearPlane * farPlane / (nearPlane - farPlane);
    return m;
}

// Depth is linear, (z + near) / (near - far): view z = -near gives 0 and -far gives 1.
Matrix Matrix::CreateOrthographic(float width, float height, float nearPlane, float farPlane) {
    Matrix m = Identity();
    m.M11 = 2 / width;
    m.M22 = 2 / height;
    m.M33 = 1 / (nearPlane - farPlane);
    m.M43 = nearPlane / (nearPlane - farPlane);
    return m;
}

// Example: left 0 and right 800 give M11 = 1/400 and M41 = -1, so x = 0 lands at -1, 400 at 0 and
// 800 at 1.
Matrix Matrix::CreateOrthographicOffCenter(float left, float right, float bottom, float top, float nearPlane,
                                           float farPlane) {
    Matrix m = Identity();
    m.M11 = 2 / (right - left);
    m.M22 = 2 / (top - bottom);
    m.M33 = 1 / (nearPlane - farPlane);
    m.M41 = (left + right) / (left - right);
    m.M42 = (top + bottom) / (bottom - top);
    m.M43 = nearPlane / (nearPlane - farPlane);
    return m;
}

// Row i of a times column j of b, so transforming by the result equals transforming by a, then by
// b. The separate result keeps a *= a correct.
Matrix Matrix::Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.At(i, j) = a.At(i, 0) * b.At(0, j) + a.At(i, 1) * b.At(1, j) + a.At(i, 2) * b.At(2, j) +
                         a.At(i, 3) * b.At(3, j);
    return r;
}

Matrix Matrix::Transpose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.At(i, j) = m.At(j, i);
    return r;
}

Matrix Matrix::operator*(float s) const {
    Matrix r = *this;
    for (int i = 0; i < 16; ++i) (&r.M11)[i] *= s;
    return r;
}

Matrix Matrix::operator+(const Matrix& o) const {
    Matrix r = *this;
    for (int i = 0; i < 16; ++i) (&r.M11)[i] += o.Data()[i];
    return r;
}

Matrix Matrix::operator-(const Matrix& o) const {
    Matrix r = *this;
    for (int i = 0; i < 16; ++i) (&r.M11)[i] -= o.Data()[i];
    return r;
}

// Blends each element on its own, so the result need not be a rotation: halfway from Identity to
// CreateRotationZ(pi) gives M11 = M22 = 0.
Matrix Matrix::Lerp(const Matrix& a, const Matrix& b, float amount) { return a + (b - a) * amount; }

// Cofactor expansion in double precision, rounded once.
Matrix Matrix::Invert(const Matrix& m) {
    double a[16], inv[16];
    for (int i = 0; i < 16; ++i) a[i] = m.Data()[i];
    // inv holds the adjugate, the transposed cofactors, so element i divided by the determinant is
    // element i of the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along a's first row, reusing the cofactors already in inv. Example: CreateScale(2)
    // gives inv[0] = 4, det = 8 and M11 = 0.5.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    const double invDet = 1.0 / det;
    Matrix r;
    for (int i = 0; i < 16; ++i) (&r.M11)[i] = float(inv[i] * invDet);
    return r;
}

// Expands along the first row using 2x2 minors of the last two rows, all in float, so it may
// differ in the last bits from the double determinant inside Invert.
float Matrix::Determinant() const {
    const float a = M33 * M44 - M34 * M43, b = M32 * M44 - M34 * M42, c = M32 * M43 - M33 * M42;
    const float d = M31 * M44 - M34 * M41, e = M31 * M43 - M33 * M41, f = M31 * M42 - M32 * M41;
    return M11 * (M22 * a - M23 * b + M24 * c) - M12 * (M21 * a - M23 * d + M24 * e) +
           M13 * (M21 * b - M22 * d + M24 * f) - M14 * (M21 * c - M22 * e + M23 * f);
}

// HashFloat maps -0 to 0, so matrices equal under operator== hash alike.
std::size_t Matrix::GetHashCode() const {
    std::size_t h = 0;
    for (int i = 0; i < 16; ++i) h = MathHelper::HashCombine(h, MathHelper::HashFloat(Data()[i]));
    return h;
}

// ---- Quaternion ----

Quaternion Quaternion::CreateFromAxisAngle(const Vector3& axis, float radians) {
    // A unit axis gives a unit quaternion; axis (0, 0, 1) with pi gives about (0, 0, 1, 0).
    const float half = radians * 0.5f;
    const float s = std::sin(half);
    return {axis.X * s, axis.Y * s, axis.Z * s, std::cos(half)};
}

Quaternion Quaternion::CreateFromYawPitchRoll(float yaw, float pitch, float roll) {
    const float hr = roll * 0.5f, hp = pitch * 0.5f, hy = yaw * 0.5f;
    const float sr = std::sin(hr), cr = std::cos(hr);
    const float sp = std::sin(hp), cp = std::cos(hp);
    const float sy = std::sin(hy), cy = std::cos(hy);
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

Quaternion Quaternion::CreateFromRotationMatrix(const Matrix& m) {
    const float trace = m.M11 + m.M22 + m.M33;
    Quaternion q;
    // The branches keep the square-root argument large, so s stays far from zero before 0.5 / s: a
    // positive trace uses W, otherwise the largest diagonal element picks X, Y or Z. Assumes the
    // upper 3x3 is a pure rotation.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f);
        q.W = s * 0.5f;
        s = 0.5f / s;
        q.X = (m.M23 - m.M32) * s;
        q.Y = (m.M31 - m.M13) * s;
        q.Z = (m.M12 - m.M21) * s;
    } else if (m.M11 >= m.M22 && m.M11 >= m.M33) {
        const float s = std::sqrt(1.0f + m.M11 - m.M22 - m.M33), half = 0.5f / s;
        q.X = 0.5f * s;
        q.Y = (m.M12 + m.M21) * half;
        q.Z = (m.M13 + m.M31) * half;
        q.W = (m.M23 - m.M32) * half;
    } else if (m.M22 > m.M33) {
        const float s = std::sqrt(1.0f + m.M22 - m.M11 - m.M33), half = 0.5f / s;
        q.X = (m.M21 + m.M12) * half;
        q.Y = 0.5f * s;
        q.Z = (m.M32 + m.M23) * half;
        q.W = (m.M31 - m.M13) * half;
    } else {
        // Example: a half-turn about z has trace -1 and M33 = 1 as the largest element, so s = 2,
        // half = 0.25, Z = 1 and X = W = 0.
        const float s = std::sqrt(1.0f + m.M33 - m.M11 - m.M22), half = 0.5f / s;
        q.X = (m.M31 + m.M13) * half;
        q.Y = (m.M32 + m.M23) * half;
        q.Z = 0.5f * s;
        q.W = (m.M12 - m.M21) * half;
    }
    return q;
}

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b) {
    // The a.v x b.v terms are what make the order of a and b matter.
    return {a.X * b.W + b.X * a.W + (a.Y * b.Z - a.Z * b.Y), a.Y * b.W + b.Y * a.W + (a.Z * b.X - a.X * b.Z),
            a.Z * b.W + b.Z * a.W + (a.X * b.Y - a.Y * b.X), a.W * b.W - (a.X * b.X + a.Y * b.Y + a.Z * b.Z)};
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    // A unit quaternion's inverse equals its Conjugate.
    const float inv = 1.0f / q.LengthSquared();
    return {-q.X * inv, -q.Y * inv, -q.Z * inv, q.W * inv};
}

Quaternion Quaternion::Normalize(const Quaternion& q) { return q * (1.0f / q.Length()); }

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float amount) {
    // q and -q are the same rotation, so flipping b picks the shorter arc; Normalize restores the
    // length lost by blending along a chord.
    const Quaternion target = Dot(a, b) >= 0 ? b : -b;
    return Normalize(a * (1 - amount) + target * amount);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float amount) {
    float cosTheta = Dot(a, b);
    const float sign = cosTheta < 0 ? -1.0f : 1.0f;
    cosTheta *= sign;
    float wa, wb;
    // Near-equal inputs make sin(theta) close to zero, so linear weights replace the division.
    if (cosTheta > 0.999999f) {
        wa = 1 - amount;
        wb = amount * sign;
    } else {
        // Example: from Identity to 90 degrees about z, (0, 0, 0.7071, 0.7071), at amount 0.5:
        // theta = pi/4 and wa = wb = 0.5412, giving W = 0.9239 and Z = 0.3827, a 45 degree turn.
        const float theta = std::acos(cosTheta);
        const float inv = 1.0f / std::sin(theta);
        wa = std::sin((1 - amount) * theta) * inv;
        wb = std::sin(amount * theta) * inv * sign;
    }
    return a * wa + b * wb;
}

Vector3 Vector3::Transform(const Vector3& v, const Quaternion& q) {
    // Computes v + 2w(u x v) + 2u x (u x v) for a unit q; for angle theta about z and v = (1, 0,
    // 0) it gives (1 - 2s^2, 2sc, 0), with s and c the sine and cosine of theta/2, the same result
    // as CreateFromQuaternion(q).
    const Vector3 u(q.X, q.Y, q.Z);
    const Vector3 t = Cross(u, v) * 2.0f;
    return v + t * q.W + Cross(u, t);
}

} // namespace Clavern::Scene
