/*
 * Implements the oriented box's construction, transforms, text form and its tests against other
 * volumes, points, planes and rays. Each box-against-box test expresses the second box in the
 * first box's frame, as a matrix whose rotation rows are its axes and whose translation is its
 * centre, then calls ContainsRelative, a separating-axis test. Sphere tests use the sphere
 * centre's per-axis gaps to the faces in the box frame, and frustum tests go through ToFrustum.
 */
#include "scene/geometry/OrientedBox.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace Clavern::Scene {

namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.X), std::fabs(v.Y), std::fabs(v.Z)}; }

// Clamps below at zero; NaN stays NaN.
float ClampBelowZero(float v) { return v < 0.0f ? 0.0f : v; }

Vector3 Row(const Matrix& m, int row) { return {m.At(row, 0), m.At(row, 1), m.At(row, 2)}; }

float Component(const Vector3& v, int i) { return i == 0 ? v.X : (i == 1 ? v.Y : v.Z); }

std::string Text(const Vector3& v) {
    std::ostringstream out;
    out << "{X:" << v.X << " Y:" << v.Y << " Z:" << v.Z << "}";
    return out.str();
}

} // namespace

OrientedBox OrientedBox::CreateFromBoundingBox(const BoundingBox& box) {
    // Min (0,0,0) and Max (4,2,2) give centre (2,1,1) and extents (2,1,1), unrotated.
    return {(box.Min + box.Max) * 0.5f, (box.Max - box.Min) * 0.5f, Quaternion::Identity()};
}

OrientedBox OrientedBox::Transform(const Quaternion& rotation, const Vector3& translation) const {
    return {Vector3::Transform(Center, rotation) + translation, Extents,
            Quaternion::Concatenate(Orientation, rotation)};
}

OrientedBox OrientedBox::Transform(float scale, const Quaternion& rotation, const Vector3& translation) const {
    return {Vector3::Transform(Center * scale, rotation) + translation, Extents * scale,
            Quaternion::Concatenate(Orientation, rotation)};
}

std::string OrientedBox::ToString() const {
    std::ostringstream out;
    out << "{Center:" << Text(Center) << " Extents:" << Text(Extents) << " Orientation:{X:" << Orientation.X
        << " Y:" << Orientation.Y << " Z:" << Orientation.Z << " W:" << Orientation.W << "}}";
    return out.str();
}

ContainmentType OrientedBox::ContainsRelative(const Vector3& hA, const Vector3& hB, const Matrix& mB) {
    const Vector3 t = mB.Translation();
    const Vector3 absT = Abs(t);
    const Vector3 u[3] = {Row(mB, 0), Row(mB, 1), Row(mB, 2)};
    const Vector3 b[3] = {u[0] * hB.X, u[1] * hB.Y, u[2] * hB.Z};
    // B's half width along each of A's axes: the absolute projections of B's three scaled axes,
    // summed.
    const Vector3 rB = Abs(b[0]) + Abs(b[1]) + Abs(b[2]);

    // B's projection fits inside A on each of A's own axes, so each corner of B is in A, equality
    // included. Example: hA (2,2,2), unrotated hB (1,1,1), t (0.5,0,0) gives (1.5,1,1), so
    // Contains.
    if (hA.X >= absT.X + rB.X && hA.Y >= absT.Y + rB.Y && hA.Z >= absT.Z + rB.Z) return ContainmentType::Contains;

    // Along A's axes, reaching the sum of half widths separates: the same boxes with t (3,0,0)
    // touch at x = 2 and are Disjoint.
    for (int i = 0; i < 3; ++i)
        if (Component(absT, i) >= Component(hA, i) + Component(rB, i)) return ContainmentType::Disjoint;

    auto projectA = [&hA](const Vector3& axis) {
        return std::fabs(hA.X * axis.X) + std::fabs(hA.Y * axis.Y) + std::fabs(hA.Z * axis.Z);
    };
    // Along B's unit axis u[k], B's half width is simply hB[k].
    for (int k = 0; k < 3; ++k)
        if (std::fabs(Vector3::Dot(t, u[k])) >= projectA(u[k]) + Component(hB, k)) return ContainmentType::Disjoint;

    // A's axes crossed with each of B's: x, then y, then z.
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = u[k];
            // A's x, y or z unit axis crossed with u[k], written out.
            const Vector3 axis = a == 0 ? Vector3(0.0f, -v.Z, v.Y)
                               : a == 1 ? Vector3(v.Z, 0.0f, -v.X)
                                        : Vector3(-v.Y, v.X, 0.0f);
            // Parallel edges give a (near) zero axis, on which everything
            // projects to 0 and the non-strict test would always separate;
            // the face axes already cover that direction.
            if (axis.LengthSquared() < 1e-6f) continue;
            // u[k] is perpendicular to this axis, so only B's other two scaled axes add to B's
            // half width.
            const float rOther = std::fabs(Vector3::Dot(b[(k + 1) % 3], axis)) +
                                 std::fabs(Vector3::Dot(b[(k + 2) % 3], axis));
            if (std::fabs(Vector3::Dot(t, axis)) >= projectA(axis) + rOther) return ContainmentType::Disjoint;
        }
    }
    return ContainmentType::Intersects;
}

ContainmentType OrientedBox::Contains(const OrientedBox& box) const {
    const Quaternion inverse = Quaternion::Inverse(Orientation);
    // B's rotation followed by the inverse of ours: B's orientation in our frame.
    Matrix mB = Matrix::CreateFromQuaternion(Quaternion::Concatenate(box.Orientation, inverse));
    // The centre offset turned by the same inverse puts B where ContainsRelative wants it, with
    // this box at the origin.
    mB.SetTranslation(Vector3::Transform(box.Center - Center, inverse));
    return ContainsRelative(Extents, box.Extents, mB);
}

ContainmentType OrientedBox::Contains(const BoundingBox& box) const {
    // Rows of the inverse orientation's matrix are the world axes seen from this box, which are
    // the axis-aligned box's axes.
    Matrix mB = Matrix::CreateFromQuaternion(Quaternion::Inverse(Orientation));
    mB.SetTranslation(Vector3::Transform(box.Center() - Center, mB));
    return ContainsRelative(Extents, box.Extents(), mB);
}

ContainmentType OrientedBox::Contains(const BoundingBox& box, const OrientedBox& orientedBox) {
    Matrix mB = Matrix::CreateFromQuaternion(orientedBox.Orientation);
    mB.SetTranslation(orientedBox.Center - box.Center());
    return ContainsRelative(box.Extents(), orientedBox.Extents, mB);
}

bool OrientedBox::Intersects(const BoundingBox& box) const {
    return Contains(box, *this) != ContainmentType::Disjoint;
}

ContainmentType OrientedBox::Contains(const BoundingFrustum& frustum) const { return ToFrustum().Contains(frustum); }

ContainmentType OrientedBox::Contains(const BoundingFrustum& frustum, const OrientedBox& box) {
    return frustum.Contains(box.ToFrustum());
}

namespace {

// Per axis: how far the sphere centre lies outside the box's faces (negative
// inside), in the box's frame.
Vector3 FaceGaps(const OrientedBox& box, const BoundingSphere& sphere) {
    const Vector3 d = Vector3::Transform(sphere.Center - box.Center, Quaternion::Inverse(box.Orientation));
    // Abs folds the centre into one octant, where only the faces at +Extents count; extents
    // (1,1,1) and a local centre (2,0,0) give (1,-1,-1).
    return Abs(d) - box.Extents;
}

float ClampedLengthSquared(const Vector3& g) {
    const float x = ClampBelowZero(g.X), y = ClampBelowZero(g.Y), z = ClampBelowZero(g.Z);
    // Dropping negative gaps leaves the squared distance from the sphere centre to the box, zero
    // when inside.
    return x * x + y * y + z * z;
}

} // namespace

ContainmentType OrientedBox::Contains(const BoundingSphere& sphere) const {
    const Vector3 g = FaceGaps(*this, sphere);
    const float r = sphere.Radius;
    // Radius 1 centred in extents (1,1,1) gives gaps (-1,-1,-1): the sphere touches all faces and
    // still counts as Contains.
    if (g.X <= -r && g.Y <= -r && g.Z <= -r) return ContainmentType::Contains;
    // Gaps (1,-1,-1) with radius 1 give a squared distance of 1, equal to r squared, so touching
    // from outside is Disjoint.
    return ClampedLengthSquared(g) >= r * r ? ContainmentType::Disjoint : ContainmentType::Intersects;
}

bool OrientedBox::Intersects(const BoundingSphere& sphere) const {
    return ClampedLengthSquared(FaceGaps(*this, sphere)) < sphere.Radius * sphere.Radius;
}

ContainmentType OrientedBox::Contains(const BoundingSphere& sphere, const OrientedBox& box) {
    const Vector3 d = Vector3::Transform(sphere.Center - box.Center, Quaternion::Inverse(box.Orientation));
    // The sphere is symmetric about its centre, so folding into one octant loses nothing, and the
    // farthest corner lies at a + Extents.
    const Vector3 a = Abs(d);
    const float r2 = sphere.Radius * sphere.Radius;
    if ((a + box.Extents).LengthSquared() <= r2) return ContainmentType::Contains;
    const Vector3 n = a - box.Extents;
    if (r2 <= ClampedLengthSquared(n)) return ContainmentType::Disjoint;
    return ContainmentType::Intersects;
}

ContainmentType OrientedBox::Contains(const Vector3& point) const {
    const Vector3 p = Vector3::Transform(point - Center, Quaternion::Inverse(Orientation));
    if (std::fabs(p.X) <= Extents.X && std::fabs(p.Y) <= Extents.Y && std::fabs(p.Z) <= Extents.Z)
        return ContainmentType::Contains;
    return ContainmentType::Disjoint;
}

PlaneIntersectionType OrientedBox::Intersects(const Plane& plane) const {
    const float dist = plane.DotCoordinate(Center);
    const Vector3 n = Vector3::Transform(plane.Normal, Quaternion::Inverse(Orientation));
    // Box half width along the normal, measured in box coordinates; a distance of exactly plus or
    // minus r falls through to Intersecting.
    const float r = std::fabs(Extents.X * n.X) + std::fabs(Extents.Y * n.Y) + std::fabs(Extents.Z * n.Z);
    if (dist > r) return PlaneIntersectionType::Front;
    if (dist < -r) return PlaneIntersectionType::Back;
    return PlaneIntersectionType::Intersecting;
}

std::optional<float> OrientedBox::Intersects(const Ray& ray) const {
    const Matrix r = Matrix::CreateFromQuaternion(Orientation);
    const Vector3 d = Center - ray.Position;
    float tMin = -std::numeric_limits<float>::max();
    float tMax = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        const Vector3 axis = Row(r, i);
        const float h = Component(Extents, i);
        // e is how far the centre lies ahead of the origin along this axis; f is the direction's
        // part along it.
        const float e = Vector3::Dot(axis, d);
        const float f = Vector3::Dot(axis, ray.Direction);
        if (f < -1e-20f || f > 1e-20f) {
            // Parameters where the ray crosses the slab's two faces. Unrotated extents (1,1,1) at
            // the origin, ray from (-3,0,0) along (1,0,0): e 3, f 1, so 2 and 4; y and z are
            // parallel and pass, giving 2.
            float t1 = (e - h) / f;
            float t2 = (e + h) / f;
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > tMin) tMin = t1;
            if (t2 < tMax) tMax = t2;
            // Exit behind the origin, or entry after exit, leaves no shared interval.
            if (tMax < 0.0f || tMin > tMax) return std::nullopt;
        } else if (-e - h > 0.0f || -e + h < 0.0f) {
            return std::nullopt;  // parallel to this slab and outside it
        }
    }
    return tMin;
}

std::array<Vector3, 8> OrientedBox::GetCorners() const {
    std::array<Vector3, 8> corners;
    GetCorners(corners, 0);
    return corners;
}

void OrientedBox::GetCorners(std::span<Vector3> corners, int start) const {
    const Matrix r = Matrix::CreateFromQuaternion(Orientation);
    const Vector3 x = Row(r, 0) * Extents.X;
    const Vector3 y = Row(r, 1) * Extents.Y;
    const Vector3 z = Row(r, 2) * Extents.Z;
    const Vector3& c = Center;
    const Vector3 values[8] = {c - x + y + z, c + x + y + z, c + x - y + z, c - x - y + z,
                               c - x + y - z, c + x + y - z, c + x - y - z, c - x - y - z};
    for (int k = 0; k < 8; ++k) {
        const long long index = static_cast<long long>(start) + k;
        if (index < 0 || index >= static_cast<long long>(corners.size()))
            throw std::out_of_range("The corner array has no room for corner " + std::to_string(k));
        corners[static_cast<std::size_t>(index)] = values[k];
    }
}

BoundingFrustum OrientedBox::ToFrustum() const {
    Matrix m = Matrix::CreateFromQuaternion(Quaternion::Inverse(Orientation));
    const float sx = 1.0f / Extents.X, sy = 1.0f / Extents.Y, sz = 0.5f / Extents.Z;
    for (int row = 0; row < 3; ++row) {
        m.At(row, 0) *= sx;
        m.At(row, 1) *= sy;
        m.At(row, 2) *= sz;
    }
    // Transformed before any translation is set, so -Center is only turned and scaled; with the
    // 0.5 shift, local z of +Extents.Z maps to 1 and -Extents.Z to 0.
    m.SetTranslation(Vector3(0.0f, 0.0f, 0.5f) + Vector3::Transform(-Center, m));
    return BoundingFrustum(m);
}

} // namespace Clavern::Scene
