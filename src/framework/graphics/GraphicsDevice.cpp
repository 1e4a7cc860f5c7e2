/*
 * Implements the device's resource classes and its draw path on top of IGraphicsBackend. Each
 * resource registers with its device when it is built and creates its backend object. It checks
 * every upload against its own size and frees the backend object through Dispose. When the device
 * is destroyed, it disposes whatever is still registered. The device holds the bound render
 * target, the viewport, the bound buffers and the last applied shader parameters. Each draw checks
 * its ranges against the bound buffers, copies that state into one DrawCall, hands the call to the
 * backend and counts it, and SetShader must have been called before the first draw.
 */
#include "framework/graphics/GraphicsDevice.h"

#include <string>

namespace Clavern::Scene {

// ---- predefined states and vertex declarations ----

const BlendState BlendState::Opaque{};
// AlphaBlend keeps the source colour at weight One and scales the destination by
// InverseSourceAlpha, which fits the premultiplied pixels that textures store; NonPremultiplied
// below scales the source by its own alpha instead.
const BlendState BlendState::AlphaBlend{Blend::One, Blend::InverseSourceAlpha, Blend::One, Blend::InverseSourceAlpha};
const BlendState BlendState::Additive{Blend::SourceAlpha, Blend::One, Blend::SourceAlpha, Blend::One};
const BlendState BlendState::NonPremultiplied{Blend::SourceAlpha, Blend::InverseSourceAlpha, Blend::SourceAlpha,
                                              Blend::InverseSourceAlpha};
const DepthStencilState DepthStencilState::None{false, false, CompareFunction::LessEqual};
const DepthStencilState DepthStencilState::Default{true, true, CompareFunction::LessEqual};
const DepthStencilState DepthStencilState::DepthRead{true, false, CompareFunction::LessEqual};
const RasterizerState RasterizerState::CullNone{CullMode::None};
const RasterizerState RasterizerState::CullClockwise{CullMode::CullClockwiseFace};
const RasterizerState RasterizerState::CullCounterClockwise{CullMode::CullCounterClockwiseFace};
const SamplerState SamplerState::LinearWrap{TextureFilter::Linear, TextureAddressMode::Wrap, TextureAddressMode::Wrap};
const SamplerState SamplerState::LinearClamp{TextureFilter::Linear, TextureAddressMode::Clamp, TextureAddressMode::Clamp};
const SamplerState SamplerState::PointWrap{TextureFilter::Point, TextureAddressMode::Wrap, TextureAddressMode::Wrap};
const SamplerState SamplerState::PointClamp{TextureFilter::Point, TextureAddressMode::Clamp, TextureAddressMode::Clamp};

using F = VertexElementFormat;
using U = VertexElementUsage;

const VertexDeclaration& VertexPosition::GetVertexDeclaration() {
    static const VertexDeclaration d(12, {{0, F::Vector3, U::Position, 0}});
    return d;
}
const VertexDeclaration& VertexPositionColor::GetVertexDeclaration() {
    static const VertexDeclaration d(16, {{0, F::Vector3, U::Position, 0}, {12, F::Color, U::Color, 0}});
    return d;
}
const VertexDeclaration& VertexPositionTexture::GetVertexDeclaration() {
    static const VertexDeclaration d(20, {{0, F::Vector3, U::Position, 0}, {12, F::Vector2, U::TextureCoordinate, 0}});
    return d;
}
const VertexDeclaration& VertexPositionNormalTexture::GetVertexDeclaration() {
    // Strides are the sum of element sizes (Vector3 12 bytes, Color 4, Vector2 8), and each offset
    // is the running total before its element: 0, 12 and 24 here, giving a stride of 12+12+8 = 32.
    static const VertexDeclaration d(32, {{0, F::Vector3, U::Position, 0}, {12, F::Vector3, U::Normal, 0},
                                          {24, F::Vector2, U::TextureCoordinate, 0}});
    return d;
}
// The 4-byte Color sits between position and texture coordinate, so the coordinate starts at 16
// and the stride is 24.
const VertexDeclaration& VertexPositionColorTexture::GetVertexDeclaration() {
    static const VertexDeclaration d(24, {{0, F::Vector3, U::Position, 0}, {12, F::Color, U::Color, 0},
                                          {16, F::Vector2, U::TextureCoordinate, 0}});
    return d;
}

// Vertices or indices a draw uses for a primitive count; lists use a fixed number per primitive
// while strips share them, e.g. 2 triangles need 6 as a list but 4 as a strip, and 3 lines need 6
// as a list but 4 as a strip. Zero or negative counts give 0.
int VertexCountOf(PrimitiveType type, int primitiveCount) {
    if (primitiveCount <= 0) return 0;
    switch (type) {
    case PrimitiveType::TriangleList: return primitiveCount * 3;
    case PrimitiveType::TriangleStrip: return primitiveCount + 2;
    case PrimitiveType::LineList: return primitiveCount * 2;
    case PrimitiveType::LineStrip: return primitiveCount + 1;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

// ---- resources ----

GraphicsResource::GraphicsResource(Clavern::Scene::GraphicsDevice& device) : device_(&device) {
    // Registration lets the device find and dispose resources still alive when it is destroyed;
    // the destructor below removes the entry again.
    device.resources_.insert(this);
}

GraphicsResource::~GraphicsResource() {
    // device_ is null once the device has been destroyed, so a resource that outlives its device
    // never touches the freed set.
    if (device_) device_->resources_.erase(this);
}

void GraphicsResource::Dispose() {
    // disposed_ is set first, so a second call returns at once. ReleaseBackend is virtual and
    // reaches the override of the class whose destructor is running, which is why each derived
    // destructor calls Dispose itself.
    if (disposed_) return;
    disposed_ = true;
    if (device_) ReleaseBackend();
}

// Null after the device is gone; callers check GraphicsDevice() before using it.
IGraphicsBackend* GraphicsResource::Backend() const { return device_ ? &device_->Backend() : nullptr; }

VertexBuffer::VertexBuffer(Clavern::Scene::GraphicsDevice& device, const Clavern::Scene::VertexDeclaration& declaration,
                           int vertexCount, BufferUsage usage)
    : VertexBuffer(device, declaration, vertexCount, usage, false) {}

VertexBuffer::VertexBuffer(Clavern::Scene::GraphicsDevice& device, const Clavern::Scene::VertexDeclaration& declaration,
                           int vertexCount, BufferUsage usage, bool dynamic)
    : GraphicsResource(device), declaration_(&declaration), vertexCount_(vertexCount), usage_(usage) {
    // If this throws, the base part's destructor still runs and unregisters the object, and no
    // backend buffer exists yet.
    if (vertexCount <= 0) throw std::invalid_argument("vertex buffer needs at least one vertex");
    // Byte size is vertexCount × stride, e.g. 100 vertices of the 24-byte position-colour-texture
    // layout reserve 2400 bytes; the size_t cast keeps the product out of int.
    id_ = device.Backend().CreateBuffer(BufferKind::Vertex, std::size_t(vertexCount) * declaration.VertexStride(),
                                        dynamic);
}

// Called here rather than left to the base destructor, where ReleaseBackend would no longer reach
// this class's override.
VertexBuffer::~VertexBuffer() { Dispose(); }

void VertexBuffer::ReleaseBackend() { Backend()->DeleteBuffer(BufferKind::Vertex, id_); }

void VertexBuffer::SetBytes(std::span<const std::uint8_t> bytes, int startVertex, int count, std::size_t elementSize,
                            SetDataOptions options) {
    if (IsDisposed() || !GraphicsDevice()) throw std::logic_error("vertex buffer used after disposal");
    // The element type's size must equal the declared stride, so a vertex struct of the wrong size
    // is refused instead of being uploaded at the wrong spacing.
    if (int(elementSize) != declaration_->VertexStride())
        throw std::invalid_argument("vertex type does not match the buffer's declaration");
    // Example: a 10-vertex buffer accepts 4 vertices at startVertex 6 (6+4 = 10) but rejects them
    // at 7 (11 > 10).
    if (startVertex < 0 || startVertex + count > vertexCount_)
        throw std::out_of_range("vertex data exceeds the buffer (" + std::to_string(startVertex + count) + " > " +
                                std::to_string(vertexCount_) + ")");
    // The byte offset is startVertex × stride. Discard reaches the backend as its discard flag,
    // and any other option as false.
    Backend()->SetBufferData(BufferKind::Vertex, id_, std::size_t(startVertex) * elementSize, bytes,
                             options == SetDataOptions::Discard);
}

IndexBuffer::IndexBuffer(Clavern::Scene::GraphicsDevice& device, Clavern::Scene::IndexElementSize, int indexCount,
                         BufferUsage usage)
    : IndexBuffer(device, indexCount, usage, false) {}

IndexBuffer::IndexBuffer(Clavern::Scene::GraphicsDevice& device, int indexCount, BufferUsage, bool dynamic)
    : GraphicsResource(device), indexCount_(indexCount) {
    if (indexCount <= 0) throw std::invalid_argument("index buffer needs at least one index");
    // Indices are 16-bit, so each takes 2 bytes whatever element size the public constructor was
    // given.
    id_ = device.Backend().CreateBuffer(BufferKind::Index, std::size_t(indexCount) * 2, dynamic);
}

IndexBuffer::~IndexBuffer() { Dispose(); }

void IndexBuffer::ReleaseBackend() { Backend()->DeleteBuffer(BufferKind::Index, id_); }

void IndexBuffer::SetData(std::span<const std::uint16_t> data, int startIndex, SetDataOptions options) {
    if (IsDisposed() || !GraphicsDevice()) throw std::logic_error("index buffer used after disposal");
    if (startIndex < 0 || startIndex + int(data.size()) > indexCount_)
        throw std::out_of_range("index data exceeds the buffer");
    // Offsets are counted in indices and turned into bytes at 2 each, so startIndex 5 writes from
    // byte 10.
    Backend()->SetBufferData(BufferKind::Index, id_, std::size_t(startIndex) * 2,
                             std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size_bytes()),
                             options == SetDataOptions::Discard);
}

Texture2D::Texture2D(Clavern::Scene::GraphicsDevice& device, int width, int height)
    : GraphicsResource(device), width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("texture size must be positive");
    id_ = device.Backend().CreateTexture(width, height);
}

Texture2D::~Texture2D() { Dispose(); }

void Texture2D::ReleaseBackend() { Backend()->DeleteTexture(id_); }

void Texture2D::SetData(std::span<const Color> pixels) {
    if (IsDisposed() || !GraphicsDevice()) throw std::logic_error("texture used after disposal");
    // Exactly one Color per pixel is required, e.g. 12 for a 4×3 texture; partial updates are
    // refused.
    if (pixels.size() != std::size_t(width_) * height_) throw std::invalid_argument("texture data has the wrong size");
    // The colours go to the backend as their raw bytes, which it reads as RGBA8 rows, top row
    // first.
    Backend()->SetTextureData(id_, width_, height_,
                              std::span(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size_bytes()));
}

std::shared_ptr<Texture2D> Texture2D::FromImage(Clavern::Scene::GraphicsDevice& device, const QImage& image) {
    if (image.isNull()) throw std::invalid_argument("texture image is empty");
    // Converting to premultiplied RGBA8888 gives the byte order and alpha form the texture storage
    // expects, whatever the source format.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    auto texture = std::make_shared<Texture2D>(device, rgba.width(), rgba.height());
    std::vector<Color> pixels(std::size_t(rgba.width()) * rgba.height());
    // Copied row by row from constScanLine, so the result does not depend on the image's row
    // stride being exactly width × 4.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(&pixels[std::size_t(y) * rgba.width()], rgba.constScanLine(y), std::size_t(rgba.width()) * 4);
    texture->SetData(pixels);
    return texture;
}

RenderTarget2D::RenderTarget2D(Clavern::Scene::GraphicsDevice& device, int width, int height, bool, SurfaceFormat,
                               Clavern::Scene::DepthFormat depth)
    : Texture2D(device, width, height), depth_(depth) {
    // The Texture2D base has already created the colour texture, so the render target is built
    // around that texture's id and draws into it.
    target_ = device.Backend().CreateRenderTarget(Id(), width, height, depth);
}

RenderTarget2D::~RenderTarget2D() {
    // Unbinds itself first so the device is not left pointing at a destroyed target; skipped once
    // the device is gone.
    if (GraphicsDevice() && GraphicsDevice()->RenderTarget() == this) GraphicsDevice()->SetRenderTarget(nullptr);
    Dispose();
}

void RenderTarget2D::ReleaseBackend() {
    // The target is deleted before the texture it draws into. Both happen in the Dispose that
    // ~RenderTarget2D calls, so the later Texture2D destructor finds the object already disposed.
    Backend()->DeleteRenderTarget(target_);
    Texture2D::ReleaseBackend();
}

std::vector<Color> RenderTarget2D::GetData() {
    Clavern::Scene::GraphicsDevice* device = GraphicsDevice();
    if (IsDisposed() || !device) throw std::logic_error("render target used after disposal");
    // The bound target and viewport are saved because binding this target resets the viewport to
    // its full size. The viewport is restored last, since SetRenderTarget(previous) would
    // otherwise replace a custom one.
    RenderTarget2D* previous = device->RenderTarget();
    const Clavern::Scene::Viewport viewport = device->Viewport();
    device->SetRenderTarget(this);
    // The whole target is read. Its height goes in as targetHeight, just as SetViewport passes it,
    // for the backend's handling of top-down coordinates.
    const auto bytes = device->Backend().ReadPixels(0, 0, Width(), Height(), Height());
    device->SetRenderTarget(previous);
    device->SetViewport(viewport);
    // Four bytes per Color; a shorter read yields fewer pixels.
    std::vector<Color> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// ---- device ----

GraphicsDevice::GraphicsDevice(std::unique_ptr<IGraphicsBackend> backend, int width, int height)
    : backend_(std::move(backend)) {
    // Binds the back buffer and sets the full-size viewport, since no render target is bound yet.
    ResetBackBuffer(width, height);
}

GraphicsDevice::~GraphicsDevice() {
    // Release what the owners still hold while the backend exists; the
    // objects stay valid C++ objects with no device.
    for (GraphicsResource* r : std::set<GraphicsResource*>(resources_)) {
        r->Dispose();
        r->device_ = nullptr;
    }
    resources_.clear();
}

void GraphicsDevice::ResetBackBuffer(int width, int height) {
    presentation_.BackBufferWidth = width;
    presentation_.BackBufferHeight = height;
    // While a render target is bound, only the stored size changes; the back buffer's viewport is
    // applied at the next SetRenderTarget(nullptr).
    if (!renderTarget_) {
        backend_->BindRenderTarget(0);
        SetViewport(Clavern::Scene::Viewport(0, 0, width, height));
    }
}

int GraphicsDevice::TargetHeight() const {
    return renderTarget_ ? renderTarget_->Height() : presentation_.BackBufferHeight;
}

void GraphicsDevice::SetViewport(const Clavern::Scene::Viewport& viewport) {
    viewport_ = viewport;
    // The bound target's height travels with the viewport so the backend can place a viewport
    // measured from the top, e.g. y 100 within a 600-pixel back buffer.
    backend_->SetViewport(viewport, TargetHeight());
}

void GraphicsDevice::SetRenderTarget(RenderTarget2D* target) {
    // Only an already disposed target is refused; nullptr returns to the back buffer.
    if (target && target->IsDisposed()) throw std::logic_error("render target used after disposal");
    renderTarget_ = target;
    backend_->BindRenderTarget(target ? target->TargetId() : 0);
    // Any viewport set before is replaced by one covering the whole new target.
    if (target) SetViewport(Clavern::Scene::Viewport(0, 0, target->Width(), target->Height()));
    else SetViewport(Clavern::Scene::Viewport(0, 0, presentation_.BackBufferWidth, presentation_.BackBufferHeight));
}

void GraphicsDevice::Clear(const Color& color) {
    // Clears every buffer: colour, depth to 1 and stencil to 0.
    Clear(ClearOptions::All, color.ToVector4(), 1.0f, 0);
}

void GraphicsDevice::Clear(ClearOptions options, const Color& color, float depth, int stencil) {
    Clear(options, color.ToVector4(), depth, stencil);
}

void GraphicsDevice::Clear(ClearOptions options, const Vector4& color, float depth, int stencil) {
    backend_->Clear(options, color, depth, stencil);
}

void GraphicsDevice::CheckRange(int offset, int count, int size, const char* what) {
    // Rejects negative values and any end past size. For example, offset 4 with count 6 in a
    // buffer of 9 fails because 10 > 9, while count 0 at offset == size passes.
    if (offset < 0 || count < 0 || offset + count > size)
        throw std::out_of_range(std::string("draw reads past the end of the ") + what);
}

DrawCall GraphicsDevice::MakeCall(PrimitiveType type, int primitiveCount) const {
    // shaderSet_ is never cleared, so after the first SetShader every draw reuses the last applied
    // parameters.
    if (!shaderSet_) throw std::logic_error("draw without an applied effect pass");
    DrawCall call;
    call.Primitive = type;
    call.PrimitiveCount = primitiveCount;
    // The state is copied into the call, so later changes to the device's public state fields do
    // not alter a call already issued. Only sampler slot 0 is passed.
    call.Shader = shader_;
    call.Blend = BlendState;
    call.DepthStencil = DepthStencilState;
    call.Rasterizer = RasterizerState;
    call.Sampler = SamplerStates[0];
    return call;
}

void GraphicsDevice::DrawIndexedPrimitives(PrimitiveType type, int baseVertex, int minVertexIndex, int numVertices,
                                           int startIndex, int primitiveCount) {
    // Zero or negative counts return before any check, so they draw nothing and are not counted.
    if (primitiveCount <= 0) return;
    if (!vertexBuffer_ || vertexBuffer_->IsDisposed()) throw std::logic_error("indexed draw without a vertex buffer");
    if (!indexBuffer_ || indexBuffer_->IsDisposed()) throw std::logic_error("indexed draw without an index buffer");
    // Example: 4 triangles from startIndex 6 read 12 indices, so the index buffer needs at least
    // 18.
    CheckRange(startIndex, VertexCountOf(type, primitiveCount), indexBuffer_->IndexCount(), "index buffer");
    // Checks baseVertex + minVertexIndex + numVertices against the buffer; the index values
    // themselves are not read here.
    CheckRange(baseVertex, minVertexIndex + numVertices, vertexBuffer_->VertexCount(), "vertex buffer");
    DrawCall call = MakeCall(type, primitiveCount);
    call.VertexBuffer = vertexBuffer_->Id();
    call.Declaration = &vertexBuffer_->VertexDeclaration();
    call.BaseVertex = baseVertex;
    // The span the call may touch starts at baseVertex, so it also covers the minVertexIndex
    // vertices below the range in use.
    call.VertexCount = minVertexIndex + numVertices;
    call.Indexed = true;
    call.IndexBuffer = indexBuffer_->Id();
    call.StartIndex = startIndex;
    backend_->Draw(call);
    ++drawCalls_;
}

void GraphicsDevice::DrawPrimitives(PrimitiveType type, int startVertex, int primitiveCount) {
    if (primitiveCount <= 0) return;
    if (!vertexBuffer_ || vertexBuffer_->IsDisposed()) throw std::logic_error("draw without a vertex buffer");
    const int needed = VertexCountOf(type, primitiveCount);
    CheckRange(startVertex, needed, vertexBuffer_->VertexCount(), "vertex buffer");
    DrawCall call = MakeCall(type, primitiveCount);
    call.VertexBuffer = vertexBuffer_->Id();
    call.Declaration = &vertexBuffer_->VertexDeclaration();
    // Without indices, the draw starts at the base vertex and uses exactly needed vertices.
    call.BaseVertex = startVertex;
    call.VertexCount = needed;
    backend_->Draw(call);
    ++drawCalls_;
}

void GraphicsDevice::DrawUser(PrimitiveType type, const std::uint8_t* vertices, int vertexCount,
                              const VertexDeclaration& decl, std::span<const std::uint16_t> indices,
                              int primitiveCount) {
    if (primitiveCount <= 0) return;
    DrawCall call = MakeCall(type, primitiveCount);
    call.Declaration = &decl;
    call.VertexCount = vertexCount;
    // The vertex bytes are copied into the call, so the caller's array need not outlive Draw.
    call.UserVertices.assign(vertices, vertices + std::size_t(vertexCount) * decl.VertexStride());
    if (!indices.empty()) {
        // Every index must name one of the vertexCount vertices passed, counted from the start of
        // the copied block.
        for (std::uint16_t i : indices)
            if (i >= vertexCount) throw std::out_of_range("user index past the vertices given");
        call.Indexed = true;
        call.UserIndices.assign(indices.begin(), indices.end());
    }
    backend_->Draw(call);
    ++drawCalls_;
}

} // namespace Clavern::Scene
