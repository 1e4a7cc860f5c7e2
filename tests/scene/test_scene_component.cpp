// The overlay component: frame-rate sampling and its text passes.

#include "scene/SceneComponent.h"
#include "framework/RecordingDevice.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;
using Clavern::Scene::Testing::RunOnRecorder;

namespace {
// Builds a GameTime whose first span is the given seconds and whose second span is zero, with the
// flag false.
GameTime Frame(double seconds) { return GameTime{TimeSpan(seconds), TimeSpan(0), false}; }

// The overlay is added before RunOnRecorder starts the game at 800 × 600, so it is set up with the
// game.
struct OverlayFixture : ::testing::Test {
    Game game;
    std::shared_ptr<SceneComponent> overlay = std::make_shared<SceneComponent>(game);
    RecordingBackend* backend = nullptr;
    void SetUp() override {
        game.AddComponent(overlay);
        backend = RunOnRecorder(game, 800, 600);
    }
};
} // namespace

TEST_F(OverlayFixture, SamplesTheFrameRateWhenMoreThanASecondHasPassed) {
    // Exactly one second per update: the strict comparison samples on the
    // second update, and 1000 ms stay over.
    overlay->Draw(Frame(0));
    // Each Draw counts a frame. After one second the total equals 1.0, which is not more than a
    // second, so FrameRate stays 0.
    overlay->Update(Frame(1.0));
    EXPECT_EQ(overlay->FrameRate, 0);
    overlay->Draw(Frame(0));
    overlay->Update(Frame(1.0));
    // Now 2.0 s has passed with two frames drawn: FrameRate becomes 2, the counter resets, and
    // only one second is taken off, leaving 1.0.
    EXPECT_EQ(overlay->FrameRate, 2);
    EXPECT_EQ(overlay->FrameCounter, 0);
    EXPECT_DOUBLE_EQ(overlay->SampleElapsed.count(), 1.0);
}

// Thirty frames over 3.5 s give a rate of 30. Each sample takes off only one second, so 2.5 s is
// left over and is worked off by later updates.
TEST_F(OverlayFixture, ALongStallIsSampledOnceASecondOnLaterUpdates) {
    for (int i = 0; i < 30; ++i) overlay->Draw(Frame(0));
    overlay->Update(Frame(3.5));
    EXPECT_EQ(overlay->FrameRate, 30);
    EXPECT_DOUBLE_EQ(overlay->SampleElapsed.count(), 2.5);
    overlay->Update(Frame(0.0)); // nothing drawn since: the rate is 0
    EXPECT_EQ(overlay->FrameRate, 0);
    overlay->Update(Frame(0.0));
    // The previous update sampled at 2.5 (rate 0) and left 1.5. This one samples again and leaves
    // 0.5, which is too little for another sample.
    EXPECT_DOUBLE_EQ(overlay->SampleElapsed.count(), 0.5);
    overlay->Update(Frame(0.0));
    EXPECT_DOUBLE_EQ(overlay->SampleElapsed.count(), 0.5);
}

// One Tick draws the overlay's "0 fps" in white near (64, 64) as one sprite batch of 4 glyphs × 2
// triangles, and counts the frame.
TEST_F(OverlayFixture, DrawsTheRateAndTextInWhiteOneSpritePassEach) {
    EXPECT_EQ(SceneComponent::FormatFrameRate(42), "42 fps");
    backend->Draws.clear();
    game.Tick(0.016); // the game draws its components: the overlay's "0 fps"
    ASSERT_EQ(backend->Draws.size(), 1u);
    const DrawCall& rate = backend->Draws[0];
    EXPECT_EQ(rate.PrimitiveCount, 2 * 4); // "0 fps": four glyphs, the space is not drawn
    EXPECT_EQ(rate.Blend, BlendState::AlphaBlend);
    const auto first = backend->VertexOf<VertexPositionColorTexture>(rate, 0);
    EXPECT_EQ(first.Color, Color::White());
    EXPECT_NEAR(first.Position.X, 64, 2);
    EXPECT_NEAR(first.Position.Y, 64, 2);
    EXPECT_EQ(overlay->FrameCounter, 1);

    // With no position the text goes at Y ≈ 100, below the rate. An explicit position is used as
    // given, and each call is its own draw.
    overlay->DrawText(game.CurrentGameTime(), "Yaw");
    overlay->DrawText(game.CurrentGameTime(), "x", Vector2(64, 136));
    ASSERT_EQ(backend->Draws.size(), 3u);
    EXPECT_NEAR(backend->VertexOf<VertexPositionColorTexture>(backend->Draws[1], 0).Position.Y, 100, 2);
    EXPECT_NEAR(backend->VertexOf<VertexPositionColorTexture>(backend->Draws[2], 0).Position.Y, 136, 2);

    game.Shutdown();
    // After Shutdown, DrawText throws std::logic_error instead of drawing.
    EXPECT_THROW(overlay->DrawText(game.CurrentGameTime(), "late"), std::logic_error);
}
