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

    // The programs: the alpha-test effect's, and the basic effect's once per
    // lighting mode (0 unlit, 1 per vertex, 2 per pixel), with and without
    // a texture and vertex colours, each built when first drawn with.
    struct ProgramKey {
        bool AlphaTest = false;
        int Lighting = 0;
        bool Texture = false;
        bool VertexColor = false;
        int Index() const { return AlphaTest ? 0 : 1 + Lighting * 4 + int(Texture) * 2 + int(VertexColor); }
    };
    static constexpr int ProgramCount = 13;

    // The vertex and fragment shader sources for a program, as compiled here
    // (the version line depends on desktop GL or GLES).
    static QByteArray ShaderSource(const ProgramKey& program, bool vertex, bool gles);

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
    Program& ProgramFor(const ShaderParameters& s);
    void ApplyStates(const DrawCall& call);
    void SetUniforms(Program& p, const ShaderParameters& s);
    void BindVertices(const DrawCall& call);
    std::uint32_t SamplerFor(const SamplerState& s);

    // Deleting needs the context the objects were made in to be current.
    bool Current() const;

    QOpenGLContext* context_;
    QOpenGLExtraFunctions* gl_;
    bool gles_;
    std::unique_ptr<Program> programs_[ProgramCount];
    // What is bound, to skip binding it again; forgotten when a frame begins
    // or ends (Forget), and where other calls bind something else.
    std::uint32_t currentProgram_ = 0, boundTexture_ = 0, boundSampler_ = 0;
    bool bindingsKnown_ = false;
    struct VertexSource {
        std::uint32_t Buffer = 0;
        const VertexDeclaration* Declaration = nullptr;
        int BaseVertex = 0;
        bool operator==(const VertexSource&) const = default;
    } vertexSource_;
    bool vertexSourceKnown_ = false;
    void Forget();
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
