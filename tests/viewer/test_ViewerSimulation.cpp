/*
 * Tests ViewerSimulation directly with hand-built controls. UpdateCamera applies camera input
 * (focus, reset, limits, drag, zoom, projection, target glide), Update drives the animation clock
 * with pause and stepping, Animate places the moving shapes for AnimationTime, and TestCollisions
 * fills the Results grid and HitPoint. Times are ViewerTicks of 100 ns, which is 1e-7 s per tick,
 * the factor used below. The fixture gives each test a fresh simulation and a control set with
 * nothing active.
 */
#include "viewer/ViewerSimulation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Clavern::Scene;

namespace {

// 166'667 ticks of 100 ns each is 16.6667 ms.
constexpr ViewerTicks Frame = ViewerTicks(166'667);  // 1/60 s

class ViewerSimulationTest : public ::testing::Test {
protected:
    ViewerSimulation viewer;
    ViewerControls none;
};

// The first press gives 4 and the next one 0, so focus wraps after the fifth set, and five presses
// bring it back to 3. Five taps in a single frame advance it five times, 3 + 5 mod 5, which ends
// on 3 again.
TEST_F(ViewerSimulationTest, FocusCyclesThroughTheFiveSets) {
    ViewerControls g;
    g.NextFocusPressed = true;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        viewer.UpdateCamera(Frame, g);
        seen.push_back(viewer.FocusIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 0, 1, 2, 3}));

    ViewerControls taps;
    taps.Gestures.assign(5, ViewerGesture{ViewerGesture::Kind::Tap});
    viewer.UpdateCamera(Frame, taps);
    EXPECT_EQ(viewer.FocusIndex, 3);
}

TEST_F(ViewerSimulationTest, BracketsMoveTheClockOnlyWhilePaused) {
    ViewerControls back;
    back.StepBackHeld = true;
    // Not paused yet, so holding step back is ignored and the clock advances by one frame.
    viewer.Update(Frame, back);
    EXPECT_EQ(viewer.AnimationTime, Frame);

    ViewerControls pause;
    pause.TogglePausePressed = true;
    viewer.Update(Frame, pause);
    ASSERT_TRUE(viewer.Paused);
    const ViewerTicks pausedAt = viewer.AnimationTime;
    viewer.Update(Frame, none);
    EXPECT_EQ(viewer.AnimationTime, pausedAt);  // the clock stands still

    // Paused, 200 frames of step back drive the clock below zero.
    for (int i = 0; i < 200; ++i) viewer.Update(Frame, back);
    EXPECT_LT(viewer.AnimationTime.count(), 0);
    // The shapes run backwards along their paths (Update animates before it
    // reads the keys, so animate the latest time here).
    viewer.Animate();
    // Ticks times 1e-7 give seconds, and halving that gives the phase used for sphere 0's X offset
    // of 6 sin(1.1 t).
    const float t = static_cast<float>(viewer.AnimationTime.count() * 1e-7) / 2.0f;
    EXPECT_NEAR(viewer.MovingSpheres[0].Center.X, 6.0f * std::sin(1.1f * t), 1e-4f);
}

TEST_F(ViewerSimulationTest, ResetPutsTheCameraFurtherOutThanAtTheStart) {
    ViewerControls home;
    home.ResetCameraPressed = true;
    // Moved away from the start first, so the test shows that reset restores InitialYaw.
    viewer.Yaw = 0.1f;
    viewer.UpdateCamera(Frame, home);
    EXPECT_EQ(viewer.Distance, 40.0f);
    EXPECT_EQ(viewer.Yaw, ViewerSimulation::InitialYaw);
    EXPECT_EQ(viewer.Pitch, ViewerSimulation::InitialPitch);
}

TEST_F(ViewerSimulationTest, CameraStaysWithinItsLimits) {
    ViewerControls tilt;
    tilt.TiltUpHeld = true;
    tilt.RightThumbstick = {0, 1};
    tilt.Gestures.push_back({ViewerGesture::Kind::FreeDrag, {}, {}, {0, 10000}, {}});
    // 100'000'000 ticks is 10 s with keys, stick and drag all tilting up at once; pitch stops
    // exactly at PitchLimit.
    viewer.UpdateCamera(ViewerTicks(100'000'000), tilt);
    EXPECT_EQ(viewer.Pitch, ViewerSimulation::PitchLimit);

    ViewerControls spread;  // fingers moving far apart: zoom in
    spread.Gestures.push_back({ViewerGesture::Kind::Pinch, {-1000, 0}, {1000, 0}, {-990, 0}, {990, 0}});
    // The fingers spread, and the distance stops exactly at its minimum of 2.
    viewer.UpdateCamera(Frame, spread);
    EXPECT_EQ(viewer.Distance, 2.0f);
    ViewerControls pinch;
    pinch.Gestures.push_back({ViewerGesture::Kind::Pinch, {-5, 0}, {5, 0}, {995, 0}, {-995, 0}});
    // The fingers close in, and the distance stops exactly at its maximum of 80.
    viewer.UpdateCamera(Frame, pinch);
    EXPECT_EQ(viewer.Distance, 80.0f);

    ViewerControls turn;
    turn.TurnRightHeld = true;
    // Turning right adds 1 rad per second here, so 4 s add 4 rad. The yaw is then wrapped back
    // into [-π, π] by taking off 2π.
    viewer.UpdateCamera(ViewerTicks(40'000'000), turn);  // 4 s: past π
    EXPECT_GE(viewer.Yaw, -MathHelper::Pi);
    EXPECT_LE(viewer.Yaw, MathHelper::Pi);
    EXPECT_NEAR(viewer.Yaw, ViewerSimulation::InitialYaw + 4.0f - MathHelper::TwoPi, 1e-5f);
}

TEST_F(ViewerSimulationTest, DragAndZoomKeys) {
    ViewerControls drag;
    drag.Gestures.push_back({ViewerGesture::Kind::FreeDrag, {}, {}, {100, 0}, {}});
    // Zero time, yet the yaw still drops by 1 rad for a drag of 100, which is 0.01 rad per unit.
    viewer.UpdateCamera(ViewerTicks(0), drag);
    EXPECT_NEAR(viewer.Yaw, ViewerSimulation::InitialYaw - 1.0f, 1e-6f);

    ViewerControls zoom;
    zoom.ZoomOutHeld = true;
    viewer.UpdateCamera(ViewerTicks(5'000'000), zoom);
    EXPECT_NEAR(viewer.Distance, 25.0f, 1e-4f);
}

TEST_F(ViewerSimulationTest, ProjectionSwitches) {
    ViewerControls toggle;
    toggle.ToggleProjectionPressed = true;
    viewer.UpdateCamera(Frame, toggle);
    EXPECT_TRUE(viewer.Orthographic);
    ViewerControls perspective;
    perspective.PerspectiveHeld = true;
    // With PerspectiveHeld also set, the toggle ends in perspective; Projection(2) then matches a
    // π/4 field of view with near 1 and far 1000.
    perspective.ToggleProjectionPressed = true;
    viewer.UpdateCamera(Frame, perspective);
    EXPECT_FALSE(viewer.Orthographic);
    EXPECT_EQ(viewer.Projection(2.0f), Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, 2.0f, 1.0f, 1000.0f));
}

TEST_F(ViewerSimulationTest, CameraTargetGlidesAndJumpsOnLongFrames) {
    // 1'250'000 ticks is 0.125 s, and s = 0.125 × 4 = 0.5.
    viewer.UpdateCamera(ViewerTicks(1'250'000), none);  // s = 0.5
    EXPECT_EQ(viewer.CameraTarget, Vector3(0, 0, -25));
    // 3'000'000 ticks is 0.3 s, which gives 1.2; s is capped at 1, so the target lands on the
    // focused base point.
    viewer.UpdateCamera(ViewerTicks(3'000'000), none);  // 0.3 s: s = 1
    EXPECT_EQ(viewer.CameraTarget, viewer.BasePoints[3]);
}

TEST_F(ViewerSimulationTest, AnimateSwingsTheShapesAroundTheirBasePoints) {
    viewer.Animate();
    for (int i = 0; i < ViewerSimulation::SetCount; ++i) {
        EXPECT_EQ(viewer.MovingSpheres[i].Center, viewer.BasePoints[i]);  // phase 0 at t = 0
        EXPECT_EQ(viewer.MovingOrientedBoxes[i].Extents, Vector3(0.5f, 0.5f, 0.5f));
        const Vector3 size = viewer.MovingBoxes[i].Max - viewer.MovingBoxes[i].Min;
        EXPECT_NEAR(size.Y, 1.3f, 1e-5f);
    }
    const Vector3 swing = viewer.MovingOrientedBoxes[1].Center - viewer.BasePoints[1];
    // Box 1 swings with phase -0.25 at t = 0, so its X offset is 6 sin(1.1 × -0.25) while the
    // spheres stay on their base points.
    EXPECT_NEAR(swing.X, 6.0f * std::sin(1.1f * -0.25f), 1e-5f);
    EXPECT_NEAR(viewer.WorldRay.Direction.Length(), 1.0f, 1e-6f);
    EXPECT_EQ(viewer.WorldRay.Position, Vector3(0, 0, 50));
}

TEST_F(ViewerSimulationTest, CollisionGridAtTheStart) {
    viewer.Animate();
    viewer.TestCollisions();
    // Spheres sit on their base points: inside the box and the sphere sets.
    EXPECT_EQ(viewer.Results[1][1], ContainmentType::Contains);
    EXPECT_EQ(viewer.Results[3][1], ContainmentType::Contains);
    EXPECT_EQ(viewer.Results[2][1], ContainmentType::Contains);
    for (int row = 0; row < ViewerSimulation::SetCount; ++row)
        for (int column = 0; column < ViewerSimulation::KindCount; ++column) {
            const auto result = viewer.Results[row][column];
            // Each cell's color is the color of its stored result, and 7 is outside the enum's
            // values and falls back to GridColor.
            EXPECT_EQ(viewer.ResultColor(row, column), ViewerSimulation::ResultColor(result));
        }
    EXPECT_EQ(ViewerSimulation::ResultColor(static_cast<ContainmentType>(7)), ViewerSimulation::GridColor);
}

// Row 4 is tested against WorldRay. PutEverythingAway points the ray along +Z from (0, 0, 50) and
// moves every row-4 shape out to x = 100, off that path, so each test puts back only the shapes it
// wants hit.
class RayRowTest : public ViewerSimulationTest {
protected:
    void PutEverythingAway() {
        viewer.WorldRay = Ray({0, 0, 50}, {0, 0, 1});
        viewer.MovingSpheres[4] = BoundingSphere({100, 0, 0}, 1);
        viewer.MovingOrientedBoxes[4] = OrientedBox({100, 5, 0}, {0.5f, 0.5f, 0.5f}, Quaternion::Identity());
        viewer.MovingBoxes[4] = BoundingBox({100, 10, 0}, {101, 11, 1});
        viewer.MovingTriangles[4] = Triangle3({100, 20, 0}, {101, 20, 0}, {100, 21, 0});
    }
};

TEST_F(RayRowTest, MarkerSitsAtTheLastHitInTestOrder) {
    PutEverythingAway();
    // The four shapes sit on the ray at z 60, 70, 80 and 90. HitPoint ends at the triangle's z 90,
    // the last one tested, not at the nearest.
    viewer.MovingSpheres[4] = BoundingSphere({0, 0, 60}, 1);
    viewer.MovingOrientedBoxes[4] = OrientedBox({0, 0, 70}, {0.5f, 0.5f, 0.5f}, Quaternion::Identity());
    viewer.MovingBoxes[4] = BoundingBox({-0.5f, -0.5f, 79.5f}, {0.5f, 0.5f, 80.5f});
    viewer.MovingTriangles[4] = Triangle3({-1, -1, 90}, {1, -1, 90}, {0, 1, 90});
    viewer.TestCollisions();
    for (auto cell : viewer.Results[4]) EXPECT_EQ(cell, ContainmentType::Intersects);
    ASSERT_TRUE(viewer.HitPoint.has_value());
    EXPECT_EQ(*viewer.HitPoint, Vector3(0, 0, 90));
}

TEST_F(RayRowTest, HitAtTheOriginShowsNoMarker) {
    PutEverythingAway();
    // The triangle lies at z = 50, the ray's own origin. It is the only hit, reported in column 0,
    // yet no marker is set.
    viewer.MovingTriangles[4] = Triangle3({-1, -1, 50}, {1, -1, 50}, {0, 1, 50});
    viewer.TestCollisions();
    EXPECT_EQ(viewer.Results[4][0], ContainmentType::Intersects);
    EXPECT_EQ(viewer.Results[4][1], ContainmentType::Disjoint);
    EXPECT_FALSE(viewer.HitPoint.has_value());
}

} // namespace
