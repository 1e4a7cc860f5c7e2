/*
 * Drives ViewerSimulation from the game loop. Each update keeps the previous keyboard and gamepad
 * states, reads new ones, drains the queued gestures, turns them into ViewerControls and passes
 * these with the rounded elapsed time to the simulation. Drawing renders the simulation's shapes
 * through one LineBatch between Begin and End, using the simulation's camera matrices. The
 * LineBatch exists only from LoadContent until UnloadContent.
 */
#include "viewer/ViewerGame.h"

#include "scene/SceneComponent.h"
#include "utilities/Log.h"

#include <chrono>

namespace Clavern::Scene {

ViewerGame::ViewerGame() : graphics_(*this) {
    // Only these three gestures are enabled; ReadControls drops any other kind.
    TouchPanel().EnabledGestures = GestureType::Tap | GestureType::FreeDrag | GestureType::Pinch;
}

ViewerGame::~ViewerGame() = default;

void ViewerGame::Initialize() {
    qCInfo(lcScene) << "Model viewer starting";
    // Initialize resets the simulation again, although its constructor already did, so a restarted
    // game begins from the start state.
    AddComponent(std::make_shared<SceneComponent>(*this));
    simulation_.Initialize();
    Game::Initialize();
}

// The line batch is made with the content, so a new graphics context gets
// a new one.
void ViewerGame::LoadContent() { lineBatch_ = std::make_unique<LineBatch>(GraphicsDevice()); }

void ViewerGame::UnloadContent() {
    lineBatch_.reset();
    Game::UnloadContent();
}

ViewerControls ViewerGame::ReadControls(const KeyboardState& keyboard, const KeyboardState& previousKeyboard,
                                        const GamePadState& gamePad, const GamePadState&,
                                        const std::vector<GestureSample>& gestures) {
    auto held = [&](int key) { return keyboard.IsKeyDown(key); };
    // A press counts only on the update where the key goes from up to down, so holding a toggle
    // key fires it once.
    auto pressed = [&](int key) { return keyboard.IsKeyDown(key) && previousKeyboard.IsKeyUp(key); };
    ViewerControls c;
    c.StepBackHeld = held(Qt::Key_BracketLeft);
    c.StepForwardHeld = held(Qt::Key_BracketRight);
    // Game controllers report no buttons on this platform: only the stick
    // and the triggers take part.
    if (gamePad.IsConnected) c.RightThumbstick = gamePad.RightThumbStick;
    c.TurnRightHeld = held(Qt::Key_Right);
    c.TurnLeftHeld = held(Qt::Key_Left);
    c.TiltUpHeld = held(Qt::Key_Up);
    c.TiltDownHeld = held(Qt::Key_Down);
    // The key pad's minus and plus arrive with the same key codes; "=" is the
    // plus key without shift.
    c.ZoomOutHeld = (gamePad.IsConnected && gamePad.LeftTrigger > 0.0f) || held(Qt::Key_Minus);
    c.ZoomInHeld = (gamePad.IsConnected && gamePad.RightTrigger > 0.0f) || held(Qt::Key_Plus) || held(Qt::Key_Equal);
    c.NextFocusPressed = pressed(Qt::Key_G);
    c.ResetCameraPressed = pressed(Qt::Key_Home);
    c.ToggleProjectionPressed = pressed(Qt::Key_B);
    c.OrthographicHeld = held(Qt::Key_O);
    c.PerspectiveHeld = held(Qt::Key_P);
    c.TogglePausePressed = pressed(Qt::Key_Space);
    for (const auto& sample : gestures) {
        // Starts as Tap and is overwritten by the switch; the default case continues the loop, so
        // other gesture types are dropped.
        ViewerGesture gesture{ViewerGesture::Kind::Tap, sample.Position, sample.Position2, sample.Delta, sample.Delta2};
        switch (sample.GestureType) {
        case GestureType::Tap: gesture.Type = ViewerGesture::Kind::Tap; break;
        case GestureType::FreeDrag: gesture.Type = ViewerGesture::Kind::FreeDrag; break;
        case GestureType::Pinch: gesture.Type = ViewerGesture::Kind::Pinch; break;
        default: continue;
        }
        c.Gestures.push_back(gesture);
    }
    return c;
}

void ViewerGame::ReadInput() {
    // The current states become the previous ones before new ones are read; ReadControls detects
    // presses from this pair.
    previousKeyboard_ = keyboard_;
    previousGamePad_ = gamePad_;
    keyboard_ = Keyboard().GetState();
    gamePad_ = GetGamePadState(0);
    gestures_.clear();
    while (TouchPanel().IsGestureAvailable()) gestures_.push_back(TouchPanel().ReadGesture());
}

void ViewerGame::Update(const GameTime& gameTime) {
    // Input is read first so that ReadControls sees this update's states.
    ReadInput();
    // The simulation counts time in its own ticks, so the elapsed time is rounded to the nearest
    // tick.
    const auto elapsed = std::chrono::round<ViewerTicks>(gameTime.ElapsedGameTime);
    simulation_.Update(elapsed,
                       ReadControls(keyboard_, previousKeyboard_, gamePad_, previousGamePad_, gestures_));
    Game::Update(gameTime);
}

void ViewerGame::DrawWorldShapes() {
    lineBatch_->DrawBox(simulation_.WorldBox, Color::White());
    lineBatch_->DrawOrientedBox(simulation_.WorldOrientedBox, Color::White());
    lineBatch_->DrawFrustum(simulation_.WorldFrustum, Color::White());
    lineBatch_->DrawSphere(simulation_.WorldSphere, Color::White());
    lineBatch_->DrawRay(simulation_.WorldRay, ViewerSimulation::RayColor, 10.0f);
}

void ViewerGame::Draw(const GameTime& gameTime) {
    auto& device = GraphicsDevice();
    device.Clear(ViewerSimulation::BackgroundColor);
    // Every draw call up to End uses this view and a projection for the current viewport's aspect
    // ratio.
    lineBatch_->Begin(simulation_.View(), simulation_.Projection(device.Viewport().AspectRatio()));
    for (const auto& base : simulation_.BasePoints)
        lineBatch_->DrawGrid({40, 0, 0}, {0, 0, 40}, base - Vector3(20, 10, 20), 20, 20, ViewerSimulation::GridColor);
    DrawWorldShapes();
    for (int i = 0; i < ViewerSimulation::SetCount; ++i) {
        // The column numbers passed match the order TestCollisions fills: 0 triangle, 1 sphere, 2
        // box, 3 oriented box.
        lineBatch_->DrawSphere(simulation_.MovingSpheres[i], simulation_.ResultColor(i, 1));
        lineBatch_->DrawBox(simulation_.MovingBoxes[i], simulation_.ResultColor(i, 2));
        lineBatch_->DrawOrientedBox(simulation_.MovingOrientedBoxes[i], simulation_.ResultColor(i, 3));
        lineBatch_->DrawTriangle(simulation_.MovingTriangles[i], simulation_.ResultColor(i, 0));
    }
    if (simulation_.HitPoint) {
        // The hit marker is a box 0.1 units wide centred on the ray's hit point.
        const Vector3 size(0.05f, 0.05f, 0.05f);
        lineBatch_->DrawBox(BoundingBox(*simulation_.HitPoint - size, *simulation_.HitPoint + size),
                            ViewerSimulation::MarkerColor);
    }
    lineBatch_->End();
    Game::Draw(gameTime);
}

} // namespace Clavern::Scene
