/*
 * Tests oriented boxes, each given as a centre, half-extents and a rotation. The tests cover
 * building one from an axis-aligned box, equality and hashing, and containment and intersection
 * against other oriented boxes, axis-aligned boxes, spheres, points, planes, rays and frustums.
 * They also cover transforms, corner order and the mapping of a box onto a clip-volume frustum.
 * Most cases share an unrotated unit box and the same box turned 45° about z, whose corners reach
 * √2 ≈ 1.414 along x and y.
 */
#include "GeometryTestSupport.h"
#include "scene/geometry/OrientedBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::ExpectNear;

namespace {

// Short names for the containment results keep the case tables readable.
constexpr auto Disjoint = ContainmentType::Disjoint;
constexpr auto Contains = ContainmentType::Contains;
constexpr auto Intersects = ContainmentType::Intersects;

// A unit box turned by this reaches √2 ≈ 1.414 along the x and y axes, and many cases below sit on
// either side of that value.
const Quaternion Quarter45Z = Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver4);
// Centred at the origin with half-extents 1, so it spans -1 to 1 on every axis.
const OrientedBox UnitBox({0, 0, 0}, {1, 1, 1}, Quaternion::Identity());

// The midpoint of (0,0,0) and (2,4,6) becomes the centre (1,2,3), and half the size becomes the
// extents (1,2,3), with no rotation.
TEST(OrientedBox, CreateFromBoundingBox) {
    const auto box = OrientedBox::CreateFromBoundingBox(BoundingBox({0, 0, 0}, {2, 4, 6}));
    EXPECT_EQ(box, OrientedBox({1, 2, 3}, {1, 2, 3}, Quaternion::Identity()));
}

// A copy compares equal and hashes the same. Changing one extent makes the boxes unequal, and the
// text form names the centre.
TEST(OrientedBox, EqualityHashAndText) {
    const OrientedBox a({1, 2, 3}, {1, 1, 1}, Quaternion::Identity());
    OrientedBox b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.Extents.Z = 2;
    EXPECT_TRUE(a != b);
    EXPECT_NE(a.ToString().find("Center"), std::string::npos);
}

// Boxes that only touch, as the face-to-face pair at x = 1 does, count as disjoint. The turned
// unit box reaches 1.414, which fits within 1.5 but pokes past 1.3.
TEST(OrientedBox, ContainsOrientedBoxes) {
    struct Case { const char* name; OrientedBox outer; OrientedBox inner; ContainmentType expected; };
    const Case cases[] = {
        {"identical", UnitBox, UnitBox, Contains},
        {"face to face", UnitBox, OrientedBox({2, 0, 0}, {1, 1, 1}, Quaternion::Identity()), Disjoint},
        {"overlapping", UnitBox, OrientedBox({1.5f, 0, 0}, {1, 1, 1}, Quaternion::Identity()), Intersects},
        {"turned inside", OrientedBox({0, 0, 0}, {1.5f, 1.5f, 1.5f}, Quaternion::Identity()),
         OrientedBox({0, 0, 0}, {1, 1, 1}, Quarter45Z), Contains},
        {"turned corner pokes out", OrientedBox({0, 0, 0}, {1.3f, 1.3f, 1.5f}, Quaternion::Identity()),
         OrientedBox({0, 0, 0}, {1, 1, 1}, Quarter45Z), Intersects},
        // Turned 45° about z, the box's corner reaches x = 1.414 < 1.45:
        // only a cross axis separates it from the neighbour at x = 2.5.
        {"beside a turned edge", OrientedBox({0, 0, 0}, {1, 1, 1}, Quarter45Z),
         OrientedBox({2.5f, 2.5f, 0}, {1, 1, 1}, Quaternion::Identity()), Disjoint},
    };
    // Contains and Intersects must agree: Intersects is true exactly when Contains is not
    // Disjoint.
    for (const auto& c : cases) {
        EXPECT_EQ(c.outer.Contains(c.inner), c.expected) << c.name;
        EXPECT_EQ(c.outer.Intersects(c.inner), c.expected != Disjoint) << c.name;
    }
}

// The relative orientation must be the inner box's rotation expressed in the
// outer box's frame, whichever way the quaternion product is written.
TEST(OrientedBox, RelativeOrientationUsesTheOuterFrame) {
    // The rod's long half-extent of 3 lies along its local x axis, and a 90° turn about z lays
    // that axis along world y.
    const Quaternion outerTurn = Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver2);
    const Quaternion localTwist = Quaternion::CreateFromAxisAngle({1, 0, 0}, MathHelper::PiOver4);
    const OrientedBox rod({1, 2, 3}, {3, 0.5f, 0.5f}, outerTurn);
    // Twisted about the rod's own long axis, then turned with it: it fits.
    const OrientedBox inner({1, 2, 3}, {2.5f, 0.2f, 0.2f}, Quaternion::Concatenate(localTwist, outerTurn));
    // Every corner of the inner box is inside the rod, so the whole-box test must agree with the
    // corner-by-corner one.
    for (const auto& corner : inner.GetCorners()) EXPECT_EQ(rod.Contains(corner), Contains);
    EXPECT_EQ(rod.Contains(inner), Contains);
    // Twisted about the world's x axis instead, it sticks out of the rod.
    const OrientedBox crossing({1, 2, 3}, {2.5f, 0.2f, 0.2f}, Quaternion::Concatenate(outerTurn, localTwist));
    // Twisted 45° about world x after the turn, the inner box's long axis tilts across the rod.
    // Its ends reach about 2.5·sin45° ≈ 1.77 off the rod's axis, well past the 0.5 half-thickness.
    EXPECT_EQ(rod.Contains(crossing), Intersects);
}

// Transforming the box must match rotating each of its 8 corners by the turn and then adding the
// move.
TEST(OrientedBox, TransformAppliesItsOwnRotationFirst) {
    const OrientedBox box({1, 0, 0}, {1, 2, 3}, Quaternion::CreateFromAxisAngle({1, 0, 0}, MathHelper::PiOver2));
    const Quaternion turn = Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver2);
    const Vector3 move(0, 0, 5);
    const auto moved = box.Transform(turn, move);
    const auto before = box.GetCorners();
    const auto after = moved.GetCorners();
    for (int k = 0; k < 8; ++k) ExpectNear(after[k], Vector3::Transform(before[k], turn) + move);

    // A scale of 2 doubles both the extents, giving (2,4,6), and the centre's distance from the
    // origin, giving (1,0,0) to (2,0,0). A pure move shifts only the centre.
    const auto scaled = box.Transform(2.0f, Quaternion::Identity(), Vector3::Zero());
    EXPECT_EQ(scaled.Extents, Vector3(2, 4, 6));
    EXPECT_EQ(scaled.Center, Vector3(2, 0, 0));
    EXPECT_EQ(box.Transform(Quaternion::Identity(), move).Center, Vector3(1, 0, 5));
    EXPECT_EQ(box.Transform(Quaternion::Identity(), move).Extents, box.Extents);
}

TEST(OrientedBox, AxisAlignedBoxes) {
    const OrientedBox turned({0, 0, 0}, {1, 1, 1}, Quarter45Z);
    EXPECT_EQ(turned.Contains(BoundingBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})), Contains);
    EXPECT_EQ(turned.Contains(BoundingBox({0.5f, 0.5f, -0.5f}, {1.5f, 1.5f, 0.5f})), Intersects);
    EXPECT_EQ(OrientedBox::Contains(BoundingBox({-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}), turned), Contains);
    EXPECT_EQ(OrientedBox::Contains(BoundingBox({-1.3f, -1.3f, -1.5f}, {1.3f, 1.3f, 1.5f}), turned), Intersects);
    EXPECT_TRUE(turned.Intersects(BoundingBox({1, -0.2f, -0.2f}, {2, 0.2f, 0.2f})));
    // The box's corner at (1.414, 0) stops short of x = 1.5.
    EXPECT_FALSE(turned.Intersects(BoundingBox({1.5f, -0.2f, -0.2f}, {2, 0.2f, 0.2f})));
}

// A sphere touching the box from outside counts as disjoint, while one touching from inside counts
// as contained. For the static calls the box's corners lie √3 ≈ 1.732 from the centre: radius 2
// holds the box and radius 1.5 only cuts it.
TEST(OrientedBox, Spheres) {
    const BoundingSphere touching({2, 0, 0}, 1.0f);  // exactly 1 from the +x face
    EXPECT_EQ(UnitBox.Contains(touching), Disjoint);
    EXPECT_FALSE(UnitBox.Intersects(touching));
    EXPECT_EQ(UnitBox.Contains(BoundingSphere({1.5f, 0, 0}, 1.0f)), Intersects);
    EXPECT_TRUE(UnitBox.Intersects(BoundingSphere({1.5f, 0, 0}, 1.0f)));
    EXPECT_EQ(UnitBox.Contains(BoundingSphere({0, 0, 0}, 1.0f)), Contains);  // touching inside
    EXPECT_EQ(UnitBox.Contains(BoundingSphere({0, 0, 0}, 1.1f)), Intersects);

    EXPECT_EQ(OrientedBox::Contains(BoundingSphere({0, 0, 0}, 2.0f), UnitBox), Contains);
    EXPECT_EQ(OrientedBox::Contains(BoundingSphere({0, 0, 0}, 1.5f), UnitBox), Intersects);
    EXPECT_EQ(OrientedBox::Contains(BoundingSphere({2, 0, 0}, 1.0f), UnitBox), Disjoint);
}

// A point on a face counts as contained. Rotated into the turned box's frame, (1,1,0) becomes
// (1.414,0,0), past the extent of 1, while (1.4,0,0) stays inside.
TEST(OrientedBox, PointsAndPlanes) {
    const OrientedBox turned({0, 0, 0}, {1, 1, 1}, Quarter45Z);
    EXPECT_EQ(UnitBox.Contains(Vector3(1, 0, 0)), Contains);
    EXPECT_EQ(UnitBox.Contains(Vector3(1.0001f, 0, 0)), Disjoint);
    EXPECT_EQ(turned.Contains(Vector3(1.4f, 0, 0)), Contains);
    EXPECT_EQ(turned.Contains(Vector3(1, 1, 0)), Disjoint);

    // Each plane is normal·p + d = 0. With d = -1 the plane is x = 1 and touches the face, so they
    // intersect. With d = -1.5 the plane is x = 1.5 and the box lies behind it. With d = 1.5 the
    // plane is x = -1.5 and the box lies in front.
    EXPECT_EQ(UnitBox.Intersects(Plane({1, 0, 0}, -1.0f)), PlaneIntersectionType::Intersecting);
    EXPECT_EQ(UnitBox.Intersects(Plane({1, 0, 0}, -1.5f)), PlaneIntersectionType::Back);
    EXPECT_EQ(UnitBox.Intersects(Plane({1, 0, 0}, 1.5f)), PlaneIntersectionType::Front);
    EXPECT_EQ(turned.Intersects(Plane({1, 0, 0}, -1.3f)), PlaneIntersectionType::Intersecting);
}

// From z = -5 moving +z, the ray meets the face z = -1 after 4 units. A ray starting inside
// reports -1, and one pointing away reports no hit.
TEST(OrientedBox, Rays) {
    EXPECT_EQ(UnitBox.Intersects(Ray({0, 0, -5}, {0, 0, 1})), 4.0f);
    EXPECT_EQ(UnitBox.Intersects(Ray({0, 0, 0}, {0, 0, 1})), -1.0f);
    EXPECT_FALSE(UnitBox.Intersects(Ray({0, 0, -5}, {0, 0, -1})).has_value());
    // Parallel to the x faces: hits only from between them.
    EXPECT_EQ(UnitBox.Intersects(Ray({0.5f, -5, 0}, {0, 1, 0})), 4.0f);
    EXPECT_FALSE(UnitBox.Intersects(Ray({1.5f, -5, 0}, {0, 1, 0})).has_value());
    // Along the diagonal of a turned box.
    const OrientedBox turned({0, 0, 0}, {1, 1, 1}, Quarter45Z);
    // The turned box's corner sits at x = -√2 on this ray's line, so the hit lies 5 - √2 from the
    // origin at x = -5.
    const auto hit = turned.Intersects(Ray({-5, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(*hit, 5.0f - std::sqrt(2.0f), 1e-5f);
}

// Corners run (-x,+y), (+x,+y), (+x,-y), (-x,-y) on the +z face and then in the same order on the
// -z face.
TEST(OrientedBox, CornersGoRoundThePlusZFaceThenTheMinusZFace) {
    const OrientedBox box({0, 0, 0}, {1, 2, 3}, Quaternion::Identity());
    const auto corners = box.GetCorners();
    const std::array<Vector3, 8> expected = {
        Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3),
        Vector3(-1, 2, -3), Vector3(1, 2, -3), Vector3(1, -2, -3), Vector3(-1, -2, -3)};
    EXPECT_EQ(corners, expected);
    // The same numbering as the axis-aligned box's corners.
    EXPECT_EQ(corners, BoundingBox({-1, -2, -3}, {1, 2, 3}).GetCorners());

    // With 9 slots, starting at 4 leaves room for only 5 corners. Those are written, the last
    // being corner 4 in slot 8, and then out_of_range is thrown. Starting at 1 fits all 8 exactly.
    std::vector<Vector3> room(9);
    EXPECT_THROW(box.GetCorners(room, 4), std::out_of_range);
    EXPECT_EQ(room[8], expected[4]);  // the corners that fit were written
    EXPECT_NO_THROW(box.GetCorners(room, 1));
}

// The frustum's matrix maps the box onto x and y in -1 to 1 and depth in 0 to 1. The far +x,+y,+z
// corner goes to (1,1,1) and the -x,-y,-z corner to (-1,-1,0). The turned box's corners 1 and 7
// land there too, so the matrix also undoes the box's rotation and position.
TEST(OrientedBox, FrustumMapsTheBoxOntoTheClipVolume) {
    const Matrix m = UnitBox.ToFrustum().GetMatrix();
    ExpectNear(Vector3::Transform(Vector3(1, 1, 1), m), {1, 1, 1});
    ExpectNear(Vector3::Transform(Vector3(-1, -1, -1), m), {-1, -1, 0});

    const OrientedBox turned({5, 1, -2}, {1, 2, 3}, Quaternion::CreateFromYawPitchRoll(0.8f, 0.7f, 0.0f));
    const Matrix t = turned.ToFrustum().GetMatrix();
    const auto corners = turned.GetCorners();
    ExpectNear(Vector3::Transform(corners[1], t), {1, 1, 1});
    ExpectNear(Vector3::Transform(corners[7], t), {-1, -1, 0});
}

// The big turned box of half 4 holds the small box whichever of the two is given as a frustum. The
// box at x = 20 is clear of it both ways.
TEST(OrientedBox, FrustumRelations) {
    const OrientedBox big({0, 0, 0}, {4, 4, 4}, Quarter45Z);
    const OrientedBox small({0.5f, 0, 0}, {1, 1, 1}, Quaternion::Identity());
    const OrientedBox far({20, 0, 0}, {1, 1, 1}, Quaternion::Identity());
    EXPECT_EQ(OrientedBox::Contains(big.ToFrustum(), small), Contains);
    EXPECT_EQ(big.Contains(small.ToFrustum()), Contains);
    EXPECT_EQ(OrientedBox::Contains(big.ToFrustum(), far), Disjoint);
    EXPECT_FALSE(big.Intersects(far.ToFrustum()));
    EXPECT_TRUE(small.Intersects(big.ToFrustum()));
}

} // namespace
