// The lit vertex format, the cube mesh and the two squares, drawn on the
// recording backend.

#include "scene/PrimitiveMesh.h"
#include "framework/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::RecordingDevice;

namespace {
// A mesh that only collects (no device).
struct BareMesh : PrimitiveMesh {};

// Returns the dot product of the triangle's right-handed cross product with the outward direction.
// It is positive when a, b, c run counter-clockwise seen from that side and negative when they run
// clockwise.
float Winding(Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
    return Vector3::Dot(Vector3::Cross(b - a, c - a), outward);
}
} // namespace

// The vertex is three floats of position followed by three of normal: 12 + 12 = 24 bytes, with the
// normal at byte 12.
TEST(PositionNormalVertexFormat, IsTwentyFourBytesOfPositionThenNormal) {
    static_assert(offsetof(PositionNormalVertex, Normal) == 12);
    const auto& decl = PositionNormalVertex::VertexDeclaration();
    // Both calls give the same object, so the declaration is one shared instance rather than a new
    // one each time.
    EXPECT_EQ(&decl, &PositionNormalVertex::VertexDeclaration());
    EXPECT_EQ(decl.VertexStride(), 24);
    ASSERT_EQ(decl.GetVertexElements().size(), 2u);
    // The fields are read here as offset 12, a Vector3 format, Normal usage and usage index 0.
    EXPECT_EQ(decl.GetVertexElements()[1], (VertexElement{12, VertexElementFormat::Vector3, VertexElementUsage::Normal, 0}));
    const PositionNormalVertex v({1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(v.Position, Vector3(1, 2, 3));
    EXPECT_EQ(v.Normal, Vector3(0, 1, 0));
}

// 65535 is the largest 16-bit value and is accepted. 65536 throws and is not stored, so the list
// keeps one entry. CurrentVertex counts the vertices added so far.
TEST(PrimitiveMeshIndices, SixteenBitsOnly) {
    BareMesh mesh;
    mesh.AddIndex(65535);
    EXPECT_THROW(mesh.AddIndex(65536), std::out_of_range);
    EXPECT_EQ(mesh.Indices(), std::vector<std::uint16_t>{65535});
    mesh.AddVertex({}, {});
    EXPECT_EQ(mesh.CurrentVertex(), 1);
}

// Six faces of 4 vertices give 24 vertices. Two triangles per face give 36 indices. Face k uses
// vertices 4k to 4k+3 in the order 0,1,2,0,2,3, so the last face is 20,21,22,20,22,23.
TEST(CubeMeshes, AreBuiltFaceByFaceWithClockwiseFronts) {
    RecordingDevice r;
    CubeMesh unit(*r.Device);
    ASSERT_EQ(unit.Vertices().size(), 24u);
    ASSERT_EQ(unit.Indices().size(), 36u);
    EXPECT_EQ(std::vector<std::uint16_t>(unit.Indices().begin(), unit.Indices().begin() + 6),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(std::vector<std::uint16_t>(unit.Indices().end() - 6, unit.Indices().end()),
              (std::vector<std::uint16_t>{20, 21, 22, 20, 22, 23}));
    // The first face is the +z face, and its corners are the unit corners scaled by half the
    // default size of 1.
    EXPECT_EQ(unit.Vertices()[0].Position, Vector3(0.5f, -0.5f, 0.5f));
    EXPECT_EQ(unit.Vertices()[0].Normal, Vector3(0, 0, 1));
    const Vector3 face0[4] = {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(unit.Vertices()[std::size_t(i)].Position, face0[i] * 0.5f);
    // Seen from outside every triangle runs clockwise: its right-handed
    // normal points inwards.
    for (std::size_t t = 0; t < 36; t += 3) {
        const auto& v = unit.Vertices();
        const auto& i = unit.Indices();
        // The normal of the first vertex stands for the face's outward direction. A negative value
        // means clockwise seen from outside.
        EXPECT_LT(Winding(v[i[t]].Position, v[i[t + 1]].Position, v[i[t + 2]].Position, v[i[t]].Normal), 0) << t;
    }
    // A size of 4 puts every corner at ±2 on each axis.
    CubeMesh big(*r.Device, 4);
    for (const auto& v : big.Vertices()) {
        EXPECT_EQ(std::abs(v.Position.X), 2);
        EXPECT_EQ(std::abs(v.Position.Z), 2);
    }
}

// The cube makes its own lit BasicEffect, and Draw puts world, colour and alpha into it. Example:
// Color(255, 0, 51, 128) gives diffuse (1, 0, 51/255 = 0.2) and alpha 128/255. The 36 indices make
// 12 triangles.
TEST(CubeMeshes, DrawUploadsOnceAndSetsTheOwnEffect) {
    RecordingDevice r;
    CubeMesh cube(*r.Device);
    EXPECT_TRUE(cube.Effect()->LightingEnabled);
    const Matrix world = Matrix::CreateTranslation(1, 0, 0);
    cube.Draw(world, Matrix::Identity(), Matrix::Identity(), Color(255, 0, 51, 128));
    ASSERT_EQ(r.Backend->Draws.size(), 1u);
    const DrawCall& call = r.Backend->Draws[0];
    EXPECT_EQ(call.Primitive, PrimitiveType::TriangleList);
    EXPECT_EQ(call.PrimitiveCount, 12);
    EXPECT_EQ(call.Shader.World, world);
    EXPECT_EQ(call.Shader.DiffuseColor, Vector3(1, 0, 0.2f));
    EXPECT_EQ(call.Shader.Alpha, 128 / 255.0f);
    EXPECT_EQ(r.Backend->VertexOf<PositionNormalVertex>(call, 23).Position, cube.Vertices()[23].Position);
    EXPECT_EQ(r.Backend->IndicesOf(call), cube.Indices());
    // After the draw the cube's vertex buffer is still bound on the device.
    EXPECT_EQ(r.Device->GetVertexBuffer(), cube.VertexBuffer()); // left set

    // Any effect the caller prepared.
    BasicEffect other(*r.Device);
    other.Alpha = 0.5f;
    // This overload uses the caller's effect, so its Alpha of 0.5 reaches the draw instead of the
    // cube's own.
    cube.Draw(other);
    EXPECT_EQ(r.Backend->Draws.back().Shader.Alpha, 0.5f);

    const int before = r.Backend->BuffersDeleted;
    cube.Dispose();
    // Disposing twice deletes the two buffers (vertex and index) only once, so the count rises by
    // exactly 2.
    cube.Dispose(); // the buffers ignore the second request
    EXPECT_EQ(r.Backend->BuffersDeleted, before + 2);
    EXPECT_TRUE(cube.Effect()->IsDisposed());
}

// The tiling factor scales the texture coordinates: at 4 the far corner is (4, 4), so the texture
// repeats four times each way. The alpha test keeps only texels with alpha greater than 128. Four
// strip vertices make 2 triangles.
TEST(Squares, TexturedQuadTilesItsTextureAndTestsAlpha) {
    RecordingDevice r;
    TexturedQuad quad(*r.Device);
    auto texture = std::make_shared<Texture2D>(*r.Device, 4, 4);
    struct Case { float tiling; Vector2 last; };
    for (const Case c : {Case{1, {1, 1}}, Case{4, {4, 4}}}) {
        quad.Draw(texture, c.tiling, Matrix::Identity(), Matrix::Identity(), Matrix::Identity());
        const DrawCall& call = r.Backend->Draws.back();
        EXPECT_EQ(call.Primitive, PrimitiveType::TriangleStrip);
        EXPECT_EQ(call.PrimitiveCount, 2);
        EXPECT_EQ(call.Shader.Kind, ShaderKind::AlphaTest);
        EXPECT_EQ(call.Shader.AlphaFunction, CompareFunction::Greater);
        EXPECT_EQ(call.Shader.ReferenceAlpha, 128);
        EXPECT_EQ(call.Shader.Texture, texture->Id());
        const auto v1 = r.Backend->VertexOf<VertexPositionTexture>(call, 1);
        const auto v3 = r.Backend->VertexOf<VertexPositionTexture>(call, 3);
        EXPECT_EQ(v1.Position, Vector3(-1, 1, 0));
        EXPECT_EQ(v1.TextureCoordinate, Vector2(c.tiling, 0));
        EXPECT_EQ(v3.TextureCoordinate, c.last);
    }
}

// DrawFilled and DrawOutline take no effect, so a BasicEffect pass is applied first. The fill has
// six list vertices in two triangles, A,B,C and C,D,B, wound opposite ways seen from +z. The
// outline is a line list of 4 sides with 8 vertices whose last returns to A.
TEST(Squares, SquareMeshFillsWithOppositeWindingsAndOutlinesItsSides) {
    RecordingDevice r;
    SquareMesh square(*r.Device);
    BasicEffect effect(*r.Device);
    effect.CurrentTechnique()->Passes[0].Apply();
    square.DrawFilled();
    square.DrawOutline();
    ASSERT_EQ(r.Backend->Draws.size(), 2u);
    const DrawCall& filled = r.Backend->Draws[0];
    EXPECT_EQ(filled.Primitive, PrimitiveType::TriangleList);
    EXPECT_EQ(filled.PrimitiveCount, 2);
    auto p = [&](const DrawCall& c, int i) { return r.Backend->VertexOf<VertexPosition>(c, i).Position; };
    const Vector3 z(0, 0, 1);
    EXPECT_GT(Winding(p(filled, 0), p(filled, 1), p(filled, 2), z), 0); // A, B, C counter-clockwise from +z
    EXPECT_LT(Winding(p(filled, 3), p(filled, 4), p(filled, 5), z), 0); // C, D, B clockwise
    const DrawCall& outline = r.Backend->Draws[1];
    EXPECT_EQ(outline.Primitive, PrimitiveType::LineList);
    EXPECT_EQ(outline.PrimitiveCount, 4);
    EXPECT_EQ(p(outline, 0), p(outline, 7)); // A ... back to A
    EXPECT_EQ(p(outline, 3), Vector3(-1, -1, 0));
}
