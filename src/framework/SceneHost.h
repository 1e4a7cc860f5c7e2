#pragma once
// The bottom item of the window: renders the 3D scene with OpenGL beneath the
// QML content, on the GUI thread (basic render loop). Input that the QML page
// above does not take falls through to this item and on to the renderer.

#include "framework/ISceneRenderer.h"

#include <QColor>
#include <QElapsedTimer>
#include <QQuickItem>

#include <memory>
#include <vector>

namespace Clavern::Scene {

class SceneHost : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QColor clearColor READ clearColor WRITE setClearColor NOTIFY clearColorChanged)
public:
    explicit SceneHost(QQuickItem* parent = nullptr);
    ~SceneHost() override;

    QColor clearColor() const { return clearColor_; }
    void setClearColor(const QColor& color);

    void SetRenderer(std::shared_ptr<ISceneRenderer> renderer);
    std::shared_ptr<ISceneRenderer> Renderer() const { return renderer_; }
    int FramesRendered() const { return frames_; }

signals:
    void clearColorChanged();
    void frameRendered();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void handleWindowChanged(QQuickWindow* window);
    void renderUnder();

    QMetaObject::Connection renderHook_;
    QMetaObject::Connection invalidatedHook_;
    QColor clearColor_{QColor(0x10, 0x14, 0x1c)};
    std::shared_ptr<ISceneRenderer> renderer_;
    std::vector<std::shared_ptr<ISceneRenderer>> retired_;
    bool rendererInitialized_ = false;
    int frames_ = 0;
    QElapsedTimer clock_;
    double lastSeconds_ = 0;
};

} // namespace Clavern::Scene
