/*
 * Builds and draws bone-and-mesh models. ModelBuilder collects bones, then meshes, into a model it
 * holds, giving each mesh its own vertex and index buffer; Build hands that model over and starts
 * a new empty one. Model::Draw composes each bone's transform with its ancestors'. For every mesh
 * it sets the effects' world (bone then world), view and projection, and the mesh binds its
 * buffers and draws once per effect pass. Dispose releases what the parts hold.
 */
#include "framework/content/Model.h"

#include <algorithm>

namespace Clavern::Scene {

// The linear search keeps only the first occurrence, so an effect shared by several parts is
// listed once and gets its matrices set once; parts without an effect are left out.
std::vector<Effect*> ModelMesh::Effects() const {
    std::vector<Effect*> effects;
    for (const auto& part : MeshParts)
        if (part.Effect && std::find(effects.begin(), effects.end(), part.Effect.get()) == effects.end())
            effects.push_back(part.Effect.get());
    return effects;
}

void ModelMesh::Draw() const {
    for (const ModelMeshPart& part : MeshParts) {
        // A drawn part must have a vertex buffer, because the device is taken from it.
        if (part.PrimitiveCount <= 0 || !part.Effect) continue;
        GraphicsDevice& device = *part.VertexBuffer->GraphicsDevice();
        device.SetVertexBuffer(part.VertexBuffer.get());
        device.SetIndexBuffer(part.IndexBuffer.get());
        for (EffectPass& pass : part.Effect->CurrentTechnique()->Passes) {
            pass.Apply();
            device.DrawIndexedPrimitives(PrimitiveType::TriangleList, part.VertexOffset, 0, part.NumVertices,
                                         part.StartIndex, part.PrimitiveCount);
        }
    }
}

void Model::CopyAbsoluteBoneTransformsTo(std::vector<Matrix>& transforms) const {
    // This relies on the order AddBone enforces: every parent index is below its child's, so the
    // parent's absolute transform is filled before the child needs it. Example: root R, child C,
    // grandchild G give R, C*R and G*C*R.
    transforms.resize(Bones.size());
    // Parents come before their children.
    for (std::size_t i = 0; i < Bones.size(); ++i) {
        const ModelBone& bone = Bones[i];
        transforms[i] = bone.Parent < 0 ? bone.Transform : bone.Transform * transforms[std::size_t(bone.Parent)];
    }
}

std::vector<Matrix> Model::AbsoluteBoneTransforms() const {
    std::vector<Matrix> transforms;
    CopyAbsoluteBoneTransformsTo(transforms);
    return transforms;
}

void Model::Draw(const Matrix& world, const Matrix& view, const Matrix& projection) const {
    const auto bones = AbsoluteBoneTransforms();
    for (const ModelMesh& mesh : Meshes) {
        for (Effect* effect : mesh.Effects()) {
            if (auto* matrices = dynamic_cast<IEffectMatrices*>(effect)) {
                // The matrices are set just before this mesh draws, so an effect shared between
                // meshes on different bones still draws each with its own bone.
                matrices->World = bones[std::size_t(mesh.ParentBone)] * world;
                matrices->View = view;
                matrices->Projection = projection;
            }
        }
        mesh.Draw();
    }
}

void Model::Dispose() {
    for (ModelMesh& mesh : Meshes)
        for (ModelMeshPart& part : mesh.MeshParts) {
            if (part.VertexBuffer) part.VertexBuffer->Dispose();
            if (part.IndexBuffer) part.IndexBuffer->Dispose();
            if (part.Effect) part.Effect->Dispose();
        }
}

int ModelBuilder::AddBone(std::string name, int parent, const Matrix& transform) {
    const int index = int(model_->Bones.size());
    // The first bone must be the root (negative parent), and every later bone needs an earlier
    // parent. Index 1 with parent -1 is rejected, so there is a single root; index 2 with parent 2
    // is rejected too.
    if (parent >= index || (parent < 0 && index > 0)) throw std::invalid_argument("bone parent must be an earlier bone");
    model_->Bones.push_back({std::move(name), index, parent, {}, transform});
    // Children is filled so the tree can also be walked downward from Root.
    if (parent >= 0) model_->Bones[std::size_t(parent)].Children.push_back(index);
    return index;
}

ModelMesh& ModelBuilder::AddMesh(std::string name, int bone, const std::vector<VertexPositionNormalTexture>& vertices,
                                 const std::vector<std::uint16_t>& indices, std::shared_ptr<Effect> effect,
                                 std::optional<Clavern::Scene::BoundingSphere> sphere) {
    // Bones must be added before the meshes that hang on them.
    if (bone < 0 || bone >= int(model_->Bones.size())) throw std::invalid_argument("mesh bone does not exist");
    ModelMesh mesh;
    mesh.Name = std::move(name);
    mesh.ParentBone = bone;
    if (sphere) {
        mesh.BoundingSphere = *sphere;
    } else {
        std::vector<Vector3> points;
        points.reserve(vertices.size());
        for (const auto& v : vertices) points.push_back(v.Position);
        mesh.BoundingSphere = BoundingSphere::CreateFromPoints(points);
    }
    ModelMeshPart part;
    part.VertexBuffer = std::make_shared<VertexBuffer>(device_, VertexPositionNormalTexture::GetVertexDeclaration(),
                                                       int(vertices.size()), BufferUsage::WriteOnly);
    part.VertexBuffer->SetData(vertices);
    part.IndexBuffer = std::make_shared<IndexBuffer>(device_, IndexElementSize::SixteenBits, int(indices.size()),
                                                     BufferUsage::WriteOnly);
    part.IndexBuffer->SetData(indices);
    part.NumVertices = int(vertices.size());
    // This is integer division, so indices beyond a multiple of three are never drawn; 36 indices
    // give 12 triangles.
    part.PrimitiveCount = int(indices.size() / 3);
    part.Effect = std::move(effect);
    mesh.MeshParts.push_back(std::move(part));
    model_->Meshes.push_back(std::move(mesh));
    // The reference points into Meshes; a later AddMesh may reallocate that vector, so use the
    // reference before adding another mesh.
    return model_->Meshes.back();
}

std::shared_ptr<Model> ModelBuilder::Build() {
    // Only an empty build gets here, because AddMesh requires a bone; the identity root keeps
    // Root() valid.
    if (model_->Bones.empty()) AddBone("Root", -1, Matrix::Identity());
    auto model = std::move(model_);
    // The fresh model lets the same builder build another model.
    model_ = std::make_shared<Model>();
    return model;
}

} // namespace Clavern::Scene
