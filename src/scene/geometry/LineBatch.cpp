/*
 * Collects coloured line segments into CPU-side vertex and 16-bit index arrays and draws them as
 * one line list through an unlit, vertex-coloured effect. Begin sets the camera matrices and
 * empties the batch. Each Add or Draw call first asks EnsureSpace, which may draw what is pending,
 * and then appends its vertices with indices offset past the ones already held. Flush uploads the
 * pending data into dynamic buffers, draws it, and empties the batch again.
 */
#include "scene/geometry/LineBatch.h"

namespace Clavern::Scene {

namespace {

// Cosine and sine of 2π/32 as 32-bit floats.
constexpr float StepCos = 0.98078525f;
// These advance (cos θ, sin θ) by one segment through a rotation, so DrawCircle needs no
// trigonometry per vertex.
constexpr float StepSin = 0.19509032f;
constexpr int CircleSegments = 32;

} // namespace

// Both buffers hold Capacity elements. With lighting and texturing off, every line shows exactly
// the colour stored in its vertices.
LineBatch::LineBatch(GraphicsDevice& device)
    : effect_(std::make_unique<BasicEffect>(device)),
      vertexBuffer_(std::make_unique<DynamicVertexBuffer>(device, VertexPositionColor::GetVertexDeclaration(), Capacity,
                                                          BufferUsage::WriteOnly)),
      indexBuffer_(std::make_unique<DynamicIndexBuffer>(device, IndexElementSize::SixteenBits, Capacity,
                                                        BufferUsage::WriteOnly)) {
    effect_->LightingEnabled = false;
    effect_->VertexColorEnabled = true;
    effect_->TextureEnabled = false;
}

LineBatch::~LineBatch() { Dispose(); }

void LineBatch::Dispose() {
    if (vertexBuffer_) vertexBuffer_->Dispose();
    if (indexBuffer_) indexBuffer_->Dispose();
    if (effect_) effect_->Dispose();
}

// Anything added since the last Flush is dropped without being drawn. An identity world means
// points are given in world space.
void LineBatch::Begin(const Matrix& view, const Matrix& projection) {
    effect_->World = Matrix::Identity();
    effect_->View = view;
    effect_->Projection = projection;
    indexCount_ = 0;
    vertexCount_ = 0;
}

// A single request larger than Capacity can never fit, so it returns false and the caller drops
// that shape. For example, at indexCount_ = Capacity − 2, a line's two indices sum to Capacity,
// which triggers a flush first.
bool LineBatch::EnsureSpace(int vertexCount, int indexCount) {
    if (vertexCount > Capacity || indexCount > Capacity) return false;
    // The indices flush before they would reach the capacity, the vertices
    // only when they would pass it.
    if (vertexCount_ + vertexCount > Capacity || indexCount_ + indexCount >= Capacity) Flush();
    return true;
}

void LineBatch::Flush() {
    // Points added with no indices are dropped here too.
    if (indexCount_ < 1) {
        indexCount_ = 0;
        vertexCount_ = 0;
        return;
    }
    auto& device = *effect_->GraphicsDevice();
    vertexBuffer_->SetData(std::span<const VertexPositionColor>(vertices_.data(), std::size_t(vertexCount_)), 0,
                           SetDataOptions::Discard);
    indexBuffer_->SetData(std::span<const std::uint16_t>(indices_.data(), std::size_t(indexCount_)), 0,
                          SetDataOptions::Discard);
    device.SetVertexBuffer(vertexBuffer_.get());
    device.SetIndexBuffer(indexBuffer_.get());
    for (auto& pass : effect_->CurrentTechnique()->Passes) {
        pass.Apply();
        // Each line uses two indices, so the primitive count is half the index count.
        device.DrawIndexedPrimitives(PrimitiveType::LineList, 0, 0, vertexCount_, 0, indexCount_ / 2);
    }
    // Unbinding keeps later draws on the device from using these buffers.
    device.SetVertexBuffer(nullptr);
    device.SetIndexBuffer(nullptr);
    indexCount_ = 0;
    vertexCount_ = 0;
}

void LineBatch::AddGeometry(std::span<const Vector3> points, std::span<const std::uint16_t> indices,
                            const Color& color) {
    if (!EnsureSpace(int(points.size()), int(indices.size()))) return;
    // Indices are written first, while vertexCount_ still marks where the points will start. Each
    // given index must therefore be below points.size().
    for (std::uint16_t index : indices) indices_[std::size_t(indexCount_++)] = std::uint16_t(vertexCount_ + index);
    for (const Vector3& point : points) vertices_[std::size_t(vertexCount_++)] = {point, color};
}

void LineBatch::AddLine(const Color& color, const Vector3& start, const Vector3& end) {
    if (!EnsureSpace(2, 2)) return;
    const auto v = std::uint16_t(vertexCount_);
    indices_[std::size_t(indexCount_++)] = v;
    indices_[std::size_t(indexCount_++)] = std::uint16_t(v + 1);
    vertices_[std::size_t(vertexCount_++)] = {start, color};
    vertices_[std::size_t(vertexCount_++)] = {end, color};
}

void LineBatch::AddTriangle(const Color& color, const Vector3& a, const Vector3& b, const Vector3& c) {
    if (!EnsureSpace(3, 6)) return;
    const auto v = std::uint16_t(vertexCount_);
    // The triangle is an outline of three edges: 0–1, 1–2 and 2–0.
    for (int k : {0, 1, 1, 2, 2, 0}) indices_[std::size_t(indexCount_++)] = std::uint16_t(v + k);
    vertices_[std::size_t(vertexCount_++)] = {a, color};
    vertices_[std::size_t(vertexCount_++)] = {b, color};
    vertices_[std::size_t(vertexCount_++)] = {c, color};
}

void LineBatch::DrawRay(const Ray& ray, const Color& color, float length) {
    AddLine(color, ray.Position, ray.Position + ray.Direction * length);
}

void LineBatch::DrawGrid(const Vector3& a, const Vector3& b, const Vector3& origin, int countA, int countB,
                         const Color& color) {
    // With a count of 0 only the line at the origin is drawn; its step is
    // never used, so it is not computed.
    Vector3 step = countA != 0 ? a / float(countA) : Vector3::Zero();
    Vector3 p = origin;
    // The countA + 1 lines run parallel to b, spaced evenly from origin to origin + a. For
    // example, countA = 4 places them at 0, ¼, ½, ¾ and 1 of a.
    for (int i = 0; i <= countA; ++i, p += step) AddLine(color, p, p + b);
    step = countB != 0 ? b / float(countB) : Vector3::Zero();
    p = origin;
    for (int j = 0; j <= countB; ++j, p += step) AddLine(color, p, p + a);
}

void LineBatch::DrawCircle(const Vector3& center, const Vector3& a, const Vector3& b, const Color& color) {
    if (!EnsureSpace(CircleSegments, CircleSegments * 2)) return;
    const int v = vertexCount_;
    for (int i = 0; i < CircleSegments; ++i) {
        indices_[std::size_t(indexCount_++)] = std::uint16_t(v + i);
        // At i = 31, (31 + 1) % 32 = 0, which closes the loop back to the first vertex.
        indices_[std::size_t(indexCount_++)] = std::uint16_t(v + (i + 1) % CircleSegments);
    }
    float c = 1.0f, s = 0.0f;
    for (int i = 0; i < CircleSegments; ++i) {
        // The point is center + a·cos θ + b·sin θ. When a and b are unequal or not perpendicular,
        // this traces an ellipse.
        vertices_[std::size_t(vertexCount_++)] = {center + a * c + b * s, color};
        const float nextC = c * StepCos - s * StepSin;
        s = c * StepSin + s * StepCos;
        c = nextC;
    }
}

void LineBatch::DrawSphere(const BoundingSphere& sphere, const Color& color) {
    // The camera's basis: its right and up axes span the view plane.
    const Matrix m = Matrix::Invert(effect_->World * effect_->View);
    // The first two rows of the inverted view are the camera's right and up axes in world space.
    // Scaled by the radius, they give a circle facing the camera.
    const Vector3 a = Vector3(m.M11, m.M12, m.M13) * sphere.Radius;
    const Vector3 b = Vector3(m.M21, m.M22, m.M23) * sphere.Radius;
    DrawCircle(sphere.Center, a, b, color);
}

void LineBatch::DrawBox(const BoundingBox& box, const Color& color) {
    const auto corners = box.GetCorners();
    // Box, frustum and oriented box all feed their corners through the same BoxEdges index list,
    // so each GetCorners must use that list's corner order.
    AddGeometry(corners, BoxEdges, color);
}

void LineBatch::DrawFrustum(const BoundingFrustum& frustum, const Color& color) {
    AddGeometry(frustum.GetCorners(), BoxEdges, color);
}

void LineBatch::DrawOrientedBox(const OrientedBox& box, const Color& color) {
    const auto corners = box.GetCorners();
    AddGeometry(corners, BoxEdges, color);
}

// This multiplies p as a row vector by m, then divides by the resulting w to apply the perspective
// divide.
void LineBatch::TransformPerspective(const Vector3& p, const Matrix& m, Vector3& result) {
    const float w = p.X * m.M14 + p.Y * m.M24 + p.Z * m.M34 + m.M44;
    result = Vector3(p.X * m.M11 + p.Y * m.M21 + p.Z * m.M31 + m.M41, p.X * m.M12 + p.Y * m.M22 + p.Z * m.M32 + m.M42,
                     p.X * m.M13 + p.Y * m.M23 + p.Z * m.M33 + m.M43) *
             (1.0f / w);
}

} // namespace Clavern::Scene
