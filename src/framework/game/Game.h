#pragma once
// The game loop: a game initialises (which loads content), then runs
// Update and Draw once per frame with the frame's game time. The scene host
// item drives it on the GUI thread, one frame per rendered window frame,
// drawing beneath the QML page; tests and benchmarks drive it with Run and
// Tick over any backend.
//
// Time step: variable by default here as the scene needs it (IsFixedTimeStep
// false: one Update with the real elapsed time per frame); with a fixed step
// Update runs zero or more times per frame with TargetElapsedTime each (at
// most five, after which the game is running slowly and drops the rest).
// TargetElapsedTime (default 1/60 s, changeable at run time) also paces the
// host: the next frame is requested no earlier than that after this one.

#include "framework/ISceneRenderer.h"
#include "framework/content/ContentManager.h"
#include "framework/game/GameComponent.h"
#include "framework/game/GameTime.h"
#include "framework/graphics/GraphicsDevice.h"
#include "framework/input/TouchPanel.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace Clavern::Scene {

class Game;

// The device's owner settings; the back buffer follows the host's window.
class GraphicsDeviceManager {
public:
    explicit GraphicsDeviceManager(Game& game) : game_(game) {}
    Clavern::Scene::GraphicsDevice* GraphicsDevice() const;
    bool IsFullScreen = true;
    bool SynchronizeWithVerticalRetrace = true;
    int PreferredBackBufferWidth = 0, PreferredBackBufferHeight = 0;
    // Nothing to apply: the window decides the back buffer.
    void ApplyChanges() {}

private:
    Game& game_;
};

class Game : public ISceneRenderer, public IGraphicsDeviceService {
public:
    Game();
    ~Game() override;

    static constexpr double DefaultTargetElapsedSeconds = 1.0 / 60.0;
    TimeSpan TargetElapsedTime{DefaultTargetElapsedSeconds};
    bool IsFixedTimeStep = false;

    Clavern::Scene::GraphicsDevice* GetGraphicsDevice() override { return device_.get(); }
    // The device; throws std::logic_error before it exists.
    Clavern::Scene::GraphicsDevice& GraphicsDevice() const;
    ContentManager& Content() { return content_; }
    Clavern::Scene::TouchPanel& TouchPanel() { return touch_; }
    Clavern::Scene::Keyboard& Keyboard() { return keyboard_; }
    GamePadState GetGamePadState(int /*player*/) const { return {}; }

    // Components run in the order added (then by UpdateOrder / DrawOrder).
    // A component added after initialisation is initialised at once.
    void AddComponent(std::shared_ptr<GameComponent> component);
    void RemoveComponent(const GameComponent* component);
    const std::vector<std::shared_ptr<GameComponent>>& Components() const { return components_; }

    bool IsInitialized() const { return initialized_; }
    const GameTime& CurrentGameTime() const { return time_; }

    // Without a host: make the device over the backend and initialise.
    void Run(std::unique_ptr<IGraphicsBackend> backend, int width, int height);
    // One frame: input snapshot, Update(s), Draw.
    void Tick(double elapsedSeconds);
    // Unloads content and lets go of the device.
    void Shutdown();

    // ISceneRenderer
    void InitializeGL() override;
    void RenderFrame(const QSize& pixelSize, double elapsedSeconds) override;
    void ReleaseGL() override;
    bool WantsNextFrame() const override { return true; }
    double NextFrameDelay() const override;
    void SetDevicePixelRatio(double ratio) override { pixelRatio_ = float(ratio); }
    void MouseEvent(QMouseEvent* e) override;
    void TouchEvent(QTouchEvent* e) override;
    void WheelEvent(QWheelEvent* e) override;
    void KeyEvent(QKeyEvent* e) override;

protected:
    // Initialises the components, then loads content.
    virtual void Initialize();
    virtual void LoadContent() {}
    virtual void UnloadContent() {}
    // Update the enabled components.
    virtual void Update(const GameTime& gameTime);
    // Draw the visible drawable components.
    virtual void Draw(const GameTime& gameTime);

private:
    void ReloadContent();
    double Now() const { return double(clock_.nsecsElapsed()) / 1e9; }

    std::unique_ptr<Clavern::Scene::GraphicsDevice> device_;
    ContentManager content_;
    Clavern::Scene::TouchPanel touch_;
    Clavern::Scene::Keyboard keyboard_;
    std::vector<std::shared_ptr<GameComponent>> components_;
    GameTime time_;
    double accumulated_ = 0;
    bool initialized_ = false;
    bool contentLoaded_ = false;
    std::unique_ptr<IGraphicsBackend> pendingBackend_;
    QElapsedTimer clock_;
    double frameStart_ = 0;
    mutable double requestedAt_ = -1, requestedDelay_ = 0;
    double overhead_ = 0;
    float pixelRatio_ = 1;
};

} // namespace Clavern::Scene
