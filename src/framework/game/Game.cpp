/*
 * Runs the game loop for a host. InitializeGL only creates a backend, and the first RenderFrame
 * turns it into a device through Run, which initialises components and content, or reloads them on
 * a later device. Every RenderFrame then brackets the frame with the backend, matches the back
 * buffer to the window and calls Tick. Tick takes the input snapshot, runs Update (variable or
 * fixed step) and then Draw over the components sorted by order. NextFrameDelay paces the host
 * using learnt lateness, and ReleaseGL unloads content and drops the device.
 */
#include "framework/game/Game.h"

#include "framework/graphics/GlBackend.h"

#include <QKeyEvent>

#include <algorithm>

namespace Clavern::Scene {

void DrawableGameComponent::Initialize() {
    // The flag makes repeated Initialize calls load content once; ReloadContent and Shutdown clear
    // it so the next Initialize loads again.
    if (!loaded_) {
        LoadContent();
        loaded_ = true;
    }
}

Clavern::Scene::GraphicsDevice* DrawableGameComponent::GraphicsDevice() const { return Game().GetGraphicsDevice(); }

Clavern::Scene::GraphicsDevice* GraphicsDeviceManager::GraphicsDevice() const { return game_.GetGraphicsDevice(); }

// The game serves as the content manager's device service, with root "Content"; Now counts from
// construction.
Game::Game() : content_(*this, "Content") { clock_.start(); }

Game::~Game() = default;

Clavern::Scene::GraphicsDevice& Game::GraphicsDevice() const {
    if (!device_) throw std::logic_error("the graphics device does not exist yet");
    return *device_;
}

void Game::AddComponent(std::shared_ptr<GameComponent> component) {
    if (!component) throw std::invalid_argument("component is null");
    components_.push_back(component);
    // Before initialisation, Game::Initialize reaches it in the loop instead.
    if (initialized_) component->Initialize();
}

void Game::RemoveComponent(const GameComponent* component) {
    std::erase_if(components_, [component](const auto& c) { return c.get() == component; });
}

void Game::Initialize() {
    // Indexing rather than iterators keeps the loop valid if a component's Initialize adds
    // components.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->Initialize();
    LoadContent();
}

void Game::Update(const GameTime& gameTime) {
    // The sort works on a copy, so the collection keeps insertion order; a stable sort keeps that
    // order among equal UpdateOrder values, and the shared_ptr copies keep components alive if one
    // is removed mid-update.
    auto ordered = components_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->UpdateOrder < b->UpdateOrder; });
    for (const auto& c : ordered)
        if (c->Enabled) c->Update(gameTime);
}

void Game::Draw(const GameTime& gameTime) {
    std::vector<DrawableGameComponent*> drawables;
    for (const auto& c : components_)
        if (auto* d = dynamic_cast<DrawableGameComponent*>(c.get())) drawables.push_back(d);
    std::stable_sort(drawables.begin(), drawables.end(),
                     [](const auto* a, const auto* b) { return a->DrawOrder < b->DrawOrder; });
    for (auto* d : drawables)
        if (d->Visible) d->Draw(gameTime);
}

void Game::Run(std::unique_ptr<IGraphicsBackend> backend, int width, int height) {
    device_ = std::make_unique<Clavern::Scene::GraphicsDevice>(std::move(backend), width, height);
    touch_.DisplayWidth = width;
    touch_.DisplayHeight = height;
    // The first device initialises the game; a later Run, as after a lost context, reloads content
    // into the new device.
    if (!initialized_) {
        initialized_ = true;
        Initialize();
    } else {
        ReloadContent();
    }
    contentLoaded_ = true;
}

void Game::ReloadContent() {
    // After a lost context: the same components, new device objects.
    for (const auto& c : components_)
        if (auto* d = dynamic_cast<DrawableGameComponent*>(c.get())) {
            // Clearing the flag makes Initialize call LoadContent again for the new device.
            d->loaded_ = false;
            d->Initialize();
        }
    LoadContent();
}

void Game::Tick(double elapsedSeconds) {
    if (!device_) throw std::logic_error("Tick before Run");
    frameStart_ = Now();
    if (requestedAt_ >= 0) {
        // How much later than asked frames start (the host's own work):
        // learnt, so that frames start at the target pace.
        const double late = frameStart_ - (requestedAt_ + requestedDelay_);
        // Example: asked at 1.000 s with a delay of 0.010 s, the frame starts at 1.013 s, so late
        // is 0.003 and an overhead of 0 becomes 0.0006. The clamp keeps the estimate between zero
        // and one target step.
        overhead_ = std::clamp(0.8 * overhead_ + 0.2 * late, 0.0, TargetElapsedTime.count());
        requestedAt_ = -1;
    }
    // A negative elapsed time counts as zero, so time never runs backwards.
    elapsedSeconds = std::max(0.0, elapsedSeconds);
    device_->ResetStatistics();
    touch_.BeginFrame(Now());
    if (IsFixedTimeStep) {
        const double step = TargetElapsedTime.count();
        accumulated_ += elapsedSeconds;
        int steps = 0;
        // Example with a step of 1/60 s: 0.04 s accumulated gives two updates and keeps about
        // 0.0067 s. With 0.2 s, five updates leave about 0.117 s, which the next check drops and
        // flags as running slowly.
        while (accumulated_ >= step && steps < 5) {
            accumulated_ -= step;
            time_.ElapsedGameTime = TimeSpan(step);
            time_.TotalGameTime += TimeSpan(step);
            time_.IsRunningSlowly = false;
            Update(time_);
            ++steps;
        }
        if (accumulated_ >= step) {
            accumulated_ = 0;
            time_.IsRunningSlowly = true;
        }
    } else {
        time_.ElapsedGameTime = TimeSpan(elapsedSeconds);
        time_.TotalGameTime += TimeSpan(elapsedSeconds);
        time_.IsRunningSlowly = false;
        Update(time_);
    }
    // Draw runs once per tick even when the fixed step ran no Update.
    Draw(time_);
}

void Game::Shutdown() {
    if (!device_) return;
    // Content is unloaded only if Run loaded it, and the device is released after that, while it
    // still exists.
    if (contentLoaded_) {
        for (const auto& c : components_)
            if (auto* d = dynamic_cast<DrawableGameComponent*>(c.get())) {
                d->UnloadContent();
                d->loaded_ = false;
            }
        UnloadContent();
        content_.Unload();
        contentLoaded_ = false;
    }
    device_.reset();
}

// Only the backend is made here; Run creates the device from it during the first RenderFrame,
// between the backend's BeginFrame and EndFrame.
void Game::InitializeGL() { pendingBackend_ = std::make_unique<GlBackend>(); }

void Game::RenderFrame(const QSize& pixelSize, double elapsedSeconds) {
    if (pendingBackend_) {
        IGraphicsBackend* backend = pendingBackend_.get();
        backend->BeginFrame();
        // Run takes pendingBackend_, so this block runs once per InitializeGL.
        Run(std::move(pendingBackend_), pixelSize.width(), pixelSize.height());
        backend->EndFrame();
    }
    if (!device_) return;
    IGraphicsBackend& backend = device_->Backend();
    backend.BeginFrame();
    // The guard's destructor calls EndFrame even when Tick throws.
    struct EndFrame {
        IGraphicsBackend& b;
        ~EndFrame() { b.EndFrame(); }
    } end{backend};
    // Drawing goes to the back buffer at frame start, whatever target the last frame left bound.
    device_->SetRenderTarget(nullptr);
    device_->ResetBackBuffer(pixelSize.width(), pixelSize.height());
    touch_.DisplayWidth = pixelSize.width();
    touch_.DisplayHeight = pixelSize.height();
    Tick(elapsedSeconds);
}

void Game::ReleaseGL() { Shutdown(); }

double Game::NextFrameDelay() const {
    const double now = Now();
    // Example: target 0.0167 s, 0.005 s since frame start and overhead 0.002 s give 0.0097 s; a
    // frame that overran gives zero.
    const double delay = std::max(0.0, TargetElapsedTime.count() - (now - frameStart_) - overhead_);
    // These are recorded so the next Tick can measure how late the frame started.
    requestedAt_ = now;
    requestedDelay_ = delay;
    return delay;
}

void Game::MouseEvent(QMouseEvent* e) { touch_.HandleMouseEvent(*e, Now(), pixelRatio_); }
void Game::TouchEvent(QTouchEvent* e) { touch_.HandleTouchEvent(*e, Now(), pixelRatio_); }
void Game::WheelEvent(QWheelEvent* e) { touch_.HandleWheelEvent(*e, Now(), pixelRatio_); }
void Game::KeyEvent(QKeyEvent* e) {
    // Auto-repeat events are ignored, so holding a key produces one KeyDown until the release.
    if (e->isAutoRepeat()) return;
    if (e->type() == QEvent::KeyPress) keyboard_.KeyDown(e->key());
    else if (e->type() == QEvent::KeyRelease) keyboard_.KeyUp(e->key());
}

} // namespace Clavern::Scene
