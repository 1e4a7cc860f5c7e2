/*
 * Counts the frames drawn and, once per elapsed second of update time, publishes the count as the
 * frame rate, which Draw shows each frame in one sprite pass per text.
 */
#include "scene/SceneComponent.h"

#include <QString>

namespace Clavern::Scene {

SceneComponent::SceneComponent(Clavern::Scene::Game& game) : DrawableGameComponent(game), content_(game) {}

void SceneComponent::LoadContent() {
    spriteBatch_ = std::make_unique<SpriteBatch>(*GraphicsDevice());
    font_ = content_.Load<SpriteFont>(FontAssetName);
}

void SceneComponent::UnloadContent() {
    content_.Unload();
    font_.reset();
    spriteBatch_.reset();
}

void SceneComponent::Update(const GameTime& gameTime) {
    SampleElapsed += gameTime.ElapsedGameTime;
    // Subtracting one second instead of resetting keeps the remainder, so samples stay a second
    // apart on average; e.g. 1.02 s leaves 0.02 s.
    if (SampleElapsed > TimeSpan(1.0)) {
        SampleElapsed -= TimeSpan(1.0);
        FrameRate = FrameCounter;
        FrameCounter = 0;
    }
}

std::string SceneComponent::FormatFrameRate(int frameRate) {
    return QString::fromLatin1(FrameRateFormat).arg(frameRate).toStdString();
}

void SceneComponent::Draw(const GameTime& gameTime) {
    ++FrameCounter;
    DrawText(gameTime, FormatFrameRate(FrameRate), Vector2(64, 64));
}

void SceneComponent::DrawText(const GameTime& gameTime, std::string_view text) {
    DrawText(gameTime, text, Vector2(64, 100));
}

void SceneComponent::DrawText(const GameTime&, std::string_view text, Vector2 position) {
    // Drawing before LoadContent or after UnloadContent throws, since until the one and after the
    // other these are empty.
    if (!spriteBatch_ || !font_) throw std::logic_error("SceneComponent draws before its content is loaded");
    spriteBatch_->Begin();
    spriteBatch_->DrawString(*font_, text, position, Color::White());
    spriteBatch_->End();
}

} // namespace Clavern::Scene
