// Real rendering through the OpenGL backend (Mesa's llvmpipe under Xvfb):
// a lit textured cube, overlay text, winding, depth clipping, alpha test,
// render targets as textures, and the game drawn beneath a Qt Quick window.

#include "framework/GraphicsConfig.h"
#include "framework/SceneHost.h"
#include "framework/game/Game.h"
#include "framework/graphics/GlBackend.h"
#include "framework/graphics/SpriteBatch.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace Clavern::Scene;

namespace {

// Frame size for the game, its target and the pixel lookups; At assumes each row is exactly W
// pixels wide, so changing these changes every indexed position in the tests below.
constexpr int W = 320, H = 240;
// Clear colour of every test frame; the tests find uncovered pixels by comparing against it with
// Near's tolerance.
const Color Background(16, 20, 28);

// A game that draws whatever the test gives it into an off-screen target.
class TestGame : public Game {
public:
    // Called on each Draw after the target is bound and cleared, so whatever the test draws lands
    // in Target; when it is empty the frame is only the clear colour.
    std::function<void(TestGame&)> OnDraw;
    // Created in LoadContent and released in UnloadContent; Frame reads the rendered pixels back
    // from it.
    std::unique_ptr<RenderTarget2D> Target;

protected:
    // Sized W by H so that the read-back buffer matches the row width At indexes with.
    void LoadContent() override { Target = std::make_unique<RenderTarget2D>(GraphicsDevice(), W, H); }
    void UnloadContent() override { Target.reset(); }
    // The target is set before Clear, so the clear and the test's drawing both go to the
    // off-screen target; the base Draw runs last.
    void Draw(const GameTime& t) override {
        GraphicsDevice().SetRenderTarget(Target.get());
        GraphicsDevice().Clear(Background);
        if (OnDraw) OnDraw(*this);
        Game::Draw(t);
    }
};

// Members are destroyed in reverse order, so the game goes before the context and the context
// before the surface; TearDown shuts the game down explicitly while the context is still current.
struct GlFixture : ::testing::Test {
    QOffscreenSurface surface;
    QOpenGLContext context;
    TestGame game;

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "rendering tests need a real X server";
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(context.create());
        ASSERT_TRUE(context.makeCurrent(&surface));
        // The backend must be desktop OpenGL 3.3 core, not GLES or a software stand-in of Qt.
        ASSERT_FALSE(context.isOpenGLES());
        const QSurfaceFormat f = context.format();
        // The version is folded into one number, e.g. 3.3 gives 33 and 4.5 gives 45, which pass,
        // while 3.2 gives 32 and fails.
        ASSERT_GE(f.majorVersion() * 10 + f.minorVersion(), 33) << f.majorVersion() << "." << f.minorVersion();
        ASSERT_EQ(f.profile(), QSurfaceFormat::CoreProfile);
        // The context is already current on the off-screen surface here, so the OpenGL calls made
        // for the game go to it.
        game.Run(std::make_unique<GlBackend>(), W, H);
    }
    // The error flag is read before Shutdown, so it reflects the frames the test drew; doneCurrent
    // comes only after Shutdown.
    void TearDown() override {
        // Nothing the backend asked of OpenGL was refused.
        EXPECT_EQ(context.functions()->glGetError(), GLenum(GL_NO_ERROR));
        game.Shutdown();
        context.doneCurrent();
    }
    // Each call advances the game by one 60 Hz step and reads back the target, so a test can
    // change captured state between calls and get a freshly drawn frame.
    std::vector<Color> Frame() {
        game.Tick(1.0 / 60);
        return game.Target->GetData();
    }
    // Row-major lookup: for example (2, 2) reads index 2 * 320 + 2 = 642; the size_t casts make
    // the product use unsigned size arithmetic.
    static Color At(const std::vector<Color>& p, int x, int y) { return p[std::size_t(y) * W + std::size_t(x)]; }
    // Compares red, green and blue only, each within tol; alpha is ignored.
    static bool Near(Color a, Color b, int tol = 3) {
        return std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol && std::abs(a.B - b.B) <= tol;
    }
    // Ranges from 0 to 765; the text test counts pixels above 3 * 180 = 540 as lit and above 3 *
    // 250 = 750 as white.
    static int Brightness(Color c) { return c.R + c.G + c.B; }
};

} // namespace

TEST_F(GlFixture, LitTexturedCubeShowsShadedFacesAndItsTexture) {
    auto cube = game.Content().Load<Model>("Models/Cube");
    game.OnDraw = [&](TestGame& g) {
        // Depth testing and culling are set inside OnDraw, just before the cube is drawn in each
        // frame.
        g.GraphicsDevice().DepthStencilState = DepthStencilState::Default;
        g.GraphicsDevice().RasterizerState = RasterizerState::CullCounterClockwise;
        // Two rotations tilt the cube so that more than one face is turned towards the camera.
        const Matrix world = Matrix::CreateRotationY(MathHelper::ToRadians(35)) * Matrix::CreateRotationX(MathHelper::ToRadians(25));
        const Matrix view = Matrix::CreateLookAt({0, 0, 2.5f}, Vector3::Zero(), Vector3::Up());
        // The aspect is 320 / 240, about 1.33, matching the target.
        const Matrix projection = Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, float(W) / H, 0.1f, 100);
        cube->Draw(world, view, projection);
    };
    const auto pixels = Frame();
    // Sampled 2 pixels in from the corner.
    EXPECT_TRUE(Near(At(pixels, 2, 2), Background)) << "corner is background";
    EXPECT_TRUE(Near(At(pixels, W - 3, H - 3), Background));
    EXPECT_FALSE(Near(At(pixels, W / 2, H / 2), Background)) << "the cube covers the centre";
    // Through the lit faces and the checker board the cube shows many
    // colours; the top face (tilted towards the viewer, above the centre)
    // and the front face differ in brightness.
    std::set<std::uint32_t> colours;
    // Covers the central half: x from 80 to 239 and y from 60 to 179, which is 19200 pixels.
    for (int y = H / 4; y < 3 * H / 4; ++y)
        for (int x = W / 4; x < 3 * W / 4; ++x) colours.insert(At(pixels, x, y).PackedValue());
    EXPECT_GT(colours.size(), 20u);
    int covered = 0;
    for (const Color& c : pixels) covered += !Near(c, Background);
    // Of 76800 pixels, more than 7680 and fewer than 38400 must differ from the background.
    EXPECT_GT(covered, W * H / 10);
    EXPECT_LT(covered, W * H / 2);
}

TEST_F(GlFixture, OverlayTextIsDrawnWhiteWhereItIsMeasured) {
    auto font = game.Content().Load<SpriteFont>("Fonts/Overlay");
    SpriteBatch batch(game.GraphicsDevice());
    const std::string text = "60 fps";
    const Vector2 at(64, 64);
    game.OnDraw = [&](TestGame&) {
        batch.Begin();
        batch.DrawString(*font, text, at, Color::White());
        batch.End();
    };
    const auto pixels = Frame();
    // The measured size fixes the box that the lit pixels must fall in, starting at at and widened
    // by 2 pixels on every side.
    const Vector2 size = font->MeasureString(text);
    int inside = 0, white = 0, outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = At(pixels, x, y);
            const bool lit = Brightness(c) > 3 * 180;
            // Inclusive bounds with 2 pixels of slack, so antialiased edges just outside the
            // measured size still count as inside.
            const bool inBox = x >= at.X - 2 && x <= at.X + size.X + 2 && y >= at.Y - 2 && y <= at.Y + size.Y + 2;
            if (lit && inBox) ++inside;
            if (lit && !inBox) ++outside;
            if (Brightness(c) > 3 * 250) ++white;
        }
    EXPECT_GT(inside, 40);
    EXPECT_GT(white, 10);
    // Any lit pixel outside the box means the text was drawn somewhere other than where it was
    // measured.
    EXPECT_EQ(outside, 0);
}

TEST_F(GlFixture, ClockwiseTrianglesAreFrontAndRowMatricesPlaceThem) {
    // Pixel coordinates with y down; z = 0 maps to depth 0, the near plane.
    BasicEffect effect(game.GraphicsDevice());
    effect.VertexColorEnabled = true;
    // Left 0, right W, bottom H, top 0 puts y downward in pixels; z runs from 0 to 1.
    effect.Projection = Matrix::CreateOrthographicOffCenter(0, W, H, 0, 0, 1);
    const Color red(255, 0, 0);
    // Clockwise on the screen: top-left, top-right, bottom-left.
    const std::vector<VertexPositionColor> clockwise = {{{0, 0, 0}, red}, {{40, 0, 0}, red}, {{0, 40, 0}, red}};
    // The same triangle with its last two vertices swapped, which reverses its winding.
    const std::vector<VertexPositionColor> counter = {{{0, 0, 0}, red}, {{0, 40, 0}, red}, {{40, 0, 0}, red}};
    game.OnDraw = [&](TestGame& g) {
        g.GraphicsDevice().RasterizerState = RasterizerState::CullCounterClockwise;
        // After the move, the clockwise triangle has corners (100, 50), (140, 50) and (100, 90),
        // so (105, 55) lies inside it and (95, 55) lies left of it.
        effect.World = Matrix::CreateTranslation(100, 50, 0); // the fourth row moves it
        // The pass is applied again after each World change so that each draw uses its own matrix.
        effect.CurrentTechnique()->Passes[0].Apply();
        g.GraphicsDevice().DrawUserPrimitives<VertexPositionColor>(PrimitiveType::TriangleList, clockwise, 0, 1);
        effect.World = Matrix::CreateTranslation(200, 50, 0);
        effect.CurrentTechnique()->Passes[0].Apply();
        g.GraphicsDevice().DrawUserPrimitives<VertexPositionColor>(PrimitiveType::TriangleList, counter, 0, 1);
    };
    const auto pixels = Frame();
    EXPECT_TRUE(Near(At(pixels, 105, 55), red)) << std::hex << At(pixels, 105, 55).PackedValue();
    EXPECT_TRUE(Near(At(pixels, 95, 55), Background));
    // (205, 55) would be inside the second triangle, moved by 200, if it had not been culled.
    EXPECT_TRUE(Near(At(pixels, 205, 55), Background)) << "counter-clockwise triangles are culled";
}

TEST_F(GlFixture, GeometryInFrontOfTheNearPlaneIsClipped) {
    BasicEffect effect(game.GraphicsDevice());
    effect.DiffuseColor = {0, 1, 0};
    effect.View = Matrix::CreateLookAt({0, 0, 0}, Vector3::Forward(), Vector3::Up());
    // Near plane at 1 and far plane at 10 with a 90-degree field of view; a 10-by-10 quad at
    // distance 2 fills the centre.
    effect.Projection = Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver2, float(W) / H, 1.0f, 10.0f);
    auto quad = [](float z) {
        return std::vector<VertexPosition>{{{-5, 5, z}}, {{5, 5, z}}, {{-5, -5, z}}, {{5, -5, z}}};
    };
    // Captured by reference, so setting it between Frame calls moves the quad for the next frame.
    float z = -2;
    game.OnDraw = [&](TestGame& g) {
        // No culling, so the winding of the strip does not matter.
        g.GraphicsDevice().RasterizerState = RasterizerState::CullNone;
        effect.CurrentTechnique()->Passes[0].Apply();
        g.GraphicsDevice().DrawUserPrimitives<VertexPosition>(PrimitiveType::TriangleStrip, quad(z), 0, 2);
    };
    EXPECT_TRUE(Near(At(Frame(), W / 2, H / 2), Color(0, 255, 0))) << "between the planes: drawn";
    // Distance 0.5 is less than the near distance of 1.
    z = -0.5f; // half-way to the near plane: depth below 0
    EXPECT_TRUE(Near(At(Frame(), W / 2, H / 2), Background)) << "before the near plane: clipped";
    // Distance 12 is beyond the far distance of 10.
    z = -12; // beyond the far plane
    EXPECT_TRUE(Near(At(Frame(), W / 2, H / 2), Background));
}

TEST_F(GlFixture, AlphaTestDiscardsAndRenderTargetsDrawUpright) {
    // Texture: left column alpha 100, right column alpha 200 (premultiplied white).
    auto texture = std::make_shared<Texture2D>(game.GraphicsDevice(), 2, 1);
    // Colour channels equal alpha, as premultiplied values.
    texture->SetData(std::vector<Color>{Color(100, 100, 100, 100), Color(200, 200, 200, 200)});
    AlphaTestEffect alpha(game.GraphicsDevice());
    alpha.Texture = texture;
    alpha.AlphaFunction = CompareFunction::Greater;
    // With Greater against 128, the texel with alpha 100 fails and the one with alpha 200 passes.
    alpha.ReferenceAlpha = 128;
    alpha.Projection = Matrix::CreateOrthographicOffCenter(0, W, H, 0, 0, 1);
    // The quad covers the top half with u running from 0 to 1; with PointClamp, x = 80 samples the
    // left texel and x = 240 the right one.
    const std::vector<VertexPositionTexture> quad = {
        {{0, 0, 0}, {0, 0}}, {{W, 0, 0}, {1, 0}}, {{0, H / 2.0f, 0}, {0, 1}}, {{W, H / 2.0f, 0}, {1, 1}}};

    // A second target painted red on top and blue below, drawn with the
    // sprite batch into the lower half of the frame.
    RenderTarget2D painted(game.GraphicsDevice(), 64, 64);
    // A 1-by-1 white texture, tinted by the colour passed to each batch Draw.
    auto white = std::make_shared<Texture2D>(game.GraphicsDevice(), 1, 1);
    white->SetData(std::vector<Color>{Color::White()});
    SpriteBatch batch(game.GraphicsDevice());
    game.OnDraw = [&](TestGame& g) {
        GraphicsDevice& d = g.GraphicsDevice();
        // The painted target is filled first; switching back to g.Target afterwards is what sends
        // the quad and the sprite into the frame.
        d.SetRenderTarget(&painted);
        batch.Begin();
        batch.Draw(*white, Rectangle(0, 0, 64, 32), Color::Red());
        batch.Draw(*white, Rectangle(0, 32, 64, 32), Color::Blue());
        batch.End();
        d.SetRenderTarget(g.Target.get());
        d.RasterizerState = RasterizerState::CullNone;
        d.SamplerStates[0] = SamplerState::PointClamp;
        // Opaque blending writes the surviving texel's colour as is, which the test expects to
        // read back as 200, 200, 200.
        d.BlendState = BlendState::Opaque;
        alpha.CurrentTechnique()->Passes[0].Apply();
        d.DrawUserPrimitives<VertexPositionTexture>(PrimitiveType::TriangleStrip, quad, 0, 2);
        batch.Begin(SpriteSortMode::Deferred, BlendState::Opaque);
        // The 64-by-64 target is drawn from y = H/2; rows 0 to 31 are red, so H/2 + 8 samples red
        // and H/2 + 56 samples blue.
        batch.Draw(painted, Rectangle(0, H / 2, 64, 64), Color::White());
        batch.End();
    };
    const auto pixels = Frame();
    EXPECT_TRUE(Near(At(pixels, W / 4, H / 4), Background)) << "alpha 100 is discarded";
    EXPECT_TRUE(Near(At(pixels, 3 * W / 4, H / 4), Color(200, 200, 200))) << std::hex << At(pixels, 3 * W / 4, H / 4).PackedValue();
    EXPECT_TRUE(Near(At(pixels, 32, H / 2 + 8), Color::Red())) << "the target's top stays on top";
    EXPECT_TRUE(Near(At(pixels, 32, H / 2 + 56), Color::Blue()));
    // Index 0 is the top-left pixel of the painted target.
    EXPECT_EQ(painted.GetData()[0], Color::Red()); // rows read back top first
}

TEST_F(GlFixture, ShadersAlsoCompileAsGlslEs300) {
    if (!context.hasExtension("GL_ARB_ES3_compatibility")) GTEST_SKIP() << "no GLSL ES 3.00 on this driver";
    QOpenGLFunctions* gl = context.functions();
    // Checks all four sources, basic and alpha-test, each as a vertex and a fragment shader; the
    // third argument is true in every case.
    for (bool basic : {true, false})
        for (bool vertex : {true, false}) {
            const QByteArray source = GlBackend::ShaderSource(basic, vertex, true);
            const GLuint shader = gl->glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            const char* text = source.constData();
            gl->glShaderSource(shader, 1, &text, nullptr);
            gl->glCompileShader(shader);
            GLint ok = 0;
            gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            // Zero-filled so the message is empty if the driver writes no log; the size bounds
            // what it may write.
            char log[1024] = {};
            gl->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            EXPECT_TRUE(ok) << (basic ? "basic " : "alpha-test ") << (vertex ? "vertex: " : "fragment: ") << log;
            gl->glDeleteShader(shader);
        }
}

namespace {
// Draws a cube under the window's (empty) Qt Quick content through the host.
class HostedGame : public Game {
public:
    std::shared_ptr<Model> Cube;
    // Incremented on each Draw; the hosted test waits until it reaches 3.
    int Frames = 0;

protected:
    void LoadContent() override { Cube = Content().Load<Model>("Models/Cube"); }
    void Draw(const GameTime& t) override {
        Clavern::Scene::GraphicsDevice& d = GraphicsDevice();
        d.DepthStencilState = DepthStencilState::Default;
        d.BlendState = BlendState::Opaque;
        d.RasterizerState = RasterizerState::CullCounterClockwise;
        // The projection aspect is taken from the current viewport, so it follows the host's size.
        const Viewport vp = d.Viewport();
        Cube->Draw(Matrix::CreateRotationY(0.6f) * Matrix::CreateRotationX(0.4f),
                   Matrix::CreateLookAt({0, 0, 2.5f}, Vector3::Zero(), Vector3::Up()),
                   Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, vp.AspectRatio(), 0.1f, 100));
        ++Frames;
        Game::Draw(t);
    }
};
} // namespace

TEST(GameInHost, RendersBeneathTheQuickWindowContent) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QQuickWindow window;
    window.resize(320, 240);
    // The host is parented to the window's content item and is deleted explicitly at the end of
    // the test.
    auto* host = new SceneHost(window.contentItem());
    host->setSize(QSizeF(320, 240));
    const QColor clear(0x20, 0x60, 0x30);
    host->setClearColor(clear);
    auto game = std::make_shared<HostedGame>();
    host->SetRenderer(game);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits up to 5000 ms for three drawn frames before the window is grabbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return game->Frames >= 3; }, 5000));
    EXPECT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    const QImage frame = window.grabWindow();
    // Logical positions are scaled by the device pixel ratio to address pixels in the grabbed
    // image.
    const qreal dpr = frame.devicePixelRatio();
    const QColor corner = frame.pixelColor(int(5 * dpr), int(5 * dpr));
    const QColor centre = frame.pixelColor(int(160 * dpr), int(120 * dpr));
    // Red and green must be within 4 of the clear colour; blue is not checked.
    EXPECT_NEAR(corner.red(), clear.red(), 4);
    EXPECT_NEAR(corner.green(), clear.green(), 4);
    // The centre must not be the clear colour, because the cube covers it.
    EXPECT_NE(centre.rgb(), clear.rgb());
    EXPECT_EQ(host->Renderer(), game) << "the game ran without errors";
    delete host; // releases the game with the context current? The window still owns the context.
}

// Taken off the window and put back, the host still draws the scene once per
// frame: the old hook is let go of, not joined by a second one.
TEST(GameInHost, DrawsOncePerFrameAfterLeavingAndRejoiningTheWindow) {
    // Counts RenderFrame calls only; its other hooks do nothing.
    struct CountingRenderer : ISceneRenderer {
        int Frames = 0;
        void InitializeGL() override {}
        void RenderFrame(const QSize&, double) override { ++Frames; }
        void ReleaseGL() override {}
    };
    QQuickWindow window;
    window.resize(160, 120);
    auto* host = new SceneHost(window.contentItem());
    auto renderer = std::make_shared<CountingRenderer>();
    host->SetRenderer(renderer);
    int windowFrames = 0;
    // Counts the window's own frames, which the draw count is compared against.
    QObject::connect(&window, &QQuickWindow::afterRendering, [&] { ++windowFrames; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Two rendered frames make sure the host is attached to rendering before it is detached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowFrames >= 2; }, 5000));

    host->setParentItem(nullptr);
    host->setParentItem(window.contentItem());
    // Baselines are taken after the host rejoins, so only frames from then on are compared.
    const int framesBefore = windowFrames;
    const int drawsBefore = renderer->Frames;
    window.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowFrames >= framesBefore + 3; }, 5000));
    // With one hook the counts are equal; a second hook left in place would double them, e.g. 3
    // window frames and 6 draws.
    EXPECT_EQ(renderer->Frames - drawsBefore, windowFrames - framesBefore);
    delete host;
}
