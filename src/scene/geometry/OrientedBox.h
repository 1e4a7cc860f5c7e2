#pragma once
// A box that may be turned in space: centre, half sizes along its own axes
// and the rotation from its axes to the world's. Its axes in world space are
// the rows of the rotation matrix of Orientation.
//
// Comparisons follow one rule: touching counts as contained and as separated.

#include "framework/math/Math.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace Clavern::Scene {

struct OrientedBox {
    Vector3 Center;
    Vector3 Extents;
    Quaternion Orientation = Quaternion::Identity();

    OrientedBox() = default;
    OrientedBox(const Vector3& center, const Vector3& extents, const Quaternion& orientation)
        : Center(center), Extents(extents), Orientation(orientation) {}

    static OrientedBox CreateFromBoundingBox(const BoundingBox& box);

    // This box's own rotation followed by rotation, then moved by translation.
    OrientedBox Transform(const Quaternion& rotation, const Vector3& translation) const;
    OrientedBox Transform(float scale, const Quaternion& rotation, const Vector3& translation) const;

    bool operator==(const OrientedBox& other) const {
        return Center == other.Center && Extents == other.Extents && Orientation == other.Orientation;
    }
    std::size_t GetHashCode() const {
        return Center.GetHashCode() ^ Extents.GetHashCode() ^ Orientation.GetHashCode();
    }
    std::string ToString() const;

    ContainmentType Contains(const BoundingBox& box) const;
    bool Intersects(const BoundingBox& box) const;
    // The oriented box in the axis-aligned box.
    static ContainmentType Contains(const BoundingBox& box, const OrientedBox& orientedBox);

    ContainmentType Contains(const OrientedBox& box) const;
    bool Intersects(const OrientedBox& box) const { return Contains(box) != ContainmentType::Disjoint; }

    ContainmentType Contains(const BoundingFrustum& frustum) const;
    bool Intersects(const BoundingFrustum& frustum) const { return Contains(frustum) != ContainmentType::Disjoint; }
    // The box in the frustum.
    static ContainmentType Contains(const BoundingFrustum& frustum, const OrientedBox& box);

    ContainmentType Contains(const BoundingSphere& sphere) const;
    bool Intersects(const BoundingSphere& sphere) const;
    // The box in the sphere.
    static ContainmentType Contains(const BoundingSphere& sphere, const OrientedBox& box);

    // Contains when inside or on the surface, else disjoint.
    ContainmentType Contains(const Vector3& point) const;
    // Distance to the entry point in units of the ray direction's length;
    // negative when the ray starts inside.
    std::optional<float> Intersects(const Ray& ray) const;
    PlaneIntersectionType Intersects(const Plane& plane) const;

    // The +z face first, then the -z face, each round in the same sense, so
    // corners k and k + 4 differ only along the box's z axis.
    std::array<Vector3, 8> GetCorners() const;
    // Writes the corners from start; throws std::out_of_range at the first
    // corner that does not fit, after writing the ones before it.
    void GetCorners(std::span<Vector3> corners, int start) const;

    // Separating-axis classification of box B (half extents hB, placed by mB
    // in A's frame: translation = centre, first three rows = unit axes) in box
    // A (half extents hA at the origin along the axes).
    static ContainmentType ContainsRelative(const Vector3& hA, const Vector3& hB, const Matrix& mB);

    // A frustum whose clip volume is exactly this box (no perspective part).
    BoundingFrustum ToFrustum() const;
};

} // namespace Clavern::Scene
