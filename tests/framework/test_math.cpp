// Pins the conventions of the scene's math against values worked out by hand:
// row vectors (p x M, translation in the fourth row, "A then B" = A x B),
// right-handed with y up and forward -z, clip depth 0..1.

#include "framework/math/Math.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;

namespace {
// Default tolerance for comparisons of computed floats.
constexpr float Eps = 1e-5f;

// Compares one component at a time so a failure names the axis.
void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = Eps) {
    EXPECT_NEAR(actual.X, expected.X, eps);
    EXPECT_NEAR(actual.Y, expected.Y, eps);
    EXPECT_NEAR(actual.Z, expected.Z, eps);
}
void ExpectNear(const Matrix& a, const Matrix& b, float eps = Eps) {
    // Walks the 16 elements in the order Data() returns them and prints the failing element's
    // index.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.Data()[i], b.Data()[i], eps) << "element " << i;
}
float Deg(float d) { return MathHelper::ToRadians(d); }
} // namespace

TEST(MathConventions, PointsAreRowVectorsAndProductsReadLeftToRight) {
    const Matrix t = Matrix::CreateTranslation(10, 20, 30);
    EXPECT_EQ(t.M41, 10);
    EXPECT_EQ(t.M42, 20);
    EXPECT_EQ(t.M43, 30);
    // The translation sits in the fourth row (M41..M43) and is added to the point.
    EXPECT_EQ(Vector3::Transform({1, 2, 3}, t), Vector3(11, 22, 33));
    // TransformNormal ignores the fourth row, so directions are not moved.
    EXPECT_EQ(Vector3::TransformNormal({1, 2, 3}, t), Vector3(1, 2, 3));
    // Scale then translate, versus translate then scale.
    const Matrix s = Matrix::CreateScale(2);
    // s × t scales first: x 1 becomes 2, then the translation gives (12, 20, 30).
    EXPECT_EQ(Vector3::Transform({1, 0, 0}, s * t), Vector3(12, 20, 30));
    // t × s translates first to (11, 20, 30), then doubles to (22, 40, 60).
    EXPECT_EQ(Vector3::Transform({1, 0, 0}, t * s), Vector3(22, 40, 60));
    // A point transform does not divide by w.
    Matrix w = Matrix::Identity();
    w.M44 = 2;
    EXPECT_EQ(Vector3::Transform({1, 2, 3}, w), Vector3(1, 2, 3));
    // The Vector4 form keeps the w of 2 that the Vector3 form discards.
    EXPECT_EQ(Vector4::Transform(Vector3(1, 2, 3), w), Vector4(1, 2, 3, 2));
}

TEST(MathConventions, RotationsAreRightHandedInDegreesTimesPiOver180) {
    EXPECT_EQ(MathHelper::ToRadians(180), MathHelper::Pi);
    // Exactly the float nearest pi / 180, with no other rounding.
    EXPECT_EQ(MathHelper::ToRadians(1), float(3.14159265358979323846 / 180.0));
    struct Case { Matrix m; Vector3 in, out; };
    const Case cases[] = {
        {Matrix::CreateRotationX(Deg(90)), {0, 1, 0}, {0, 0, 1}},
        {Matrix::CreateRotationY(Deg(90)), {1, 0, 0}, {0, 0, -1}},
        {Matrix::CreateRotationY(Deg(90)), {0, 0, 1}, {1, 0, 0}},
        {Matrix::CreateRotationZ(Deg(90)), {1, 0, 0}, {0, 1, 0}},
        {Matrix::CreateFromAxisAngle({0, 1, 0}, Deg(90)), {1, 0, 0}, {0, 0, -1}},
        {Matrix::CreateFromAxisAngle({1, 0, 0}, Deg(-90)), {0, 1, 0}, {0, 0, -1}},
    };
    // Right-handed: a positive quarter turn about x takes +y to +z, about y takes +x to -z, about
    // z takes +x to +y.
    for (const auto& c : cases) ExpectNear(Vector3::Transform(c.in, c.m), c.out);
    EXPECT_EQ(Vector3::Cross(Vector3::UnitX(), Vector3::UnitY()), Vector3::UnitZ());
    EXPECT_EQ(Vector3::Forward(), Vector3(0, 0, -1));
}

TEST(MathConventions, LookAtLooksDownNegativeZ) {
    // Looking from the origin along forward with y up is the identity.
    ExpectNear(Matrix::CreateLookAt(Vector3::Zero(), Vector3::Forward(), Vector3::Up()), Matrix::Identity());
    const Matrix view = Matrix::CreateLookAt({0, 0, 10}, Vector3::Zero(), Vector3::Up());
    // The eye is 10 units in front of the origin along its view, so the origin lands at z -10 in
    // view space.
    ExpectNear(Vector3::Transform({0, 0, 0}, view), {0, 0, -10});
    ExpectNear(Vector3::Transform({1, 2, 0}, view), {1, 2, -10});
    // From +x towards the origin, world -z lies to the camera's right.
    const Matrix side = Matrix::CreateLookAt({10, 0, 0}, Vector3::Zero(), Vector3::Up());
    // The camera sits at +x facing the origin, so its right is world -z: the point (0, 0, -1)
    // lands at (1, 0, -10).
    ExpectNear(Vector3::Transform({0, 0, -1}, side), {1, 0, -10});
    // The world matrix is the inverse of the view of the same camera.
    ExpectNear(Matrix::CreateWorld({0, 0, 10}, {0, 0, -1}, Vector3::Up()) * view, Matrix::Identity());
}

TEST(MathConventions, ProjectionsMapDepthToZeroOne) {
    const Matrix p = Matrix::CreatePerspectiveFieldOfView(Deg(90), 2.0f, 1.0f, 100.0f);
    // M34 = -1 copies -z into w, and M44 = 0 keeps w from adding 1, which sets up the perspective
    // divide.
    EXPECT_EQ(p.M34, -1);
    EXPECT_EQ(p.M44, 0);
    auto ndc = [&](Vector3 v) {
        const Vector4 c = Vector4::Transform(v, p);
        // Divides by w, as the hardware does after projection.
        return c.XYZ() / c.W;
    };
    // The near plane (z -1) maps to depth 0 and the far plane (z -100) to depth 1.
    ExpectNear(ndc({0, 0, -1}), {0, 0, 0});
    ExpectNear(ndc({0, 0, -100}), {0, 0, 1}, 1e-4f);
    // A 90° field of view gives half height tan 45° × 1 = 1 at the near distance, and aspect 2
    // gives half width 2.
    ExpectNear(ndc({2, 1, -1}), {1, 1, 0}); // top-right corner of the near plane
    const Matrix o = Matrix::CreateOrthographic(4, 2, 1, 11);
    // Width 4 and height 2 give half extents 2 and 1; near 1 and far 11 map to depth 0 and 1.
    ExpectNear(Vector3::Transform({2, 1, -1}, o), {1, 1, 0});
    ExpectNear(Vector3::Transform({-2, -1, -11}, o), {-1, -1, 1});
    // Bottom 720 and top 0 make screen y grow downward: pixel (0, 0) is the top-left of clip
    // space.
    const Matrix off = Matrix::CreateOrthographicOffCenter(0, 1280, 720, 0, 0, 1);
    ExpectNear(Vector3::Transform({0, 0, 0}, off), {-1, 1, 0});
    ExpectNear(Vector3::Transform({1280, 720, 0}, off), {1, -1, 0});
}

TEST(MathConventions, InverseAndDeterminant) {
    const Matrix m = Matrix::CreateScale(2, 3, 4) * Matrix::CreateRotationY(0.7f) * Matrix::CreateTranslation(5, -6, 7);
    ExpectNear(m * Matrix::Invert(m), Matrix::Identity());
    // The determinant of a scale is the product of its factors, 2 × 3 × 4 = 24; rotation and
    // translation leave it unchanged.
    EXPECT_NEAR(Matrix::CreateScale(2, 3, 4).Determinant(), 24.0f, Eps);
    EXPECT_NEAR(m.Determinant(), 24.0f, 1e-4f);
    const Matrix p = Matrix::CreatePerspectiveFieldOfView(Deg(45), 1.5f, 0.1f, 1000);
    // A perspective matrix has no translation-only structure, yet still inverts within 1e-4.
    ExpectNear(Matrix::Invert(p) * p, Matrix::Identity(), 1e-4f);
    EXPECT_EQ(Matrix::Transpose(m).M12, m.M21);
}

TEST(MathConventions, QuaternionsMatchTheirMatricesAndComposeInHamiltonOrder) {
    const float yaw = 0.3f, pitch = -0.5f, roll = 0.2f;
    const Quaternion q = Quaternion::CreateFromYawPitchRoll(yaw, pitch, roll);
    // Roll first, then pitch, then yaw.
    ExpectNear(Matrix::CreateFromQuaternion(q),
               Matrix::CreateRotationZ(roll) * Matrix::CreateRotationX(pitch) * Matrix::CreateRotationY(yaw));
    // Yaw alone is a turn about y: +x goes to -z, as with CreateRotationY.
    ExpectNear(Vector3::Transform({1, 0, 0}, Quaternion::CreateFromYawPitchRoll(Deg(90), 0, 0)), {0, 0, -1});
    const Vector3 v(0.3f, -1, 2);
    ExpectNear(Vector3::Transform(v, q), Vector3::Transform(v, Matrix::CreateFromQuaternion(q)));

    const Quaternion a = Quaternion::CreateFromAxisAngle({0, 1, 0}, Deg(90));
    const Quaternion b = Quaternion::CreateFromAxisAngle({1, 0, 0}, Deg(90));
    // a * b rotates by b first, then a; Concatenate(a, b) by a first.
    ExpectNear(Matrix::CreateFromQuaternion(a * b), Matrix::CreateFromQuaternion(b) * Matrix::CreateFromQuaternion(a));
    // a first turns +x to -z about y, then the quarter turn about x takes -z to +y.
    ExpectNear(Vector3::Transform({1, 0, 0}, Quaternion::Concatenate(a, b)), {0, 1, 0});
    // b first leaves +x on the x axis, then a turns it to -z.
    ExpectNear(Vector3::Transform({1, 0, 0}, a * b), {0, 0, -1});

    const Quaternion back = Quaternion::CreateFromRotationMatrix(Matrix::CreateFromQuaternion(q));
    // q and -q are the same rotation, so the round trip is checked by a dot product of magnitude
    // 1.
    EXPECT_NEAR(std::abs(Quaternion::Dot(back, q)), 1.0f, Eps);
    // A quaternion times its inverse is the identity: w 1 and a zero vector part.
    const Quaternion i = q * Quaternion::Inverse(q);
    EXPECT_NEAR(i.W, 1, Eps);
    EXPECT_NEAR(Vector3(i.X, i.Y, i.Z).Length(), 0, Eps);
    const Quaternion half = Quaternion::Slerp(Quaternion::Identity(), a, 0.5f);
    // Halfway from identity to a 90° turn about y is a 45° turn about y.
    ExpectNear(Vector3::Transform({1, 0, 0}, half), Vector3::Transform({1, 0, 0}, Matrix::CreateRotationY(Deg(45))));
}

TEST(MathConventions, ColorPacksRgbaAndConvertsToFloats) {
    const Color c(0x11, 0x22, 0x33, 0x44);
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(c.PackedValue(), 0x44332211u);
    EXPECT_EQ(Color::FromPacked(0x44332211u), c);
    // Integer channels clamp to 0..255, and alpha defaults to 255.
    EXPECT_EQ(Color(300, -5, 128), Color(255, 0, 128, 255));
    // 0.5 × 255 = 127.5 rounds to 128; the alpha of 2.0 clamps to 255.
    EXPECT_EQ(Color::FromFloats(1.0f, 0.5f, 0.0f, 2.0f), Color(255, 128, 0, 255));
    // 51 / 255 = 0.2.
    EXPECT_EQ(Color(255, 0, 51, 128).ToVector4(), Vector4(1, 0, 0.2f, 128 / 255.0f));
    // Halfway from 0 to 255 is 127.5, rounded to 128; alpha stays 255.
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(128, 128, 128, 255));
}

TEST(MathConventions, RectangleEdgesAreExclusive) {
    const Rectangle r(10, 20, 30, 40);
    // Right is X + Width (40) and Bottom is Y + Height (60); neither belongs to the rectangle.
    EXPECT_EQ(r.Right(), 40);
    EXPECT_EQ(r.Bottom(), 60);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_FALSE(r.Contains(40, 20));
    // Touching at x = 40 shares no pixel; overlapping at (39, 59) shares one.
    EXPECT_FALSE(r.Intersects(Rectangle(40, 20, 5, 5)));
    EXPECT_TRUE(r.Intersects(Rectangle(39, 59, 5, 5)));
    // The overlap runs from x 30 to 40 and y 50 to 60, which is 10 by 10.
    EXPECT_EQ(Rectangle::Intersect(r, Rectangle(30, 50, 100, 100)), Rectangle(30, 50, 10, 10));
    EXPECT_EQ(Rectangle::Union(r, Rectangle(0, 0, 1, 1)), Rectangle(0, 0, 40, 60));
}

TEST(BoundingVolumes, ContainmentValuesAndBoxCornerOrder) {
    EXPECT_EQ(int(ContainmentType::Disjoint), 0);
    EXPECT_EQ(int(ContainmentType::Contains), 1);
    EXPECT_EQ(int(ContainmentType::Intersects), 2);
    EXPECT_EQ(int(PlaneIntersectionType::Front), 0);
    EXPECT_EQ(int(PlaneIntersectionType::Back), 1);
    EXPECT_EQ(int(PlaneIntersectionType::Intersecting), 2);
    const auto c = BoundingBox({-1, -2, -3}, {1, 2, 3}).GetCorners();
    // Corners start on the +z face from top-left going clockwise, then the -z face in the same
    // order.
    const Vector3 expected[8] = {{-1, 2, 3}, {1, 2, 3}, {1, -2, 3}, {-1, -2, 3},
                                 {-1, 2, -3}, {1, 2, -3}, {1, -2, -3}, {-1, -2, -3}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(BoundingVolumes, BoxAndSphereContainment) {
    const BoundingBox box({-1, -1, -1}, {1, 1, 1});
    struct Case { BoundingBox other; ContainmentType result; };
    const Case boxes[] = {
        {{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, ContainmentType::Contains},
        {{{-1, -1, -1}, {1, 1, 1}}, ContainmentType::Contains},
        {{{0.5f, 0.5f, 0.5f}, {2, 2, 2}}, ContainmentType::Intersects},
        {{{1, 0, 0}, {2, 1, 1}}, ContainmentType::Intersects}, // touching face
        {{{1.01f, 0, 0}, {2, 1, 1}}, ContainmentType::Disjoint},
    };
    for (const auto& c : boxes) EXPECT_EQ(box.Contains(c.other), c.result);
    EXPECT_EQ(box.Contains(BoundingSphere({0, 0, 0}, 1)), ContainmentType::Contains);
    // The nearest box point (1, 1, 0) is sqrt 2 ≈ 1.414 away: beyond radius 1.4, within 1.5.
    EXPECT_EQ(box.Contains(BoundingSphere({2, 2, 0}, 1.4f)), ContainmentType::Disjoint); // near the edge only
    EXPECT_EQ(box.Contains(BoundingSphere({2, 2, 0}, 1.5f)), ContainmentType::Intersects);
    const BoundingSphere s({0, 0, 0}, 2);
    EXPECT_EQ(s.Contains(box), ContainmentType::Contains); // corner at sqrt(3)
    // Radius 1.5 is below the corner distance sqrt 3 ≈ 1.732, so the sphere cuts the box.
    EXPECT_EQ(BoundingSphere({0, 0, 0}, 1.5f).Contains(box), ContainmentType::Intersects);
    EXPECT_EQ(s.Contains(BoundingSphere({1, 0, 0}, 1)), ContainmentType::Contains);
    EXPECT_EQ(s.Contains(BoundingSphere({3, 0, 0}, 1)), ContainmentType::Intersects);
    // The sphere spans x 2.5..4.5, past s's radius of 2.
    EXPECT_EQ(s.Contains(BoundingSphere({3.5f, 0, 0}, 1)), ContainmentType::Disjoint);
    const BoundingSphere moved = s.Transform(Matrix::CreateScale(1, 3, 2) * Matrix::CreateTranslation(5, 0, 0));
    ExpectNear(moved.Center, {5, 0, 0});
    // The radius grows by the largest axis scale, 2 × 3 = 6; the centre moves to (5, 0, 0).
    EXPECT_FLOAT_EQ(moved.Radius, 6);
    const BoundingSphere fromBox = BoundingSphere::CreateFromBoundingBox(box);
    // The sphere around the box reaches its corners, half the diagonal: sqrt 3.
    EXPECT_FLOAT_EQ(fromBox.Radius, std::sqrt(3.0f));
}

TEST(BoundingVolumes, PlanesAndRays) {
    const Plane ground(Vector3::Zero(), Vector3::Backward(), Vector3::Right()); // normal +y
    ExpectNear(ground.Normal, {0, 1, 0});
    // DotCoordinate is normal · point + D: 3 + 0.
    EXPECT_EQ(ground.DotCoordinate({4, 3, 2}), 3);
    // Normal +y with D -2 is the plane y - 2 = 0.
    const Plane y2({0, 1, 0}, -2); // y = 2
    EXPECT_EQ(y2.Intersects(BoundingBox({0, 3, 0}, {1, 4, 1})), PlaneIntersectionType::Front);
    EXPECT_EQ(y2.Intersects(BoundingBox({0, 0, 0}, {1, 1, 1})), PlaneIntersectionType::Back);
    EXPECT_EQ(y2.Intersects(BoundingBox({0, 0, 0}, {1, 3, 1})), PlaneIntersectionType::Intersecting);
    EXPECT_EQ(y2.Intersects(BoundingSphere({0, 5, 0}, 1)), PlaneIntersectionType::Front);
    // Centre 1.5 with radius 1 reaches up to 2.5, across y = 2.
    EXPECT_EQ(y2.Intersects(BoundingSphere({0, 1.5f, 0}, 1)), PlaneIntersectionType::Intersecting);

    const BoundingBox box({-1, -1, -1}, {1, 1, 1});
    const Ray ray({0, 0, -5}, {0, 0, 1});
    // From z -5 the ray meets the face at z -1 after 4 units.
    EXPECT_EQ(ray.Intersects(box), 4.0f);
    EXPECT_EQ(Ray({0, 0, -5}, {0, 0, 2}).Intersects(box), 2.0f); // in units of the direction
    EXPECT_EQ(Ray({0, 0, -5}, {0, 0, -1}).Intersects(box), std::nullopt);
    // A ray starting inside the box hits at distance 0.
    EXPECT_EQ(Ray({0, 0, 0}, {0, 1, 0}).Intersects(box), 0.0f); // starts inside
    EXPECT_EQ(Ray({2, 0, -5}, {0, 0, 1}).Intersects(box), std::nullopt);
    // The sphere's surface at z -2 is 3 units from the origin; with a direction of length 2 that
    // is 1.5 steps.
    EXPECT_EQ(ray.Intersects(BoundingSphere({0, 0, 0}, 2)), 3.0f);
    EXPECT_EQ(Ray({0, 0, -5}, {0, 0, 2}).Intersects(BoundingSphere({0, 0, 0}, 2)), 1.5f);
    EXPECT_EQ(Ray({3, 0, -5}, {0, 0, 1}).Intersects(BoundingSphere({0, 0, 0}, 2)), std::nullopt);
    // Straight down from y 5 to the plane y 2 is 3; a ray parallel to the plane never meets it.
    EXPECT_EQ(Ray({0, 5, 0}, {0, -1, 0}).Intersects(y2), 3.0f);
    EXPECT_EQ(Ray({0, 5, 0}, {1, 0, 0}).Intersects(y2), std::nullopt);
}

TEST(BoundingVolumes, FrustumOfACameraAndOfABoxShapedMatrix) {
    const Matrix view = Matrix::CreateLookAt({0, 0, 10}, Vector3::Zero(), Vector3::Up());
    const Matrix proj = Matrix::CreatePerspectiveFieldOfView(Deg(90), 1, 1, 100);
    const BoundingFrustum camera(view * proj);
    EXPECT_EQ(camera.Contains(Vector3(0, 0, 0)), ContainmentType::Contains);
    // The eye is at z 10 and the near plane one unit ahead at z 9, so the eye lies outside.
    EXPECT_EQ(camera.Contains(Vector3(0, 0, 10)), ContainmentType::Disjoint); // the eye, before the near plane
    // At the origin the eye is 10 away, and a 90° view with aspect 1 reaches only to x 10.
    EXPECT_EQ(camera.Contains(Vector3(11, 0, 0)), ContainmentType::Disjoint);
    // The near plane is 1 away with half extent 1, so its top-left is (-1, 1, 9); the far plane at
    // 100 gives (100, -100, -90).
    ExpectNear(camera.GetCorners()[0], {-1, 1, 9}, 1e-4f); // near top-left
    ExpectNear(camera.GetCorners()[6], {100, -100, -90}, 1e-2f); // far bottom-right
    // The near normal +z points toward the eye, out of the volume.
    ExpectNear(camera.Near().Normal, {0, 0, 1});

    // Matrix mapping the cube -1..1 onto the clip volume (x, y -1..1, z 0..1).
    const BoundingFrustum cube(Matrix::CreateScale(1, 1, 0.5f) * Matrix::CreateTranslation(0, 0, 0.5f));
    // Frustum corners start on the near plane; here clip depth 0 is world z -1.
    ExpectNear(cube.GetCorners()[0], {-1, 1, -1});
    ExpectNear(cube.GetCorners()[7], {-1, -1, 1});
    struct Case { BoundingBox box; ContainmentType result; };
    const Case cases[] = {
        {{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, ContainmentType::Contains},
        {{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}}, ContainmentType::Intersects},
        {{{1.5f, 0, 0}, {2.5f, 1, 1}}, ContainmentType::Disjoint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cube.Contains(c.box), c.result);
        // This frustum covers the same volume as the box -1..1, so both give the same answers.
        EXPECT_EQ(BoundingBox({-1, -1, -1}, {1, 1, 1}).Contains(c.box), c.result);
    }
    // The cube turned 45 degrees about z is a diamond reaching x = sqrt(2);
    // this box beyond its tip is outside no single plane, yet disjoint.
    const BoundingFrustum diamond(Matrix::CreateRotationZ(Deg(45)) * cube.GetMatrix());
    // The diamond's tip is at x ≈ 1.414: a box starting at 1.5 misses it, one at 1.3 overlaps.
    EXPECT_EQ(diamond.Contains(BoundingBox({1.5f, -3, -0.5f}, {3, 3, 0.5f})), ContainmentType::Disjoint);
    EXPECT_EQ(diamond.Contains(BoundingBox({1.3f, -3, -0.5f}, {3, 3, 0.5f})), ContainmentType::Intersects);
    EXPECT_EQ(camera.Contains(BoundingBox({-1, -1, -1}, {1, 1, 1})), ContainmentType::Contains);
    EXPECT_EQ(camera.Contains(BoundingSphere({0, 0, 0}, 1)), ContainmentType::Contains);
    EXPECT_EQ(camera.Contains(BoundingSphere({0, 0, 10}, 2)), ContainmentType::Intersects);
    EXPECT_EQ(camera.Contains(cube), ContainmentType::Contains);
    // The camera frustum reaches well outside the cube, so the cube only intersects it.
    EXPECT_EQ(cube.Contains(camera), ContainmentType::Intersects);
    // Moved 50 units up in y, this volume shares nothing with the cube.
    const BoundingFrustum far(Matrix::CreateTranslation(0, 50, 0) * cube.GetMatrix());
    EXPECT_EQ(far.Contains(cube), ContainmentType::Disjoint);
    // The plane z = -200 lies beyond the far plane at z -90, so the whole frustum is in front of
    // it.
    EXPECT_EQ(camera.Intersects(Plane({0, 0, 1}, 200)), PlaneIntersectionType::Front);
    // From z 20 heading along -z the ray reaches the near plane at z 9 after 11 units.
    EXPECT_EQ(Ray({0, 0, 20}, {0, 0, -1}).Intersects(camera), std::optional<float>(11.0f));
    // The origin is inside the frustum, so the hit is at 0.
    EXPECT_EQ(Ray({0, 0, 0}, {1, 0, 0}).Intersects(camera), 0.0f);
}

TEST(ViewportTest, UnprojectGoesFromPixelsAndDepthToWorld) {
    const Viewport vp(0, 0, 1280, 720);
    EXPECT_FLOAT_EQ(vp.AspectRatio(), 1280.0f / 720.0f);
    const Matrix view = Matrix::CreateLookAt({0, 0, 10}, Vector3::Zero(), Vector3::Up());
    const Matrix proj = Matrix::CreatePerspectiveFieldOfView(Deg(90), vp.AspectRatio(), 1, 100);
    const Matrix world = Matrix::Identity();
    // The centre pixel at depth 0 lands on the near plane (z 9) and at depth 1 on the far plane (z
    // -90).
    ExpectNear(vp.Unproject({640, 360, 0}, proj, view, world), {0, 0, 9}, 1e-4f);
    ExpectNear(vp.Unproject({640, 360, 1}, proj, view, world), {0, 0, -90}, 1e-2f);
    // The top-left pixel corner on the near plane: y up in the world, down on screen.
    ExpectNear(vp.Unproject({0, 0, 0}, proj, view, world), {-1280.0f / 720.0f, 1, 9}, 1e-4f);
    const Vector3 p(1.5f, -2, 3);
    const Vector3 screen = vp.Project(p, proj, view, world);
    // p lies right of and below the view axis, so on screen it is right of and below the centre
    // pixel, since screen y grows downward.
    EXPECT_GT(screen.X, 640);
    EXPECT_GT(screen.Y, 360);
    // Project followed by Unproject returns the original point.
    ExpectNear(vp.Unproject(screen, proj, view, world), p, 1e-3f);
}
