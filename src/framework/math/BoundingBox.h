#pragma once
// Axis-aligned box (Min, Max). Touching volumes intersect.

#include "framework/math/Vector3.h"

#include <array>
#include <optional>
#include <span>

namespace Clavern::Scene {

struct BoundingSphere;
struct BoundingFrustum;
struct Plane;
struct Ray;

struct BoundingBox {
    static constexpr int CornerCount = 8;
    Vector3 Min;
    Vector3 Max;

    constexpr BoundingBox() = default;
    constexpr BoundingBox(const Vector3& min, const Vector3& max) : Min(min), Max(max) {}

    // Corners in a fixed order: the +z face (Max.Z) first, going (-x,+y),
    // (+x,+y), (+x,-y), (-x,-y); then the -z face (Min.Z) in the same order.
    std::array<Vector3, 8> GetCorners() const;
    Vector3 Center() const { return (Min + Max) * 0.5f; }
    Vector3 Extents() const { return (Max - Min) * 0.5f; }

    ContainmentType Contains(const Vector3& point) const;
    ContainmentType Contains(const BoundingBox& box) const;
    ContainmentType Contains(const BoundingSphere& sphere) const;
    ContainmentType Contains(const BoundingFrustum& frustum) const;
    bool Intersects(const BoundingBox& box) const;
    bool Intersects(const BoundingSphere& sphere) const;
    bool Intersects(const BoundingFrustum& frustum) const;
    PlaneIntersectionType Intersects(const Plane& plane) const;
    std::optional<float> Intersects(const Ray& ray) const;

    static BoundingBox CreateFromPoints(std::span<const Vector3> points);
    static BoundingBox CreateFromSphere(const BoundingSphere& sphere);
    static BoundingBox CreateMerged(const BoundingBox& a, const BoundingBox& b);

    constexpr bool operator==(const BoundingBox&) const = default;
};

} // namespace Clavern::Scene
