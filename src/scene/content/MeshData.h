#pragma once
// Models as plain data on the CPU: meshes of position-normal-texture
// vertices with a material and an optional authored bounding sphere, built
// by small shape helpers. Upload turns them into framework models on a
// device; everything before it (geometry, spheres, picking) needs no GPU.

#include "framework/content/Model.h"
#include "framework/math/Math.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Clavern::Scene {

struct MaterialData {
    Vector3 Diffuse{1, 1, 1};
    Vector3 Specular{0.3f, 0.3f, 0.3f};
    Vector3 Emissive{0, 0, 0};
    float SpecularPower = 16;
    // Texture made on upload; none when empty.
    std::function<QImage()> Texture;
};

struct MeshData {
    std::string Name;
    std::vector<VertexPositionNormalTexture> Vertices;
    std::vector<std::uint16_t> Indices;
    MaterialData Material;
    // The sphere the model carries; the vertices' sphere when absent.
    std::optional<Clavern::Scene::BoundingSphere> Sphere;

    Clavern::Scene::BoundingSphere BoundingSphere() const;
    BoundingBox Bounds() const;

    // A triangle wound as a front face seen from the side `outward` points to.
    void AddTriangle(const VertexPositionNormalTexture& a, const VertexPositionNormalTexture& b,
                     const VertexPositionNormalTexture& c, const Vector3& outward);
    // A flat quad a-b-c-d (in order round its edge) facing `normal`, with
    // texture coordinates (0,0) (1,0) (1,1) (0,1) unless given.
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& normal,
                 std::array<Vector2, 4> uv = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)});
    // An axis-aligned box; top and front faces map the texture's width to x
    // and its height to z (top) or y (front) through the uv ranges given.
    void AddBox(const Vector3& min, const Vector3& max);
    // A solid of eight corners: bottom 0-3 and top 4-7, each round in the
    // same order (x-/z-, x+/z-, x+/z+, x-/z+); flat faces. Top texture
    // coordinates run with x and z across the top's own extent.
    void AddHexahedron(const std::array<Vector3, 8>& corners);
    // An upright prism over a closed outline in the x-z plane (any order),
    // from y0 to y1, with smooth side normals; caps optional. Convex or
    // star-shaped about the outline's mean point for the caps.
    void AddPrism(const std::vector<Vector2>& outline, float y0, float y1, bool bottomCap, bool topCap);
    // A wall along an open polyline in the x-z plane, `thickness` to the left
    // of the direction of travel, from y0 to y1, with a top cap.
    void AddWall(const std::vector<Vector2>& path, float thickness, float y0, float y1);
    // A horizontal sheet at height y between two outlines sampled at the same
    // z values (left[i].x <= right[i].x), facing up (or down).
    void AddSheet(const std::vector<Vector2>& left, const std::vector<Vector2>& right, float y, bool facingUp);
    // Rotation-free cylinder along the y axis.
    void AddCylinder(const Vector3& base, float radius, float height, int segments);
    // Every vertex (position and normal) through the matrix.
    void Transform(const Matrix& matrix);
};

struct ModelData {
    std::vector<MeshData> Meshes;
};

// A framework model of one root bone (identity) with one mesh per mesh of
// the data, each mesh of one part with its own lit basic effect.
std::shared_ptr<Model> Upload(GraphicsDevice& device, const ModelData& data);

} // namespace Clavern::Scene
