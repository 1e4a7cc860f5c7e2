/*
 * Declares the device and its resource types. Each resource keeps its device, its sizes and its
 * backend ids, and sits in the device's resources_ set so the device can free it on destruction.
 * The device owns the backend and holds non-owning pointers to the bound render target and
 * buffers. It also holds public pipeline-state fields and the last shader parameters, all read at
 * draw time. SetShader must come before the first draw. A bound buffer is checked for disposal
 * when drawn but is not owned, so it must stay alive while bound.
 */
#pragma once
// The graphics device: resources (vertex and index buffers, textures,
// render targets), the pipeline states, the viewport and the draw calls, over
// a backend (OpenGL, or the recording backend of the tests).

#include "framework/graphics/GraphicsBackend.h"
#include "framework/math/Rectangle.h"

#include <QImage>

#include <memory>
#include <set>
#include <span>
#include <stdexcept>

namespace Clavern::Scene {

class GraphicsDevice;

// Anything that owns backend objects. Dispose releases them (a second
// Dispose does nothing); the device disposes what is left when it goes.
class GraphicsResource {
public:
    // Registers this in device.resources_; the device must outlive the resource, or be destroyed
    // first, which nulls device_.
    explicit GraphicsResource(Clavern::Scene::GraphicsDevice& device);
    virtual ~GraphicsResource();
    GraphicsResource(const GraphicsResource&) = delete;
    GraphicsResource& operator=(const GraphicsResource&) = delete;

    Clavern::Scene::GraphicsDevice* GraphicsDevice() const { return device_; }
    bool IsDisposed() const { return disposed_; }
    // Safe to call again: a repeat call does nothing. Backend objects are freed only while a
    // device is attached.
    void Dispose();

protected:
    // Overrides free the backend objects. Each class that overrides this calls Dispose from its
    // own destructor, where the virtual call still reaches the override.
    virtual void ReleaseBackend() {}
    // Null once the device has been destroyed.
    IGraphicsBackend* Backend() const;

private:
    friend class Clavern::Scene::GraphicsDevice;
    // Cleared by the device's destructor, which is why GraphicsDevice is a friend.
    Clavern::Scene::GraphicsDevice* device_;
    bool disposed_ = false;
};

class VertexBuffer : public GraphicsResource {
public:
    VertexBuffer(Clavern::Scene::GraphicsDevice& device, const Clavern::Scene::VertexDeclaration& declaration,
                 int vertexCount, BufferUsage usage);
    ~VertexBuffer() override;
    int VertexCount() const { return vertexCount_; }
    // The declaration is held by pointer, so it must outlive the buffer; the predefined ones are
    // function-local statics.
    const Clavern::Scene::VertexDeclaration& VertexDeclaration() const { return *declaration_; }
    BufferUsage Usage() const { return usage_; }
    std::uint32_t Id() const { return id_; }

    // Any T whose size equals the stride is accepted. The count comes from the span, and
    // startVertex is measured in vertices.
    template <class T>
    void SetData(std::span<const T> data, int startVertex = 0, SetDataOptions options = SetDataOptions::None) {
        SetBytes(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size_bytes()), startVertex,
                 int(data.size()), sizeof(T), options);
    }
    template <class T>
    void SetData(const std::vector<T>& data) { SetData(std::span<const T>(data)); }

protected:
    // dynamic is passed to the backend at creation; the public constructor passes false and
    // DynamicVertexBuffer passes true.
    VertexBuffer(Clavern::Scene::GraphicsDevice& device, const Clavern::Scene::VertexDeclaration& declaration,
                 int vertexCount, BufferUsage usage, bool dynamic);
    void ReleaseBackend() override;

private:
    void SetBytes(std::span<const std::uint8_t> bytes, int startVertex, int count, std::size_t elementSize,
                  SetDataOptions options);
    const Clavern::Scene::VertexDeclaration* declaration_;
    int vertexCount_;
    BufferUsage usage_;
    std::uint32_t id_ = 0;
};

class DynamicVertexBuffer : public VertexBuffer {
public:
    DynamicVertexBuffer(Clavern::Scene::GraphicsDevice& device, const Clavern::Scene::VertexDeclaration& declaration,
                        int vertexCount, BufferUsage usage)
        : VertexBuffer(device, declaration, vertexCount, usage, true) {}
};

class IndexBuffer : public GraphicsResource {
public:
    IndexBuffer(Clavern::Scene::GraphicsDevice& device, Clavern::Scene::IndexElementSize size, int indexCount, BufferUsage usage);
    ~IndexBuffer() override;
    int IndexCount() const { return indexCount_; }
    // Always reports 16 bits, matching the 2 bytes per index used for storage.
    Clavern::Scene::IndexElementSize IndexElementSize() const { return Clavern::Scene::IndexElementSize::SixteenBits; }
    std::uint32_t Id() const { return id_; }
    // startIndex is measured in indices; the span must fit within IndexCount from there.
    void SetData(std::span<const std::uint16_t> data, int startIndex = 0, SetDataOptions options = SetDataOptions::None);
    void SetData(const std::vector<std::uint16_t>& data) { SetData(std::span<const std::uint16_t>(data)); }

protected:
    IndexBuffer(Clavern::Scene::GraphicsDevice& device, int indexCount, BufferUsage usage, bool dynamic);
    void ReleaseBackend() override;

private:
    int indexCount_;
    std::uint32_t id_ = 0;
};

class DynamicIndexBuffer : public IndexBuffer {
public:
    DynamicIndexBuffer(Clavern::Scene::GraphicsDevice& device, Clavern::Scene::IndexElementSize, int indexCount,
                       BufferUsage usage)
        : IndexBuffer(device, indexCount, usage, true) {}
};

// RGBA8 texture with premultiplied alpha; texture coordinate (0, 0) is the
// top-left pixel.
class Texture2D : public GraphicsResource {
public:
    // Throws for a non-positive size. The backend texture is created here and filled later by
    // SetData.
    Texture2D(Clavern::Scene::GraphicsDevice& device, int width, int height);
    ~Texture2D() override;
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rectangle Bounds() const { return {0, 0, width_, height_}; }
    std::uint32_t Id() const { return id_; }
    // Tells whether the backend stores this texture bottom row first, as
    // ShaderParameters.TextureBottomUp describes for render targets.
    virtual bool IsBottomUp() const { return false; }

    // width x height colours, rows top first.
    void SetData(std::span<const Color> pixels);
    // The image converted to premultiplied RGBA.
    static std::shared_ptr<Texture2D> FromImage(Clavern::Scene::GraphicsDevice& device, const QImage& image);

protected:
    void ReleaseBackend() override;

private:
    int width_, height_;
    std::uint32_t id_ = 0;
};

// Off-screen colour target (with an optional depth buffer) usable as a
// texture afterwards.
class RenderTarget2D : public Texture2D {
public:
    // With the defaults, a size alone gives a colour target with a 24-bit depth buffer.
    RenderTarget2D(Clavern::Scene::GraphicsDevice& device, int width, int height, bool mipMap = false,
                   SurfaceFormat format = SurfaceFormat::Color, Clavern::Scene::DepthFormat depth = Clavern::Scene::DepthFormat::Depth24);
    ~RenderTarget2D() override;
    std::uint32_t TargetId() const { return target_; }
    Clavern::Scene::DepthFormat DepthFormat() const { return depth_; }
    bool IsBottomUp() const override { return true; }
    // The pixels, rows top first.
    std::vector<Color> GetData();

protected:
    void ReleaseBackend() override;

private:
    // Backend render-target id, separate from the colour texture's Id().
    std::uint32_t target_ = 0;
    Clavern::Scene::DepthFormat depth_;
};

// The device changes only the back-buffer size here, through ResetBackBuffer.
struct PresentationParameters {
    int BackBufferWidth = 0;
    int BackBufferHeight = 0;
    SurfaceFormat BackBufferFormat = SurfaceFormat::Color;
    DepthFormat DepthStencilFormat = DepthFormat::Depth24Stencil8;
    Rectangle Bounds() const { return {0, 0, BackBufferWidth, BackBufferHeight}; }
};

class GraphicsDevice {
public:
    // Takes ownership of the backend and sizes the back buffer.
    GraphicsDevice(std::unique_ptr<IGraphicsBackend> backend, int backBufferWidth, int backBufferHeight);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    IGraphicsBackend& Backend() { return *backend_; }
    const Clavern::Scene::PresentationParameters& PresentationParameters() const { return presentation_; }
    // New back-buffer size (the host's window); resets the viewport when the
    // back buffer is the target.
    void ResetBackBuffer(int width, int height);

    const Clavern::Scene::Viewport& Viewport() const { return viewport_; }
    void SetViewport(const Clavern::Scene::Viewport& viewport);

    // nullptr = the back buffer. The viewport becomes the whole target.
    void SetRenderTarget(RenderTarget2D* target);
    RenderTarget2D* RenderTarget() const { return renderTarget_; }

    void Clear(const Color& color);
    void Clear(ClearOptions options, const Color& color, float depth, int stencil);
    void Clear(ClearOptions options, const Vector4& color, float depth, int stencil);

    // Public and read at each draw, so an assignment takes effect from the next draw call.
    Clavern::Scene::BlendState BlendState = Clavern::Scene::BlendState::Opaque;
    Clavern::Scene::DepthStencilState DepthStencilState = Clavern::Scene::DepthStencilState::Default;
    Clavern::Scene::RasterizerState RasterizerState = Clavern::Scene::RasterizerState::CullCounterClockwise;
    // Four slots, but draws pass only slot 0 to the backend.
    std::array<SamplerState, 4> SamplerStates{SamplerState::LinearWrap, SamplerState::LinearWrap,
                                              SamplerState::LinearWrap, SamplerState::LinearWrap};

    // Not owned. Draws throw if the buffer is null or disposed, but a buffer must be unbound
    // before it is destroyed.
    void SetVertexBuffer(VertexBuffer* buffer) { vertexBuffer_ = buffer; }
    VertexBuffer* GetVertexBuffer() const { return vertexBuffer_; }
    void SetIndexBuffer(IndexBuffer* buffer) { indexBuffer_ = buffer; }
    IndexBuffer* Indices() const { return indexBuffer_; }

    // Set by an effect pass's Apply; used by every following draw.
    void SetShader(const ShaderParameters& parameters) { shader_ = parameters; shaderSet_ = true; }
    const ShaderParameters& Shader() const { return shader_; }

    // Indexed draw from the set buffers; indices are relative to baseVertex.
    void DrawIndexedPrimitives(PrimitiveType type, int baseVertex, int minVertexIndex, int numVertices,
                               int startIndex, int primitiveCount);
    void DrawPrimitives(PrimitiveType type, int startVertex, int primitiveCount);

    // Example: a TriangleStrip of 2 primitives at vertexOffset 3 needs 4 vertices, so the span
    // must hold at least 7; only those 4 are copied.
    template <class T>
    void DrawUserPrimitives(PrimitiveType type, std::span<const T> vertices, int vertexOffset, int primitiveCount) {
        const int needed = VertexCountOf(type, primitiveCount);
        CheckRange(vertexOffset, needed, int(vertices.size()), "vertices");
        DrawUser(type, reinterpret_cast<const std::uint8_t*>(vertices.data() + vertexOffset), needed,
                 T::GetVertexDeclaration(), {}, primitiveCount);
    }
    // The index slice starts at indexOffset and holds exactly as many indices as the primitives
    // need. Its values are relative to vertexOffset and must be below numVertices.
    template <class T>
    void DrawUserIndexedPrimitives(PrimitiveType type, std::span<const T> vertices, int vertexOffset, int numVertices,
                                   std::span<const std::uint16_t> indices, int indexOffset, int primitiveCount) {
        CheckRange(vertexOffset, numVertices, int(vertices.size()), "vertices");
        const int needed = VertexCountOf(type, primitiveCount);
        CheckRange(indexOffset, needed, int(indices.size()), "indices");
        DrawUser(type, reinterpret_cast<const std::uint8_t*>(vertices.data() + vertexOffset), numVertices,
                 T::GetVertexDeclaration(), indices.subspan(indexOffset, needed), primitiveCount);
    }

    // Draw calls since the last ResetStatistics (overlay and benchmarks).
    int DrawCallCount() const { return drawCalls_; }
    void ResetStatistics() { drawCalls_ = 0; }

private:
    friend class GraphicsResource;
    static void CheckRange(int offset, int count, int size, const char* what);
    void DrawUser(PrimitiveType type, const std::uint8_t* vertices, int vertexCount, const VertexDeclaration& decl,
                  std::span<const std::uint16_t> indices, int primitiveCount);
    DrawCall MakeCall(PrimitiveType type, int primitiveCount) const;
    // Height of the bound render target, or of the back buffer when none is bound.
    int TargetHeight() const;

    // Members are destroyed after the destructor body, so the backend is still alive while the
    // remaining resources are disposed.
    std::unique_ptr<IGraphicsBackend> backend_;
    Clavern::Scene::PresentationParameters presentation_;
    Clavern::Scene::Viewport viewport_;
    RenderTarget2D* renderTarget_ = nullptr;
    VertexBuffer* vertexBuffer_ = nullptr;
    IndexBuffer* indexBuffer_ = nullptr;
    ShaderParameters shader_;
    // Never reset once set; MakeCall throws until SetShader has been called.
    bool shaderSet_ = false;
    int drawCalls_ = 0;
    // Raw pointers to every live resource created on this device.
    std::set<GraphicsResource*> resources_;
};

} // namespace Clavern::Scene
