#pragma once
// An OpenGL context made current on an off-screen surface, in the default
// format the application configures, for the rendering benchmarks.

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <stdexcept>

namespace Clavern::Testing {

struct OffscreenGl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    OffscreenGl() {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create() || !context.makeCurrent(&surface)) throw std::runtime_error("no OpenGL context");
    }
};

} // namespace Clavern::Testing
