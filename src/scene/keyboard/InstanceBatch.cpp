/*
 * Merges many transformed copies of source meshes into one vertex and index list on the CPU and
 * draws them with one indexed call per effect pass. Draw refills the scratch vectors on each call,
 * skips repeated copies, rebases each copy's indices onto the vertices already written, then
 * uploads into the buffers of the chosen slot. Those buffers grow only when too small.
 */
#include "scene/keyboard/InstanceBatch.h"

#include <algorithm>
#include <stdexcept>

namespace Clavern::Scene {

InstanceBatch::InstanceBatch(std::vector<MeshData> sources, BasicEffect& effect)
    : sources_(std::move(sources)), effect_(&effect) {}

void InstanceBatch::Draw(const std::vector<Copy>& copies, std::size_t slot) {
    vertices_.clear();
    indices_.clear();
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const Copy& copy = copies[c];
        // Matrices are compared exactly and only earlier copies are scanned, so the first of any
        // identical run is the one kept.
        const bool repeated = std::any_of(copies.begin(), copies.begin() + std::ptrdiff_t(c), [&](const Copy& o) {
            return o.Source == copy.Source && o.World == copy.World;
        });
        if (repeated) continue;
        // at() throws std::out_of_range for a Source outside the sources.
        const MeshData& source = sources_.at(std::size_t(copy.Source));
        const std::size_t base = vertices_.size();
        // With base 65000 and a 600-vertex source the sum is 65600, so this throws before any of
        // that copy is appended.
        if (base + source.Vertices.size() > 65535) throw std::length_error("too many copies for 16-bit indices");
        // Normals take TransformNormal, which ignores translation, and are renormalised because a
        // scaled world changes their length.
        for (const auto& v : source.Vertices)
            vertices_.push_back({Vector3::Transform(v.Position, copy.World),
                                 Vector3::Normalize(Vector3::TransformNormal(v.Normal, copy.World)),
                                 v.TextureCoordinate});
        // Indices are shifted by base: a second 4-vertex quad's indices 0..3 become 4..7.
        for (std::uint16_t index : source.Indices) indices_.push_back(std::uint16_t(base + index));
    }
    // No copies, or only sources without indices, leave the slots and device state untouched.
    if (indices_.empty()) return;
    GraphicsDevice& device = *effect_->GraphicsDevice();
    if (slots_.size() <= slot) slots_.resize(slot + 1);
    Buffers& buffers = slots_[slot];
    // Buffers are replaced only when the need exceeds their capacity, so a slot keeps its largest
    // buffers and smaller draws reuse them.
    if (!buffers.Vertices || buffers.Vertices->VertexCount() < int(vertices_.size()))
        buffers.Vertices = std::make_unique<DynamicVertexBuffer>(
            device, VertexPositionNormalTexture::GetVertexDeclaration(), int(vertices_.size()), BufferUsage::WriteOnly);
    if (!buffers.Indices || buffers.Indices->IndexCount() < int(indices_.size()))
        buffers.Indices = std::make_unique<DynamicIndexBuffer>(device, IndexElementSize::SixteenBits,
                                                               int(indices_.size()), BufferUsage::WriteOnly);
    // Discard lets the driver supply fresh storage rather than wait on draws still reading this
    // buffer.
    buffers.Vertices->SetData(std::span<const VertexPositionNormalTexture>(vertices_), 0, SetDataOptions::Discard);
    buffers.Indices->SetData(std::span<const std::uint16_t>(indices_), 0, SetDataOptions::Discard);
    device.SetVertexBuffer(buffers.Vertices.get());
    device.SetIndexBuffer(buffers.Indices.get());
    // The worlds are already baked into the vertices.
    effect_->World = Matrix::Identity();
    for (EffectPass& pass : effect_->CurrentTechnique()->Passes) {
        pass.Apply();
        // For a triangle list the primitive count is the index count divided by three.
        device.DrawIndexedPrimitives(PrimitiveType::TriangleList, 0, 0, int(vertices_.size()), 0,
                                     int(indices_.size() / 3));
    }
}

} // namespace Clavern::Scene
