// Content by asset name, models with bones, fonts, sprite batching and the
// game loop with its components, on the recording backend.

#include "RecordingDevice.h"

#include "framework/graphics/SpriteBatch.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::RecordingDevice;
using Clavern::Scene::Testing::RunOnRecorder;

namespace {

// A game that records what the loop does.
class ProbeGame : public Game {
public:
    // Entries arrive in the order the loop calls the overrides; Update is not logged here, so
    // counting "Draw" entries counts frames.
    std::vector<std::string> Calls;
    // One entry per Update call, holding that step's elapsed seconds, so the fixed-step test can
    // count steps and check their size.
    std::vector<double> Elapsed;
    // Kept so the shutdown test can check that content loaded through the game was disposed with
    // it.
    std::shared_ptr<Model> Cube;

protected:
    void Initialize() override {
        Calls.push_back("Initialize");
        // Calls the base so the game's own setup still runs; the loop test expects exactly one
        // Initialize, logged before LoadContent.
        Game::Initialize();
    }
    void LoadContent() override {
        Calls.push_back("LoadContent");
        // Goes through the game's content manager, which needs the device at this point; the
        // shutdown test later checks this model's vertex buffer.
        Cube = Content().Load<Model>("Models/Cube");
    }
    void Update(const GameTime& t) override {
        Elapsed.push_back(t.ElapsedSeconds());
        // The base Update drives the components: the loop test sees each enabled component's
        // Update logged in the order the components were added.
        Game::Update(t);
    }
    void Draw(const GameTime& t) override {
        Calls.push_back("Draw");
        // The base Draw draws the visible components ordered by DrawOrder, which is why B
        // (DrawOrder -1) is logged before A.
        Game::Draw(t);
    }
};

// Writes "name.Update", "name.Draw" and "name.Load" into one shared log, so a single vector shows
// how several components interleave.
class ProbeComponent : public DrawableGameComponent {
public:
    ProbeComponent(Clavern::Scene::Game& game, std::vector<std::string>& log, std::string name)
        : DrawableGameComponent(game), log_(log), name_(std::move(name)) {}
    void Update(const GameTime&) override { log_.push_back(name_ + ".Update"); }
    void Draw(const GameTime&) override { log_.push_back(name_ + ".Draw"); }

protected:
    void LoadContent() override { log_.push_back(name_ + ".Load"); }

private:
    // Refers to a vector owned by the test, which must outlive the component.
    std::vector<std::string>& log_;
    std::string name_;
};

// The device starts null, so a test can try loading before any device exists and set the device
// afterwards.
struct DeviceService : IGraphicsDeviceService {
    GraphicsDevice* Device = nullptr;
    GraphicsDevice* GetGraphicsDevice() override { return Device; }
};

} // namespace

TEST(Content, LoadsRegisteredAssetsByNameAndNamesMissingOnes) {
    RecordingDevice r;
    DeviceService service;
    // "Content" is the root folder: a texture registered as "Content/Textures/Dot" is found below
    // under the plain name "Textures/Dot".
    ContentManager content(service, "Content");
    // Before the device exists loading is a clear error too.
    EXPECT_THROW(content.Load<Model>("Models/Cube"), ContentLoadException);
    service.Device = r.Device.get();
    try {
        // An unknown name throws ContentLoadException, and its message carries the requested name.
        content.Load<Model>("Models/NoSuchThing");
        FAIL() << "expected an error";
    } catch (const ContentLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("Models/NoSuchThing"), std::string::npos);
    }
    EXPECT_THROW(content.Load<SpriteFont>("Models/Cube"), ContentLoadException); // wrong kind

    auto cube = content.Load<Model>("Models/Cube");
    EXPECT_EQ(content.Load<Model>("Models/Cube"), cube); // cached
    ASSERT_EQ(cube->Meshes.size(), 1u);
    const ModelMeshPart& part = cube->Meshes[0].MeshParts[0];
    // 24 vertices and 12 triangles: six faces with four vertices and two triangles each.
    EXPECT_EQ(part.NumVertices, 24);
    EXPECT_EQ(part.PrimitiveCount, 12);
    // sqrt(0.75) = sqrt(3 × 0.5²), the distance from the centre of a unit cube to a corner.
    EXPECT_NEAR(cube->Meshes[0].BoundingSphere.Radius, std::sqrt(0.75f), 1e-5f);
    auto* effect = dynamic_cast<BasicEffect*>(part.Effect.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->LightingEnabled && effect->TextureEnabled && effect->Texture);

    auto bar = content.Load<Model>("Models/NoteBar");
    EXPECT_NEAR(bar->Meshes[0].BoundingSphere.Radius, std::sqrt(3.0f) * 50, 1e-3f);

    // Registered under the root folder or plainly.
    ContentRegistry::RegisterTexture("Content/Textures/Dot", [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    });
    // The registration is made after the manager was built and still resolves, so lookup happens
    // at Load time.
    EXPECT_EQ(content.Load<Texture2D>("Textures/Dot")->Width(), 1);

    // Unload disposes every resource it handed out and forgets them, so the next Load of the same
    // name builds a new model.
    content.Unload();
    EXPECT_TRUE(part.VertexBuffer->IsDisposed());
    EXPECT_TRUE(part.Effect->IsDisposed());
    EXPECT_NE(content.Load<Model>("Models/Cube"), cube); // loaded afresh
}

TEST(Content, AFailingGeneratorIsAContentErrorNamingTheAsset) {
    RecordingDevice r;
    DeviceService service;
    service.Device = r.Device.get();
    // No root folder is given here, so the name is looked up as written.
    ContentManager content(service);
    // A generator that throws is wrapped by Load into ContentLoadException whose message holds
    // both the asset name and the original message.
    ContentRegistry::RegisterModel("Models/Broken", [](GraphicsDevice&) -> std::shared_ptr<Model> {
        throw std::runtime_error("no vertices");
    });
    try {
        content.Load<Model>("Models/Broken");
        FAIL() << "expected an error";
    } catch (const ContentLoadException& e) {
        EXPECT_NE(std::string(e.what()).find("Models/Broken"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("no vertices"), std::string::npos);
    }
}

TEST(Models, BonesComposeChildThenParentAndAuthoredSpheresStay) {
    RecordingDevice r;
    ModelBuilder builder(*r.Device);
    // Parent -1 marks a root bone; AddBone returns the new bone's index, used as the parent of the
    // next one.
    const int root = builder.AddBone("Root", -1, Matrix::CreateTranslation(10, 0, 0));
    const int arm = builder.AddBone("Arm", root, Matrix::CreateRotationZ(MathHelper::PiOver2));
    const int hand = builder.AddBone("Hand", arm, Matrix::CreateTranslation(1, 0, 0));
    // Parent 7 names no existing bone, so AddBone rejects it instead of building a broken
    // hierarchy.
    EXPECT_THROW(builder.AddBone("Bad", 7, Matrix::Identity()), std::invalid_argument);
    std::vector<VertexPositionNormalTexture> vertices(3);
    vertices[1].Position = {2, 0, 0};
    vertices[2].Position = {0, 2, 0};
    auto effect = std::make_shared<BasicEffect>(*r.Device);
    // An explicit sphere is kept as authored rather than computed from the vertices.
    builder.AddMesh("Pivot", hand, vertices, {0, 1, 2}, effect, BoundingSphere({5, 5, 5}, 1));
    // Without a sphere one is computed: the centre (1, 1, 0) checked below is the middle of the
    // vertices' extent, 0..2 in x and in y.
    builder.AddMesh("Plain", root, vertices, {0, 1, 2}, effect);
    auto model = builder.Build();
    EXPECT_EQ(model->Bones[1].Children, std::vector<int>{hand});
    // Each absolute transform is the bone's own matrix times its parent's absolute: hand × arm ×
    // root.
    const auto absolute = model->AbsoluteBoneTransforms();
    // The hand's origin: (1, 0, 0) turned a quarter about z, then moved by 10 in x.
    const Vector3 origin = Vector3::Transform(Vector3::Zero(), absolute[std::size_t(hand)]);
    EXPECT_NEAR(origin.X, 10, 1e-5f);
    EXPECT_NEAR(origin.Y, 1, 1e-5f);
    EXPECT_EQ(model->Meshes[0].BoundingSphere, BoundingSphere({5, 5, 5}, 1));
    EXPECT_EQ(model->Meshes[1].BoundingSphere.Center, Vector3(1, 1, 0));
    EXPECT_EQ(model->Meshes[0].Effects().size(), 1u);

    // The world given to Draw is multiplied after each mesh's absolute bone transform, as the
    // expected worlds below show.
    model->Draw(Matrix::CreateScale(2), Matrix::Identity(), Matrix::Identity());
    ASSERT_EQ(r.Backend->Draws.size(), 2u);
    // One effect shared by both meshes: each draw carries its own world.
    EXPECT_EQ(r.Backend->Draws[0].Shader.World, absolute[std::size_t(hand)] * Matrix::CreateScale(2));
    // Draws[1] is the "Plain" mesh, attached to the root bone at index 0.
    EXPECT_EQ(r.Backend->Draws[1].Shader.World, absolute[0] * Matrix::CreateScale(2));
}

TEST(SpriteFonts, OverlayFontHasGlyphsAndMeasuresLines) {
    RecordingDevice r;
    DeviceService service;
    service.Device = r.Device.get();
    ContentManager content(service);
    // A built-in font served by the content manager under this name; no file is read.
    auto font = content.Load<SpriteFont>("Fonts/Overlay");
    ASSERT_TRUE(font->HasCharacter(U'A'));
    EXPECT_TRUE(font->HasCharacter(U'°'));
    EXPECT_GT(font->LineSpacing, 15);
    const Vector2 one = font->MeasureString("60 fps");
    const Vector2 two = font->MeasureString("60 fps\n60 fps");
    EXPECT_GT(one.X, 30);
    // Several lines measure as wide as the widest line, and their heights add.
    EXPECT_EQ(two.X, one.X);
    EXPECT_EQ(two.Y, 2 * one.Y);
    // An empty string has no line, so its height is zero.
    EXPECT_EQ(font->MeasureString("").Y, 0);
    // A character the font lacks is drawn as the default one.
    EXPECT_EQ(font->GlyphFor(U'\x4e00'), font->GlyphFor(U'?'));
    // A missing font file surfaces as runtime_error from FromFile.
    EXPECT_THROW(SpriteFont::FromFile(*r.Device, "/nonexistent/font.ttf", 12), std::runtime_error);
}

TEST(SpriteBatches, DrawGroupedByTextureWithTheDefaultStates) {
    RecordingDevice r(800, 600);
    SpriteBatch batch(*r.Device);
    Texture2D a(*r.Device, 8, 8), b(*r.Device, 4, 4);
    // Draw outside Begin/End is a logic_error, and so is a second Begin without End.
    EXPECT_THROW(batch.Draw(a, Vector2(0, 0), Color::White()), std::logic_error);
    batch.Begin();
    EXPECT_THROW(batch.Begin(), std::logic_error);
    batch.Draw(a, Rectangle(10, 20, 30, 40), Color::White());
    // Source rectangle (4, 4, 4, 4) on the 8×8 texture starts at texture coordinate 4 / 8 = 0.5.
    batch.Draw(a, Vector2(0, 0), Rectangle(4, 4, 4, 4), Color::Red(), 0, {}, {1, 1}, SpriteEffects::None, 0);
    batch.Draw(b, Vector2(100, 100), Color::White());
    EXPECT_TRUE(r.Backend->Draws.empty()); // deferred until End
    batch.End();
    // Both sprites on texture a share one call of 4 triangles (two quads); the sprite on b gets a
    // second call.
    ASSERT_EQ(r.Backend->Draws.size(), 2u);
    const DrawCall& first = r.Backend->Draws[0];
    EXPECT_EQ(first.PrimitiveCount, 4);
    EXPECT_EQ(first.Blend, BlendState::AlphaBlend);
    EXPECT_EQ(first.DepthStencil, DepthStencilState::None);
    EXPECT_EQ(first.Sampler, SamplerState::LinearClamp);
    EXPECT_EQ(first.Shader.Kind, ShaderKind::Sprite);
    EXPECT_EQ(first.Shader.Texture, a.Id());
    // Four vertices per sprite: vertex 0 is the destination's top-left (10, 20), vertex 3 its
    // bottom-right (10 + 30, 20 + 40).
    const auto v0 = r.Backend->VertexOf<VertexPositionColorTexture>(first, 0);
    const auto v3 = r.Backend->VertexOf<VertexPositionColorTexture>(first, 3);
    EXPECT_EQ(v0.Position, Vector3(10, 20, 0));
    EXPECT_EQ(v3.Position, Vector3(40, 60, 0));
    EXPECT_EQ(v3.TextureCoordinate, Vector2(1, 1));
    // Vertex 4 is the first vertex of the second sprite on a, so it shows that sprite's source
    // offset and tint.
    const auto source = r.Backend->VertexOf<VertexPositionColorTexture>(first, 4);
    EXPECT_EQ(source.TextureCoordinate, Vector2(0.5f, 0.5f));
    EXPECT_EQ(source.Color, Color::Red());
    // Pixels map onto clip space with y down.
    const Vector3 clip = Vector3::Transform(Vector3(800, 600, 0), first.Shader.Projection);
    EXPECT_NEAR(clip.X, 1, 1e-6f);
    EXPECT_NEAR(clip.Y, -1, 1e-6f);
    // Batches keep the order in which their textures were first drawn: a, then b.
    EXPECT_EQ(r.Backend->Draws[1].Shader.Texture, b.Id());
}

TEST(GameLoop, InitialisesOnceAndRunsUpdateThenDrawWithTheFrameTime) {
    ProbeGame game;
    std::vector<std::string> log;
    auto early = std::make_shared<ProbeComponent>(game, log, "A");
    game.AddComponent(early);
    // Runs initialisation and content loading once on the recording device; the component added
    // before this loads then.
    RunOnRecorder(game);
    EXPECT_EQ(game.Calls, (std::vector<std::string>{"Initialize", "LoadContent"}));
    EXPECT_EQ(log, std::vector<std::string>{"A.Load"});
    auto late = std::make_shared<ProbeComponent>(game, log, "B");
    late->DrawOrder = -1; // drawn first
    // A component added after initialisation loads its content at once, as the next check shows.
    game.AddComponent(late);
    EXPECT_EQ(log.back(), "B.Load");
    log.clear();

    // With a variable step each Tick passes its real elapsed time straight to Update.
    game.Tick(0.02);
    game.Tick(0.05);
    EXPECT_EQ(game.Elapsed, (std::vector<double>{0.02, 0.05}));
    EXPECT_DOUBLE_EQ(game.CurrentGameTime().TotalSeconds(), 0.07);
    // Per frame, every Update comes before every Draw; updates follow the add order, draws follow
    // DrawOrder.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Update", "B.Update", "B.Draw", "A.Draw",  "A.Update", "B.Update",
                                             "B.Draw", "A.Draw"}));
    late->Visible = false;
    early->Enabled = false;
    log.clear();
    game.Tick(0.01);
    // Visible false skips only B's Draw and Enabled false only A's Update; each flag leaves the
    // other call alone.
    EXPECT_EQ(log, (std::vector<std::string>{"B.Update", "A.Draw"}));

    // Shutdown drops the device and disposes what the content manager loaded.
    game.Shutdown();
    EXPECT_EQ(game.GetGraphicsDevice(), nullptr);
    EXPECT_TRUE(game.Cube->Meshes[0].MeshParts[0].VertexBuffer->IsDisposed());
}

TEST(GameLoop, FixedStepRunsWholeStepsAndTheTargetCanChange) {
    ProbeGame game;
    game.IsFixedTimeStep = true;
    EXPECT_DOUBLE_EQ(game.TargetElapsedTime.count(), 1.0 / 60.0);
    RunOnRecorder(game);
    game.TargetElapsedTime = TimeSpan(0.1);
    // 0.25 / 0.1 gives two whole steps of exactly 0.1 each, leaving 0.05.
    game.Tick(0.25); // two steps, 0.05 carried
    EXPECT_EQ(game.Elapsed, (std::vector<double>{0.1, 0.1}));
    game.Tick(0.04); // none yet
    EXPECT_EQ(game.Elapsed.size(), 2u);
    // 0.05 + 0.04 + 0.02 = 0.11, enough for one step, leaving 0.01.
    game.Tick(0.02); // 0.11 accumulated: one
    EXPECT_EQ(game.Elapsed.size(), 3u);
    // 5.0 seconds would be fifty steps; only five run, so the count goes from 3 to 8 and the frame
    // is marked as running slowly.
    game.Tick(5.0); // a stall: at most five, the rest dropped
    EXPECT_EQ(game.Elapsed.size(), 8u);
    EXPECT_TRUE(game.CurrentGameTime().IsRunningSlowly);
    // Draw runs every frame regardless.
    EXPECT_EQ(std::count(game.Calls.begin(), game.Calls.end(), "Draw"), 4);
}

TEST(GameLoop, PacesTheHostByTheTargetFrameTime) {
    ProbeGame game;
    RunOnRecorder(game);
    game.Tick(0.016);
    // After a 0.016 s frame the delay to the next one stays below the 1/60 s target.
    EXPECT_LT(game.NextFrameDelay(), 1.0 / 60.0);
    game.TargetElapsedTime = TimeSpan(1.0 / 15.0);
    game.Tick(0.016);
    // A 1/15 s target leaves a clearly longer wait, but never more than the whole target.
    EXPECT_GT(game.NextFrameDelay(), 0.03);
    EXPECT_LE(game.NextFrameDelay(), 1.0 / 15.0);
}
