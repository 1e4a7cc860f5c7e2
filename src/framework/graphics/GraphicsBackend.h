#pragma once
// What the graphics device asks of the machinery underneath: the OpenGL
// backend renders, the recording backend (tests) keeps every call. The
// device resolves state and effect parameters into one self-contained draw
// call, so a recorded call shows exactly what would have been drawn.

#include "framework/graphics/GraphicsTypes.h"
#include "framework/math/Matrix.h"
#include "framework/math/Vector4.h"
#include "framework/math/Viewport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Clavern::Scene {

enum class ShaderKind { Basic, AlphaTest, Sprite };

struct LightParameters {
    bool Enabled = false;
    Vector3 Direction;
    Vector3 DiffuseColor;
    Vector3 SpecularColor;
};

// Everything a shader program needs for one draw.
struct ShaderParameters {
    ShaderKind Kind = ShaderKind::Basic;
    Matrix World = Matrix::Identity(), View = Matrix::Identity(), Projection = Matrix::Identity();
    Vector3 DiffuseColor{1, 1, 1};
    Vector3 EmissiveColor;
    Vector3 SpecularColor{1, 1, 1};
    float SpecularPower = 16;
    Vector3 AmbientLightColor;
    float Alpha = 1;
    bool LightingEnabled = false;
    bool PerPixelLighting = false;
    bool TextureEnabled = false;
    bool VertexColorEnabled = false;
    std::array<LightParameters, 3> Lights{};
    std::uint32_t Texture = 0;      // backend texture id, 0 = none
    bool TextureBottomUp = false;   // render-target textures are stored bottom row first
    CompareFunction AlphaFunction = CompareFunction::Greater;
    int ReferenceAlpha = 0;
};

struct DrawCall {
    PrimitiveType Primitive = PrimitiveType::TriangleList;
    int PrimitiveCount = 0;
    // Vertex source: a buffer, or user vertices copied into UserVertices.
    std::uint32_t VertexBuffer = 0;
    const VertexDeclaration* Declaration = nullptr;
    int BaseVertex = 0;  // vertex added to every index / first vertex
    int VertexCount = 0; // vertices the call may touch from BaseVertex
    std::vector<std::uint8_t> UserVertices;
    // Index source (16-bit): a buffer, or user indices; none for DrawPrimitives.
    bool Indexed = false;
    std::uint32_t IndexBuffer = 0;
    int StartIndex = 0;
    std::vector<std::uint16_t> UserIndices;
    ShaderParameters Shader;
    BlendState Blend;
    DepthStencilState DepthStencil;
    RasterizerState Rasterizer;
    SamplerState Sampler;
};

enum class BufferKind { Vertex, Index };

class IGraphicsBackend {
public:
    virtual ~IGraphicsBackend() = default;
    virtual std::uint32_t CreateBuffer(BufferKind kind, std::size_t bytes, bool dynamic) = 0;
    virtual void SetBufferData(BufferKind kind, std::uint32_t id, std::size_t offset, std::span<const std::uint8_t> data,
                               bool discard) = 0;
    virtual void DeleteBuffer(BufferKind kind, std::uint32_t id) = 0;
    // RGBA8 textures; pixels are rows top first, premultiplied.
    virtual std::uint32_t CreateTexture(int width, int height) = 0;
    virtual void SetTextureData(std::uint32_t id, int width, int height, std::span<const std::uint8_t> rgba) = 0;
    virtual void DeleteTexture(std::uint32_t id) = 0;
    // Off-screen target drawing into the texture; returns its id.
    virtual std::uint32_t CreateRenderTarget(std::uint32_t texture, int width, int height, DepthFormat depth) = 0;
    virtual void DeleteRenderTarget(std::uint32_t id) = 0;
    // 0 = the back buffer.
    virtual void BindRenderTarget(std::uint32_t id) = 0;
    // Viewport in pixels with y down from the top of the bound target.
    virtual void SetViewport(const Viewport& viewport, int targetHeight) = 0;
    virtual void Clear(ClearOptions options, const Vector4& color, float depth, int stencil) = 0;
    virtual void Draw(const DrawCall& call) = 0;
    // Pixels of the bound target, rows top first, RGBA8.
    virtual std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height, int targetHeight) = 0;
    // Frame brackets: the backend saves and restores what the host expects.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
};

} // namespace Clavern::Scene
