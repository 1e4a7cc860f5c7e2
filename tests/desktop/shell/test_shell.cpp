// Starts the application window on a real X server and checks what it shows:
// the scene host's clear colour beneath, the main page above, and that the
// scene graph really runs on OpenGL (a software fallback would render black).

#include "app/ServiceRegistry.h"
#include "app/SharedApplication.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/Shell.h"
#include "music/RecordingOutput.h"
#include "desktop/SilentPianoScene.h"
#include "framework/SceneHost.h"
#include "utilities/FactoryRegistry.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

#include "ShellServices.h"

using namespace Clavern;

namespace {
bool Near(QRgb a, QColor b, int tolerance = 6) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}
} // namespace

TEST(Shell, RendersTheSceneBeneathThePageWithOpenGL) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "rendering tests need a real X server";
    InitializeShellServices();
    Desktop::Shell shell;
    const QColor sceneColor(0x20, 0x60, 0x30);
    shell.SceneHost()->setClearColor(sceneColor);
    shell.Window()->resize(640, 400);
    shell.Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.Window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.SceneHost()->FramesRendered() > 0; }, 5000));

    EXPECT_EQ(shell.Window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    const QImage frame = shell.Window()->grabWindow();
    ASSERT_FALSE(frame.isNull());
    const qreal dpr = frame.devicePixelRatio();
    // Scene pixel: the right, between the intro's bars and beside the scene's cube.
    EXPECT_TRUE(Near(frame.pixel(int(620 * dpr), int(250 * dpr)), sceneColor))
        << std::hex << frame.pixel(int(620 * dpr), int(250 * dpr));
    // Page pixel: the intro's dark bar at the top, over the scene.
    QQuickItem* intro = shell.Application()->MainPage()->findChild<QQuickItem*>("IntroOverlay");
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->isVisible());
    const QRgb pagePixel = frame.pixel(int(320 * dpr), int(8 * dpr));
    EXPECT_TRUE(Near(pagePixel, QColor(0x11, 0x11, 0x11))) << std::hex << pagePixel;
    EXPECT_FALSE(Near(pagePixel, sceneColor));
    ServiceRegistry::Reset();
}

TEST(Shell, InputThePageDoesNotTakeReachesTheSceneHost) {
    InitializeShellServices();
    Desktop::Shell shell;
    shell.Window()->resize(640, 400);
    shell.Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.Window()));
    QTest::mouseClick(shell.Window(), Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_TRUE(shell.SceneHost()->hasActiveFocus());
    ServiceRegistry::Reset();
}
