#pragma once
// Small self-made meshes of the scene: the lit vertex format, a mesh that
// collects its vertices and 16-bit indices and uploads them once, a cube, a
// textured square with alpha test and an unlit square.

#include "framework/graphics/Effects.h"

#include <memory>
#include <vector>

namespace Clavern::Scene {

// Position and normal, 24 bytes without padding.
struct PositionNormalVertex {
    Vector3 Position;
    Vector3 Normal;

    PositionNormalVertex() = default;
    PositionNormalVertex(const Vector3& position, const Vector3& normal) : Position(position), Normal(normal) {}
    static const Clavern::Scene::VertexDeclaration& VertexDeclaration();
    static const Clavern::Scene::VertexDeclaration& GetVertexDeclaration() { return VertexDeclaration(); }
};
static_assert(sizeof(PositionNormalVertex) == 24);

// A lit mesh drawn as an indexed triangle list. Subclasses add vertices and
// indices, then call Initialize once; nothing is added afterwards.
class PrimitiveMesh {
public:
    virtual ~PrimitiveMesh() = default;
    PrimitiveMesh(const PrimitiveMesh&) = delete;
    PrimitiveMesh& operator=(const PrimitiveMesh&) = delete;

    void AddVertex(const Vector3& position, const Vector3& normal);
    // Throws std::out_of_range for an index above 65535 (nothing is added).
    void AddIndex(int index);
    int CurrentVertex() const { return int(vertices_.size()); }

    // Uploads the lists into static buffers and makes the own basic effect
    // with the default lighting on.
    void Initialize(GraphicsDevice& device);
    // With any effect whose parameters the caller has set.
    void Draw(Effect& effect);
    // With the own effect: matrices, diffuse = the colour's RGB, alpha = A / 255.
    void Draw(const Matrix& world, const Matrix& view, const Matrix& projection, const Color& color);
    // Releases the buffers and the effect (each asked every time; they ignore
    // a second request).
    void Dispose() { Dispose(true); }

    const std::vector<PositionNormalVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint16_t>& Indices() const { return indices_; }
    BasicEffect* Effect() const { return effect_.get(); }
    Clavern::Scene::VertexBuffer* VertexBuffer() const { return vertexBuffer_.get(); }
    Clavern::Scene::IndexBuffer* IndexBuffer() const { return indexBuffer_.get(); }

protected:
    PrimitiveMesh() = default;
    virtual void Dispose(bool disposing);

private:
    std::vector<PositionNormalVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::unique_ptr<Clavern::Scene::VertexBuffer> vertexBuffer_;
    std::unique_ptr<Clavern::Scene::IndexBuffer> indexBuffer_;
    std::unique_ptr<BasicEffect> effect_;
};

// Axis-aligned cube centred on the origin, -size/2..+size/2; each face has
// its own four vertices and runs clockwise seen from outside.
class CubeMesh : public PrimitiveMesh {
public:
    explicit CubeMesh(GraphicsDevice& device, float size = 1.0f);
};

// The square (-1..1, -1..1, 0) with a texture through an alpha test
// (alpha greater than 128), its texture repeated `tiling` times.
class TexturedQuad {
public:
    explicit TexturedQuad(GraphicsDevice& device);
    void Draw(std::shared_ptr<Texture2D> texture, float tiling, const Matrix& world, const Matrix& view,
              const Matrix& projection);
    AlphaTestEffect& Effect() { return *effect_; }
    const std::array<VertexPositionTexture, 4>& Vertices() const { return vertices_; }

private:
    GraphicsDevice& device_;
    std::unique_ptr<AlphaTestEffect> effect_;
    std::array<VertexPositionTexture, 4> vertices_;
};

// The unlit square (-1..1, -1..1, 0), filled or outlined, drawn with the
// effect pass the caller applied. The two filled triangles wind opposite
// ways, so with culling on each side shows one half.
class SquareMesh {
public:
    explicit SquareMesh(GraphicsDevice& device);
    void DrawFilled();
    void DrawOutline();

private:
    GraphicsDevice& device_;
    std::array<VertexPosition, 6> filled_;
    std::array<VertexPosition, 8> outline_;
};

} // namespace Clavern::Scene
