#pragma once
// Coloured 3D wireframes for debugging and the model viewer: shapes are
// collected into fixed arrays (2000 vertices, 2000 indices) and drawn as one
// indexed line list per flush. Bracket the shapes of a frame with Begin and
// End. A shape that can never fit is left out.

#include "framework/graphics/Effects.h"
#include "framework/graphics/GraphicsDevice.h"
#include "framework/math/Math.h"
#include "scene/geometry/OrientedBox.h"
#include "scene/geometry/Triangle3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace Clavern::Scene {

class LineBatch {
public:
    static constexpr int Capacity = 2000;
    // The twelve edges of a box as corner pairs, for corners numbered round
    // one face (0 to 3), then round the opposite face in the same sense.
    static constexpr std::array<std::uint16_t, 24> BoxEdges = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                                               6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};

    explicit LineBatch(GraphicsDevice& device);
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // Starts a frame: world identity, the given camera; drops anything unflushed.
    void Begin(const Matrix& view, const Matrix& projection);
    void End() { Flush(); }
    void Flush();
    // Makes room for a shape (flushing if needed); false if it can never fit.
    bool EnsureSpace(int vertexCount, int indexCount);

    // An indexed line list whose indices count from 0 within the points.
    void AddGeometry(std::span<const Vector3> points, std::span<const std::uint16_t> indices, const Color& color);
    void AddLine(const Color& color, const Vector3& start, const Vector3& end);
    void AddTriangle(const Color& color, const Vector3& a, const Vector3& b, const Vector3& c);
    void DrawTriangle(const Triangle3& triangle, const Color& color) { AddTriangle(color, triangle.V0, triangle.V1, triangle.V2); }
    void DrawRay(const Ray& ray, const Color& color, float length);
    // countA + 1 lines along b spread over a, and countB + 1 lines along a
    // spread over b, covering origin .. origin + a + b.
    void DrawGrid(const Vector3& a, const Vector3& b, const Vector3& origin, int countA, int countB, const Color& color);
    // A closed loop of 32 segments through center + a, center + b, ...
    void DrawCircle(const Vector3& center, const Vector3& a, const Vector3& b, const Color& color);
    // The sphere's outline as a circle facing the viewer.
    void DrawSphere(const BoundingSphere& sphere, const Color& color);
    void DrawBox(const BoundingBox& box, const Color& color);
    void DrawFrustum(const BoundingFrustum& frustum, const Color& color);
    void DrawOrientedBox(const OrientedBox& box, const Color& color);

    // Releases the buffers and the effect.
    void Dispose();

    // The point transformed by the matrix with division by w.
    static void TransformPerspective(const Vector3& point, const Matrix& matrix, Vector3& result);

    int VertexCount() const { return vertexCount_; }
    int IndexCount() const { return indexCount_; }
    BasicEffect& Effect() { return *effect_; }

private:
    std::unique_ptr<BasicEffect> effect_;
    std::unique_ptr<DynamicVertexBuffer> vertexBuffer_;
    std::unique_ptr<DynamicIndexBuffer> indexBuffer_;
    std::array<std::uint16_t, Capacity> indices_{};
    std::array<VertexPositionColor, Capacity> vertices_{};
    int indexCount_ = 0;
    int vertexCount_ = 0;
};

} // namespace Clavern::Scene
