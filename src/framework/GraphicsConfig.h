#pragma once
// The graphics configuration of every window of the application. Must run
// before the QGuiApplication exists: OpenGL 3.3 core with depth and stencil,
// the OpenGL scene graph backend, and the basic render loop so scene update
// and drawing run on the GUI thread.

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

namespace Clavern::Scene {

inline void ConfigureGraphics() {
    qputenv("QSG_RENDER_LOOP", "basic");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace Clavern::Scene
