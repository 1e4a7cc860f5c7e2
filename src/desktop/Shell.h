#pragma once
// The application's window: the 3D scene host at the bottom, the main page
// above it, transparent where it draws nothing.

#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace Clavern {
class SharedApplication;
namespace Scene {
class SceneHost;
}
} // namespace Clavern

namespace Clavern::Desktop {

class Shell : public QObject {
    Q_OBJECT
public:
    // Must run before the QGuiApplication exists: OpenGL 3.3 core with depth
    // and stencil, the OpenGL scene graph backend, the basic render loop.
    static void ConfigureGraphics();

    static constexpr int MinimumWidth = 960;
    static constexpr int MinimumHeight = 600;

    Shell();
    ~Shell() override;

    QQuickWindow* Window() const { return window_.get(); }
    Scene::SceneHost* SceneHost() const { return sceneHost_; }
    SharedApplication* Application() const { return application_.get(); }
    QQmlEngine* Engine() const { return engine_.get(); }

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<SharedApplication> application_;
    Scene::SceneHost* sceneHost_ = nullptr;
};

} // namespace Clavern::Desktop
