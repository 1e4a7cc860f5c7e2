/*
 * Draws the renderer's frame inside the window's own render pass, before the QML items, so the
 * scene shows under the page. handleWindowChanged hooks the window's render and invalidation
 * signals with direct connections. renderUnder clears, initialises a new renderer on its first
 * frame, draws and schedules the next update when asked. Replaced renderers wait in retired_ until
 * a frame or an invalidation releases their GL objects with a context current. Pointer events that
 * reach the item go to the renderer.
 */
#include "framework/SceneHost.h"

#include "utilities/Log.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QTimer>
#include <QtGui/qevent.h>

namespace Clavern::Scene {

SceneHost::SceneHost(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    setFlag(ItemAcceptsInputMethod, false);
    setFlag(ItemIsFocusScope, true);
    connect(this, &QQuickItem::windowChanged, this, &SceneHost::handleWindowChanged);
    // An item built with a parent may already be in a window, and the connection above came too
    // late for that change, so the hooks are made here.
    if (window()) handleWindowChanged(window());
    clock_.start();
}

SceneHost::~SceneHost() {
    // The item's own destructor still reports the window going away; this
    // part of the object is gone by then.
    disconnect(this, &QQuickItem::windowChanged, this, &SceneHost::handleWindowChanged);
}

void SceneHost::setClearColor(const QColor& color) {
    if (color == clearColor_) return;
    clearColor_ = color;
    emit clearColorChanged();
    if (window()) window()->update();
}

void SceneHost::SetRenderer(std::shared_ptr<ISceneRenderer> renderer) {
    // The old renderer lets go of its GL objects in the next frame, while the
    // context is current.
    if (renderer_ && rendererInitialized_) retired_.push_back(renderer_);
    renderer_ = std::move(renderer);
    // The new renderer's InitializeGL runs at the start of the next renderUnder.
    rendererInitialized_ = false;
    if (window()) window()->update();
}

void SceneHost::handleWindowChanged(QQuickWindow* window) {
    // One hook at a time: the old window's (or the same window's, when the
    // item left it and came back) goes before a new one is made.
    disconnect(renderHook_);
    disconnect(invalidatedHook_);
    if (!window) return;
    // beforeRenderPassRecording: after the window's clear, before the QML
    // items are drawn, inside the same render pass.
    renderHook_ = connect(window, &QQuickWindow::beforeRenderPassRecording, this, &SceneHost::renderUnder,
                          Qt::DirectConnection);
    // On scene graph loss, both current and retired renderers free their GL objects. Clearing the
    // flag makes the current renderer initialise again once a new context renders.
    invalidatedHook_ = connect(window, &QQuickWindow::sceneGraphInvalidated, this, [this] {
        if (renderer_ && rendererInitialized_) renderer_->ReleaseGL();
        for (auto& old : retired_) old->ReleaseGL();
        retired_.clear();
        rendererInitialized_ = false;
    }, Qt::DirectConnection);
}

void SceneHost::renderUnder() {
    QQuickWindow* win = window();
    // With no window or no current context there is nothing to draw into; the frame is skipped and
    // frames_ does not advance.
    if (!win || !QOpenGLContext::currentContext()) return;
    win->beginExternalCommands();
    for (auto& old : retired_) old->ReleaseGL();
    retired_.clear();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    const QSize pixelSize = win->size() * win->effectiveDevicePixelRatio();
    gl->glViewport(0, 0, pixelSize.width(), pixelSize.height());
    // Scissoring is turned off and depth writes on so the clear covers the whole framebuffer and
    // really resets depth.
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glClearColor(clearColor_.redF(), clearColor_.greenF(), clearColor_.blueF(), 1.0f);
    gl->glClearDepthf(1.0f);
    gl->glDepthMask(GL_TRUE);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const double now = clock_.elapsed() / 1000.0;
    // The first frame reports 0 elapsed; later frames report the seconds since the previous frame,
    // e.g. 1.250 then 1.267 gives 0.017.
    const double elapsed = frames_ == 0 ? 0.0 : now - lastSeconds_;
    lastSeconds_ = now;
    bool again = false;
    double delay = 0;
    if (renderer_) {
        try {
            if (!rendererInitialized_) {
                renderer_->InitializeGL();
                rendererInitialized_ = true;
            }
            renderer_->SetDevicePixelRatio(win->effectiveDevicePixelRatio());
            renderer_->RenderFrame(pixelSize, elapsed);
            again = renderer_->WantsNextFrame();
            delay = renderer_->NextFrameDelay();
        } catch (const std::exception& e) {
            qCCritical(lcScene) << "scene frame failed:" << e.what();
            renderer_.reset();
        }
    }
    // Reached after a caught exception too, so the begin/end pair stays matched.
    win->endExternalCommands();
    ++frames_;
    emit frameRendered();
    if (again) {
        // A delay above a millisecond waits on a precise timer (0.04 s becomes 40 ms); shorter
        // ones ask for the next display frame.
        if (delay > 0.001) QTimer::singleShot(int(delay * 1000), Qt::PreciseTimer, win, &QQuickWindow::update);
        else win->update();
    }
}

void SceneHost::mousePressEvent(QMouseEvent* e) {
    // A click takes keyboard focus so that key events reach the renderer.
    forceActiveFocus();
    if (renderer_) renderer_->MouseEvent(e);
    e->accept();
}
void SceneHost::mouseMoveEvent(QMouseEvent* e) {
    if (renderer_) renderer_->MouseEvent(e);
    e->accept();
}
void SceneHost::mouseReleaseEvent(QMouseEvent* e) {
    if (renderer_) renderer_->MouseEvent(e);
    e->accept();
}
void SceneHost::touchEvent(QTouchEvent* e) {
    if (renderer_) renderer_->TouchEvent(e);
    e->accept();
}
void SceneHost::wheelEvent(QWheelEvent* e) {
    if (renderer_) renderer_->WheelEvent(e);
    e->accept();
}
void SceneHost::keyPressEvent(QKeyEvent* e) {
    if (renderer_) renderer_->KeyEvent(e);
}
void SceneHost::keyReleaseEvent(QKeyEvent* e) {
    if (renderer_) renderer_->KeyEvent(e);
}

} // namespace Clavern::Scene
