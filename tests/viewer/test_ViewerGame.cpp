/*
 * Tests ViewerGame at two levels. ReadControls is a static mapping from keyboard, gamepad and
 * gesture snapshots to one ViewerControls value. The game is also run whole over RecordingBackend,
 * whose recorded draw and clear calls the test inspects after three ticks.
 */
#include "framework/content/BuiltinContent.h"
#include "framework/graphics/RecordingBackend.h"
#include "viewer/ViewerGame.h"

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

using namespace Clavern::Scene;

namespace {

TEST(ViewerGame, ReadsKeysAsHeldOrPressed) {
    const KeyboardState before({Qt::Key_G});
    const KeyboardState now({Qt::Key_G, Qt::Key_Space, Qt::Key_Left, Qt::Key_Equal, Qt::Key_BracketLeft});
    // Pressed flags need a key that is down now and was not down before; held flags only need it
    // down now.
    const auto c = ViewerGame::ReadControls(now, before, {}, {}, {});
    EXPECT_FALSE(c.NextFocusPressed);  // already down before
    EXPECT_TRUE(c.TogglePausePressed);
    EXPECT_TRUE(c.TurnLeftHeld);
    EXPECT_TRUE(c.ZoomInHeld);
    EXPECT_TRUE(c.StepBackHeld);
    EXPECT_FALSE(c.ZoomOutHeld);

    GamePadState pad;
    pad.IsConnected = true;
    pad.LeftTrigger = 0.5f;
    pad.RightThumbStick = {0.25f, -1};
    std::vector<GestureSample> gestures(3);
    gestures[0].GestureType = GestureType::Tap;
    gestures[1].GestureType = GestureType::DragComplete;  // not one the viewer reads
    gestures[2].GestureType = GestureType::FreeDrag;
    gestures[2].Delta = {100, 0};
    // The trigger at 0.5 counts as holding zoom out, the right stick passes through as is, and the
    // DragComplete gesture is dropped, so FreeDrag ends up second with its delta kept.
    const auto p = ViewerGame::ReadControls({}, {}, pad, {}, gestures);
    EXPECT_TRUE(p.ZoomOutHeld);
    EXPECT_EQ(p.RightThumbstick, Vector2(0.25f, -1));
    ASSERT_EQ(p.Gestures.size(), 2u);
    EXPECT_EQ(p.Gestures[1].Type, ViewerGesture::Kind::FreeDrag);
    EXPECT_EQ(p.Gestures[1].Delta, Vector2(100, 0));
}

// The whole game over the recording backend: it initialises, animates and
// draws its wireframes as line lists.
TEST(ViewerGame, RunsFramesWithoutAGpu) {
    RegisterBuiltinContent();
    ViewerGame game;
    auto backend = std::make_unique<RecordingBackend>();
    // Kept before ownership moves into Run, so the test can still read the recorded calls
    // afterwards.
    RecordingBackend* recording = backend.get();
    game.Run(std::move(backend), 1280, 720);
    for (int i = 0; i < 3; ++i) game.Tick(1.0 / 60.0);
    EXPECT_GT(game.Simulation().AnimationTime.count(), 0);
    int lineDraws = 0;
    for (const auto& call : recording->Draws)
        if (call.Primitive == PrimitiveType::LineList) ++lineDraws;
    EXPECT_GE(lineDraws, 3);
    ASSERT_FALSE(recording->Clears.empty());
    game.Shutdown();
}

} // namespace
