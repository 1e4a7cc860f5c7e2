/*
 * Registers the framework's built-in assets with ContentRegistry under fixed names: a checker
 * texture, a checker-textured cube, a plain box bar and an overlay font. The models are built from
 * AddBox geometry and a lit BasicEffect, each only when a ContentManager asks for it.
 */
#include "framework/content/BuiltinContent.h"

#include "framework/content/ContentManager.h"

#include <QPainter>

namespace Clavern::Scene {

namespace {

// A box with flat faces: for each face normal n, two sides s1 = (n.y, n.z,
// n.x) and s2 = n x s1; the corners n -/+ s1 -/+ s2 wind clockwise seen from
// outside (the front faces).
void AddBox(const Vector3& halfSize, std::vector<VertexPositionNormalTexture>& vertices,
            std::vector<std::uint16_t>& indices) {
    // Each face adds four vertices and six indices, so a box is 24 vertices and 36 indices.
    const Vector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vector3& n : normals) {
        // For n=(0,0,1): s1=(0,1,0) and s2=n x s1=(-1,0,0), so the first corner n-s1-s2 is
        // (1,-1,1); with half size 0.5 it becomes (0.5,-0.5,0.5).
        const Vector3 s1(n.Y, n.Z, n.X);
        const Vector3 s2 = Vector3::Cross(n, s1);
        // Indices are 16-bit and offset by the vertex count before this face, so triangles 0-1-2
        // and 0-2-3 name this face's own corners.
        const auto b = std::uint16_t(vertices.size());
        for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(std::uint16_t(b + k));
        vertices.push_back({(n - s1 - s2) * halfSize, n, {1, 1}});
        vertices.push_back({(n - s1 + s2) * halfSize, n, {0, 1}});
        vertices.push_back({(n + s1 + s2) * halfSize, n, {0, 0}});
        vertices.push_back({(n + s1 - s2) * halfSize, n, {1, 0}});
    }
}

QImage CheckerImage() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QColor a(0xe8, 0xe2, 0xd0), b(0x3a, 0x5f, 0x9e);
    // A 4 by 4 grid of 16-pixel squares, dark where x+y is odd, framed afterwards by a 2-pixel
    // border.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) painter.fillRect(x * 16, y * 16, 16, 16, (x + y) % 2 ? b : a);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x28), 2));
    painter.drawRect(1, 1, 62, 62);
    return image;
}

} // namespace

void RegisterBuiltinContent() {
    ContentRegistry::RegisterTexture("Textures/Checker", CheckerImage);

    ContentRegistry::RegisterModel("Models/Cube", [](GraphicsDevice& device) {
        std::vector<VertexPositionNormalTexture> vertices;
        std::vector<std::uint16_t> indices;
        // A half size of 0.5 gives a cube of side 1; the note bar below uses 50, a box 100 units
        // wide.
        AddBox(Vector3(0.5f), vertices, indices);
        auto effect = std::make_shared<BasicEffect>(device);
        effect->EnableDefaultLighting();
        effect->PreferPerPixelLighting = true;
        effect->TextureEnabled = true;
        effect->Texture = Texture2D::FromImage(device, CheckerImage());
        ModelBuilder builder(device);
        builder.AddBone("Root", -1, Matrix::Identity());
        builder.AddMesh("Cube", 0, vertices, indices, effect);
        return builder.Build();
    });

    ContentRegistry::RegisterModel("Models/NoteBar", [](GraphicsDevice& device) {
        std::vector<VertexPositionNormalTexture> vertices;
        std::vector<std::uint16_t> indices;
        AddBox(Vector3(50), vertices, indices);
        auto effect = std::make_shared<BasicEffect>(device);
        effect->EnableDefaultLighting();
        ModelBuilder builder(device);
        builder.AddBone("Root", -1, Matrix::Identity());
        builder.AddMesh("Bar", 0, vertices, indices, effect);
        return builder.Build();
    });

    ContentRegistry::RegisterFont("Fonts/Overlay", [](GraphicsDevice& device) {
        const std::string path = DejaVuSansPath();
        // Without the font file the load fails with this message; ContentManager passes it on
        // unchanged.
        if (path.empty()) throw ContentLoadException("font DejaVu Sans is not installed (package fonts-dejavu-core)");
        return SpriteFont::FromFile(device, QString::fromStdString(path), 20);
    });
}

} // namespace Clavern::Scene
