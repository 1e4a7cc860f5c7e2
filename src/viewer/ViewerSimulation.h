#pragma once
// Everything of the model viewer that needs no GPU: the world shapes, the
// moving shapes on their sine paths, the grid of test results and the orbit
// camera with its input. ViewerGame feeds it each frame's input and draws it.

#include "framework/math/Math.h"
#include "scene/geometry/OrientedBox.h"
#include "scene/geometry/Triangle3.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace Clavern::Scene {

// Time in units of 100 ns, the resolution of the animation clock.
using ViewerTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// One touch gesture of the frame.
struct ViewerGesture {
    enum class Kind { Tap, FreeDrag, Pinch };
    Kind Type = Kind::Tap;
    Vector2 Position;   // first touch
    Vector2 Position2;  // second touch (pinch)
    Vector2 Delta;      // movement of the first touch since the last sample
    Vector2 Delta2;     // movement of the second touch (pinch)
};

// The input of one update, already reduced to what the viewer reacts to.
// "Pressed" means down now and up in the previous update.
struct ViewerControls {
    bool StepBackHeld = false;      // [
    bool StepForwardHeld = false;   // ]
    Vector2 RightThumbstick;
    bool TurnRightHeld = false, TurnLeftHeld = false;
    bool TiltUpHeld = false, TiltDownHeld = false;
    bool ZoomOutHeld = false;       // left trigger, numeric-pad minus or minus
    bool ZoomInHeld = false;        // right trigger, numeric-pad plus or plus
    bool NextFocusPressed = false;  // G or gamepad A
    bool ResetCameraPressed = false;  // Home or gamepad Y
    bool ToggleProjectionPressed = false;  // B or gamepad B
    bool OrthographicHeld = false;  // O
    bool PerspectiveHeld = false;   // P
    bool TogglePausePressed = false;  // Space or gamepad X
    std::vector<ViewerGesture> Gestures;
};

class ViewerSimulation {
public:
    static constexpr int SetCount = 5;
    static constexpr int KindCount = 4;  // triangle, sphere, box, oriented box
    static constexpr float InitialYaw = 2.3561945f;   // 3π/4
    static constexpr float InitialPitch = 0.7853982f;  // π/4
    static constexpr float PitchLimit = 1.5707964f;

    ViewerSimulation();

    // Everything back to its start: shapes, results, camera, clock.
    void Initialize();

    // One update: advance the clock unless paused, then move, test and steer.
    void Update(ViewerTicks elapsed, const ViewerControls& controls);

    void Animate();
    void TestCollisions();
    void UpdateCamera(ViewerTicks elapsed, const ViewerControls& controls);

    Vector3 Eye() const;
    Matrix View() const;
    Matrix Projection(float aspectRatio) const;

    // The colour of a result cell.
    static Color ResultColor(ContainmentType result);
    Color ResultColor(int row, int column) const { return ResultColor(Results[row][column]); }

    static constexpr Color BackgroundColor = Color::Black();
    static constexpr Color GridColor = Color::Gray();
    static constexpr Color RayColor = Color::Cyan();  // also disjoint
    static constexpr Color ContainsColor = Color::Lime();
    static constexpr Color MarkerColor = Color::Red();  // also intersects

    BoundingFrustum WorldFrustum;
    std::array<Triangle3, SetCount> MovingTriangles;
    std::array<BoundingSphere, SetCount> MovingSpheres;
    std::array<BoundingBox, SetCount> MovingBoxes;
    std::array<OrientedBox, SetCount> MovingOrientedBoxes;
    // Row = world shape (frustum, box, oriented box, sphere, ray), column =
    // moving shape kind (triangle, sphere, box, oriented box).
    std::array<std::array<ContainmentType, KindCount>, SetCount> Results;
    std::array<Vector3, SetCount> BasePoints;
    BoundingBox WorldBox;
    OrientedBox WorldOrientedBox;
    BoundingSphere WorldSphere;
    Ray WorldRay;
    std::optional<Vector3> HitPoint;
    int FocusIndex = 3;
    bool Orthographic = false;
    float Yaw = InitialYaw;
    float Pitch = InitialPitch;
    float Distance = 20.0f;
    Vector3 CameraTarget;
    ViewerTicks AnimationTime{0};
    bool Paused = false;
};

} // namespace Clavern::Scene
