/*
 * Builds small meshes on the CPU and draws them: PrimitiveMesh collects position-normal vertices
 * and 16-bit indices, Initialize uploads them and creates a lit BasicEffect, and Draw binds the
 * buffers and draws a triangle list for each effect pass. TexturedQuad and SquareMesh keep no
 * buffers and send their vertex arrays with each draw.
 */
#include "scene/PrimitiveMesh.h"

#include <string>

namespace Clavern::Scene {

const Clavern::Scene::VertexDeclaration& PositionNormalVertex::VertexDeclaration() {
    // Stride 24: the position at byte 0 and the normal at byte 12, three floats each.
    static const Clavern::Scene::VertexDeclaration declaration(
        24, {{0, VertexElementFormat::Vector3, VertexElementUsage::Position, 0},
             {12, VertexElementFormat::Vector3, VertexElementUsage::Normal, 0}});
    return declaration;
}

void PrimitiveMesh::AddVertex(const Vector3& position, const Vector3& normal) {
    vertices_.emplace_back(position, normal);
}

void PrimitiveMesh::AddIndex(int index) {
    // Checked before narrowing, since uint16_t holds at most 65535.
    if (index > 65535) throw std::out_of_range("mesh index " + std::to_string(index) + " exceeds 16 bits");
    indices_.push_back(std::uint16_t(index));
}

void PrimitiveMesh::Initialize(GraphicsDevice& device) {
    // The buffers are sized from the lists at this moment, so vertices or indices added later
    // never reach the GPU.
    vertexBuffer_ = std::make_unique<Clavern::Scene::VertexBuffer>(device, PositionNormalVertex::VertexDeclaration(),
                                                                   int(vertices_.size()), BufferUsage::None);
    vertexBuffer_->SetData(vertices_);
    indexBuffer_ = std::make_unique<Clavern::Scene::IndexBuffer>(device, IndexElementSize::SixteenBits,
                                                                 int(indices_.size()), BufferUsage::None);
    indexBuffer_->SetData(indices_);
    effect_ = std::make_unique<BasicEffect>(device);
    effect_->EnableDefaultLighting();
}

void PrimitiveMesh::Draw(Clavern::Scene::Effect& effect) {
    GraphicsDevice& device = *effect.GraphicsDevice();
    device.SetVertexBuffer(vertexBuffer_.get());
    device.SetIndexBuffer(indexBuffer_.get());
    for (EffectPass& pass : effect.CurrentTechnique()->Passes) {
        pass.Apply();
        // Every vertex may be referenced; the triangle count is the index count divided by 3, e.g.
        // the cube's 36 indices give 12 triangles.
        device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, int(vertices_.size()), 0,
                                     int(indices_.size()) / 3);
    }
}

void PrimitiveMesh::Draw(const Matrix& world, const Matrix& view, const Matrix& projection, const Color& color) {
    effect_->World = world;
    effect_->View = view;
    effect_->Projection = projection;
    effect_->DiffuseColor = color.ToVector3();
    // The colour's alpha 0..255 is mapped to 0..1, e.g. 128 gives about 0.502.
    effect_->Alpha = float(color.A) / 255.0f;
    Draw(*effect_);
}

void PrimitiveMesh::Dispose(bool disposing) {
    if (!disposing) return;
    if (vertexBuffer_) vertexBuffer_->Dispose();
    if (indexBuffer_) indexBuffer_->Dispose();
    if (effect_) effect_->Dispose();
}

CubeMesh::CubeMesh(GraphicsDevice& device, float size) {
    const Vector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vector3& n : normals) {
        // Rotating the normal's components gives a vector perpendicular to it, e.g. (0,0,1) gives
        // (0,1,0), and the cross product gives the third axis, here (-1,0,0).
        const Vector3 side1(n.Y, n.Z, n.X);
        const Vector3 side2 = Vector3::Cross(n, side1);
        // Indices are added before the face's vertices, offset from the first vertex the face will
        // get: triangles 0-1-2 and 0-2-3 for each face.
        const int b = CurrentVertex();
        for (int k : {0, 1, 2, 0, 2, 3}) AddIndex(b + k);
        // The corners lie at n plus or minus side1 and side2, scaled by size/2; e.g. size 1 puts
        // the +Z face's first corner at (0.5,-0.5,0.5).
        AddVertex((n - side1 - side2) * size / 2, n);
        AddVertex((n - side1 + side2) * size / 2, n);
        AddVertex((n + side1 + side2) * size / 2, n);
        AddVertex((n + side1 - side2) * size / 2, n);
    }
    Initialize(device);
}

TexturedQuad::TexturedQuad(GraphicsDevice& device) : device_(device), effect_(std::make_unique<AlphaTestEffect>(device)) {
    effect_->AlphaFunction = CompareFunction::Greater;
    // Pixels with alpha 128 or lower are discarded.
    effect_->ReferenceAlpha = 128;
    const Vector3 positions[4] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    for (int i = 0; i < 4; ++i) vertices_[std::size_t(i)].Position = positions[i];
}

void TexturedQuad::Draw(std::shared_ptr<Texture2D> texture, float tiling, const Matrix& world, const Matrix& view,
                        const Matrix& projection) {
    effect_->Texture = std::move(texture);
    effect_->World = world;
    effect_->View = view;
    effect_->Projection = projection;
    // Coordinates run 0..tiling across the square, e.g. tiling 2 gives 0..2 on both axes.
    vertices_[0].TextureCoordinate = {0, 0};
    vertices_[1].TextureCoordinate = {tiling, 0};
    vertices_[2].TextureCoordinate = {0, tiling};
    vertices_[3].TextureCoordinate = {tiling, tiling};
    // Only the first pass of the current technique is applied.
    effect_->CurrentTechnique()->Passes.at(0).Apply();
    device_.DrawUserPrimitives<VertexPositionTexture>(PrimitiveType::TriangleStrip, vertices_, 0, 2);
}

SquareMesh::SquareMesh(GraphicsDevice& device) : device_(device) {
    const VertexPosition a{{1, 1, 0}}, b{{-1, 1, 0}}, c{{1, -1, 0}}, d{{-1, -1, 0}};
    filled_ = {a, b, c, c, d, b};
    outline_ = {a, b, b, d, d, c, c, a};
}

void SquareMesh::DrawFilled() { device_.DrawUserPrimitives<VertexPosition>(PrimitiveType::TriangleList, filled_, 0, 2); }

void SquareMesh::DrawOutline() { device_.DrawUserPrimitives<VertexPosition>(PrimitiveType::LineList, outline_, 0, 4); }

} // namespace Clavern::Scene
