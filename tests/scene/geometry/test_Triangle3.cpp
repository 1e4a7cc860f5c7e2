/*
 * Tests triangle queries: classifying a triangle against a box centred at the origin with given
 * half-extents, against axis-aligned boxes, oriented boxes, frustums and spheres, testing it
 * against planes and rays, and finding the closest point on it.
 */
#include "scene/geometry/Triangle3.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Clavern::Scene;

namespace {

constexpr auto Disjoint = ContainmentType::Disjoint;
constexpr auto Contains = ContainmentType::Contains;
constexpr auto Intersects = ContainmentType::Intersects;

// Returns the triangle translated by the same vector at each vertex.
Triangle3 Moved(const Triangle3& t, const Vector3& by) { return {t.V0 + by, t.V1 + by, t.V2 + by}; }

// The box has half-extents 1, so it spans -1 to 1. Touching from outside counts as disjoint and
// touching from inside as contained, and a triangle collapsed to one point is still classified.
TEST(Triangle3, ClassifiesAgainstACentredBox) {
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    const Triangle3 small({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
    struct Case { const char* name; Triangle3 triangle; ContainmentType expected; };
    const Case cases[] = {
        {"inside", small, Contains},
        {"far away", Moved(small, {10, 0, 0}), Disjoint},
        // Bounds touching the face from outside: |c| = h + H.
        {"touching outside", Triangle3({1, 0, 0}, {1, 0.5f, 0}, {1, 0, 0.5f}), Disjoint},
        // Bounds touching the face from inside: h + |c| = H.
        {"touching inside", Triangle3({0.5f, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}), Contains},
        {"crossing", Triangle3({-5, -5, 0}, {5, -5, 0}, {0, 5, 0}), Intersects},
        // The triangle's plane (x + y + z = 3.5) misses the box's corner (1, 1, 1).
        {"plane beside the corner", Triangle3({3.5f, 0, 0}, {0, 3.5f, 0}, {0, 0, 3.5f}), Disjoint},
        // In the plane z = 0, which cuts the box, and with bounds that
        // overlap it: only the edge axis of the hypotenuse separates them.
        {"sliver beside the corner", Triangle3({3, 0.5f, 0}, {0.5f, 3, 0}, {3, 3, 0}), Disjoint},
        {"sliver over the corner", Triangle3({1.5f, 0, 0}, {0, 1.5f, 0}, {3, 3, 0}), Intersects},
        {"degenerate point inside", Triangle3({0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}), Contains},
    };
    // In the last sliver case the hypotenuse x + y = 1.5 passes inside the corner (1,1), where x +
    // y = 2, so it cuts the box.
    for (const auto& c : cases) EXPECT_EQ(Triangle3::ClassifyInCenteredBox(unit, c.triangle), c.expected) << c.name;
}

// The box is centred at (10,0,0) with half-size 1. The triangle near its centre lies inside, and
// the one at the origin is about 8 units past its -x face.
TEST(Triangle3, AxisAlignedBoxMovesTheTriangleToTheBoxCentre) {
    const BoundingBox box({9, -1, -1}, {11, 1, 1});
    const Triangle3 t({10, 0, 0}, {10.5f, 0, 0}, {10, 0.5f, 0});
    EXPECT_EQ(Triangle3::Contains(box, t), Contains);
    EXPECT_TRUE(Triangle3::Intersects(box, t.V0, t.V1, t.V2));
    EXPECT_FALSE(Triangle3::Intersects(box, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST(Triangle3, OrientedBoxTurnsTheTriangleIntoTheBoxFrame) {
    // A 45° box around z: its corner reaches out to x = sqrt(2).
    const OrientedBox box({0, 0, 0}, {1, 1, 1}, Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver4));
    // In the turned box's frame this triangle sits near (0.97,-0.94), inside, yet its x of 1.3 to
    // 1.35 lies past the unrotated box's face at 1.
    const Triangle3 nearCorner({1.3f, 0, 0}, {1.35f, 0, 0}, {1.3f, 0.02f, 0});
    EXPECT_NE(Triangle3::Contains(box, nearCorner), Disjoint);
    EXPECT_EQ(Triangle3::Contains(OrientedBox({0, 0, 0}, {1, 1, 1}, Quaternion::Identity()), nearCorner), Disjoint);
}

// Three shapes are checked: a small triangle at the box's centre, a large one through it and a
// distant one. The frustum built from the box must classify and intersect each of them exactly as
// the box does.
TEST(Triangle3, FrustumOfAnOrientedBoxAgreesWithTheBox) {
    const OrientedBox box({2, -1, 3}, {1, 2, 3}, Quaternion::CreateFromYawPitchRoll(0.8f, 0.7f, 0.0f));
    const BoundingFrustum frustum = box.ToFrustum();
    const Triangle3 shapes[] = {
        Triangle3({2, -1, 3}, {2.2f, -1, 3}, {2, -0.8f, 3}),
        Triangle3({-10, -1, 3}, {10, -1, 3}, {2, 8, 3}),
        Triangle3({20, 0, 0}, {21, 0, 0}, {20, 1, 0}),
    };
    for (const auto& t : shapes) {
        EXPECT_EQ(Triangle3::Contains(frustum, t), Triangle3::Contains(box, t));
        EXPECT_EQ(Triangle3::Intersects(frustum, t.V0, t.V1, t.V2), Triangle3::Intersects(box, t.V0, t.V1, t.V2));
    }
}

// A small triangle near the centre lies wholly inside the unit sphere.
TEST(Triangle3, Sphere) {
    const BoundingSphere sphere({0, 0, 0}, 1.0f);
    EXPECT_EQ(Triangle3::Contains(sphere, Triangle3({0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f})), Contains);
    // Nearest point (the vertex (1, 0, 0)) exactly at the radius: the test is strict.
    const Triangle3 touching({1, 0, 0}, {2, 0, 0}, {1, 1, 0});
    EXPECT_FALSE(Triangle3::Intersects(sphere, touching));
    EXPECT_EQ(Triangle3::Contains(sphere, touching), Disjoint);
    // Moved 0.5 toward the centre, the nearest vertex lies inside the sphere while the rest stays
    // outside.
    EXPECT_EQ(Triangle3::Contains(sphere, Moved(touching, {-0.5f, 0, 0})), Intersects);
}

// The ground plane is y = 0 with its normal along +y. Vertices lying on the plane never make the
// result Intersecting: all three on it gives Front, and the result follows the vertex off it. Only
// vertices on both sides give Intersecting.
TEST(Triangle3, Plane) {
    const Plane ground({0, 1, 0}, 0.0f);
    auto classify = [&](float y0, float y1, float y2) {
        return Triangle3::Intersects(ground, {0, y0, 0}, {1, y1, 0}, {0, y2, 1});
    };
    EXPECT_EQ(classify(0, 0, 0), PlaneIntersectionType::Front);
    EXPECT_EQ(classify(1, 0, 0), PlaneIntersectionType::Front);
    EXPECT_EQ(classify(-1, 0, 0), PlaneIntersectionType::Back);
    EXPECT_EQ(classify(1, -1, 0), PlaneIntersectionType::Intersecting);
}

// The triangle lies in z = 0, so a ray from z = -5 along +z hits it after 5 units. Either winding
// is hit, so there is no back-face rejection.
TEST(Triangle3, Ray) {
    const Vector3 a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
    const Ray toward({0, 0, -5}, {0, 0, 1});
    EXPECT_EQ(Triangle3::Intersects(toward, a, b, c), 5.0f);
    EXPECT_EQ(Triangle3::Intersects(toward, a, c, b), 5.0f);  // either winding
    // A ray pointing away misses, and so does one lying in the triangle's own plane.
    EXPECT_FALSE(Triangle3::Intersects(Ray({0, 0, -5}, {0, 0, -1}), a, b, c).has_value());
    EXPECT_FALSE(Triangle3::Intersects(Ray({-5, 0, 0}, {1, 0, 0}), a, b, c).has_value());
    // The hit is measured in multiples of the direction, so a direction of length 2 meets it at
    // 2.5. A zero direction never hits, and a ray passing at x = 3 misses the triangle.
    EXPECT_EQ(Triangle3::Intersects(Ray({0, 0, -5}, {0, 0, 2}), a, b, c), 2.5f);
    EXPECT_EQ(Triangle3::Intersects(Ray({0, 0, 0}, {0, 0, 1}), a, b, c), 0.0f);  // a hit at the origin counts
    EXPECT_FALSE(Triangle3::Intersects(Ray({0, 0, -5}, {0, 0, 0}), a, b, c).has_value());
    EXPECT_FALSE(Triangle3::Intersects(Ray({3, 0, -5}, {0, 0, 1}), a, b, c).has_value());
}

// The triangle is (0,0), (4,0), (0,4) in z = 0. The cases cover the interior, each vertex region
// and each edge region. For edge bc, (3,3) drops onto the line x + y = 4 at (2,2).
TEST(Triangle3, ClosestPoint) {
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case { Vector3 point; Vector3 expected; };
    const Case cases[] = {
        {{1, 1, 5}, {1, 1, 0}},     // above the interior: the perpendicular foot
        {{-1, -1, 0}, a},           // beyond a
        {{6, -1, 0}, b},            // beyond b
        {{-1, 6, 2}, c},            // beyond c
        {{2, -3, 0}, {2, 0, 0}},    // beside edge ab
        {{-3, 2, 0}, {0, 2, 0}},    // beside edge ac
        {{3, 3, 0}, {2, 2, 0}},     // beyond edge bc
    };
    for (const auto& k : cases) {
        const Vector3 q = Triangle3::ClosestPoint(k.point, a, b, c);
        EXPECT_NEAR(q.X, k.expected.X, 1e-6f);
        EXPECT_NEAR(q.Y, k.expected.Y, 1e-6f);
        EXPECT_NEAR(q.Z, k.expected.Z, 1e-6f);
    }
}

} // namespace
