// What the 3D keyboard draws, read back from the recording backend: the
// order of the parts, the options that leave parts out, key poses and
// colours, the lights of the case, and the dampers' cached bones.

#include "KeyboardFixture.h"

#include <map>

using namespace Clavern::Scene;
using ClavernTest::KeyboardFixture;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.At(r, c), b.At(r, c), tolerance) << r << "," << c;
}

struct DrawingFixture : KeyboardFixture {
    std::map<std::uint32_t, std::string> names; // vertex buffer -> model name

    void SetUp() override {
        KeyboardFixture::SetUp();
        for (const std::string& name : PianoAssets::AllModels())
            for (const ModelMesh& mesh : Load(name)->Meshes)
                names[mesh.MeshParts.at(0).VertexBuffer->Id()] = name;
    }
    std::shared_ptr<Clavern::Scene::Model> Load(const std::string& name) {
        return game.Content().Load<Clavern::Scene::Model>(name);
    }
    // The models drawn, one entry per draw call.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> drawn;
        for (const DrawCall& call : backend->Draws) {
            auto it = names.find(call.VertexBuffer);
            drawn.push_back(it != names.end() ? it->second : call.Primitive == PrimitiveType::LineList ? "lines" : "batch");
        }
        return drawn;
    }
    // Every draw of one model, in order.
    std::vector<const DrawCall*> DrawsOf(const std::string& name) const {
        std::vector<const DrawCall*> draws;
        for (const DrawCall& call : backend->Draws) {
            auto it = names.find(call.VertexBuffer);
            if (it != names.end() && it->second == name) draws.push_back(&call);
        }
        return draws;
    }
    // The batched draws whose copies have that many vertices in all.
    std::vector<const DrawCall*> Batches(int vertexCount) const {
        std::vector<const DrawCall*> draws;
        for (const DrawCall& call : backend->Draws)
            if (!names.contains(call.VertexBuffer) && call.VertexCount == vertexCount) draws.push_back(&call);
        return draws;
    }
    int Triangles(const std::string& name, std::size_t mesh = 0) {
        return int(PianoContent::Build(name).Meshes.at(mesh).Indices.size() / 3);
    }
    int Vertices(const std::string& name, std::size_t mesh = 0) {
        return int(PianoContent::Build(name).Meshes.at(mesh).Vertices.size());
    }
    std::vector<std::string> Expected(const std::vector<std::string>& models) {
        std::vector<std::string> draws;
        for (const std::string& name : models)
            for (std::size_t i = 0; i < Load(name)->Meshes.size(); ++i) draws.push_back(name);
        return draws;
    }
};

std::string KeyName(int k) { return PianoAssets::Numbered(PianoAssets::Key, k + 1); }
std::string StringOf(int k) { return PianoAssets::Numbered(PianoAssets::StringGroup, k < 20 ? 1 : k < 35 ? 2 : k < 53 ? 3 : k < 71 ? 4 : 5); }
std::string HammerOf(int k) { return PianoAssets::Numbered(PianoAssets::HammerGroup, k < 20 ? 1 : k < 53 ? 2 : k < 71 ? 3 : 4); }

} // namespace

TEST_F(DrawingFixture, AFrameDrawsEveryPartInItsOrder) {
    DrawAt(1.0);
    using namespace PianoAssets;
    // Nearest first: the white and the black keys, then the strings in one
    // batch per string model; the case; hammers and dampers in batches; the
    // body parts, the extra part, the pedals and the caster cups.
    std::vector<std::string> expected(2 + 5, "batch");
    const auto cabinet = Expected({CabinetA, CabinetB, CabinetBody, Base, HammerBase});
    expected.insert(expected.end(), cabinet.begin(), cabinet.end());
    expected.insert(expected.end(), 4 * 2 + 1, "batch"); // hammers (head, shank) and the rest rail
    expected.insert(expected.end(), 2 + 2, "batch");     // damper heads (wood, felt), wires, levers
    const auto rest = Expected({BodyPartA, BodyPartB, ExtraPart, SoftPedal, SostenutoPedal, SustainPedal, Scaled});
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Drawn(), expected);
    for (const DrawCall& call : backend->Draws) ASSERT_EQ(call.Blend, BlendState::AlphaBlend);

    // Every copy is in its batch: 88 keys and strings, 88 hammers, 71
    // dampers with wires and levers; the rest rail, at one place for every
    // hammer, once.
    int strings = 0;
    for (int k = 0; k < 88; ++k) strings += Triangles(KeyName(k));
    for (int k = 0; k < 88; ++k) strings += Triangles(StringOf(k));
    int batched = 0;
    for (const DrawCall& call : backend->Draws)
        if (!names.contains(call.VertexBuffer) && call.Primitive == PrimitiveType::TriangleList) batched += call.PrimitiveCount;
    int hammers = 0;
    for (int k = 0; k < 88; ++k) hammers += Triangles(HammerOf(k), 0) + Triangles(HammerOf(k), 1);
    int dampers = 0;
    for (int i = 1; i <= 71; ++i) dampers += Triangles(Numbered(Damper, i), 0) + Triangles(Numbered(Damper, i), 1);
    EXPECT_EQ(batched, strings + hammers + Triangles(HammerMoving) + dampers + 71 * Triangles(DamperRow) +
                           71 * Triangles(DamperLever));
    // The two models authored in world space come out where they were made.
    ExpectNear(DrawsOf(CabinetB).at(0)->Shader.World, Matrix::Identity());
    ExpectNear(DrawsOf(BodyPartA).at(0)->Shader.World, Matrix::Identity());
}

TEST_F(DrawingFixture, OptionsLeaveOutTheCabinetAndTheOptionalParts) {
    using namespace PianoAssets;
    struct Case {
        bool hide, body, extra;
        std::vector<std::string> absent, present;
    };
    const std::vector<Case> cases = {
        {true, true, true, {CabinetA, CabinetB, CabinetBody, BodyPartA, BodyPartB}, {Base, ExtraPart}},
        {false, false, true, {BodyPartA, BodyPartB}, {CabinetA, CabinetBody, ExtraPart}},
        {false, true, false, {ExtraPart}, {BodyPartA, BodyPartB}},
    };
    for (const Case& c : cases) {
        keyboard->SetHideCabinet(c.hide);
        keyboard->ShowBodyParts = c.body;
        keyboard->ShowExtraPart = c.extra;
        DrawAt(1.0);
        for (const std::string& name : c.absent) EXPECT_TRUE(DrawsOf(name).empty()) << name << " hide " << c.hide;
        for (const std::string& name : c.present) EXPECT_FALSE(DrawsOf(name).empty()) << name << " hide " << c.hide;
    }
}

TEST_F(DrawingFixture, AKeyTiltsAboutItsPivotAndTakesItsColourOnlyWhileMoving) {
    keyboard->ShowKeyColors = true;
    keyboard->SetMark(39, 1);
    keyboard->SetMark(40, 5);
    PartState& state = PartStateRegistry::Default().Get(Keyboard3D::KeyStates, 41);
    state.Alpha = 0.5f;
    state.Offset = {0, 2, 0};
    DrawAt(1.0);
    // At rest the marked keys are drawn with the others: textured, white.
    const DrawCall* whites = &backend->Draws.at(0);
    EXPECT_TRUE(whites->Shader.TextureEnabled);
    ExpectNear(whites->Shader.DiffuseColor, Vector3::One());
    ExpectNear(whites->Shader.SpecularColor, KeyboardMaterials::SpecularWhite);
    ExpectNear(whites->Shader.EmissiveColor, Vector3(0.1f));
    // Key 41 alone, half transparent and moved by its offset.
    const DrawCall* faded = Batches(Vertices(KeyName(41))).at(0);
    EXPECT_EQ(faded->Shader.Alpha, 0.5f);
    const Vector3 v41 = PianoContent::Build(KeyName(41)).Meshes[0].Vertices[0].Position;
    ExpectNear(backend->VertexOf<VertexPositionNormalTexture>(*faded, 0).Position,
               Vector3::Transform(v41, Matrix::CreateTranslation(0, 2, 0) * KeyboardMaterials::BaseTransform()));

    keyboard->KeyDown(39, 1);
    keyboard->KeyDown(40, -1); // marked, no group: its plain grey
    keyboard->KeyDown(42, -1); // not marked: stays textured
    DrawAt(2.0);
    auto alone = [&](int key) -> const DrawCall* {
        for (const DrawCall* call : Batches(Vertices(KeyName(key))))
            if (!call->Shader.TextureEnabled) return call;
        return nullptr;
    };
    const DrawCall* down = alone(39);
    ASSERT_NE(down, nullptr);
    ExpectNear(down->Shader.DiffuseColor, Keyboard3D::FirstGroupColor);
    ASSERT_NE(alone(40), nullptr);
    ExpectNear(alone(40)->Shader.DiffuseColor, KeyboardMaterials::BlackKeyGrey);
    int untextured = 0; // key 42, pressed but not marked, keeps its texture
    for (const DrawCall& call : backend->Draws) untextured += !names.contains(call.VertexBuffer) && !call.Shader.TextureEnabled && call.Shader.Texture == 0 && call.Shader.SpecularColor == KeyboardMaterials::SpecularWhite && call.Shader.EmissiveColor == Vector3(0.1f);
    EXPECT_EQ(untextured, 2);
    // Fully down: 2.4 degrees about the horizontal axis through the pivot;
    // the front of the key went down by about 30.4 x sin 2.4 degrees.
    const MeshData source = PianoContent::Build(KeyName(39)).Meshes[0];
    const Vector3 c = source.BoundingSphere().Center;
    const Matrix pose = Matrix::CreateTranslation(-c) * Matrix::CreateRotationX(MathHelper::ToRadians(-2.4)) *
                        Matrix::CreateTranslation(c) * KeyboardMaterials::BaseTransform();
    float frontY = 0; // the highest point of the key's front end
    for (std::size_t i = 0; i < source.Vertices.size(); ++i) {
        const Vector3 drawn = backend->VertexOf<VertexPositionNormalTexture>(*down, int(i)).Position;
        ExpectNear(drawn, Vector3::Transform(source.Vertices[i].Position, pose));
        if (drawn.Z > 50) frontY = std::max(frontY, drawn.Y);
    }
    EXPECT_NEAR(frontY, 74.0f - 1.27f, 0.05f);
}

TEST_F(DrawingFixture, TheCaseLightsTurnWithTheCameraPitch) {
    struct Case {
        float pitch, z;
    };
    for (const Case c : {Case{30, -1}, Case{-40, 1}, Case{-5, 0}}) {
        KeyboardCamera pitched = camera;
        pitched.Pitch = c.pitch;
        keyboard->SetCamera(&pitched);
        DrawAt(1.0);
        for (const std::string name : {PianoAssets::CabinetBody, PianoAssets::SustainPedal}) {
            const LightParameters& light = DrawsOf(name).at(0)->Shader.Lights[0];
            EXPECT_TRUE(light.Enabled);
            ExpectNear(light.Direction, Vector3::Normalize(Vector3(-0.1889f, -0.0276f, c.z)));
        }
        // The keys keep the stock rig.
        ExpectNear(backend->Draws.at(0).Shader.Lights[0].Direction,
                   Vector3::Normalize(Vector3(-0.5265408f, -0.5735765f, -0.6275069f)));
    }
    keyboard->UseSceneLights = true;
    keyboard->SceneLights[0] = {true, {0.1464968f, -0.1974522f, -0.1210191f}};
    keyboard->SceneLights[1] = {false, {0, -1, 0}};
    DrawAt(1.0);
    const auto& lights = DrawsOf(PianoAssets::CabinetA).at(0)->Shader.Lights;
    ExpectNear(lights[0].Direction, Vector3::Normalize(Vector3(0.1464968f, -0.1974522f, -0.1210191f)));
    EXPECT_FALSE(lights[1].Enabled);
}

TEST_F(DrawingFixture, DampersAndPedalsMoveWithTheirValues) {
    DrawAt(1.0);
    keyboard->KeyDown(10, -1);
    keyboard->SetSustainPressed(true);
    DrawAt(2.0);
    // Every damper is lifted by 0.7 and glows by 0.2: one batch of 71 heads.
    const int perHead = Vertices(PianoAssets::Numbered(PianoAssets::Damper, 1));
    const DrawCall* heads = Batches(71 * perHead).at(0);
    ExpectNear(heads->Shader.EmissiveColor, Vector3(0.2f));
    for (int i : {10, 60}) {
        const MeshData source = PianoContent::Build(PianoAssets::Numbered(PianoAssets::Damper, i + 1)).Meshes[0];
        const Vector3 expected = Vector3::Transform(
            source.Vertices[0].Position, KeyboardMaterials::BaseTransform() * Matrix::CreateTranslation(0, 0.7f, 0));
        ExpectNear(backend->VertexOf<VertexPositionNormalTexture>(*heads, i * perHead).Position, expected);
    }
    const DrawCall* pedal = DrawsOf(PianoAssets::SustainPedal).at(0);
    ExpectNear(pedal->Shader.EmissiveColor, Vector3(0.12f));
    const Matrix motion = Matrix::CreateTranslation(0, 5.3f, -1.9f) * Matrix::CreateRotationX(MathHelper::ToRadians(12.5));
    ExpectNear(pedal->Shader.World, KeyboardMaterials::BaseTransform() * motion);
    ExpectNear(DrawsOf(PianoAssets::SoftPedal).at(0)->Shader.World, KeyboardMaterials::BaseTransform());
}

TEST_F(DrawingFixture, DampersReuseTheirBoneTransformsFromTheFirstDraw) {
    DrawAt(1.0);
    const std::string name = PianoAssets::Numbered(PianoAssets::Damper, 1);
    const int perHead = Vertices(name);
    const Vector3 first = backend->VertexOf<VertexPositionNormalTexture>(*Batches(71 * perHead).at(0), 0).Position;
    ExpectNear(first, Vector3::Transform(PianoContent::Build(name).Meshes[0].Vertices[0].Position,
                                         KeyboardMaterials::BaseTransform()));
    // Bones read again on every draw would show this move; the cached ones do not.
    Load(name)->Bones[0].Transform = Matrix::CreateTranslation(0, 50, 0);
    DrawAt(2.0);
    EXPECT_EQ(backend->VertexOf<VertexPositionNormalTexture>(*Batches(71 * perHead).at(0), 0).Position, first);
}

TEST_F(DrawingFixture, OutlinesAreDrawnLastWhenBoundsAreShown) {
    keyboard->ShowBounds = true;
    DrawAt(1.0);
    const std::vector<std::string> drawn = Drawn();
    ASSERT_EQ(drawn.back(), "lines");
    EXPECT_EQ(backend->Draws.back().Primitive, PrimitiveType::LineList);
    keyboard->ShowBounds = false;
    DrawAt(2.0);
    EXPECT_NE(Drawn().back(), "lines");
}

TEST_F(KeyboardFixture, EveryKeyTopAndDamperHeadLiesInItsBox) {
    DrawAt(1.0);
    for (int k = 0; k < 88; ++k) {
        const MeshData mesh = PianoContent::Build(PianoAssets::Numbered(PianoAssets::Key, k + 1)).Meshes.at(0);
        const BoundingBox box = keyboard->KeyBoxes()[std::size_t(k)];
        // The box is centred on the key, and the visible top (the highest
        // vertices in front of the fallboard) lies in its height and depth.
        EXPECT_NEAR((box.Min.X + box.Max.X) / 2, PianoLayout::KeyCentreX(k), 1e-3f) << k;
        float top = -1e9f;
        std::vector<Vector3> points;
        for (const auto& v : mesh.Vertices) {
            points.push_back(Vector3::Transform(v.Position, KeyboardMaterials::BaseTransform()));
            top = std::max(top, points.back().Y);
        }
        int checked = 0;
        for (const Vector3& p : points) {
            if (p.Y < top - 1e-3f || p.Z < PianoLayout::KeysBack) continue;
            ++checked;
            EXPECT_TRUE(p.Y >= box.Min.Y && p.Y <= box.Max.Y && p.Z >= box.Min.Z - 1e-3f && p.Z <= box.Max.Z + 1e-3f)
                << "key " << k << " top point " << p.X << "," << p.Y << "," << p.Z;
        }
        EXPECT_GE(checked, 2) << k;
    }
    for (int i = 0; i < 71; ++i) {
        const MeshData head = PianoContent::Build(PianoAssets::Numbered(PianoAssets::Damper, i + 1)).Meshes.at(0);
        const Vector3 centre = Vector3::Transform(head.Bounds().Center(), KeyboardMaterials::BaseTransform());
        EXPECT_EQ(keyboard->DamperBoxes()[std::size_t(i)].Contains(centre), ContainmentType::Contains) << i;
    }
}

TEST_F(DrawingFixture, ContentThatIsMissingOrNotLitIsRefused) {
    // A model with another kind of effect stops the frame with a cast error.
    auto cheeks = Load(PianoAssets::CabinetA);
    auto& part = cheeks->Meshes.at(0).MeshParts.at(0);
    const auto lit = part.Effect;
    part.Effect = std::make_shared<AlphaTestEffect>(game.GraphicsDevice());
    EXPECT_THROW(DrawAt(1.0), std::bad_cast);
    part.Effect = lit;

    // A missing asset stops loading with the content manager's error.
    const std::string name = PianoAssets::Numbered(PianoAssets::Damper, 71);
    ContentRegistry::RegisterModel(name, [name](GraphicsDevice&) -> std::shared_ptr<Clavern::Scene::Model> {
        throw ContentLoadException("no asset " + name);
    });
    Game other;
    Testing::RunOnRecorder(other);
    Keyboard3D second(other, &output, &recorder);
    EXPECT_THROW(second.Initialize(), ContentLoadException);
    ContentRegistry::RegisterModel(name, [name](GraphicsDevice& device) { return Upload(device, PianoContent::Build(name)); });
    other.Shutdown();
}
