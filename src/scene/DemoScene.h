#pragma once
// The scene the window shows until the piano scene takes its place: the
// framework's lit, textured cube turning slowly, with the frame-rate overlay.
// Draws over the host's clear colour without clearing it.

#include "scene/SceneComponent.h"

namespace Clavern::Scene {

class DemoScene : public Game {
public:
    DemoScene();
    const std::shared_ptr<SceneComponent>& Overlay() const { return overlay_; }

protected:
    void Initialize() override;
    void LoadContent() override;
    void Update(const GameTime& gameTime) override;
    void Draw(const GameTime& gameTime) override;

private:
    std::shared_ptr<SceneComponent> overlay_;
    std::shared_ptr<Model> cube_;
    float angle_ = 0;
};

} // namespace Clavern::Scene
