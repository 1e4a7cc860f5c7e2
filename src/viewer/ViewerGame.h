#pragma once
// A second game beside the piano scene for inspecting the geometry tests:
// five world shapes, each with a triangle, a sphere, a box and an oriented
// box swinging around it, drawn as wireframes coloured by their test result
// and seen from an orbit camera steered with keys, a gamepad or gestures.
// The application never starts it; it runs as its own program.

#include "framework/game/Game.h"
#include "scene/geometry/LineBatch.h"
#include "viewer/ViewerSimulation.h"

#include <memory>
#include <vector>

namespace Clavern::Scene {

class SceneComponent;

class ViewerGame : public Game {
public:
    ViewerGame();
    ~ViewerGame() override;

    ViewerSimulation& Simulation() { return simulation_; }

    // The viewer's reading of one update's input.
    static ViewerControls ReadControls(const KeyboardState& keyboard, const KeyboardState& previousKeyboard,
                                       const GamePadState& gamePad, const GamePadState& previousGamePad,
                                       const std::vector<GestureSample>& gestures);

protected:
    void Initialize() override;
    void Update(const GameTime& gameTime) override;
    void Draw(const GameTime& gameTime) override;
    void LoadContent() override;
    void UnloadContent() override;

private:
    void ReadInput();
    void DrawWorldShapes();

    GraphicsDeviceManager graphics_;
    std::unique_ptr<LineBatch> lineBatch_;
    std::vector<GestureSample> gestures_;
    KeyboardState keyboard_, previousKeyboard_;
    GamePadState gamePad_, previousGamePad_;
    ViewerSimulation simulation_;
};

} // namespace Clavern::Scene
