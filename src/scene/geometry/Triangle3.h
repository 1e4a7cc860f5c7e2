#pragma once
// A triangle of three vertices and its tests against the bounding volumes,
// oriented boxes and rays. The box, oriented-box and frustum tests all reduce
// to ClassifyInCenteredBox, a separating-axis test against a box centred on
// the origin, in which touching counts as separated.

#include "framework/math/Math.h"
#include "scene/geometry/OrientedBox.h"

#include <optional>

namespace Clavern::Scene {

struct Triangle3 {
    Vector3 V0;
    Vector3 V1;
    Vector3 V2;

    Triangle3() = default;
    Triangle3(const Vector3& v0, const Vector3& v1, const Vector3& v2) : V0(v0), V1(v1), V2(v2) {}

    static bool Intersects(const BoundingBox& box, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const BoundingBox& box, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const BoundingBox& box, const Triangle3& t) { return Contains(box, t.V0, t.V1, t.V2); }

    static bool Intersects(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const OrientedBox& box, const Triangle3& t) { return Contains(box, t.V0, t.V1, t.V2); }

    // Strict: a triangle whose nearest point lies exactly on the sphere misses.
    static bool Intersects(const BoundingSphere& sphere, const Vector3& a, const Vector3& b, const Vector3& c);
    static bool Intersects(const BoundingSphere& sphere, const Triangle3& t) { return Intersects(sphere, t.V0, t.V1, t.V2); }
    static ContainmentType Contains(const BoundingSphere& sphere, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const BoundingSphere& sphere, const Triangle3& t) { return Contains(sphere, t.V0, t.V1, t.V2); }

    // Exact for frustums without a perspective part (such as an oriented
    // box's); for a perspective frustum they test the undivided coordinates.
    static bool Intersects(const BoundingFrustum& frustum, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const BoundingFrustum& frustum, const Vector3& a, const Vector3& b, const Vector3& c);
    static ContainmentType Contains(const BoundingFrustum& frustum, const Triangle3& t) { return Contains(frustum, t.V0, t.V1, t.V2); }

    static PlaneIntersectionType Intersects(const Plane& plane, const Vector3& a, const Vector3& b, const Vector3& c);

    // Distance along the ray in units of its direction's length; both windings
    // are hit, a hit at the ray's origin counts.
    static std::optional<float> Intersects(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c);
    static std::optional<float> Intersects(const Ray& ray, const Triangle3& t) { return Intersects(ray, t.V0, t.V1, t.V2); }

    static Vector3 ClosestPoint(const Vector3& point, const Vector3& a, const Vector3& b, const Vector3& c);

    static ContainmentType ClassifyInCenteredBox(const Vector3& halfExtents, const Triangle3& t);
};

} // namespace Clavern::Scene
