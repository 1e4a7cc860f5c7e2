#pragma once
// The volume a matrix (usually view x projection) maps onto the clip volume
// x, y in -1..1, z in 0..1 (for w > 0). Its six planes face outwards; a point
// is inside when it is behind (or on) every plane.
//
// Box and frustum tests are exact (separating axes over the faces and edge
// directions of both volumes); sphere tests use the planes only, so a sphere
// just outside an edge or corner can be reported as intersecting.

#include "framework/math/BoundingBox.h"
#include "framework/math/BoundingSphere.h"
#include "framework/math/Matrix.h"
#include "framework/math/Plane.h"

#include <array>
#include <optional>

namespace Clavern::Scene {

struct Ray;

struct BoundingFrustum {
    static constexpr int CornerCount = 8;

    BoundingFrustum() : BoundingFrustum(Matrix::Identity()) {}
    explicit BoundingFrustum(const Matrix& value) { SetMatrix(value); }

    const Matrix& GetMatrix() const { return matrix_; }
    void SetMatrix(const Matrix& value);

    const Plane& Near() const { return planes_[0]; }
    const Plane& Far() const { return planes_[1]; }
    const Plane& Left() const { return planes_[2]; }
    const Plane& Right() const { return planes_[3]; }
    const Plane& Top() const { return planes_[4]; }
    const Plane& Bottom() const { return planes_[5]; }
    const std::array<Plane, 6>& Planes() const { return planes_; }

    // Near face first (top-left, top-right, bottom-right, bottom-left, as
    // seen looking along the frustum), then the far face in the same order.
    const std::array<Vector3, 8>& GetCorners() const { return corners_; }

    ContainmentType Contains(const Vector3& point) const;
    ContainmentType Contains(const BoundingBox& box) const;
    ContainmentType Contains(const BoundingSphere& sphere) const;
    ContainmentType Contains(const BoundingFrustum& frustum) const;
    bool Intersects(const BoundingBox& box) const { return Contains(box) != ContainmentType::Disjoint; }
    bool Intersects(const BoundingSphere& sphere) const { return Contains(sphere) != ContainmentType::Disjoint; }
    bool Intersects(const BoundingFrustum& frustum) const { return Contains(frustum) != ContainmentType::Disjoint; }
    PlaneIntersectionType Intersects(const Plane& plane) const;
    std::optional<float> Intersects(const Ray& ray) const;

    bool operator==(const BoundingFrustum& o) const { return matrix_ == o.matrix_; }

private:
    Matrix matrix_;
    std::array<Plane, 6> planes_;
    std::array<Vector3, 8> corners_;
};

} // namespace Clavern::Scene
