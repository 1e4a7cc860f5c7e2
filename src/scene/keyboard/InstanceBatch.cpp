#include "scene/keyboard/InstanceBatch.h"

#include <algorithm>
#include <stdexcept>

namespace Clavern::Scene {

InstanceBatch::InstanceBatch(std::vector<MeshData> sources, BasicEffect& effect)
    : sources_(std::move(sources)), effect_(&effect) {}

void InstanceBatch::Draw(const std::vector<Copy>& copies) {
    vertices_.clear();
    indices_.clear();
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const Copy& copy = copies[c];
        const bool repeated = std::any_of(copies.begin(), copies.begin() + std::ptrdiff_t(c), [&](const Copy& o) {
            return o.Source == copy.Source && o.World == copy.World;
        });
        if (repeated) continue;
        const MeshData& source = sources_.at(std::size_t(copy.Source));
        const std::size_t base = vertices_.size();
        if (base + source.Vertices.size() > 65535) throw std::length_error("too many copies for 16-bit indices");
        for (const auto& v : source.Vertices)
            vertices_.push_back({Vector3::Transform(v.Position, copy.World),
                                 Vector3::Normalize(Vector3::TransformNormal(v.Normal, copy.World)),
                                 v.TextureCoordinate});
        for (std::uint16_t index : source.Indices) indices_.push_back(std::uint16_t(base + index));
    }
    if (indices_.empty()) return;
    GraphicsDevice& device = *effect_->GraphicsDevice();
    if (int(vertices_.size()) > vertexCapacity_) {
        vertexCapacity_ = int(vertices_.size());
        vertexBuffer_ = std::make_unique<DynamicVertexBuffer>(device, VertexPositionNormalTexture::GetVertexDeclaration(),
                                                              vertexCapacity_, BufferUsage::WriteOnly);
    }
    if (int(indices_.size()) > indexCapacity_) {
        indexCapacity_ = int(indices_.size());
        indexBuffer_ = std::make_unique<DynamicIndexBuffer>(device, IndexElementSize::SixteenBits, indexCapacity_,
                                                            BufferUsage::WriteOnly);
    }
    vertexBuffer_->SetData(std::span<const VertexPositionNormalTexture>(vertices_), 0, SetDataOptions::Discard);
    indexBuffer_->SetData(std::span<const std::uint16_t>(indices_), 0, SetDataOptions::Discard);
    device.SetVertexBuffer(vertexBuffer_.get());
    device.SetIndexBuffer(indexBuffer_.get());
    effect_->World = Matrix::Identity();
    for (EffectPass& pass : effect_->CurrentTechnique()->Passes) {
        pass.Apply();
        device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, int(vertices_.size()), 0,
                                     int(indices_.size() / 3));
    }
}

} // namespace Clavern::Scene
