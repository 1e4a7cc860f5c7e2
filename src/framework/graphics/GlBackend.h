#pragma once
// The OpenGL backend: OpenGL 3.3 core, with shaders that also compile as
// OpenGL ES 3.0. Needs a current context for its whole life.

#include "framework/graphics/GraphicsBackend.h"

#include <QOpenGLExtraFunctions>

#include <map>
#include <memory>

namespace Clavern::Scene {

class GlBackend : public IGraphicsBackend {
public:
    GlBackend();
    ~GlBackend() override;

    // The vertex and fragment shader sources for a program, as compiled here
    // (the version line depends on desktop GL or GLES).
    static QByteArray ShaderSource(bool basic, bool vertex, bool gles);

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
    void BeginFrame() override;
    void EndFrame() override;

private:
    struct Program;
    Program& ProgramFor(ShaderKind kind);
    void ApplyStates(const DrawCall& call);
    void SetUniforms(Program& p, const ShaderParameters& s);
    void BindVertices(const DrawCall& call);
    std::uint32_t SamplerFor(const SamplerState& s);

    // Deleting needs the context the objects were made in to be current.
    bool Current() const;

    QOpenGLContext* context_;
    QOpenGLExtraFunctions* gl_;
    bool gles_;
    std::unique_ptr<Program> basic_, alphaTest_;
    std::uint32_t vao_ = 0, streamVbo_ = 0, streamIbo_ = 0;
    std::size_t streamVboSize_ = 0, streamIboSize_ = 0;
    std::map<std::uint32_t, std::uint32_t> depthBuffers_;
    std::map<int, std::uint32_t> samplers_;
    std::uint32_t defaultFbo_ = 0;
    int savedVao_ = 0;
    // Cached state; reset at the start of every frame.
    bool stateValid_ = false;
    BlendState blend_;
    DepthStencilState depth_;
    RasterizerState raster_;
};

} // namespace Clavern::Scene
