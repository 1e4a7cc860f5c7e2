// The whole keyboard rendered through OpenGL (Mesa's llvmpipe under Xvfb):
// keys are drawn where their picking boxes say, pressed keys move, and the
// frames can be written out for a look (CLAVERN_KEYBOARD_SHOTS=<folder>).

#include "KeyboardView.h"
#include "../KeyboardFakes.h"
#include "music/RecordingOutput.h"

#include "framework/graphics/GlBackend.h"
#include "utilities/MathHelpers.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::KeyboardGame;

namespace {

// The frame size shared by the game, its render target, the read-back image and the viewport in
// OnScreen; Frame copies the target's pixels into a W by H image, so all of them must use these
// two numbers.
constexpr int W = 1280, H = 720;

// Members are destroyed in reverse order, so the game goes before the recorder, the output and the
// GL context it was run with, and the two services it holds by reference outlive it.
struct KeyboardGl : ::testing::Test {
    QOffscreenSurface surface;
    QOpenGLContext context;
    ClavernTest::RecordingOutput output;
    ClavernTest::LoggingKeyboardRecorder recorder;
    KeyboardGame game{output, recorder, W, H};
    double now = 0;

    void SetUp() override {
        // A fatal failure here ends SetUp, and Google Test then skips the test body.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "rendering tests need a real X server";
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(context.create());
        // The context is made current on the offscreen surface before the game runs, and it is
        // released in TearDown only after Shutdown.
        ASSERT_TRUE(context.makeCurrent(&surface));
        game.Run(std::make_unique<GlBackend>(), W, H);
    }
    void TearDown() override {
        // This is checked before Shutdown, so it reports GL errors left by the test's own frames.
        EXPECT_EQ(context.functions()->glGetError(), GLenum(GL_NO_ERROR));
        game.Shutdown();
        context.doneCurrent();
    }
    // Ticks the game by the given seconds, 1/60 by default, then reads back the render target the
    // game's Draw renders into; now keeps the sum of all ticks.
    QImage Frame(double seconds = 1.0 / 60) {
        now += seconds;
        game.Tick(seconds);
        const std::vector<Color> pixels = game.Target->GetData();
        QImage image(W, H, QImage::Format_RGBA8888);
        // A straight byte copy, so it depends on the target's Color data having the image's
        // RGBA8888 layout and W times H entries.
        std::memcpy(image.bits(), pixels.data(), pixels.size() * sizeof(Color));
        return image;
    }
    static void Save(const QImage& image, const char* name) {
        const QByteArray dir = qgetenv("CLAVERN_KEYBOARD_SHOTS");
        // Writes a file only when the variable is set, so a plain test run leaves no files.
        if (!dir.isEmpty()) image.save(QDir(QString::fromUtf8(dir)).filePath(QString::fromUtf8(name)));
    }
    // The key's top face centre on the screen.
    QPoint OnScreen(int key) const {
        const BoundingBox box = game.Keyboard->KeyBoxes()[std::size_t(key)];
        // The key tops lie 0.6 below a white box's top and 0.8 above a black box's bottom.
        const float y = Clavern::MathHelpers::IsBlackKey(key) ? box.Min.Y + 0.8f : box.Max.Y - 0.6f;
        // The point is centred in X and sits three quarters of the box depth from Min.Z; for a
        // white key 15.4 deep, that is 11.55 in from Min.Z.
        const Vector3 top((box.Min.X + box.Max.X) / 2, y, box.Min.Z + (box.Max.Z - box.Min.Z) * 0.75f);
        const Viewport viewport(0, 0, W, H);
        // Projected with the same camera that the game's Update hands to the keyboard, so the
        // point lands where the key was drawn; the coordinates are truncated to whole pixels.
        const Vector3 p = viewport.Project(top, game.Camera.Projection, game.Camera.View, Matrix::Identity());
        return {int(p.X), int(p.Y)};
    }
    // Ranges from 0 for the black background to 765 for white; the checks use 450 and 200.
    static int Brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }
};

} // namespace

TEST_F(KeyboardGl, WhiteAndBlackKeysAreDrawnWhereTheirBoxesAre) {
    Frame();
    const QImage image = Frame();
    Save(image, "keyboard-at-rest.png");
    // A white key's top is bright, a black key's dark, the background black.
    for (int key : {3, 39, 75}) {
        const QPoint p = OnScreen(key);
        ASSERT_TRUE(image.rect().contains(p)) << key;
        EXPECT_GT(Brightness(image.pixel(p)), 450) << "white key " << key << " at " << p.x() << "," << p.y();
    }
    for (int key : {4, 40, 76}) {
        const QPoint p = OnScreen(key);
        ASSERT_TRUE(image.rect().contains(p)) << key;
        EXPECT_LT(Brightness(image.pixel(p)), 200) << "black key " << key;
        // The cleared background has brightness 0, so anything above it shows that the black key
        // was drawn.
        EXPECT_GT(Brightness(image.pixel(p)), 0) << "black key " << key << " is drawn, not background";
    }
}

TEST_F(KeyboardGl, AHeldChordAndTheSustainPedalShowInThePicture) {
    Frame();
    const QImage rest = Frame();
    // Group -1 presses each key with no group.
    for (int key : {39, 43, 46}) game.Keyboard->KeyDown(key, -1); // C4, E4, G4
    game.Keyboard->SetSustainPressed(true);
    // Two 0.2 second frames are longer than the 60 ms key stroke and the 160 ms sustain stroke, so
    // the held picture shows them fully down.
    Frame(0.2);
    const QImage held = Frame(0.2);
    Save(held, "keyboard-chord-sustain.png");
    int changed = 0;
    // Every second pixel in both directions: 640 by 360, or 230400 samples, of which more than 500
    // must differ.
    for (int y = 0; y < H; y += 2)
        for (int x = 0; x < W; x += 2) changed += rest.pixel(x, y) != held.pixel(x, y);
    EXPECT_GT(changed, 500) << "keys, hammers, dampers and the pedal moved";
    game.Keyboard->ShowKeyColors = true;
    // With ShowKeyColors on, mark 1 gives the first group colour, which is checked here as red
    // exceeding blue by more than 60.
    for (int key : {39, 43, 46}) game.Keyboard->SetMark(key, 1);
    const QImage marked = Frame();
    Save(marked, "keyboard-chord-marked.png");
    const QRgb c = marked.pixel(OnScreen(43));
    EXPECT_GT(qRed(c), qBlue(c) + 60) << "a marked held key shows the first group colour";
}

