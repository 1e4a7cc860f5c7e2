// The graphics device resolves states, effects and buffers into draw calls;
// checked on the recording backend.

#include "RecordingDevice.h"

#include "framework/graphics/Effects.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::RecordingDevice;

namespace {
// Three vertices with different colours, so a vertex read back from a draw can be told apart by
// its colour.
const std::vector<VertexPositionColor> Triangle = {
    {{0, 0, 0}, Color::Red()}, {{1, 0, 0}, Color::Green()}, {{0, 1, 0}, Color::Blue()}};
}

TEST(GraphicsDevice, DrawCallCarriesStatesEffectAndBuffers) {
    RecordingDevice r;
    GraphicsDevice& device = *r.Device;
    VertexBuffer vb(device, VertexPositionColor::GetVertexDeclaration(), 3, BufferUsage::None);
    vb.SetData(Triangle);
    IndexBuffer ib(device, IndexElementSize::SixteenBits, 3, BufferUsage::None);
    ib.SetData(std::vector<std::uint16_t>{0, 1, 2});
    BasicEffect effect(device);
    effect.World = Matrix::CreateTranslation(1, 2, 3);
    effect.VertexColorEnabled = true;
    effect.EnableDefaultLighting();
    device.BlendState = BlendState::AlphaBlend;
    device.RasterizerState = RasterizerState::CullNone;
    device.SetVertexBuffer(&vb);
    device.SetIndexBuffer(&ib);
    // Apply copies the effect's current values into the device's shader state; the draw carries
    // that copy.
    effect.CurrentTechnique()->Passes[0].Apply();
    effect.World = Matrix::Identity(); // later changes need another Apply
    // One triangle list primitive read from index 0, using the three vertices of the bound buffer.
    device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, 3, 0, 1);

    ASSERT_EQ(r.Backend->Draws.size(), 1u);
    const DrawCall& call = r.Backend->Draws[0];
    EXPECT_TRUE(call.Indexed);
    EXPECT_EQ(call.PrimitiveCount, 1);
    EXPECT_EQ(call.Blend, BlendState::AlphaBlend);
    EXPECT_EQ(call.Rasterizer.CullMode, CullMode::None);
    // The depth-stencil state was never set, so the draw carries the device default.
    EXPECT_EQ(call.DepthStencil, DepthStencilState::Default);
    // The world set before Apply, not the Identity assigned after it.
    EXPECT_EQ(call.Shader.World, Matrix::CreateTranslation(1, 2, 3));
    EXPECT_TRUE(call.Shader.LightingEnabled);
    // EnableDefaultLighting switches on lights 0 and 2 as well as lighting itself.
    EXPECT_TRUE(call.Shader.Lights[0].Enabled && call.Shader.Lights[2].Enabled);
    EXPECT_EQ(r.Backend->VertexOf<VertexPositionColor>(call, 2).Color, Color::Blue());
    EXPECT_EQ(r.Backend->IndicesOf(call), (std::vector<std::uint16_t>{0, 1, 2}));
    // DrawCallCount counts draws issued through the device: one here.
    EXPECT_EQ(device.DrawCallCount(), 1);
}

TEST(GraphicsDevice, RejectsDrawsThatCannotBeRight) {
    RecordingDevice r;
    GraphicsDevice& device = *r.Device;
    // No effect applied yet.
    EXPECT_THROW(device.DrawUserPrimitives<VertexPositionColor>(PrimitiveType::TriangleList, Triangle, 0, 1),
                 std::logic_error);
    BasicEffect effect(device);
    effect.CurrentTechnique()->Passes[0].Apply();
    // Past the end of the vertices given.
    EXPECT_THROW(device.DrawUserPrimitives<VertexPositionColor>(PrimitiveType::TriangleList, Triangle, 1, 1),
                 std::out_of_range);
    const std::vector<std::uint16_t> badIndex{0, 1, 3};
    // Index 3 points past the three vertices given, so the draw is rejected before reaching the
    // backend.
    EXPECT_THROW(device.DrawUserIndexedPrimitives<VertexPositionColor>(PrimitiveType::TriangleList, Triangle, 0, 3,
                                                                      badIndex, 0, 1),
                 std::out_of_range);
    // No buffers set.
    EXPECT_THROW(device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, 3, 0, 1), std::logic_error);
    VertexBuffer vb(device, VertexPositionColor::GetVertexDeclaration(), 3, BufferUsage::None);
    // The element type's stride must match the buffer's declaration.
    EXPECT_THROW(vb.SetData(std::vector<VertexPositionTexture>(3)), std::invalid_argument); // wrong stride
    // Four vertices do not fit a buffer created for three.
    EXPECT_THROW(vb.SetData(std::vector<VertexPositionColor>(4)), std::out_of_range);
    IndexBuffer ib(device, IndexElementSize::SixteenBits, 3, BufferUsage::None);
    device.SetVertexBuffer(&vb);
    device.SetIndexBuffer(&ib);
    // Two triangles need six indices; the index buffer holds three.
    EXPECT_THROW(device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, 3, 0, 2), std::out_of_range);
    // Zero primitives draw nothing.
    device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, 3, 0, 0);
    EXPECT_TRUE(r.Backend->Draws.empty());
}

TEST(GraphicsDevice, PrimitiveKindsCountTheirVertices) {
    struct Case { PrimitiveType type; int primitives, vertices; };
    const Case cases[] = {{PrimitiveType::TriangleList, 2, 6}, {PrimitiveType::TriangleStrip, 2, 4},
                          {PrimitiveType::LineList, 4, 8}, {PrimitiveType::LineStrip, 3, 4},
                          {PrimitiveType::TriangleList, 0, 0}};
    // List types use 3n or 2n vertices, strips n + 2 or n + 1; zero primitives need no vertices.
    for (const auto& c : cases) EXPECT_EQ(VertexCountOf(c.type, c.primitives), c.vertices);
    // 32 bytes: three floats of position, three of normal and two of texture coordinate, four
    // bytes each.
    EXPECT_EQ(VertexPositionNormalTexture::GetVertexDeclaration().VertexStride(), 32);
    // Each vertex type hands out one shared declaration, so its address is stable.
    EXPECT_EQ(&VertexPositionColor::GetVertexDeclaration(), &VertexPositionColor::GetVertexDeclaration());
}

TEST(GraphicsDevice, RenderTargetsSwitchTheViewportAndResourcesAreReleasedOnce) {
    RecordingDevice r(800, 600);
    GraphicsDevice& device = *r.Device;
    EXPECT_EQ(device.Viewport().Bounds(), Rectangle(0, 0, 800, 600));
    {
        RenderTarget2D target(device, 256, 128);
        device.SetRenderTarget(&target);
        // Binding a render target sets the viewport to the target's size.
        EXPECT_EQ(device.Viewport().Bounds(), Rectangle(0, 0, 256, 128));
        device.Clear(Color::Black());
        EXPECT_EQ(r.Backend->Clears.back().Target, target.TargetId());
        // Render targets report their rows bottom-up.
        EXPECT_TRUE(target.IsBottomUp());
        device.ResetBackBuffer(1024, 768); // the window grew while drawing off screen
        // Resizing the back buffer while a target is bound leaves the viewport on the target.
        EXPECT_EQ(device.Viewport().Bounds(), Rectangle(0, 0, 256, 128));
        // Destroying the bound target returns to the back buffer.
    }
    EXPECT_EQ(device.RenderTarget(), nullptr);
    // Once the target is gone the viewport follows the back buffer at its new 1024×768 size.
    EXPECT_EQ(device.Viewport().Bounds(), Rectangle(0, 0, 1024, 768));

    auto vb = std::make_unique<VertexBuffer>(device, VertexPosition::GetVertexDeclaration(), 4, BufferUsage::None);
    const int before = r.Backend->BuffersDeleted;
    vb->Dispose();
    vb->Dispose();
    // A second Dispose deletes nothing more on the backend.
    EXPECT_EQ(r.Backend->BuffersDeleted, before + 1);
    // A disposed buffer refuses new data.
    EXPECT_THROW(vb->SetData(std::vector<VertexPosition>(4)), std::logic_error);
    vb.reset();
    // Destroying an already disposed buffer does not delete it again.
    EXPECT_EQ(r.Backend->BuffersDeleted, before + 1);

    // What owners still hold when the device goes is released then.
    auto texture = std::make_shared<Texture2D>(device, 2, 2);
    r.Device.reset();
    // The shared_ptr keeps the texture object alive after the device is gone, but it is disposed
    // and no longer points to a device.
    EXPECT_TRUE(texture->IsDisposed());
    EXPECT_EQ(texture->GraphicsDevice(), nullptr);
}

TEST(GraphicsDevice, TexturesFromImagesArePremultipliedRowsTopFirst) {
    RecordingDevice r;
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(255, 255, 255, 0));
    image.setPixelColor(0, 1, QColor(0, 0, 255, 128));
    image.setPixelColor(1, 1, QColor(0, 255, 0, 255));
    auto texture = Texture2D::FromImage(*r.Device, image);
    const auto& bytes = r.Backend->Textures.at(texture->Id());
    // 2×2 pixels × 4 bytes = 16, stored as R, G, B, A with the top row first.
    ASSERT_EQ(bytes.size(), 16u);
    // Opaque red stays 255, 0, 0, 255; white at alpha 0 premultiplies to all zeros.
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 0, 0}));
    // The bottom-left pixel: blue 255 at alpha 128 gives 255 × 128 / 255 = 128.
    EXPECT_EQ(int(bytes[8 + 2]), 128); // blue premultiplied by half alpha
    EXPECT_EQ(int(bytes[8 + 3]), 128);
    // An empty image has no pixels to upload and is rejected.
    EXPECT_THROW(Texture2D::FromImage(*r.Device, QImage()), std::invalid_argument);
}

TEST(Effects, AlphaTestEffectCarriesItsComparisonAndBasicEffectItsSwitches) {
    RecordingDevice r;
    auto texture = std::make_shared<Texture2D>(*r.Device, 4, 4);
    AlphaTestEffect alpha(*r.Device);
    alpha.AlphaFunction = CompareFunction::Greater;
    alpha.ReferenceAlpha = 128;
    alpha.Texture = texture;
    alpha.CurrentTechnique()->Passes[0].Apply();
    // An alpha test effect sets the alpha test shader kind along with its comparison, reference
    // value and texture.
    EXPECT_EQ(r.Device->Shader().Kind, ShaderKind::AlphaTest);
    EXPECT_EQ(int(r.Device->Shader().AlphaFunction), 6);
    EXPECT_EQ(r.Device->Shader().ReferenceAlpha, 128);
    EXPECT_EQ(r.Device->Shader().Texture, texture->Id());

    BasicEffect basic(*r.Device);
    basic.TextureEnabled = true; // without a texture this is no texture
    basic.PreferPerPixelLighting = true;
    basic.Alpha = 0.25f;
    basic.CurrentTechnique()->Passes[0].Apply();
    EXPECT_FALSE(r.Device->Shader().TextureEnabled);
    // Per-pixel lighting is passed on as requested, yet lighting itself stays off until enabled.
    EXPECT_TRUE(r.Device->Shader().PerPixelLighting);
    EXPECT_FALSE(r.Device->Shader().LightingEnabled);
    EXPECT_EQ(r.Device->Shader().Alpha, 0.25f);
    basic.EnableDefaultLighting();
    basic.DirectionalLight0.Direction = {0, -2, 0};
    basic.CurrentTechnique()->Passes[0].Apply();
    // Apply normalises the direction: (0, -2, 0) becomes (0, -1, 0).
    EXPECT_EQ(r.Device->Shader().Lights[0].Direction, Vector3(0, -1, 0)); // normalised
    basic.Dispose();
    // Applying a disposed effect is a logic_error.
    EXPECT_THROW(basic.CurrentTechnique()->Passes[0].Apply(), std::logic_error);
}
