/*
 * Builds triangle meshes on the CPU from simple shapes and uploads them as framework models. Each
 * Add method appends its own fresh vertices, sharing none with earlier calls, and consecutive
 * 16-bit indices. The winding is chosen from an outward direction, so callers may list corners in
 * either order. The larger shapes reduce to AddQuad and AddTriangle, which enforce the
 * 65535-vertex limit. Transform moves finished geometry and any authored sphere, and Upload gives
 * each mesh a lit basic effect under one identity root bone.
 */
#include "scene/content/MeshData.h"

#include <cmath>
#include <stdexcept>

namespace Clavern::Scene {

namespace {

// Unit normal of the edges a→b and a→c. A degenerate triangle, such as three collinear corners,
// has a zero cross product and falls back to straight up rather than dividing by zero. The sign
// follows the corner order, which is why AddHexahedron re-orients the result against the solid's
// centre.
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 n = Vector3::Cross(b - a, c - a);
    const float length = n.Length();
    return length > 0 ? n / length : Vector3::Up();
}

} // namespace

// An authored Sphere wins. Otherwise the sphere is fitted to the vertex positions, so it covers
// only geometry added before the call.
BoundingSphere MeshData::BoundingSphere() const {
    if (Sphere) return *Sphere;
    std::vector<Vector3> points;
    points.reserve(Vertices.size());
    for (const auto& v : Vertices) points.push_back(v.Position);
    return BoundingSphere::CreateFromPoints(points);
}

// Always fitted to the vertex positions; unlike BoundingSphere it ignores an authored Sphere.
BoundingBox MeshData::Bounds() const {
    std::vector<Vector3> points;
    points.reserve(Vertices.size());
    for (const auto& v : Vertices) points.push_back(v.Position);
    return BoundingBox::CreateFromPoints(points);
}

void MeshData::AddTriangle(const VertexPositionNormalTexture& a, const VertexPositionNormalTexture& b,
                           const VertexPositionNormalTexture& c, const Vector3& outward) {
    // Indices are 16-bit, so a mesh holds at most 65535 vertices. The check runs before anything
    // is pushed, so a call that throws leaves the mesh unchanged.
    if (Vertices.size() + 3 > 65535) throw std::length_error("mesh " + Name + " has too many vertices");
    const auto base = std::uint16_t(Vertices.size());
    Vertices.push_back(a);
    // Front faces wind clockwise on screen: the cross product of the edges
    // points away from the viewer.
    if (Vector3::Dot(Vector3::Cross(b.Position - a.Position, c.Position - a.Position), outward) > 0) {
        // Here the edges' cross product points along outward, so b and c are swapped to reverse
        // it. For example, a=(0,0,0), b=(1,0,0), c=(0,0,1) gives a cross of (0,-1,0); with outward
        // up the dot is -1, so the else branch keeps a, b, c. Whole vertices are swapped, so each
        // keeps its own normal and uv, and a zero dot keeps the given order.
        Vertices.push_back(c);
        Vertices.push_back(b);
    } else {
        Vertices.push_back(b);
        Vertices.push_back(c);
    }
    // The winding is already fixed by the push order, so the indices are always consecutive.
    Indices.insert(Indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2)});
}

void MeshData::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& normal,
                       std::array<Vector2, 4> uv) {
    // Same 65535 limit as AddTriangle, checked for all four vertices before any is added.
    if (Vertices.size() + 4 > 65535) throw std::length_error("mesh " + Name + " has too many vertices");
    const auto base = std::uint16_t(Vertices.size());
    Vertices.push_back({a, normal, uv[0]});
    Vertices.push_back({b, normal, uv[1]});
    Vertices.push_back({c, normal, uv[2]});
    Vertices.push_back({d, normal, uv[3]});
    // The quad is split along the diagonal a-c into a-b-c and a-c-d. When the cross of a→b and a→c
    // points along normal, both triangles are reversed so they wind as front faces by
    // AddTriangle's rule. The split covers the quad only if it is flat and convex.
    const bool flip = Vector3::Dot(Vector3::Cross(b - a, c - a), normal) > 0;
    if (flip)
        Indices.insert(Indices.end(), {base, std::uint16_t(base + 2), std::uint16_t(base + 1), base,
                                       std::uint16_t(base + 3), std::uint16_t(base + 2)});
    else
        Indices.insert(Indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                       std::uint16_t(base + 2), std::uint16_t(base + 3)});
}

void MeshData::AddBox(const Vector3& n, const Vector3& x) {
    // Corners are given in AddHexahedron's order: bottom at n.Y and top at x.Y, each running
    // (n.X,n.Z), (x.X,n.Z), (x.X,x.Z), (n.X,x.Z). Each box adds 24 vertices and 36 indices.
    AddHexahedron({Vector3(n.X, n.Y, n.Z), Vector3(x.X, n.Y, n.Z), Vector3(x.X, n.Y, x.Z), Vector3(n.X, n.Y, x.Z),
                   Vector3(n.X, x.Y, n.Z), Vector3(x.X, x.Y, n.Z), Vector3(x.X, x.Y, x.Z), Vector3(n.X, x.Y, x.Z)});
}

void MeshData::AddHexahedron(const std::array<Vector3, 8>& p) {
    // The mean of the corners lies inside any convex solid. A face normal that points towards it
    // is reversed, so a face's corners may be listed in either direction.
    Vector3 centre;
    for (const Vector3& v : p) centre += v;
    centre /= 8.0f;
    // Each face is its own quad with a flat normal, so edges stay hard and no vertex is shared
    // between faces.
    auto face = [&](int a, int b, int c, int d, std::array<Vector2, 4> uv) {
        Vector3 n = FaceNormal(p[a], p[b], p[c]);
        const Vector3 mid = (p[a] + p[b] + p[c] + p[d]) / 4.0f;
        if (Vector3::Dot(n, mid - centre) < 0) n = -n;
        AddQuad(p[a], p[b], p[c], p[d], n, uv);
    };
    // Top: u along x, v along z (back 0, front 1).
    face(4, 5, 6, 7, {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)});
    // The bottom face reuses the top's uv.
    face(0, 1, 2, 3, {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)});
    // Front (z+) and back (z-): u along x, v down the face, near the top's front edge.
    face(7, 6, 2, 3, {Vector2(0, 0.98f), Vector2(1, 0.98f), Vector2(1, 1), Vector2(0, 1)});
    // The back face takes the opposite strip, v 0 to 0.02, at the top's back edge. At each edge,
    // the side therefore shows the texture row found at that edge of the top.
    face(4, 5, 1, 0, {Vector2(0, 0), Vector2(1, 0), Vector2(1, 0.02f), Vector2(0, 0.02f)});
    // Sides: v along z, u at the edge.
    face(4, 7, 3, 0, {Vector2(0, 0), Vector2(0, 1), Vector2(0.02f, 1), Vector2(0.02f, 0)});
    // Mirror of the x- face, which samples u 0 to 0.02. Each side shows the two-percent strip at
    // its own edge of the top.
    face(5, 6, 2, 1, {Vector2(1, 0), Vector2(1, 1), Vector2(0.98f, 1), Vector2(0.98f, 0)});
}

void MeshData::AddPrism(const std::vector<Vector2>& outline, float y0, float y1, bool bottomCap, bool topCap) {
    const std::size_t n = outline.size();
    // Fewer than three points enclose no area, so nothing is added.
    if (n < 3) return;
    Vector2 mean;
    for (const Vector2& p : outline) mean += p;
    // The mean point orients the side normals and is the hub of each cap's fan.
    mean = mean / float(n);
    // Smooth normals at each outline point: the mean of the two edges' normals.
    std::vector<Vector3> normals(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Indices wrap with modulo, so the outline is closed: the first point's prev is the last
        // point.
        const Vector2 prev = outline[(i + n - 1) % n], here = outline[i], next = outline[(i + 1) % n];
        Vector2 t = next - prev;
        // (t.Y, 0, -t.X) is perpendicular in x-z to the central difference next − prev. For the
        // square (1,1), (-1,1), (-1,-1), (1,-1), at (1,1) t = (-1,1) − (1,-1) = (-2,2), which
        // gives (0.707, 0, 0.707), along the corner's diagonal. It points away from the mean
        // (0,0), so it is kept.
        Vector3 normal = Vector3::Normalize(Vector3(t.Y, 0, -t.X));
        // Reversed when it faces the mean, which makes the result independent of the outline's
        // direction.
        if (Vector3::Dot(normal, Vector3(here.X - mean.X, 0, here.Y - mean.Y)) < 0) normal = -normal;
        normals[i] = normal;
    }
    // For n points the sides add 6n vertices and each cap 3n; a 20-segment cylinder with both caps
    // gives 240.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vector3 a(outline[i].X, y0, outline[i].Y), b(outline[j].X, y0, outline[j].Y);
        const Vector3 c(outline[j].X, y1, outline[j].Y), d(outline[i].X, y1, outline[i].Y);
        // The two normals' sum is the segment's outward side, used only to pick the winding.
        // Vertices keep their per-point normals, so shading is smooth round the sides.
        const Vector3 outward = normals[i] + normals[j];
        AddTriangle({a, normals[i], {0, 1}}, {b, normals[j], {1, 1}}, {c, normals[j], {1, 0}}, outward);
        AddTriangle({a, normals[i], {0, 1}}, {c, normals[j], {1, 0}}, {d, normals[i], {0, 0}}, outward);
    }
    // A fan of n triangles from the mean point, correct only when every edge is visible from that
    // point. up serves as both normal and outward, so a Down cap faces down.
    auto cap = [&](float y, const Vector3& up) {
        const Vector3 centre(mean.X, y, mean.Y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            AddTriangle({centre, up, {0.5f, 0.5f}}, {Vector3(outline[i].X, y, outline[i].Y), up, {0, 0}},
                        {Vector3(outline[j].X, y, outline[j].Y), up, {1, 0}}, up);
        }
    };
    if (bottomCap) cap(y0, Vector3::Down());
    if (topCap) cap(y1, Vector3::Up());
}

void MeshData::AddWall(const std::vector<Vector2>& path, float thickness, float y0, float y1) {
    const std::size_t n = path.size();
    // A single point gives no direction, so nothing is added.
    if (n < 2) return;
    // Left of travel in the x-z plane (seen from above, y up): (-dz, dx) for
    // a direction (dx, dz) turns towards... the side given by the cross product.
    std::vector<Vector2> outer(n), inner(n);
    std::vector<Vector3> normals(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Direction of travel by central difference, one-sided at the ends: path[1] − path[0] at
        // the start and path[n-1] − path[n-2] at the end.
        const Vector2 t = path[std::min(i + 1, n - 1)] - path[i == 0 ? 0 : i - 1];
        // inner is offset along this perpendicular while outer stays on the path, so the given
        // line is one face of the wall.
        const Vector2 left = Vector2::Normalize(Vector2(t.Y, -t.X));
        outer[i] = path[i];
        inner[i] = path[i] + left * thickness;
        // The outer face's normal points away from inner; the inner face uses its negation through
        // sign −1.
        normals[i] = Vector3(-left.X, 0, -left.Y);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t j = i + 1;
        auto side = [&](const std::vector<Vector2>& line, float sign) {
            const Vector3 a(line[i].X, y0, line[i].Y), b(line[j].X, y0, line[j].Y);
            const Vector3 c(line[j].X, y1, line[j].Y), d(line[i].X, y1, line[i].Y);
            const Vector3 ni = normals[i] * sign, nj = normals[j] * sign;
            AddTriangle({a, ni, {0, 1}}, {b, nj, {1, 1}}, {c, nj, {1, 0}}, ni + nj);
            AddTriangle({a, ni, {0, 1}}, {c, nj, {1, 0}}, {d, ni, {0, 0}}, ni + nj);
        };
        side(outer, 1);
        side(inner, -1);
        // Flat top strip from outer to inner at y1; the wall gets no bottom face. Each segment
        // adds 16 vertices, and the end caps add 8 more.
        const Vector3 a(outer[i].X, y1, outer[i].Y), b(outer[j].X, y1, outer[j].Y);
        const Vector3 c(inner[j].X, y1, inner[j].Y), d(inner[i].X, y1, inner[i].Y);
        AddQuad(a, b, c, d, Vector3::Up());
    }
    // End caps.
    for (std::size_t i : {std::size_t(0), n - 1}) {
        // The cap uses the first or last segment's direction: the start cap faces back along it
        // and the end cap forward.
        const Vector2 t = path[i == 0 ? 1 : n - 1] - path[i == 0 ? 0 : n - 2];
        const Vector3 out = Vector3::Normalize(i == 0 ? Vector3(-t.X, 0, -t.Y) : Vector3(t.X, 0, t.Y));
        AddQuad(Vector3(outer[i].X, y0, outer[i].Y), Vector3(inner[i].X, y0, inner[i].Y),
                Vector3(inner[i].X, y1, inner[i].Y), Vector3(outer[i].X, y1, outer[i].Y), out);
    }
}

void MeshData::AddSheet(const std::vector<Vector2>& left, const std::vector<Vector2>& right, float y, bool facingUp) {
    const Vector3 normal = facingUp ? Vector3::Up() : Vector3::Down();
    // Rows are paired by index, and the loop stops at the shorter list, so a list with fewer than
    // two points adds nothing.
    for (std::size_t i = 0; i + 1 < left.size() && i + 1 < right.size(); ++i) {
        AddQuad(Vector3(left[i].X, y, left[i].Y), Vector3(right[i].X, y, right[i].Y),
                Vector3(right[i + 1].X, y, right[i + 1].Y), Vector3(left[i + 1].X, y, left[i + 1].Y), normal);
    }
}

void MeshData::AddCylinder(const Vector3& base, float radius, float height, int segments) {
    std::vector<Vector2> outline;
    // Points lie on a circle about base at angles 2πi/segments, computed in double. Fewer than
    // three segments make AddPrism add nothing. On a regular polygon the smooth normals point
    // straight out from the axis.
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * MathHelper::PiD * i / segments;
        outline.emplace_back(base.X + radius * float(std::cos(a)), base.Z + radius * float(std::sin(a)));
    }
    AddPrism(outline, base.Y, base.Y + height, true, true);
}

void MeshData::Transform(const Matrix& matrix) {
    // Positions take the full matrix. Normals go through TransformNormal and are renormalized,
    // since scaling changes their length. Winding is left as built, so it stays front-facing only
    // under matrices without a mirror.
    for (auto& v : Vertices) {
        v.Position = Vector3::Transform(v.Position, matrix);
        v.Normal = Vector3::Normalize(Vector3::TransformNormal(v.Normal, matrix));
    }
    // An authored sphere moves with the geometry; without one, BoundingSphere refits to the moved
    // vertices.
    if (Sphere) Sphere = Sphere->Transform(matrix);
}

std::shared_ptr<Model> Upload(GraphicsDevice& device, const ModelData& data) {
    // The identity Root bone is bone 0, and every mesh below is attached to it.
    ModelBuilder builder(device);
    builder.AddBone("Root", -1, Matrix::Identity());
    for (const MeshData& mesh : data.Meshes) {
        // Each mesh gets a new effect, so meshes share no material state.
        auto effect = std::make_shared<BasicEffect>(device);
        effect->EnableDefaultLighting();
        effect->DiffuseColor = mesh.Material.Diffuse;
        effect->SpecularColor = mesh.Material.Specular;
        effect->EmissiveColor = mesh.Material.Emissive;
        effect->SpecularPower = mesh.Material.SpecularPower;
        // The texture callback runs here, once per upload, and only when it is set.
        if (mesh.Material.Texture) {
            effect->Texture = Texture2D::FromImage(device, mesh.Material.Texture());
            effect->TextureEnabled = true;
        }
        // Passes the authored sphere when present, otherwise one fitted to the vertices.
        builder.AddMesh(mesh.Name, 0, mesh.Vertices, mesh.Indices, effect, mesh.BoundingSphere());
    }
    return builder.Build();
}

} // namespace Clavern::Scene
