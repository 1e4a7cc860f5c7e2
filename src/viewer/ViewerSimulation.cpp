/*
 * Holds the viewer's state in public fields: five fixed world shapes, each at one base point, a
 * set of four moving shapes swinging around each, their test results and an orbit camera. Each
 * Update advances the clock unless paused, moves the shapes, tests set i against world shape i,
 * with set 4 against the ray, and then applies the controls to the camera. The drawing code reads
 * the view and projection matrices from the camera state.
 */
#include "viewer/ViewerSimulation.h"

#include <algorithm>
#include <cmath>

namespace Clavern::Scene {

namespace {

// The simulation counts 10^7 ticks per second; Seconds and TicksOf convert between ticks and float
// seconds.
float Seconds(ViewerTicks ticks) { return static_cast<float>(static_cast<double>(ticks.count()) * 1e-7); }

ViewerTicks TicksOf(float seconds) { return ViewerTicks(static_cast<std::int64_t>(static_cast<double>(seconds) * 1e7)); }

float Sine(double x) { return static_cast<float>(std::sin(x)); }

// Into -π..π.
float WrapAngle(float angle) {
    // remainder gives a value between -π and π, and the adjustments move the edge case into (-π,
    // π]. Example: 4 becomes 4 - 2π ≈ -2.28.
    angle = static_cast<float>(std::remainder(static_cast<double>(angle), MathHelper::PiD * 2.0));
    if (angle <= -MathHelper::Pi) angle += MathHelper::TwoPi;
    else if (angle > MathHelper::Pi) angle -= MathHelper::TwoPi;
    return angle;
}

} // namespace

ViewerSimulation::ViewerSimulation() { Initialize(); }

void ViewerSimulation::Initialize() {
    // Each world shape sits at the matching entry of BasePoints: 0 the frustum at the origin, 1
    // the box at x 50, 2 the oriented box at x -50, 3 the sphere at z -50, 4 the ray starting at z
    // 50.
    WorldFrustum = BoundingFrustum(Matrix::CreateTranslation(0.0f, 0.0f, -7.0f) *
                                   Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, 1.77778f, 0.5f, 10.0f));
    WorldBox = BoundingBox({47, -4, -5}, {53, 4, 5});
    WorldOrientedBox = OrientedBox({-50, 0, 0}, {3, 4, 5}, Quaternion::CreateFromYawPitchRoll(0.8f, 0.7f, 0.0f));
    WorldSphere = BoundingSphere({0, 0, -50}, 5.0f);
    WorldRay = Ray({0, 0, 50}, {0, 0, 1});
    BasePoints = {Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(-50, 0, 0), Vector3(0, 0, -50), Vector3(0, 0, 50)};
    for (int i = 0; i < SetCount; ++i) {
        MovingSpheres[i] = BoundingSphere({0, 0, 0}, 1.0f);
        MovingBoxes[i] = BoundingBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        MovingOrientedBoxes[i] = OrientedBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Quaternion::Identity());
        MovingTriangles[i] = Triangle3();
        Results[i].fill(ContainmentType::Disjoint);
    }
    HitPoint.reset();
    FocusIndex = 3;
    Orthographic = false;
    Yaw = InitialYaw;
    Pitch = InitialPitch;
    Distance = 20.0f;
    CameraTarget = BasePoints[0];
    AnimationTime = ViewerTicks(0);
    Paused = false;
}

void ViewerSimulation::Update(ViewerTicks elapsed, const ViewerControls& controls) {
    // Pausing stops only the clock; the shapes, tests and camera still run. The step keys and the
    // pause toggle act in UpdateCamera, so their effect shows on the next update.
    if (!Paused) AnimationTime += elapsed;
    Animate();
    TestCollisions();
    UpdateCamera(elapsed, controls);
}

void ViewerSimulation::Animate() {
    // The animation runs at half the clock's speed. Every shape follows the same sine path of
    // amplitude 6 around its base point, delayed by 0, 0.25, 0.5 or 0.75, so the four trail one
    // another.
    const float t = Seconds(AnimationTime) / 2.0f;
    const Quaternion q = Quaternion::CreateFromYawPitchRoll(0.2f * t, 1.4f * t, t);
    auto swing = [t](float phase) {
        const double u = static_cast<double>(t - phase);
        return Vector3(Sine(1.1 * u), Sine(3.6 * u), Sine(1.9 * u)) * 6.0f;
    };
    const Vector3 boxSize(1.0f, 1.3f, 1.9f);
    for (int i = 0; i < SetCount; ++i) {
        const Vector3& p = BasePoints[i];
        MovingSpheres[i].Center = p + swing(0.0f);
        MovingOrientedBoxes[i].Center = p + swing(0.25f);
        MovingOrientedBoxes[i].Orientation = q;
        const Vector3 min = p - boxSize * 0.5f + swing(0.5f);
        MovingBoxes[i] = BoundingBox(min, min + boxSize);
        const Vector3 c = p + swing(0.75f);
        // The triangle's corners lie 2 units from its centre, 120° apart, and turn with the same
        // rotation q as the oriented boxes.
        MovingTriangles[i] = Triangle3(c + Vector3::Transform(Vector3(0, 2, 0), q),
                                       c + Vector3::Transform(Vector3(1.73f, -1, 0), q),
                                       c + Vector3::Transform(Vector3(-1.73f, -1, 0), q));
    }
    // A triangle wave between -0.875 and 0.125 lets the ray lead or trail the shapes.
    const float w = 0.25f * (0.5f - 4.0f * std::fabs(std::fmod(t / 3.1f, 2.0f) - 1.0f));
    const double v = static_cast<double>(t + w);
    // The ray starts at base point 4 and points along the swing path taken at time t + w, so while
    // w is negative it points where the shapes have been, and while w is positive where they are
    // going.
    WorldRay.Direction = Vector3::Normalize(Vector3(Sine(1.1 * v), Sine(3.6 * v), Sine(1.9 * v)));
}

void ViewerSimulation::TestCollisions() {
    // Each row holds four results in the column order triangle, sphere, box, oriented box.
    Results[0] = {Triangle3::Contains(WorldFrustum, MovingTriangles[0]), WorldFrustum.Contains(MovingSpheres[0]),
                  WorldFrustum.Contains(MovingBoxes[0]), OrientedBox::Contains(WorldFrustum, MovingOrientedBoxes[0])};
    Results[1] = {Triangle3::Contains(WorldBox, MovingTriangles[1]), WorldBox.Contains(MovingSpheres[1]),
                  WorldBox.Contains(MovingBoxes[1]), OrientedBox::Contains(WorldBox, MovingOrientedBoxes[1])};
    Results[2] = {Triangle3::Contains(WorldOrientedBox, MovingTriangles[2]), WorldOrientedBox.Contains(MovingSpheres[2]),
                  WorldOrientedBox.Contains(MovingBoxes[2]), WorldOrientedBox.Contains(MovingOrientedBoxes[2])};
    Results[3] = {Triangle3::Contains(WorldSphere, MovingTriangles[3]), WorldSphere.Contains(MovingSpheres[3]),
                  WorldSphere.Contains(MovingBoxes[3]), OrientedBox::Contains(WorldSphere, MovingOrientedBoxes[3])};

    // The ray: every hit marks its cell; the marker goes to the last hit in
    // test order, not to the nearest.
    Results[4].fill(ContainmentType::Disjoint);
    HitPoint.reset();
    float hitDistance = 0.0f;
    auto mark = [&](std::optional<float> hit, int column) {
        if (!hit) return;
        Results[4][column] = ContainmentType::Intersects;
        hitDistance = *hit;
    };
    mark(WorldRay.Intersects(MovingSpheres[4]), 1);
    mark(MovingOrientedBoxes[4].Intersects(WorldRay), 3);
    mark(WorldRay.Intersects(MovingBoxes[4]), 2);
    mark(Triangle3::Intersects(WorldRay, MovingTriangles[4]), 0);
    // Each hit overwrites hitDistance; a distance of exactly 0, as for a ray that starts inside a
    // shape, leaves no marker.
    if (hitDistance > 0.0f) HitPoint = WorldRay.Position + WorldRay.Direction * hitDistance;
}

void ViewerSimulation::UpdateCamera(ViewerTicks elapsed, const ViewerControls& c) {
    const float dt = Seconds(elapsed);
    if (Paused) {
        // While paused, holding a step key moves the clock by the real elapsed time, so the scene
        // plays backward or forward at normal speed.
        if (c.StepBackHeld) AnimationTime -= TicksOf(dt);
        if (c.StepForwardHeld) AnimationTime += TicksOf(dt);
    }
    // Turning runs at 1 radian per second at full stick or key, tilting at 0.75, and zooming at 10
    // units per second.
    Yaw += c.RightThumbstick.X * dt;
    Pitch += c.RightThumbstick.Y * dt * 0.75f;
    if (c.TurnRightHeld) Yaw += dt;
    if (c.TurnLeftHeld) Yaw -= dt;
    if (c.TiltUpHeld) Pitch += 0.75f * dt;
    if (c.TiltDownHeld) Pitch -= 0.75f * dt;
    if (c.ZoomOutHeld) Distance += 10.0f * dt;
    if (c.ZoomInHeld) Distance -= 10.0f * dt;
    if (c.NextFocusPressed) FocusIndex = (FocusIndex + 1) % SetCount;
    if (c.ResetCameraPressed) {
        Yaw = InitialYaw;
        Pitch = InitialPitch;
        Distance = 40.0f;
    }
    if (c.ToggleProjectionPressed) Orthographic = !Orthographic;
    // The held keys come after the toggle, so they win when both act in the same update.
    if (c.OrthographicHeld) Orthographic = true;
    if (c.PerspectiveHeld) Orthographic = false;
    if (c.TogglePausePressed) Paused = !Paused;
    for (const auto& gesture : c.Gestures) {
        switch (gesture.Type) {
        case ViewerGesture::Kind::Tap:
            FocusIndex = (FocusIndex + 1) % SetCount;
            break;
        case ViewerGesture::Kind::FreeDrag:
            Yaw += -0.01f * gesture.Delta.X;
            Pitch += 0.01f * gesture.Delta.Y;
            break;
        case ViewerGesture::Kind::Pinch: {
            const float before = Vector2::Distance(gesture.Position - gesture.Delta, gesture.Position2 - gesture.Delta2);
            const float now = Vector2::Distance(gesture.Position, gesture.Position2);
            // The distance is scaled by exp(0.01 · (before - now)): fingers moving 100 units apart
            // give e^-1 ≈ 0.37, which zooms in, and fingers moving together zoom out.
            Distance *= static_cast<float>(std::exp(0.01 * static_cast<double>(before - now)));
            break;
        }
        }
    }
    Yaw = WrapAngle(Yaw);
    Pitch = std::clamp(Pitch, -PitchLimit, PitchLimit);
    Distance = std::clamp(Distance, 2.0f, 80.0f);
    // The target glides towards the focused set.
    const float s = std::min(4.0f * dt, 1.0f);
    // Each update moves the target the fraction s = min(4·dt, 1) of the way; at dt 1/60 that is
    // about 6.7%, and a step of 0.25 s or more jumps straight there.
    CameraTarget = BasePoints[FocusIndex] * s + CameraTarget * (1.0f - s);
}

Vector3 ViewerSimulation::Eye() const {
    const float cp = std::cos(Pitch);
    // Spherical coordinates around the target: yaw 0 and pitch 0 put the eye Distance units along
    // +z from it.
    return CameraTarget + Vector3(cp * std::sin(Yaw), std::sin(Pitch), cp * std::cos(Yaw)) * Distance;
}

Matrix ViewerSimulation::View() const { return Matrix::CreateLookAt(Eye(), CameraTarget, Vector3::Up()); }

Matrix ViewerSimulation::Projection(float aspectRatio) const {
    // An orthographic view has height Distance and width aspect × Distance, so zooming scales it
    // too; the perspective view takes Distance only through the eye position.
    if (Orthographic) return Matrix::CreateOrthographic(aspectRatio * Distance, Distance, 1.0f, 1000.0f);
    return Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, aspectRatio, 1.0f, 1000.0f);
}

Color ViewerSimulation::ResultColor(ContainmentType result) {
    switch (result) {
    case ContainmentType::Disjoint: return RayColor;
    case ContainmentType::Contains: return ContainsColor;
    case ContainmentType::Intersects: return MarkerColor;
    }
    // Reached only for a value outside the three enumerators.
    return GridColor;
}

} // namespace Clavern::Scene
