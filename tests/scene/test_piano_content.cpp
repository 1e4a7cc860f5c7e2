// The piano made in code, checked on the CPU: every name builds and loads,
// faces point outwards, keys keep a piano's proportions, and later octaves
// repeat the first.

#include "framework/RecordingDevice.h"
#include "scene/content/PianoContent.h"
#include "scene/keyboard/Keyboard3D.h"
#include "utilities/MathHelpers.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;

namespace {

// Moves every vertex position through KeyboardMaterials::BaseTransform and boxes the results, so
// the sizes checked below are in scene units rather than raw mesh coordinates.
BoundingBox WorldBounds(const MeshData& mesh) {
    std::vector<Vector3> points;
    for (const auto& v : mesh.Vertices) points.push_back(Vector3::Transform(v.Position, KeyboardMaterials::BaseTransform()));
    return BoundingBox::CreateFromPoints(points);
}

// Keys are counted from 0 here, but PianoAssets::Numbered is given key + 1, so key 0 is asset
// number 1 and key 87 is number 88. Only the first mesh of the built content is kept.
MeshData KeyMesh(int key) { return PianoContent::Build(PianoAssets::Numbered(PianoAssets::Key, key + 1)).Meshes.at(0); }

} // namespace

// RegisterPianoContent has to run before the game loads anything. Each of the 24 + 88 + 71 = 183
// names must load through the content manager with at least one mesh, triangles in its first part,
// and a BasicEffect on that part.
TEST(PianoContent, EveryNameLoadsThroughTheContentManagerAndOthersFail) {
    RegisterPianoContent();
    Game game;
    Testing::RunOnRecorder(game);
    const auto names = PianoAssets::AllModels();
    EXPECT_EQ(names.size(), 24u + 88u + 71u);
    for (const std::string& name : names) {
        auto model = game.Content().Load<Model>(name);
        ASSERT_FALSE(model->Meshes.empty()) << name;
        for (const ModelMesh& mesh : model->Meshes) {
            EXPECT_GT(mesh.MeshParts.at(0).PrimitiveCount, 0) << name;
            EXPECT_NE(dynamic_cast<BasicEffect*>(mesh.MeshParts.at(0).Effect.get()), nullptr) << name;
        }
    }
    // Asset numbers start at 1, so 89 is one past the 88 keys and 0 is below the range. Through
    // the content manager both fail as ContentLoadException.
    EXPECT_THROW(game.Content().Load<Model>("Piano/Key89"), ContentLoadException);
    EXPECT_THROW(game.Content().Load<Model>("Piano/Damper0"), ContentLoadException);
    // Given straight to Build, a name with no number, or with characters after the number, is
    // rejected as std::invalid_argument.
    EXPECT_THROW(PianoContent::Build("Piano/Key"), std::invalid_argument);
    EXPECT_THROW(PianoContent::Build("Piano/Key1x"), std::invalid_argument);
    game.Shutdown();
}

TEST(PianoContent, EveryFaceIsWoundToBeSeenFromTheSideItsNormalPointsTo) {
    // Front faces run clockwise on screen: seen along -n the edges' cross
    // product points away from the viewer, against the normal.
    for (const std::string& name : PianoAssets::AllModels()) {
        for (const MeshData& mesh : PianoContent::Build(name).Meshes) {
            // Indices are 16-bit, so a mesh with more than 65535 vertices could not be addressed.
            ASSERT_LE(mesh.Vertices.size(), 65535u) << name;
            for (std::size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
                const auto& a = mesh.Vertices[mesh.Indices[i]];
                const auto& b = mesh.Vertices[mesh.Indices[i + 1]];
                const auto& c = mesh.Vertices[mesh.Indices[i + 2]];
                const Vector3 cross = Vector3::Cross(b.Position - a.Position, c.Position - a.Position);
                // A triangle with almost no area has no reliable direction, so it is skipped
                // rather than judged.
                if (cross.Length() < 1e-6f) continue;
                // The three vertex normals are summed so the result does not rest on one vertex.
                // The sum must point against the cross product.
                ASSERT_LT(Vector3::Dot(cross, a.Normal + b.Normal + c.Normal), 0.0f)
                    << name << " mesh " << mesh.Name << " triangle " << i / 3;
            }
        }
    }
}

// Key 39 is middle C and key 40 is the black key above it; the routing tests map note 60 to key
// 39. Example: 2.26 units × 9.8 mm ≈ 22 mm of white key.
TEST(PianoContent, KeysHaveAPianosProportions) {
    // One scene unit is about 9.8 mm: an octave of 16.99 is 166 mm.
    const BoundingBox c4 = WorldBounds(KeyMesh(39)), cs4 = WorldBounds(KeyMesh(40));
    EXPECT_NEAR(c4.Max.X - c4.Min.X, 2.26f, 1e-3f) << "white key about 22 mm wide";
    // The length is measured from PianoLayout::KeysBack to the key's front, not over the whole
    // key.
    EXPECT_NEAR(c4.Max.Z - PianoLayout::KeysBack, 15.4f, 1e-3f) << "about 150 mm of white key in view";
    EXPECT_NEAR(c4.Max.Y, 74.0f, 1e-3f) << "white keys 725 mm above the floor";
    EXPECT_NEAR(cs4.Max.X - cs4.Min.X, 1.1f, 1e-3f) << "black key about 11 mm wide";
    EXPECT_NEAR(cs4.Max.Y - c4.Max.Y, 1.2f, 1e-3f) << "black keys raised about 12 mm";
    EXPECT_NEAR(c4.Max.Z - cs4.Max.Z, 5.9f, 1e-3f) << "black keys end about 58 mm behind the white fronts";
    // Neighbouring white keys 2.4 apart, leaving a thin gap.
    for (int key : {3, 5, 7, 8, 10, 12, 14}) {
        // Only white keys are listed. Each box centre must lie on PianoLayout::KeyCentreX.
        const BoundingBox w = WorldBounds(KeyMesh(key));
        EXPECT_NEAR((w.Min.X + w.Max.X) / 2, PianoLayout::KeyCentreX(key), 1e-3f);
    }
    // With centres 2.4 apart and keys 2.26 wide, a 0.14-unit gap (about 1.4 mm) is left between
    // white keys.
    EXPECT_NEAR(PianoLayout::KeyCentreX(5) - PianoLayout::KeyCentreX(3), 2.4f, 1e-5f);
    // The first and last key centres mirror each other, which puts the keyboard's middle at x = 0.
    EXPECT_NEAR(PianoLayout::KeyCentreX(87) + PianoLayout::KeyCentreX(0), 0.0f, 1e-3f) << "centred on x = 0";
}

// The bounding-sphere centre is the key's pivot. Example: key 40 has key % 12 = 4 and octave 40 /
// 12 = 3, so its X must be key 4's X + 3 × 16.99 = +50.97, with Y and Z unchanged.
TEST(PianoContent, KeyPivotsAreTheSphereCentresAndLaterOctavesRepeatTheFirst) {
    const Matrix base = KeyboardMaterials::BaseTransform();
    for (int key = 0; key < 88; ++key) {
        const MeshData mesh = KeyMesh(key);
        const Vector3 pivot = Vector3::Transform(mesh.BoundingSphere().Center, base);
        const Vector3 first = Vector3::Transform(KeyMesh(key % 12).BoundingSphere().Center, base);
        EXPECT_NEAR(pivot.X, first.X + 16.99f * float(key / 12), 1e-3f) << key;
        EXPECT_NEAR(pivot.Y, first.Y, 1e-5f);
        EXPECT_NEAR(pivot.Z, first.Z, 1e-3f);
        // Z depends only on colour: black keys pivot at BlackPivotZ and white keys at WhitePivotZ.
        EXPECT_NEAR(pivot.Z, Clavern::MathHelpers::IsBlackKey(key) ? PianoLayout::BlackPivotZ : PianoLayout::WhitePivotZ,
                    1e-3f);
    }
    // The shapes repeat too, but for A0 and C8, which have no black
    // neighbour below or above and keep their full width at the back.
    for (int key = 1; key < 87; ++key) {
        // The comparison is with the second octave (keys 12 to 23), not the first, because key 0
        // has a different shape. These are raw mesh coordinates. For key 25 the match is key 13
        // with shift 16.99, and key 25 lies 16.99 lower in X, so later octaves sit at smaller raw
        // X. For keys 1 to 11 the shift is −16.99.
        const MeshData mesh = KeyMesh(key), same = KeyMesh(12 + key % 12);
        const float shift = 16.99f * float(key / 12 - 1);
        // Equal vertex counts let the vertices be compared index by index. The wider 2e-3
        // tolerance allows for rounding in the repeated sums.
        ASSERT_EQ(mesh.Vertices.size(), same.Vertices.size()) << key;
        for (std::size_t i = 0; i < mesh.Vertices.size(); ++i)
            ASSERT_NEAR(mesh.Vertices[i].Position.X, same.Vertices[i].Position.X - shift, 2e-3f) << key;
    }
    // Key 12 (A1) is a full-shape key of the same note as A0. Their boxes must be equally wide
    // even though A0 differs at the back.
    const BoundingBox a0 = WorldBounds(KeyMesh(0)), a1 = WorldBounds(KeyMesh(12));
    EXPECT_NEAR(a0.Max.X - a0.Min.X, a1.Max.X - a1.Min.X, 1e-3f) << "same head width";
}
