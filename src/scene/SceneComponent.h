#pragma once
// Text overlay of the 3D view: measures and shows the frame rate and draws
// text for its owner. Each text drawing is one complete sprite pass.

#include "framework/game/Game.h"
#include "framework/graphics/SpriteBatch.h"

#include <string_view>

namespace Clavern::Scene {

class SceneComponent : public DrawableGameComponent {
public:
    static constexpr const char* FontAssetName = "Fonts/Overlay";
    // The frame-rate text; %1 is the frame rate.
    static constexpr const char* FrameRateFormat = "%1 fps";

    explicit SceneComponent(Clavern::Scene::Game& game);

    int FrameRate = 0;       // frames drawn during the last full second
    int FrameCounter = 0;    // frames drawn since the last sample
    TimeSpan SampleElapsed{0};

    void Update(const GameTime& gameTime) override;
    void Draw(const GameTime& gameTime) override;
    void UnloadContent() override;
    // At (64, 100).
    void DrawText(const GameTime& gameTime, std::string_view text);
    void DrawText(const GameTime& gameTime, std::string_view text, Vector2 position);

    static std::string FormatFrameRate(int frameRate);

protected:
    void LoadContent() override;

private:
    ContentManager content_;
    std::unique_ptr<SpriteBatch> spriteBatch_;
    std::shared_ptr<SpriteFont> font_;
};

} // namespace Clavern::Scene
