/*
 * Declares the sphere volume and its tests against points, boxes, spheres, frustums, planes and
 * rays. Several tests hand off to the box, frustum or ray version of the same test. Ray tests
 * return the ray parameter of the first hit, which is 0 when the ray starts inside.
 */
#pragma once
// Sphere (Center, Radius). Touching volumes intersect.

#include "framework/math/Vector3.h"

#include <optional>
#include <span>

namespace Clavern::Scene {

struct BoundingBox;
struct BoundingFrustum;
struct Matrix;
struct Plane;
struct Ray;

struct BoundingSphere {
    Vector3 Center;
    float Radius = 0;

    constexpr BoundingSphere() = default;
    constexpr BoundingSphere(const Vector3& center, float radius) : Center(center), Radius(radius) {}

    // Points on the surface count as inside. Contains reports Disjoint, Intersects (partly inside)
    // or Contains, and a sphere touching this one from outside gives Intersects.
    ContainmentType Contains(const Vector3& point) const;
    ContainmentType Contains(const BoundingBox& box) const;
    ContainmentType Contains(const BoundingSphere& sphere) const;
    ContainmentType Contains(const BoundingFrustum& frustum) const;
    bool Intersects(const BoundingBox& box) const;
    bool Intersects(const BoundingSphere& sphere) const;
    bool Intersects(const BoundingFrustum& frustum) const;
    PlaneIntersectionType Intersects(const Plane& plane) const;
    std::optional<float> Intersects(const Ray& ray) const;

    // Centre transformed as a point; radius scaled by the largest axis scale
    // of the matrix.
    BoundingSphere Transform(const Matrix& m) const;

    static BoundingSphere CreateFromBoundingBox(const BoundingBox& box);
    static BoundingSphere CreateFromPoints(std::span<const Vector3> points);
    // Merging returns one input unchanged when it already holds the other. Otherwise the result
    // spans from the far side of one sphere to the far side of the other.
    static BoundingSphere CreateMerged(const BoundingSphere& a, const BoundingSphere& b);

    constexpr bool operator==(const BoundingSphere&) const = default;
};

} // namespace Clavern::Scene
