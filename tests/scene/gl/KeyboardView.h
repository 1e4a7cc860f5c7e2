#pragma once
// The keyboard in a game of its own, seen from the scene's home camera:
// used by the rendering tests and the frame-time benchmark.

#include "framework/game/Game.h"
#include "scene/keyboard/Keyboard3D.h"

#include <memory>

namespace Clavern::Scene::Testing {

// The scene's orbit camera: the eye offset turned by yaw and pitch, times
// the zoom, looking at the target.
inline KeyboardCamera OrbitCamera(float yaw, float pitch, float zoom, Vector3 position, Vector3 target, float aspect) {
    KeyboardCamera camera;
    const Quaternion q =
        Quaternion::CreateFromYawPitchRoll(MathHelper::ToRadians(yaw), MathHelper::ToRadians(pitch), 0);
    const Vector3 eye = Vector3::Transform(position, q) * zoom;
    camera.View = Matrix::CreateLookAt(eye, target, Vector3::Up());
    camera.Projection = Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, aspect, 0.1f, 10000);
    camera.Pitch = pitch;
    return camera;
}

// The home view: yaw 0, pitch 4, zoom 3.6, eye offset (0, 45, 45), target (0, 50, 0).
inline KeyboardCamera HomeCamera(float aspect) { return OrbitCamera(0, 4, 3.6f, {0, 45, 45}, {0, 50, 0}, aspect); }

class KeyboardGame : public Game {
public:
    KeyboardGame(IMidiOutput& output, IKeyboardRecorder& recorder, int width, int height)
        : output_(output), recorder_(recorder), width_(width), height_(height) {}

    std::shared_ptr<Keyboard3D> Keyboard;
    std::unique_ptr<RenderTarget2D> Target;
    KeyboardCamera Camera;

protected:
    void Initialize() override {
        Keyboard = std::make_shared<Keyboard3D>(*this, &output_, &recorder_);
        Keyboard->Initialize();
        Camera = HomeCamera(float(width_) / float(height_));
        Game::Initialize();
    }
    void LoadContent() override { Target = std::make_unique<RenderTarget2D>(GraphicsDevice(), width_, height_); }
    void UnloadContent() override {
        Target.reset();
        Keyboard->UnloadContent();
    }
    void Update(const GameTime& time) override {
        Keyboard->Update(time);
        Keyboard->SetCamera(&Camera);
    }
    void Draw(const GameTime& time) override {
        Clavern::Scene::GraphicsDevice& device = GraphicsDevice();
        device.SetRenderTarget(Target.get());
        device.Clear(ClearOptions::All, Vector4(0, 0, 0, 1), 1, 0);
        device.BlendState = BlendState::Opaque;
        device.DepthStencilState = DepthStencilState::Default;
        device.RasterizerState = RasterizerState::CullCounterClockwise;
        Keyboard->Draw(time);
    }

private:
    IMidiOutput& output_;
    IKeyboardRecorder& recorder_;
    int width_, height_;
};

} // namespace Clavern::Scene::Testing
