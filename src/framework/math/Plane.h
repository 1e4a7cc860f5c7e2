#pragma once
// Plane (Normal, D): the signed distance of a point p is Normal . p + D;
// "front" is the side the normal points to.

#include "framework/math/Vector3.h"
#include "framework/math/Vector4.h"

namespace Clavern::Scene {

struct BoundingBox;
struct BoundingSphere;
struct Matrix;

struct Plane {
    Vector3 Normal;
    float D = 0;

    constexpr Plane() = default;
    constexpr Plane(const Vector3& normal, float d) : Normal(normal), D(d) {}
    constexpr Plane(float a, float b, float c, float d) : Normal(a, b, c), D(d) {}
    constexpr explicit Plane(const Vector4& v) : Normal(v.X, v.Y, v.Z), D(v.W) {}
    // Through three points; the normal follows (b - a) x (c - a), normalised.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);

    float DotCoordinate(const Vector3& p) const { return Vector3::Dot(Normal, p) + D; }
    float DotNormal(const Vector3& v) const { return Vector3::Dot(Normal, v); }
    float Dot(const Vector4& v) const { return Normal.X * v.X + Normal.Y * v.Y + Normal.Z * v.Z + D * v.W; }
    static Plane Normalize(const Plane& p);

    PlaneIntersectionType Intersects(const BoundingBox& box) const;
    PlaneIntersectionType Intersects(const BoundingSphere& sphere) const;

    constexpr bool operator==(const Plane&) const = default;
};

} // namespace Clavern::Scene
