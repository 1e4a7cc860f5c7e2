// Touch snapshots and gestures from raw input and from Qt events.

#include "framework/input/TouchPanel.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Clavern::Scene;

namespace {
using S = TouchLocationState;

// Flattens the panel's current snapshot into (id, state) pairs in the order GetState returns them,
// so one EXPECT_EQ checks a whole frame.
std::vector<std::pair<int, S>> States(const TouchPanel& panel) {
    std::vector<std::pair<int, S>> out;
    for (const auto& t : panel.GetState()) out.emplace_back(t.Id, t.State);
    return out;
}

// Calls ReadGesture while IsGestureAvailable is true, so the result holds every queued sample in
// queue order and the queue is left empty.
std::vector<GestureSample> Drain(TouchPanel& panel) {
    std::vector<GestureSample> out;
    while (panel.IsGestureAvailable()) out.push_back(panel.ReadGesture());
    return out;
}

// Joins the five gesture kinds these tests check with GestureType's bitwise or; only tests that
// assign this mask, or part of it, to EnabledGestures check queued gestures.
const GestureType All = GestureType::Tap | GestureType::FreeDrag | GestureType::DragComplete | GestureType::Pinch |
                        GestureType::PinchComplete;
} // namespace

// Raw touch calls take effect only at the next BeginFrame. The test expects Pressed in the first
// frame, Moved in every later frame even with no motion, Released in the frame after TouchEnded,
// and then removal. Panel ids count up from 1, apart from the raw ids 0 and 5.
TEST(TouchPanelState, TouchesArePressedThenMovedEveryFrameThenReleased) {
    TouchPanel panel;
    panel.TouchBegan(0, {10, 10}, 0.0);
    panel.BeginFrame(0.01);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Pressed}}));
    panel.BeginFrame(0.02); // held, no motion
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Moved}}));
    panel.TouchBegan(5, {50, 50}, 0.025);
    panel.TouchMoved(0, {12, 10}, 0.026);
    panel.BeginFrame(0.03);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Moved}, {2, S::Pressed}}));
    // The first entry is id 1. Its Position is the point from TouchMoved and its PreviousPosition
    // the point it had in the frame before: (12,10) against (10,10).
    EXPECT_EQ(panel.GetState()[0].Position, Vector2(12, 10));
    EXPECT_EQ(panel.GetState()[0].PreviousPosition, Vector2(10, 10));
    panel.TouchEnded(0, {13, 10}, 0.035);
    panel.BeginFrame(0.04);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Released}, {2, S::Moved}}));
    panel.BeginFrame(0.05);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{2, S::Moved}}));
    // A new touch with a reused raw id gets a new id; none is ever 0.
    panel.TouchBegan(0, {1, 1}, 0.055);
    panel.BeginFrame(0.06);
    // Raw id 0 ended earlier, so beginning it again makes a third touch, id 3, listed last in the
    // snapshot.
    EXPECT_EQ(States(panel).back(), (std::pair<int, S>{3, S::Pressed}));
}

// The touch begins and ends between two frames, yet the test expects it to be seen: Pressed in one
// frame, Released in the next, and a single Tap queued.
TEST(TouchPanelState, ATouchBetweenTwoFramesIsStillPressedThenReleased) {
    TouchPanel panel;
    panel.EnabledGestures = All;
    panel.TouchBegan(0, {10, 10}, 0.0);
    panel.TouchEnded(0, {10, 10}, 0.005);
    panel.BeginFrame(0.01);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Pressed}}));
    panel.BeginFrame(0.02);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Released}}));
    const auto gestures = Drain(panel);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].GestureType, GestureType::Tap);
    panel.BeginFrame(0.03);
    // By the frame after Released the touch is no longer listed.
    EXPECT_TRUE(panel.GetState().empty());
}

TEST(TouchPanelState, ATouchWhoseReleaseWasLostEndsWhenItsIdBeginsAgain) {
    TouchPanel panel;
    panel.TouchBegan(7, {10, 10}, 0.0);
    panel.BeginFrame(0.01);
    // Raw id 7 begins again while the panel still holds it. The old touch, id 1, is expected to
    // report Released and the new one, id 2, Pressed in the same frame; the later TouchEnded for 7
    // then ends id 2.
    panel.TouchBegan(7, {20, 20}, 0.015); // no release came for the first
    panel.BeginFrame(0.02);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{1, S::Released}, {2, S::Pressed}}));
    panel.TouchEnded(7, {20, 20}, 0.025);
    panel.BeginFrame(0.03);
    EXPECT_EQ(States(panel), (std::vector<std::pair<int, S>>{{2, S::Released}}));
}

TEST(TouchPanelGestures, DragReportsDeltasAndCompletes) {
    TouchPanel panel;
    panel.EnabledGestures = All;
    panel.TouchBegan(0, {100, 100}, 0.0);
    panel.BeginFrame(0.01);
    panel.TouchMoved(0, {104, 100}, 0.015); // within the threshold: no drag yet
    panel.BeginFrame(0.02);
    EXPECT_FALSE(panel.IsGestureAvailable());
    // The first FreeDrag is expected to have Delta (26,-10), which is (130,90) minus (104,100),
    // the point at the previous frame, not the start point (100,100).
    panel.TouchMoved(0, {130, 90}, 0.025);
    panel.BeginFrame(0.03);
    panel.BeginFrame(0.04); // held still: no drag sample
    panel.TouchMoved(0, {140, 90}, 0.045);
    panel.BeginFrame(0.05);
    panel.TouchEnded(0, {140, 90}, 0.055);
    panel.BeginFrame(0.06);
    const auto g = Drain(panel);
    // The still frame adds no sample, so there are two drags and then DragComplete at release; the
    // second Delta is (140,90) minus (130,90), which is (10,0).
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].GestureType, GestureType::FreeDrag);
    EXPECT_EQ(g[0].Delta, Vector2(26, -10));
    EXPECT_EQ(g[1].Delta, Vector2(10, 0));
    EXPECT_EQ(g[2].GestureType, GestureType::DragComplete);
}

// With two touches down the test expects only pinch samples: two Pinch and then one PinchComplete.
// No Tap, FreeDrag or DragComplete is queued, though each touch is short and one moves 20 pixels.
TEST(TouchPanelGestures, TwoTouchesPinchAndCompleteWithoutTapOrDrag) {
    TouchPanel panel;
    panel.EnabledGestures = All;
    panel.TouchBegan(0, {100, 100}, 0.0);
    panel.TouchBegan(1, {200, 100}, 0.0);
    panel.BeginFrame(0.01);
    panel.TouchMoved(1, {220, 100}, 0.015);
    panel.BeginFrame(0.02);
    panel.TouchEnded(1, {220, 100}, 0.025);
    panel.BeginFrame(0.03);
    panel.TouchEnded(0, {100, 100}, 0.035);
    panel.BeginFrame(0.04);
    const auto g = Drain(panel);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].GestureType, GestureType::Pinch);
    EXPECT_EQ(g[1].GestureType, GestureType::Pinch);
    EXPECT_EQ(g[1].Position, Vector2(100, 100));
    EXPECT_EQ(g[1].Position2, Vector2(220, 100));
    // Delta2 is the second touch's motion, 220 minus 200 along x, while the unmoved first touch
    // stays at (100,100).
    EXPECT_EQ(g[1].Delta2, Vector2(20, 0));
    EXPECT_EQ(g[2].GestureType, GestureType::PinchComplete);
}

TEST(TouchPanelGestures, OnlyEnabledGesturesAreQueued) {
    TouchPanel panel;
    panel.EnabledGestures = GestureType::Pinch | GestureType::PinchComplete;
    panel.TouchBegan(0, {10, 10}, 0.0);
    panel.BeginFrame(0.01);
    panel.TouchEnded(0, {10, 10}, 0.02);
    panel.BeginFrame(0.03);
    // With only the pinch kinds enabled, a plain tap queues nothing.
    EXPECT_FALSE(panel.IsGestureAvailable());
    // Reading from an empty queue throws std::logic_error rather than returning a default sample.
    EXPECT_THROW(panel.ReadGesture(), std::logic_error);
    // A long press is no tap.
    panel.EnabledGestures = All;
    panel.TouchBegan(0, {10, 10}, 0.0);
    panel.BeginFrame(0.01);
    panel.TouchEnded(0, {10, 10}, 0.9);
    // With every gesture enabled, 0.9 seconds between begin and end is expected to be too long for
    // a Tap.
    panel.BeginFrame(0.9);
    EXPECT_FALSE(panel.IsGestureAvailable());
}

TEST(TouchPanelGestures, MouseIsOneTouchAndTheWheelPinchesAboutTheCursor) {
    TouchPanel panel;
    panel.EnabledGestures = All;
    const QPointF at(50, 60);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    panel.HandleMouseEvent(press, 0.0, 2.0f); // positions scaled to device pixels
    // The right press, passed without a scale, is expected to add no second touch: the mouse
    // stands for one touch.
    panel.HandleMouseEvent(right, 0.0);
    panel.BeginFrame(0.01);
    ASSERT_EQ(panel.GetState().size(), 1u);
    // (50,60) times the scale 2.0 gives (100,120).
    EXPECT_EQ(panel.GetState()[0].Position, Vector2(100, 120));

    // A wheel step of 120 angle units, handled without a scale, is expected to give one Pinch
    // about the unscaled cursor, followed by a PinchComplete.
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    panel.HandleWheelEvent(wheel, 0.02);
    panel.BeginFrame(0.03);
    panel.BeginFrame(0.04);
    const auto g = Drain(panel);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].GestureType, GestureType::Pinch);
    // The two points lie 110 pixels on either side of the cursor's x of 50. Subtracting their
    // deltas must leave a spread of 200.
    EXPECT_EQ(g[0].Position, Vector2(-60, 60));
    EXPECT_EQ(g[0].Position2, Vector2(160, 60));
    // Spread grows by 10 %: from 200 to 220 pixels.
    EXPECT_EQ(Vector2::Distance(g[0].Position, g[0].Position2) -
                  Vector2::Distance(g[0].Position - g[0].Delta, g[0].Position2 - g[0].Delta2),
              20);
    EXPECT_EQ(g[1].GestureType, GestureType::PinchComplete);
}

TEST(KeyboardInput, SnapshotsHeldKeys) {
    Keyboard keyboard;
    keyboard.KeyDown(Qt::Key_Left);
    // A repeated KeyDown for a held key counts once, so the snapshot lists two pressed keys.
    keyboard.KeyDown(Qt::Key_Left);
    keyboard.KeyDown(Qt::Key_A);
    const KeyboardState before = keyboard.GetState();
    keyboard.KeyUp(Qt::Key_Left);
    // The snapshot taken before KeyUp keeps Left down; only later snapshots see the release.
    EXPECT_TRUE(before.IsKeyDown(Qt::Key_Left));
    EXPECT_EQ(before.GetPressedKeys().size(), 2u);
    EXPECT_TRUE(keyboard.GetState().IsKeyUp(Qt::Key_Left));
    EXPECT_TRUE(keyboard.GetState().IsKeyDown(Qt::Key_A));
}
