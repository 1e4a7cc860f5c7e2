// The bounding volumes' tests against each other, planes and rays.

#include "framework/math/BoundingBox.h"
#include "framework/math/BoundingFrustum.h"
#include "framework/math/BoundingSphere.h"
#include "framework/math/Plane.h"
#include "framework/math/Ray.h"
#include "framework/math/Viewport.h"

#include <limits>

namespace Clavern::Scene {

namespace {

// Used as the starting bounds of the min/max searches, so the first projected value always
// replaces them.
constexpr float Infinity = std::numeric_limits<float>::infinity();

// Clamping each coordinate into the box gives the box point nearest p. A point inside the box
// returns itself, so its distance is 0.
Vector3 ClosestPointInBox(const BoundingBox& box, const Vector3& p) { return Vector3::Clamp(p, box.Min, box.Max); }

// Separating-axis test of two convex point sets: true when some axis
// separates them (touching does not separate).
template <std::size_t N, std::size_t M>
bool SeparatedOn(const Vector3& axis, const std::array<Vector3, N>& a, const std::array<Vector3, M>& b) {
    // Each set is projected onto the axis by dot products and reduced to an interval. The axis
    // need not be unit length, because both sets are scaled alike. A zero axis projects everything
    // to 0, so it never separates.
    float minA = Infinity, maxA = -Infinity, minB = Infinity, maxB = -Infinity;
    for (const auto& p : a) {
        const float d = Vector3::Dot(axis, p);
        minA = std::min(minA, d);
        maxA = std::max(maxA, d);
    }
    for (const auto& p : b) {
        const float d = Vector3::Dot(axis, p);
        minB = std::min(minB, d);
        maxB = std::max(maxB, d);
    }
    // The comparisons are strict, so intervals sharing an endpoint, such as [0,2] and [2,5], are
    // not separated.
    return maxA < minB || maxB < minA;
}

// The twelve edges of a box-shaped point set in the corner order of the
// volumes (face 0-3, face 4-7, k joined to k + 4).
std::array<Vector3, 12> EdgeDirections(const std::array<Vector3, 8>& c) {
    // For k = 3 the ring edges wrap to corner 0 (c[0] - c[3] and c[4] - c[7]), which closes each
    // face. e[8..11] are the four connecting edges.
    std::array<Vector3, 12> e;
    for (int k = 0; k < 4; ++k) {
        e[k] = c[(k + 1) % 4] - c[k];
        e[4 + k] = c[4 + (k + 1) % 4] - c[4 + k];
        e[8 + k] = c[4 + k] - c[k];
    }
    return e;
}

// Separating-axis test between the frustum and an 8-corner convex volume. It tries the frustum's
// six plane normals, then the other volume's face normals, then every cross product of a frustum
// edge with one of the other's edge directions. It returns true at the first separating axis.
// Parallel edge pairs give a zero cross product, which never separates.
bool FrustumSeparatedFrom(const BoundingFrustum& f, const std::array<Vector3, 8>& corners,
                          std::span<const Vector3> otherFaceNormals, std::span<const Vector3> otherEdges) {
    const auto& fc = f.GetCorners();
    for (const auto& p : f.Planes())
        if (SeparatedOn(p.Normal, fc, corners)) return true;
    for (const auto& n : otherFaceNormals)
        if (SeparatedOn(n, fc, corners)) return true;
    const auto edges = EdgeDirections(fc);
    for (const auto& e : edges)
        for (const auto& o : otherEdges)
            if (SeparatedOn(Vector3::Cross(e, o), fc, corners)) return true;
    return false;
}

// Solves N·x + D = 0 for all three planes: x = -(Da(Nb×Nc) + Db(Nc×Na) + Dc(Na×Nb)) /
// (Na·(Nb×Nc)). Example: the planes x=1, y=2, z=3 (unit-axis normals, D = -1, -2, -3) meet at
// (1,2,3).
Vector3 IntersectPlanes(const Plane& a, const Plane& b, const Plane& c) {
    const Vector3 bc = Vector3::Cross(b.Normal, c.Normal);
    const Vector3 ca = Vector3::Cross(c.Normal, a.Normal);
    const Vector3 ab = Vector3::Cross(a.Normal, b.Normal);
    const float denom = Vector3::Dot(a.Normal, bc);
    return (bc * -a.D + ca * -b.D + ab * -c.D) / denom;
}

} // namespace

// ---- Plane ----

Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : Normal(Vector3::Normalize(Vector3::Cross(b - a, c - a))), D(-Vector3::Dot(Normal, a)) {}

// Scales the normal and D by the same factor, so the plane is unchanged but DotCoordinate becomes
// a true signed distance. Example: (0,0,2,4) becomes (0,0,1,2).
Plane Plane::Normalize(const Plane& p) {
    const float inv = 1.0f / p.Normal.Length();
    return {p.Normal * inv, p.D * inv};
}

// Plane tests delegate to the volume. Front means the volume lies wholly on the side the normal
// points to.
PlaneIntersectionType Plane::Intersects(const BoundingBox& box) const { return box.Intersects(*this); }
PlaneIntersectionType Plane::Intersects(const BoundingSphere& sphere) const { return sphere.Intersects(*this); }

// ---- BoundingBox ----

std::array<Vector3, 8> BoundingBox::GetCorners() const {
    // Corner k sits above corner k+4 with the same x and y, and each face is a ring. This matches
    // the layout EdgeDirections expects.
    return {Vector3(Min.X, Max.Y, Max.Z), Vector3(Max.X, Max.Y, Max.Z), Vector3(Max.X, Min.Y, Max.Z),
            Vector3(Min.X, Min.Y, Max.Z), Vector3(Min.X, Max.Y, Min.Z), Vector3(Max.X, Max.Y, Min.Z),
            Vector3(Max.X, Min.Y, Min.Z), Vector3(Min.X, Min.Y, Min.Z)};
}

// Bounds are inclusive, so a point on a face, edge or corner is contained.
ContainmentType BoundingBox::Contains(const Vector3& p) const {
    const bool inside = p.X >= Min.X && p.X <= Max.X && p.Y >= Min.Y && p.Y <= Max.Y && p.Z >= Min.Z && p.Z <= Max.Z;
    return inside ? ContainmentType::Contains : ContainmentType::Disjoint;
}

ContainmentType BoundingBox::Contains(const BoundingBox& b) const {
    // Disjoint is settled first, so a box that overlaps, or only touches, without nesting gives
    // Intersects.
    if (!Intersects(b)) return ContainmentType::Disjoint;
    const bool inside = b.Min.X >= Min.X && b.Max.X <= Max.X && b.Min.Y >= Min.Y && b.Max.Y <= Max.Y &&
                        b.Min.Z >= Min.Z && b.Max.Z <= Max.Z;
    return inside ? ContainmentType::Contains : ContainmentType::Intersects;
}

ContainmentType BoundingBox::Contains(const BoundingSphere& s) const {
    if (!Intersects(s)) return ContainmentType::Disjoint;
    // A sphere lies inside an axis-aligned box exactly when its bounding cube does, so the cube's
    // two extreme corners decide. Example: box 0..10 and sphere at (5,5,5) with radius 5 give
    // corners (0,0,0) and (10,10,10), both on the faces, so Contains.
    const Vector3 r(s.Radius);
    const bool inside = Contains(s.Center - r) == ContainmentType::Contains &&
                        Contains(s.Center + r) == ContainmentType::Contains;
    return inside ? ContainmentType::Contains : ContainmentType::Intersects;
}

ContainmentType BoundingBox::Contains(const BoundingFrustum& f) const {
    if (!f.Intersects(*this)) return ContainmentType::Disjoint;
    // The box is convex, so if all eight frustum corners are inside it, the whole frustum is.
    for (const auto& c : f.GetCorners())
        if (Contains(c) == ContainmentType::Disjoint) return ContainmentType::Intersects;
    return ContainmentType::Contains;
}

bool BoundingBox::Intersects(const BoundingBox& b) const {
    // Boxes overlap when their intervals overlap on all three axes. Equal bounds count, so boxes
    // sharing only a face intersect.
    return !(b.Max.X < Min.X || b.Min.X > Max.X || b.Max.Y < Min.Y || b.Min.Y > Max.Y || b.Max.Z < Min.Z ||
             b.Min.Z > Max.Z);
}

bool BoundingBox::Intersects(const BoundingSphere& s) const {
    // Squared distances avoid a square root. A centre inside the box has distance 0 and always
    // intersects.
    return Vector3::DistanceSquared(ClosestPointInBox(*this, s.Center), s.Center) <= s.Radius * s.Radius;
}

bool BoundingBox::Intersects(const BoundingFrustum& f) const { return f.Intersects(*this); }

PlaneIntersectionType BoundingBox::Intersects(const Plane& plane) const {
    const Vector3& n = plane.Normal;
    // Picking by the sign of each normal component makes nearest the corner with the smallest
    // signed distance and farthest the largest, so two evaluations bound all eight corners.
    // Example: normal (1,0,0), D = -5 and box x in 6..8 give nearest x = 6, distance 1 > 0, so
    // Front.
    const Vector3 nearest(n.X >= 0 ? Min.X : Max.X, n.Y >= 0 ? Min.Y : Max.Y, n.Z >= 0 ? Min.Z : Max.Z);
    const Vector3 farthest(n.X >= 0 ? Max.X : Min.X, n.Y >= 0 ? Max.Y : Min.Y, n.Z >= 0 ? Max.Z : Min.Z);
    if (plane.DotCoordinate(nearest) > 0) return PlaneIntersectionType::Front;
    if (plane.DotCoordinate(farthest) < 0) return PlaneIntersectionType::Back;
    return PlaneIntersectionType::Intersecting;
}

std::optional<float> BoundingBox::Intersects(const Ray& ray) const { return ray.Intersects(*this); }

BoundingBox BoundingBox::CreateFromPoints(std::span<const Vector3> points) {
    // An empty span gives a default-constructed box.
    if (points.empty()) return {};
    // Seeding with the first point instead of infinite bounds keeps the result finite.
    BoundingBox b(points[0], points[0]);
    for (const auto& p : points) {
        b.Min = Vector3::Min(b.Min, p);
        b.Max = Vector3::Max(b.Max, p);
    }
    return b;
}

BoundingBox BoundingBox::CreateFromSphere(const BoundingSphere& s) {
    // The cube with edge 2·Radius around the centre is the smallest box holding the sphere.
    const Vector3 r(s.Radius);
    return {s.Center - r, s.Center + r};
}

BoundingBox BoundingBox::CreateMerged(const BoundingBox& a, const BoundingBox& b) {
    // Componentwise min and max enclose both boxes, and the gap between them when they are apart.
    return {Vector3::Min(a.Min, b.Min), Vector3::Max(a.Max, b.Max)};
}

// ---- BoundingSphere ----

ContainmentType BoundingSphere::Contains(const Vector3& p) const {
    return Vector3::DistanceSquared(p, Center) <= Radius * Radius ? ContainmentType::Contains
                                                                  : ContainmentType::Disjoint;
}

ContainmentType BoundingSphere::Contains(const BoundingBox& box) const {
    // The sphere is convex, so the box is inside exactly when every corner is. The first corner
    // outside gives Intersects.
    if (!box.Intersects(*this)) return ContainmentType::Disjoint;
    for (const auto& c : box.GetCorners())
        if (Contains(c) == ContainmentType::Disjoint) return ContainmentType::Intersects;
    return ContainmentType::Contains;
}

ContainmentType BoundingSphere::Contains(const BoundingSphere& s) const {
    const float d = Vector3::Distance(Center, s.Center);
    // Example: Radius 5 and another sphere at distance 2 with radius 3 give 2 + 3 = 5 ≤ 5, so
    // Contains. At distance 9 with radius 3, 9 > 8 gives Disjoint.
    if (d > Radius + s.Radius) return ContainmentType::Disjoint;
    if (d + s.Radius <= Radius) return ContainmentType::Contains;
    return ContainmentType::Intersects;
}

ContainmentType BoundingSphere::Contains(const BoundingFrustum& f) const {
    if (!f.Intersects(*this)) return ContainmentType::Disjoint;
    for (const auto& c : f.GetCorners())
        if (Contains(c) == ContainmentType::Disjoint) return ContainmentType::Intersects;
    return ContainmentType::Contains;
}

bool BoundingSphere::Intersects(const BoundingBox& box) const { return box.Intersects(*this); }
bool BoundingSphere::Intersects(const BoundingSphere& s) const {
    // Spheres intersect when the centres are no farther apart than the sum of the radii. The
    // squares are compared to skip a square root.
    const float r = Radius + s.Radius;
    return Vector3::DistanceSquared(Center, s.Center) <= r * r;
}
bool BoundingSphere::Intersects(const BoundingFrustum& f) const { return f.Intersects(*this); }

PlaneIntersectionType BoundingSphere::Intersects(const Plane& plane) const {
    // This is the centre's signed distance only when the plane normal is unit length.
    const float d = plane.DotCoordinate(Center);
    if (d > Radius) return PlaneIntersectionType::Front;
    if (d < -Radius) return PlaneIntersectionType::Back;
    return PlaneIntersectionType::Intersecting;
}

std::optional<float> BoundingSphere::Intersects(const Ray& ray) const { return ray.Intersects(*this); }

BoundingSphere BoundingSphere::Transform(const Matrix& m) const {
    // Squared lengths of the first three matrix rows give how much each basis axis is scaled. The
    // largest bounds the stretch in any direction, so non-uniform scale still encloses. Example:
    // scale (2,3,1) with radius 1 gives radius 3.
    const float sx = m.M11 * m.M11 + m.M12 * m.M12 + m.M13 * m.M13;
    const float sy = m.M21 * m.M21 + m.M22 * m.M22 + m.M23 * m.M23;
    const float sz = m.M31 * m.M31 + m.M32 * m.M32 + m.M33 * m.M33;
    return {Vector3::Transform(Center, m), Radius * std::sqrt(std::max({sx, sy, sz}))};
}

BoundingSphere BoundingSphere::CreateFromBoundingBox(const BoundingBox& box) {
    // Half the diagonal. Example: the box 0..2 on each axis gives centre (1,1,1) and radius √3.
    const Vector3 c = box.Center();
    return {c, Vector3::Distance(c, box.Max)};
}

BoundingSphere BoundingSphere::CreateFromPoints(std::span<const Vector3> points) {
    if (points.empty()) return {};
    // Centring on the points' box and reaching the farthest point encloses every point, but the
    // sphere can be larger than the tightest one.
    const Vector3 c = BoundingBox::CreateFromPoints(points).Center();
    float r2 = 0;
    for (const auto& p : points) r2 = std::max(r2, Vector3::DistanceSquared(c, p));
    return {c, std::sqrt(r2)};
}

BoundingSphere BoundingSphere::CreateMerged(const BoundingSphere& a, const BoundingSphere& b) {
    const Vector3 offset = b.Center - a.Center;
    const float d = offset.Length();
    // These checks also cover d = 0, since one sphere then holds the other, so the division below
    // never sees zero.
    if (d + b.Radius <= a.Radius) return a;
    if (d + a.Radius <= b.Radius) return b;
    // Example: a at 0 with radius 1 and b at 10 with radius 1 give radius 6. The centre moves 5
    // towards b, to 5, covering -1..11.
    const float radius = (a.Radius + b.Radius + d) * 0.5f;
    return {a.Center + offset * ((radius - a.Radius) / d), radius};
}

// ---- Ray ----

std::optional<float> Ray::Intersects(const BoundingBox& box) const {
    // Slab method: each axis narrows [tMin, tMax], the ray parameters inside that axis's slab. An
    // empty interval means a miss.
    float tMin = -Infinity, tMax = Infinity;
    const float p[3] = {Position.X, Position.Y, Position.Z};
    const float d[3] = {Direction.X, Direction.Y, Direction.Z};
    const float lo[3] = {box.Min.X, box.Min.Y, box.Min.Z};
    const float hi[3] = {box.Max.X, box.Max.Y, box.Max.Z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab stays within it for every t or never enters it.
        if (d[i] == 0.0f) {
            if (p[i] < lo[i] || p[i] > hi[i]) return std::nullopt;
            continue;
        }
        float t1 = (lo[i] - p[i]) / d[i], t2 = (hi[i] - p[i]) / d[i];
        // The swap makes t1 the entry into the slab for negative direction components too.
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    // A negative tMax means the box lies entirely behind the origin. Example: origin (0,0,0),
    // direction (1,0,0) and box (2,-1,-1)..(4,1,1) give 2..4 from the x slab; y and z are parallel
    // and inside, so the result is 2.
    if (tMax < 0) return std::nullopt;
    return std::max(tMin, 0.0f);
}

std::optional<float> Ray::Intersects(const BoundingSphere& sphere) const {
    const Vector3 m = Position - sphere.Center;
    // Solves |m + t·Direction|² = r² with m = Position - Center, that is a t² + 2b t + c = 0. A
    // non-positive c puts the origin in or on the sphere.
    const float c = m.LengthSquared() - sphere.Radius * sphere.Radius;
    if (c <= 0) return 0.0f; // starts inside
    const float b = Vector3::Dot(m, Direction);
    if (b > 0) return std::nullopt; // outside and pointing away
    const float a = Direction.LengthSquared();
    const float disc = b * b - a * c;
    if (disc < 0 || a == 0) return std::nullopt;
    // This is the nearer root. Example: origin 0, direction (1,0,0) and sphere at (5,0,0) with
    // radius 1 give c = 24, b = -5, a = 1, disc = 1, so t = 4.
    return (-b - std::sqrt(disc)) / a;
}

std::optional<float> Ray::Intersects(const Plane& plane) const {
    const float den = Vector3::Dot(plane.Normal, Direction);
    // Nearly parallel rays count as misses, even when they lie in the plane.
    if (std::abs(den) < 1e-6f) return std::nullopt;
    // Derived from N·(P + tD) + D = 0. A plane behind the origin gives t < 0, which is rejected.
    const float t = -plane.DotCoordinate(Position) / den;
    if (t < 0) return std::nullopt;
    return t;
}

std::optional<float> Ray::Intersects(const BoundingFrustum& frustum) const {
    // Clips [0, ∞) against each outward plane. Moving against a normal (dn < 0) enters that
    // half-space and raises tNear; moving along it exits and lowers tFar.
    float tNear = 0, tFar = Infinity;
    for (const auto& plane : frustum.Planes()) {
        const float dist = plane.DotCoordinate(Position);
        const float dn = Vector3::Dot(plane.Normal, Direction);
        if (dn == 0.0f) {
            if (dist > 0) return std::nullopt;
            continue;
        }
        const float t = -dist / dn;
        if (dn < 0) tNear = std::max(tNear, t);
        else tFar = std::min(tFar, t);
        if (tNear > tFar) return std::nullopt;
    }
    // The result is 0 when the origin is already inside.
    return tNear;
}

// ---- BoundingFrustum ----

void BoundingFrustum::SetMatrix(const Matrix& m) {
    // Each plane is a combination of matrix columns that is positive outside the clip volume. Near
    // comes from z ≥ 0 and far from z ≤ w; left and right from -w ≤ x ≤ w; top and bottom from -w
    // ≤ y ≤ w.
    matrix_ = m;
    planes_[0] = Plane(-m.M13, -m.M23, -m.M33, -m.M43);
    planes_[1] = Plane(m.M13 - m.M14, m.M23 - m.M24, m.M33 - m.M34, m.M43 - m.M44);
    planes_[2] = Plane(-m.M14 - m.M11, -m.M24 - m.M21, -m.M34 - m.M31, -m.M44 - m.M41);
    planes_[3] = Plane(m.M11 - m.M14, m.M21 - m.M24, m.M31 - m.M34, m.M41 - m.M44);
    planes_[4] = Plane(m.M12 - m.M14, m.M22 - m.M24, m.M32 - m.M34, m.M42 - m.M44);
    planes_[5] = Plane(-m.M14 - m.M12, -m.M24 - m.M22, -m.M34 - m.M32, -m.M44 - m.M42);
    // Normalising gives true distances, which the sphere tests compare against the radius.
    for (auto& p : planes_) p = Plane::Normalize(p);
    const Plane &n = planes_[0], &f = planes_[1], &l = planes_[2], &r = planes_[3], &t = planes_[4],
                &b = planes_[5];
    // Each corner is where three planes meet. The argument order keeps the near-face-first ring
    // order used by EdgeDirections.
    corners_ = {IntersectPlanes(n, l, t), IntersectPlanes(n, r, t), IntersectPlanes(n, r, b),
                IntersectPlanes(n, l, b), IntersectPlanes(f, l, t), IntersectPlanes(f, r, t),
                IntersectPlanes(f, r, b), IntersectPlanes(f, l, b)};
}

ContainmentType BoundingFrustum::Contains(const Vector3& point) const {
    for (const auto& p : planes_)
        if (p.DotCoordinate(point) > 0) return ContainmentType::Disjoint;
    return ContainmentType::Contains;
}

ContainmentType BoundingFrustum::Contains(const BoundingBox& box) const {
    const auto corners = box.GetCorners();
    bool all = true;
    for (const auto& c : corners)
        if (Contains(c) == ContainmentType::Disjoint) {
            all = false;
            break;
        }
    if (all) return ContainmentType::Contains;
    // The box's faces and edges share the three axis directions.
    static const std::array<Vector3, 3> axes{Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ()};
    // Some corners being outside does not prove Disjoint, since the volumes can still overlap;
    // only a separating axis does.
    if (FrustumSeparatedFrom(*this, corners, axes, axes))
        return ContainmentType::Disjoint;
    return ContainmentType::Intersects;
}

ContainmentType BoundingFrustum::Contains(const BoundingSphere& sphere) const {
    bool intersects = false;
    for (const auto& p : planes_) {
        const float d = p.DotCoordinate(sphere.Center);
        if (d > sphere.Radius) return ContainmentType::Disjoint;
        // A centre within Radius of a plane means the sphere crosses it. Only a centre farther
        // than Radius behind every plane gives Contains.
        if (d > -sphere.Radius) intersects = true;
    }
    return intersects ? ContainmentType::Intersects : ContainmentType::Contains;
}

ContainmentType BoundingFrustum::Contains(const BoundingFrustum& other) const {
    const auto& corners = other.GetCorners();
    bool all = true;
    for (const auto& c : corners)
        if (Contains(c) == ContainmentType::Disjoint) {
            all = false;
            break;
        }
    if (all) return ContainmentType::Contains;
    // The other frustum's faces and edges are not axis-aligned, so both come from its own planes
    // and corners.
    std::array<Vector3, 6> normals;
    for (int i = 0; i < 6; ++i) normals[i] = other.Planes()[i].Normal;
    const auto edges = EdgeDirections(corners);
    if (FrustumSeparatedFrom(*this, corners, normals, edges)) return ContainmentType::Disjoint;
    return ContainmentType::Intersects;
}

PlaneIntersectionType BoundingFrustum::Intersects(const Plane& plane) const {
    float lo = Infinity, hi = -Infinity;
    for (const auto& c : corners_) {
        const float d = plane.DotCoordinate(c);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // Lo and hi are the extreme signed distances of the corners. A corner lying exactly on the
    // plane gives Intersecting.
    if (lo > 0) return PlaneIntersectionType::Front;
    if (hi < 0) return PlaneIntersectionType::Back;
    return PlaneIntersectionType::Intersecting;
}

std::optional<float> BoundingFrustum::Intersects(const Ray& ray) const { return ray.Intersects(*this); }

// ---- Viewport ----

Vector3 Viewport::Project(const Vector3& source, const Matrix& projection, const Matrix& view,
                          const Matrix& world) const {
    // Row-vector order: world first, then view, then projection.
    const Matrix m = world * view * projection;
    const Vector4 clip = Vector4::Transform(source, m);
    const Vector3 ndc = clip.XYZ() / clip.W;
    // Y is flipped because screen rows grow downward. Example: an 800×600 viewport at (0,0) maps
    // NDC (0,0) to (400,300) and NDC (-1,1) to (0,0).
    return {(ndc.X + 1) * 0.5f * Width + X, (1 - ndc.Y) * 0.5f * Height + Y,
            ndc.Z * (MaxDepth - MinDepth) + MinDepth};
}

Vector3 Viewport::Unproject(const Vector3& source, const Matrix& projection, const Matrix& view,
                            const Matrix& world) const {
    const Matrix inverse = Matrix::Invert(world * view * projection);
    // Reverses Project's mapping. Example: (400,300) in that viewport gives NDC (0,0); Z at
    // MinDepth gives 0 and at MaxDepth gives 1.
    const Vector3 ndc((source.X - X) / Width * 2 - 1, 1 - (source.Y - Y) / Height * 2,
                      (source.Z - MinDepth) / (MaxDepth - MinDepth));
    const Vector4 p = Vector4::Transform(ndc, inverse);
    // Dividing by the transformed W undoes the perspective divide.
    return p.XYZ() / p.W;
}

} // namespace Clavern::Scene
