#pragma once
// Ray from Position along Direction. Hit distances are in units of the
// direction's length (a unit direction gives world distances); a hit at the
// origin (distance 0) counts, hits behind it do not.

#include "framework/math/Vector3.h"

#include <optional>

namespace Clavern::Scene {

struct BoundingBox;
struct BoundingSphere;
struct BoundingFrustum;
struct Plane;

struct Ray {
    Vector3 Position;
    Vector3 Direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3& position, const Vector3& direction) : Position(position), Direction(direction) {}

    std::optional<float> Intersects(const BoundingBox& box) const;
    std::optional<float> Intersects(const BoundingSphere& sphere) const;
    std::optional<float> Intersects(const Plane& plane) const;
    std::optional<float> Intersects(const BoundingFrustum& frustum) const;

    constexpr bool operator==(const Ray&) const = default;
};

} // namespace Clavern::Scene
