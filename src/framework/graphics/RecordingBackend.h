#pragma once
// A graphics backend that draws nothing and keeps every call, so drawing
// code can be tested without a GPU: the draws in order (with the resolved
// states and effect parameters, and copies of user vertices), clears, render
// target switches, and the contents of buffers and textures.

#include "framework/graphics/GraphicsBackend.h"

#include <cstring>
#include <map>
#include <string>

namespace Clavern::Scene {

class RecordingBackend : public IGraphicsBackend {
public:
    struct Clear {
        ClearOptions Options;
        Vector4 Color;
        std::uint32_t Target;
    };
    struct Buffer {
        BufferKind Kind;
        bool Dynamic;
        std::vector<std::uint8_t> Bytes;
    };

    std::vector<DrawCall> Draws;
    std::vector<Clear> Clears;
    std::vector<std::uint32_t> TargetsBound;
    std::map<std::uint32_t, Buffer> Buffers;
    std::map<std::uint32_t, std::vector<std::uint8_t>> Textures;
    int BuffersDeleted = 0;
    int TexturesDeleted = 0;
    Viewport LastViewport;

    // Vertex i of a draw (counted from its base vertex; user vertices or the
    // bound buffer's bytes) as T.
    template <class T>
    T VertexOf(const DrawCall& call, int i) const {
        const std::size_t stride = std::size_t(call.Declaration->VertexStride());
        const std::uint8_t* base = call.UserVertices.empty()
                                       ? Buffers.at(call.VertexBuffer).Bytes.data() + call.BaseVertex * stride
                                       : call.UserVertices.data();
        T v;
        std::memcpy(&v, base + std::size_t(i) * stride, sizeof(T));
        return v;
    }
    std::vector<std::uint16_t> IndicesOf(const DrawCall& call) const;

    std::uint32_t CreateBuffer(BufferKind kind, std::size_t bytes, bool dynamic) override;
    void SetBufferData(BufferKind kind, std::uint32_t id, std::size_t offset, std::span<const std::uint8_t> data,
                       bool discard) override;
    void DeleteBuffer(BufferKind kind, std::uint32_t id) override;
    std::uint32_t CreateTexture(int width, int height) override;
    void SetTextureData(std::uint32_t id, int width, int height, std::span<const std::uint8_t> rgba) override;
    void DeleteTexture(std::uint32_t id) override;
    std::uint32_t CreateRenderTarget(std::uint32_t texture, int width, int height, DepthFormat depth) override;
    void DeleteRenderTarget(std::uint32_t id) override;
    void BindRenderTarget(std::uint32_t id) override;
    void SetViewport(const Viewport& viewport, int targetHeight) override;
    void Clear(ClearOptions options, const Vector4& color, float depth, int stencil) override;
    void Draw(const DrawCall& call) override;
    std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height, int targetHeight) override;

private:
    std::uint32_t next_ = 1;
    std::uint32_t bound_ = 0;
};

} // namespace Clavern::Scene
