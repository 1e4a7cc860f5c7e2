#pragma once
// What the scene host item drives (see SceneHost); kept apart so renderers
// need no Qt Quick.

#include <QSize>

class QMouseEvent;
class QTouchEvent;
class QWheelEvent;
class QKeyEvent;

namespace Clavern::Scene {

// What the host drives: set-up once a GL context exists, one frame per
// render, release before the context goes away. Input arrives on the GUI
// thread between frames.
class ISceneRenderer {
public:
    virtual ~ISceneRenderer() = default;
    virtual void InitializeGL() = 0;
    // Draws one frame into the current framebuffer of pixelSize.
    virtual void RenderFrame(const QSize& pixelSize, double elapsedSeconds) = 0;
    virtual void ReleaseGL() = 0;
    // Whether another frame should follow (animations running), and how many
    // seconds from now at the earliest (0 = at the display's next frame).
    virtual bool WantsNextFrame() const { return true; }
    virtual double NextFrameDelay() const { return 0; }
    // Device pixels per item coordinate unit, before every frame.
    virtual void SetDevicePixelRatio(double) {}
    virtual void MouseEvent(QMouseEvent*) {}
    virtual void TouchEvent(QTouchEvent*) {}
    virtual void WheelEvent(QWheelEvent*) {}
    virtual void KeyEvent(QKeyEvent*) {}
};

} // namespace Clavern::Scene
