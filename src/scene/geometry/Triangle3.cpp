/*
 * Tests a triangle against boxes, oriented boxes, frustums, spheres, planes and rays, and finds
 * the point of a triangle nearest a given point. The box-like tests move the vertices into a frame
 * where the box is centred on the origin and call ClassifyInCenteredBox, which tries the box's
 * face axes, the triangle's normal and the nine edge-by-axis cross products in turn. The sphere
 * tests rest on ClosestPoint.
 */
#include "scene/geometry/Triangle3.h"

#include <algorithm>
#include <cmath>

namespace Clavern::Scene {

namespace {

float Component(const Vector3& v, int i) { return i == 0 ? v.X : (i == 1 ? v.Y : v.Z); }

float Min3(float a, float b, float c) { return std::min(std::min(a, b), c); }
float Max3(float a, float b, float c) { return std::max(std::max(a, b), c); }

} // namespace

ContainmentType Triangle3::ClassifyInCenteredBox(const Vector3& h, const Triangle3& t) {
    const Vector3 tMin = Vector3::Min(Vector3::Min(t.V0, t.V1), t.V2);
    const Vector3 tMax = Vector3::Max(Vector3::Max(t.V0, t.V1), t.V2);
    const Vector3 half = (tMax - tMin) * 0.5f;
    const Vector3 center = (tMax + tMin) * 0.5f;

    // Along each box axis the triangle spans exactly its bounding box, so these tests are exact: x
    // from 1 to 2 against h.X 1 gives centre 1.5 and half 0.5, touching, so Disjoint.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Component(center, i)) >= Component(half, i) + Component(h, i)) return ContainmentType::Disjoint;

    bool inside = true;
    // The triangle lies within its bounding box, so that box fitting, touching included, is enough
    // for Contains.
    for (int i = 0; i < 3 && inside; ++i)
        inside = Component(half, i) + std::fabs(Component(center, i)) <= Component(h, i);
    if (inside) return ContainmentType::Contains;

    const Vector3 e0 = t.V1 - t.V0;
    const Vector3 e1 = t.V2 - t.V0;
    const Vector3 n = Vector3::Cross(e0, e1);
    const float d = Vector3::Dot(t.V0, n);
    const float r = std::fabs(n.X * h.X) + std::fabs(n.Y * h.Y) + std::fabs(n.Z * h.Z);
    // d and r are the plane's offset and the box's half width along n, both scaled by n's length.
    // Collinear vertices make n zero, so 0 >= 0 and the result is Disjoint.
    if (std::fabs(d) >= r) return ContainmentType::Disjoint;

    const Vector3 e2 = t.V1 - t.V2;
    const Vector3 edges[3] = {e0, e1, e2};
    const Vector3 v[3] = {t.V0, t.V1, t.V2};
    for (int axis = 0; axis < 3; ++axis) {
        for (const Vector3& e : edges) {
            // An edge along the box axis gives a zero axis, on which the
            // non-strict test would always separate: skip it.
            if ((axis == 0 && e.Y == 0.0f && e.Z == 0.0f) || (axis == 1 && e.X == 0.0f && e.Z == 0.0f) ||
                (axis == 2 && e.X == 0.0f && e.Y == 0.0f))
                continue;
            float p[3];
            float radius;
            if (axis == 0) {
                // Projections on x cross e, which is (0, -e.Z, e.Y); the other branches use (e.Z,
                // 0, -e.X) and (-e.Y, e.X, 0).
                for (int k = 0; k < 3; ++k) p[k] = v[k].Z * e.Y - v[k].Y * e.Z;
                radius = std::fabs(h.Y * e.Z) + std::fabs(h.Z * e.Y);
            } else if (axis == 1) {
                for (int k = 0; k < 3; ++k) p[k] = v[k].X * e.Z - v[k].Z * e.X;
                radius = std::fabs(h.X * e.Z) + std::fabs(h.Z * e.X);
            } else {
                for (int k = 0; k < 3; ++k) p[k] = v[k].Y * e.X - v[k].X * e.Y;
                radius = std::fabs(h.Y * e.X) + std::fabs(h.X * e.Y);
            }
            // Separated when all three projections lie at or beyond the box's half width on one
            // side.
            if (Min3(p[0], p[1], p[2]) >= radius || Max3(p[0], p[1], p[2]) <= -radius)
                return ContainmentType::Disjoint;
        }
    }
    return ContainmentType::Intersects;
}

ContainmentType Triangle3::Contains(const BoundingBox& box, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 center = (box.Max + box.Min) * 0.5f;
    const Vector3 half = (box.Max - box.Min) * 0.5f;
    return ClassifyInCenteredBox(half, Triangle3(a - center, b - center, c - center));
}

bool Triangle3::Intersects(const BoundingBox& box, const Vector3& a, const Vector3& b, const Vector3& c) {
    return Contains(box, a, b, c) != ContainmentType::Disjoint;
}

ContainmentType Triangle3::Contains(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c) {
    // The inverse orientation's matrix turns offsets from the centre into box coordinates, where
    // the oriented box is axis-aligned.
    const Matrix r = Matrix::CreateFromQuaternion(Quaternion::Inverse(box.Orientation));
    const Triangle3 local(Vector3::Transform(a - box.Center, r), Vector3::Transform(b - box.Center, r),
                          Vector3::Transform(c - box.Center, r));
    return ClassifyInCenteredBox(box.Extents, local);
}

bool Triangle3::Intersects(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c) {
    return Contains(box, a, b, c) != ContainmentType::Disjoint;
}

bool Triangle3::Intersects(const BoundingSphere& sphere, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 q = ClosestPoint(sphere.Center, a, b, c);
    return Vector3::DistanceSquared(sphere.Center, q) < sphere.Radius * sphere.Radius;
}

ContainmentType Triangle3::Contains(const BoundingSphere& sphere, const Vector3& a, const Vector3& b, const Vector3& c) {
    const float r2 = sphere.Radius * sphere.Radius;
    // The sphere is convex, so three vertices inside, touching included, put the whole triangle
    // inside.
    if (Vector3::DistanceSquared(a, sphere.Center) <= r2 && Vector3::DistanceSquared(b, sphere.Center) <= r2 &&
        Vector3::DistanceSquared(c, sphere.Center) <= r2)
        return ContainmentType::Contains;
    return Intersects(sphere, a, b, c) ? ContainmentType::Intersects : ContainmentType::Disjoint;
}

bool Triangle3::Intersects(const BoundingFrustum& frustum, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Matrix& m = frustum.GetMatrix();
    // Tested in the frustum matrix's clip space, without a divide by w, against x and y in [-1, 1]
    // and z in [0, 1], the volume ToFrustum maps a box onto.
    return Intersects(BoundingBox(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)), Vector3::Transform(a, m),
                      Vector3::Transform(b, m), Vector3::Transform(c, m));
}

ContainmentType Triangle3::Contains(const BoundingFrustum& frustum, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Matrix& m = frustum.GetMatrix();
    const Vector3 shift(0.0f, 0.0f, 0.5f);
    return ClassifyInCenteredBox(Vector3(1.0f, 1.0f, 0.5f),
                                 Triangle3(Vector3::Transform(a, m) - shift, Vector3::Transform(b, m) - shift,
                                           Vector3::Transform(c, m) - shift));
}

PlaneIntersectionType Triangle3::Intersects(const Plane& plane, const Vector3& a, const Vector3& b, const Vector3& c) {
    const float da = plane.DotCoordinate(a), db = plane.DotCoordinate(b), dc = plane.DotCoordinate(c);
    // Front is checked first, so a triangle touching the plane from the front, or lying in it, is
    // Front.
    if (Min3(da, db, dc) >= 0.0f) return PlaneIntersectionType::Front;
    if (Max3(da, db, dc) <= 0.0f) return PlaneIntersectionType::Back;
    return PlaneIntersectionType::Intersecting;
}

std::optional<float> Triangle3::Intersects(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Vector3::Cross(ray.Direction, e2);
    // u, v and t stay scaled by det and are divided only at the end; a negative det, the other
    // winding, flips every inequality.
    const float det = Vector3::Dot(e1, p);
    if (det >= 1e-20f) {
        const Vector3 s = ray.Position - a;
        const float u = Vector3::Dot(s, p);
        if (u < 0.0f || u > det) return std::nullopt;
        const Vector3 q = Vector3::Cross(s, e1);
        const float v = Vector3::Dot(ray.Direction, q);
        if (v < 0.0f || u + v > det) return std::nullopt;
        const float t = Vector3::Dot(e2, q);
        if (t < 0.0f) return std::nullopt;
        // Example: a (0,0,0), b (1,0,0), c (0,1,0), ray from (0.25,0.25,1) along (0,0,-1): det 1,
        // u and v 0.25, t 1, so 1.
        return t / det;
    }
    if (det <= -1e-20f) {
        const Vector3 s = ray.Position - a;
        const float u = Vector3::Dot(s, p);
        if (u > 0.0f || u < det) return std::nullopt;
        const Vector3 q = Vector3::Cross(s, e1);
        const float v = Vector3::Dot(ray.Direction, q);
        if (v > 0.0f || u + v < det) return std::nullopt;
        const float t = Vector3::Dot(e2, q);
        if (t > 0.0f) return std::nullopt;
        return t / det;
    }
    return std::nullopt;  // parallel to the triangle's plane
}

Vector3 Triangle3::ClosestPoint(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    const float ab2 = ab.LengthSquared(), ac2 = ac.LengthSquared(), abac = Vector3::Dot(ab, ac);
    // s and t are p's coordinates along ab and ac within the plane, both scaled by den.
    const float s = d1 * ac2 - d2 * abac;
    const float t = d2 * ab2 - d1 * abac;
    const float den = ab2 * ac2 - abac * abac;

    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    if (s <= 0.0f && d2 >= 0.0f && d2 <= ac2) return a + ac * (d2 / ac2);
    if (t <= 0.0f && d1 >= 0.0f && d1 <= ab2) return a + ab * (d1 / ab2);
    // Inside: a at the origin, b (1,0,0), c (0,1,0), p (0.25,0.25,5) give s = t = 0.25 and den 1,
    // so (0.25,0.25,0).
    if (s >= 0.0f && t >= 0.0f && s + t <= den) return a + ab * (s / den) + ac * (t / den);
    // Left over: p lies toward b, c or edge bc. num is (p - b) dot (c - b) and bc2 the squared
    // length of bc, clamping p onto bc; p (2,2,0) above gives num 1, bc2 2, point (0.5,0.5,0).
    const float num = d2 - d1 - abac + ab2;
    const float bc2 = ac2 + ab2 - 2.0f * abac;
    if (num <= 0.0f) return b;
    if (num >= bc2) return c;
    return b + (c - b) * (num / bc2);
}

} // namespace Clavern::Scene
