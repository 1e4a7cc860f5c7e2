#pragma once
// A model: a tree of bones (each with a transform relative to its parent)
// and meshes attached to bones. A mesh has a bounding sphere in its bone's
// space and parts, each a range of a vertex and an index buffer drawn with
// its own effect.

#include "framework/graphics/Effects.h"
#include "framework/math/BoundingSphere.h"

#include <memory>
#include <string>
#include <vector>

namespace Clavern::Scene {

struct ModelBone {
    std::string Name;
    int Index = 0;
    int Parent = -1; // -1 for the root
    std::vector<int> Children;
    Matrix Transform = Matrix::Identity();
};

struct ModelMeshPart {
    std::shared_ptr<Clavern::Scene::VertexBuffer> VertexBuffer;
    std::shared_ptr<Clavern::Scene::IndexBuffer> IndexBuffer;
    int VertexOffset = 0;
    int NumVertices = 0;
    int StartIndex = 0;
    int PrimitiveCount = 0;
    std::shared_ptr<Clavern::Scene::Effect> Effect;
};

class ModelMesh {
public:
    std::string Name;
    int ParentBone = 0;
    Clavern::Scene::BoundingSphere BoundingSphere;
    std::vector<ModelMeshPart> MeshParts;

    // The distinct effects of the parts, in part order.
    std::vector<Effect*> Effects() const;
    // Every part with primitives: bind its buffers, then per pass of its
    // effect apply the pass and draw the part's triangle list.
    void Draw() const;
};

class Model {
public:
    std::vector<ModelBone> Bones;
    std::vector<ModelMesh> Meshes;

    const ModelBone& Root() const { return Bones.at(0); }
    // Bone transforms composed with their ancestors' (a bone's transform
    // followed by its parent's).
    void CopyAbsoluteBoneTransformsTo(std::vector<Matrix>& transforms) const;
    std::vector<Matrix> AbsoluteBoneTransforms() const;
    // Sets world (bone followed by world), view and projection on every
    // effect with matrices and draws every mesh.
    void Draw(const Matrix& world, const Matrix& view, const Matrix& projection) const;
    // Releases the buffers and effects.
    void Dispose();
};

// Helps generators build a model: bones, then meshes of
// position-normal-texture vertices, each mesh in its own buffers.
class ModelBuilder {
public:
    explicit ModelBuilder(GraphicsDevice& device) : device_(device) {}
    int AddBone(std::string name, int parent, const Matrix& transform);
    // A mesh with one part. Without a sphere the vertices' bounding sphere is
    // used; an authored sphere gives a centre the vertices would not (pivots).
    ModelMesh& AddMesh(std::string name, int bone, const std::vector<VertexPositionNormalTexture>& vertices,
                       const std::vector<std::uint16_t>& indices, std::shared_ptr<Effect> effect,
                       std::optional<Clavern::Scene::BoundingSphere> sphere = {});
    std::shared_ptr<Model> Build();

private:
    GraphicsDevice& device_;
    std::shared_ptr<Model> model_ = std::make_shared<Model>();
};

} // namespace Clavern::Scene
