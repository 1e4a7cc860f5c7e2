/*
 * Tests the line batch against a recording graphics backend. Lines, triangles and shapes build up
 * vertex and index lists between Begin and End, and End, or running out of room, issues a single
 * line-list draw. The tests read each recorded draw back through the backend's index and vertex
 * accessors. The fixture opens the batch with identity matrices in its constructor, so every test
 * starts with an open, empty batch.
 */
#include "GeometryTestSupport.h"
#include "framework/graphics/RecordingBackend.h"
#include "scene/geometry/LineBatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::ExpectNear;

namespace {

class LineBatchTest : public ::testing::Test {
protected:
    // The backend is created raw and handed to the device as a unique_ptr, so the device owns it
    // and backend_ only reads recorded draws. Members initialise in declaration order: backend_,
    // then device, then batch, which each need the one before.
    LineBatchTest()
        : backend_(new RecordingBackend), device(std::unique_ptr<IGraphicsBackend>(backend_), 640, 480),
          batch(device) {
        batch.Begin(Matrix::Identity(), Matrix::Identity());
    }

    const std::vector<DrawCall>& Draws() const { return backend_->Draws; }
    std::vector<std::uint16_t> IndicesOf(const DrawCall& call) const { return backend_->IndicesOf(call); }
    VertexPositionColor VertexOf(const DrawCall& call, int i) const {
        return backend_->VertexOf<VertexPositionColor>(call, i);
    }

    RecordingBackend* backend_;  // owned by the device
    GraphicsDevice device;
    LineBatch batch;
};

// The line adds 2 vertices and indices 0,1. The triangle adds 3 vertices and its three edges,
// offset by those 2: 2,3 then 3,4 then 4,2. That gives 5 vertices, 8 indices and 4 line
// primitives, with the triangle's colour on vertex 4.
TEST_F(LineBatchTest, EndDrawsOneLineListAndEmptiesTheBatch) {
    batch.AddLine(Color::Red(), {0, 0, 0}, {1, 0, 0});
    batch.AddTriangle(Color::Lime(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    batch.End();
    ASSERT_EQ(Draws().size(), 1u);
    const DrawCall& call = Draws()[0];
    EXPECT_EQ(call.Primitive, PrimitiveType::LineList);
    EXPECT_EQ(call.PrimitiveCount, 4);
    EXPECT_EQ(call.VertexCount, 5);
    EXPECT_TRUE(call.Shader.VertexColorEnabled);
    EXPECT_FALSE(call.Shader.LightingEnabled);
    EXPECT_FALSE(call.Shader.TextureEnabled);
    EXPECT_EQ(IndicesOf(call), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 4, 4, 2}));
    EXPECT_EQ(VertexOf(call, 1).Position, Vector3(1, 0, 0));
    EXPECT_EQ(VertexOf(call, 1).Color, Color::Red());
    EXPECT_EQ(VertexOf(call, 4).Color, Color::Lime());
    EXPECT_EQ(batch.IndexCount(), 0);
    EXPECT_EQ(batch.VertexCount(), 0);
    // The device's buffers are let go after the draw.
    EXPECT_EQ(device.GetVertexBuffer(), nullptr);
    EXPECT_EQ(device.Indices(), nullptr);
}

// An empty batch issues no draw call at all, not a zero-length one.
TEST_F(LineBatchTest, EndWithNothingAddedDrawsNothing) {
    batch.End();
    EXPECT_TRUE(Draws().empty());
}

// A second Begin throws away the pending line, so the End after it has nothing to draw.
TEST_F(LineBatchTest, BeginDropsWhatWasNotFlushed) {
    batch.AddLine(Color::Red(), {0, 0, 0}, {1, 0, 0});
    batch.Begin(Matrix::Identity(), Matrix::Identity());
    batch.End();
    EXPECT_TRUE(Draws().empty());
}

// The 1000th line does not fit, so the 999 before it are drawn first. The batch then restarts
// holding only the new line's 2 vertices, whose first vertex sits at x = 999.
TEST_F(LineBatchTest, ThousandthLineFlushesTheFirst999) {
    for (int i = 0; i < 1000; ++i) batch.AddLine(Color::White(), {float(i), 0, 0}, {float(i), 1, 0});
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].PrimitiveCount, 999);
    EXPECT_EQ(batch.VertexCount(), 2);
    batch.End();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(VertexOf(Draws()[1], 0).Position, Vector3(999, 0, 0));
}

// Geometry with 2001 vertices can never fit, so it is dropped whole rather than split, and
// EnsureSpace(10, 2001) also reports false. Exactly 2000 vertices fit without a draw, after which
// any further line must flush.
TEST_F(LineBatchTest, SpaceLimits) {
    std::vector<Vector3> tooMany(2001);
    const std::uint16_t pair[] = {0, 1};
    batch.AddGeometry(tooMany, pair, Color::White());
    EXPECT_EQ(batch.VertexCount(), 0);
    EXPECT_FALSE(batch.EnsureSpace(10, 2001));

    std::vector<Vector3> full(2000);
    batch.AddGeometry(full, pair, Color::White());
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(batch.VertexCount(), 2000);
    EXPECT_EQ(batch.IndexCount(), 2);
    batch.AddLine(Color::White(), {}, {});  // no vertex room left: flush first
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(batch.VertexCount(), 2);
}

// The added geometry's own indices are shifted by the 2 vertices already in the batch, so
// {0,2,2,1} becomes {2,4,4,3}.
TEST_F(LineBatchTest, AddGeometryOffsetsTheIndices) {
    batch.AddLine(Color::White(), {}, {});
    const Vector3 points[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const std::uint16_t indices[] = {0, 2, 2, 1};
    batch.AddGeometry(points, indices, Color::Blue());
    batch.End();
    EXPECT_EQ(IndicesOf(Draws()[0]), (std::vector<std::uint16_t>{0, 1, 2, 4, 4, 3}));
}

// After the line's 2 vertices, the circle adds 32 vertices and 32 segments of 2 indices each: 34
// vertices and 66 indices. The last segment joins vertex 33 back to vertex 2, which closes the
// loop. Vertex 2 lies exactly on the first axis, and vertex 10, a quarter turn of 8 segments
// later, lies on the second axis.
TEST_F(LineBatchTest, CircleHasThirtyTwoClosedSegments) {
    batch.AddLine(Color::White(), {}, {});
    batch.DrawCircle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, Color::Yellow());
    EXPECT_EQ(batch.VertexCount(), 34);
    EXPECT_EQ(batch.IndexCount(), 66);
    batch.End();
    const auto indices = IndicesOf(Draws()[0]);
    EXPECT_EQ(indices[indices.size() - 2], 33);
    EXPECT_EQ(indices.back(), 2);
    ExpectNear(VertexOf(Draws()[0], 2).Position, {1, 0, 0}, 0.0f);
    ExpectNear(VertexOf(Draws()[0], 2 + 8).Position, {0, 1, 0}, 1e-6f);
}

// A grid of 2 by 3 divisions draws 2+1 lines along one direction and 3+1 along the other, so 14
// vertices. The Begin in between drops that grid. With 0 and 1 divisions the count is (0+1)+(1+1)
// = 3 lines, or 6 vertices, and the first line starts at the origin (1,1,1) and runs along b to
// (1,1,4).
TEST_F(LineBatchTest, GridLineCounts) {
    batch.DrawGrid({2, 0, 0}, {0, 0, 3}, {0, 0, 0}, 2, 3, Color::Gray());
    EXPECT_EQ(batch.VertexCount(), 14);
    batch.Begin(Matrix::Identity(), Matrix::Identity());
    batch.DrawGrid({2, 0, 0}, {0, 0, 3}, {1, 1, 1}, 0, 1, Color::Gray());
    EXPECT_EQ(batch.VertexCount(), 2 * (1 + 2));
    batch.End();
    EXPECT_EQ(VertexOf(Draws()[0], 0).Position, Vector3(1, 1, 1));
    EXPECT_EQ(VertexOf(Draws()[0], 1).Position, Vector3(1, 1, 4));  // along b, at the origin
}

// The axis-aligned box, the oriented box and the frustum each add 8 corners and 12 edges. Only the
// first 48 indices are checked, covering the first two shapes, whose edges lie along a single axis
// because the oriented box has no rotation.
TEST_F(LineBatchTest, BoxesAndFrustumsUseTheTwelveEdges) {
    batch.DrawBox(BoundingBox({-1, -1, -1}, {1, 1, 1}), Color::White());
    EXPECT_EQ(batch.VertexCount(), 8);
    EXPECT_EQ(batch.IndexCount(), 24);
    batch.DrawOrientedBox(OrientedBox({0, 0, 0}, {1, 2, 3}, Quaternion::Identity()), Color::White());
    batch.DrawFrustum(BoundingFrustum(Matrix::CreateOrthographic(2, 2, 0, 1)), Color::White());
    EXPECT_EQ(batch.VertexCount(), 24);
    batch.End();
    // Every edge joins corners that differ along exactly one axis.
    const auto indices = IndicesOf(Draws()[0]);
    for (std::size_t i = 0; i < 48; i += 2) {
        const Vector3 d = VertexOf(Draws()[0], indices[i]).Position - VertexOf(Draws()[0], indices[i + 1]).Position;
        const int axes = (d.X != 0) + (d.Y != 0) + (d.Z != 0);
        EXPECT_EQ(axes, 1) << "edge " << i / 2;
    }
}

// Seen from (10,0,0), the sphere is drawn as one 32-vertex outline of radius 2 in the x = 0 plane,
// facing the camera.
TEST_F(LineBatchTest, SphereOutlineFacesTheViewer) {
    const Matrix view = Matrix::CreateLookAt({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    batch.Begin(view, Matrix::Identity());
    batch.DrawSphere(BoundingSphere({0, 0, 0}, 2), Color::White());
    batch.End();
    for (int i = 0; i < 32; ++i) {
        const Vector3 p = VertexOf(Draws()[0], i).Position;
        EXPECT_NEAR(p.X, 0.0f, 1e-5f);  // in the plane facing the camera on +x
        EXPECT_NEAR(p.Length(), 2.0f, 1e-5f);
    }
}

// The ray's far end is its origin plus 10 times its direction: (1,0,0) + 10·(0,1,0) = (1,10,0).
// One ray line plus three triangle edges gives 4 primitives.
TEST_F(LineBatchTest, RayAndTriangleHelpers) {
    batch.DrawRay(Ray({1, 0, 0}, {0, 1, 0}), Color::White(), 10);
    batch.DrawTriangle(Triangle3({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Color::White());
    batch.End();
    EXPECT_EQ(VertexOf(Draws()[0], 1).Position, Vector3(1, 10, 0));
    EXPECT_EQ(Draws()[0].PrimitiveCount, 4);
}

// Dispose deletes exactly two buffers on the backend.
TEST_F(LineBatchTest, DisposeReleasesTheBuffers) {
    const int before = backend_->BuffersDeleted;
    batch.Dispose();
    EXPECT_EQ(backend_->BuffersDeleted, before + 2);
}

// With a 90° field of view and an aspect of 1, the point (1,1,-1) on the near plane has w = 1 and
// x = y = 1. It therefore maps to (1,1,0), while the far plane at distance 100 maps to depth 1.
TEST(LineBatch, TransformPerspectiveDividesByW) {
    const Matrix projection = Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver2, 1.0f, 1.0f, 100.0f);
    Vector3 result;
    LineBatch::TransformPerspective({0, 0, -1}, projection, result);
    EXPECT_NEAR(result.Z, 0.0f, 1e-6f);  // the near plane maps to depth 0
    LineBatch::TransformPerspective({1, 1, -1}, projection, result);
    ExpectNear(result, {1, 1, 0});
    LineBatch::TransformPerspective({0, 0, -100}, projection, result);
    EXPECT_NEAR(result.Z, 1.0f, 1e-5f);
}

} // namespace
