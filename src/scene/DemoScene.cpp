/*
 * Runs the placeholder scene: turns a loaded cube by the elapsed time and draws it, then lets the
 * base game draw its components, the frame-rate overlay among them.
 */
#include "scene/DemoScene.h"

namespace Clavern::Scene {

DemoScene::DemoScene() { TouchPanel().EnabledGestures = GestureType::Pinch | GestureType::PinchComplete; }

void DemoScene::Initialize() {
    overlay_ = std::make_shared<SceneComponent>(*this);
    AddComponent(overlay_);
    Game::Initialize();
}

void DemoScene::LoadContent() { cube_ = Content().Load<Model>("Models/Cube"); }

void DemoScene::Update(const GameTime& gameTime) {
    // Half a radian per second, so the speed does not depend on the frame rate.
    angle_ += float(gameTime.ElapsedSeconds()) * 0.5f;
    Game::Update(gameTime);
}

void DemoScene::Draw(const GameTime& gameTime) {
    Clavern::Scene::GraphicsDevice& device = GraphicsDevice();
    device.BlendState = BlendState::Opaque;
    device.DepthStencilState = DepthStencilState::Default;
    device.RasterizerState = RasterizerState::CullCounterClockwise;
    // The turning rotation combined with a fixed 20-degree tilt about X.
    const Matrix world = Matrix::CreateRotationY(angle_) * Matrix::CreateRotationX(MathHelper::ToRadians(20));
    const Matrix view = Matrix::CreateLookAt({0, 0.4f, 3.2f}, Vector3::Zero(), Vector3::Up());
    const Matrix projection =
        Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, device.Viewport().AspectRatio(), 0.1f, 100.0f);
    cube_->Draw(world, view, projection);
    Game::Draw(gameTime); // the overlay
}

} // namespace Clavern::Scene
