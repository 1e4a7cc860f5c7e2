// The model viewer runs in a real window on OpenGL: frames keep coming, the
// game stays installed (a failing frame would drop it) and it draws its grid
// and shapes over the black background.

#include "framework/SceneHost.h"
#include "framework/content/BuiltinContent.h"
#include "viewer/ViewerGame.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

using namespace Clavern::Scene;

TEST(ViewerWindow, RunsAndDrawsOnOpenGL) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    RegisterBuiltinContent();
    QQuickWindow window;
    window.resize(640, 360);
    auto* host = new SceneHost(window.contentItem());
    host->setSize(QSizeF(640, 360));
    auto game = std::make_shared<ViewerGame>();
    host->SetRenderer(game);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->FramesRendered() >= 10; }, 10000));
    EXPECT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    EXPECT_EQ(host->Renderer(), game) << "a frame of the viewer failed";

    const QImage frame = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            if (qGray(frame.pixel(x, y)) > 40) ++drawn;
    EXPECT_GT(drawn, 50) << "nothing but background was drawn";
    delete host;
}
