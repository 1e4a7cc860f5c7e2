/*
 * Implements the recording backend. Buffers, textures and render targets all take ids from one
 * counter starting at 1, so 0 is never handed out. Buffer and texture contents live as byte
 * vectors in maps keyed by that id. Binds, clears and draws are appended to public lists for tests
 * to inspect, and ReadPixels returns zero bytes of the requested size.
 */
#include "framework/graphics/RecordingBackend.h"

#include <cstring>

namespace Clavern::Scene {

// User indices are returned as they are. Otherwise the whole index buffer is read as host-order
// 16-bit values and sliced from StartIndex, taking as many values as VertexCountOf returns for the
// draw's primitive type and count.
std::vector<std::uint16_t> RecordingBackend::IndicesOf(const DrawCall& call) const {
    if (!call.UserIndices.empty()) return call.UserIndices;
    const auto& bytes = Buffers.at(call.IndexBuffer).Bytes;
    // Integer division drops a trailing odd byte.
    std::vector<std::uint16_t> all(bytes.size() / 2);
    std::memcpy(all.data(), bytes.data(), all.size() * 2);
    const int count = VertexCountOf(call.Primitive, call.PrimitiveCount);
    return {all.begin() + call.StartIndex, all.begin() + call.StartIndex + count};
}

// The new buffer is zero-filled at the requested size; the post-increment returns the current id
// and advances the shared counter.
std::uint32_t RecordingBackend::CreateBuffer(BufferKind kind, std::size_t bytes, bool dynamic) {
    Buffers[next_] = Buffer{kind, dynamic, std::vector<std::uint8_t>(bytes)};
    return next_++;
}

// The kind and discard flag are ignored; only the bytes from offset onward are overwritten, and
// at() throws std::out_of_range for an unknown id.
void RecordingBackend::SetBufferData(BufferKind, std::uint32_t id, std::size_t offset,
                                     std::span<const std::uint8_t> data, bool) {
    auto& bytes = Buffers.at(id).Bytes;
    std::memcpy(bytes.data() + offset, data.data(), data.size());
}

void RecordingBackend::DeleteBuffer(BufferKind, std::uint32_t id) {
    Buffers.erase(id);
    // The counter increases even when the id was not present.
    ++BuffersDeleted;
}

std::uint32_t RecordingBackend::CreateTexture(int width, int height) {
    // Four RGBA bytes per pixel, with size_t arithmetic so large sizes do not overflow int: 512 ×
    // 256 gives 524288 bytes.
    Textures[next_] = std::vector<std::uint8_t>(std::size_t(width) * height * 4);
    return next_++;
}

void RecordingBackend::SetTextureData(std::uint32_t id, int, int, std::span<const std::uint8_t> rgba) {
    // assign replaces the whole contents, so the stored size follows the data given, not the width
    // and height.
    Textures.at(id).assign(rgba.begin(), rgba.end());
}

void RecordingBackend::DeleteTexture(std::uint32_t id) {
    Textures.erase(id);
    ++TexturesDeleted;
}

// A render target only takes an id; nothing is stored for it.
std::uint32_t RecordingBackend::CreateRenderTarget(std::uint32_t, int, int, DepthFormat) { return next_++; }
void RecordingBackend::DeleteRenderTarget(std::uint32_t) {}

void RecordingBackend::BindRenderTarget(std::uint32_t id) {
    // The bound id is kept so that each later Clear records which target it hit; it is 0 before
    // any bind.
    bound_ = id;
    TargetsBound.push_back(id);
}

void RecordingBackend::SetViewport(const Viewport& viewport, int) { LastViewport = viewport; }

void RecordingBackend::Clear(ClearOptions options, const Vector4& color, float, int) {
    // Depth and stencil clear values are not recorded.
    Clears.push_back({options, color, bound_});
}

void RecordingBackend::Draw(const DrawCall& call) { Draws.push_back(call); }

std::vector<std::uint8_t> RecordingBackend::ReadPixels(int, int, int width, int height, int) {
    return std::vector<std::uint8_t>(std::size_t(width) * height * 4);
}

} // namespace Clavern::Scene
