#pragma once
// The scene's orbit camera, its controller, and the camera sequences that
// move it. A sequence is a list of steps (time, camera member, value, easing);
// the controller turns it into one tween timeline with a track per member and
// keeps only that timeline.

#include "framework/game/GameTime.h"
#include "framework/math/Math.h"
#include "scene/keyboard/Keyboard3D.h"
#include "tweening/TweenEasing.h"
#include "tweening/TweenManager.h"
#include "utilities/Event.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Clavern::Scene {

class OrbitCamera {
public:
    OrbitCamera(Vector3 position, Vector3 target) : Position(position), Target(target) {}

    // Every member is tweened by its name (see RegisterMembers).
    Vector3 Position;
    Vector3 Target;
    float Zoom = 1;
    float Yaw = 0;   // degrees about the up axis
    float Pitch = 0; // degrees about X
    Vector3 Offset;  // added to eye and target (the knob's pan)

    // The eye offset turned by yaw and pitch, times the zoom: the eye circles
    // the origin, not the target.
    Vector3 EyePosition() const;
    Matrix ViewMatrix() const;

    bool operator==(const OrbitCamera& other) const;
    std::size_t Hash() const;

    // Makes the six members known to the tween member lookup.
    static void RegisterMembers();
};

// A value of a step: the scalar kinds the views store, or a vector.
using CameraValue = std::variant<int, float, double, Vector3>;

struct CameraStep {
    CameraStep(std::string name, CameraValue value, Tweening::EasingFunction easing, float time)
        : Name(std::move(name)), Value(value), Easing(std::move(easing)), Time(time) {}
    CameraStep(std::string name, CameraValue value, float time) : Name(std::move(name)), Value(value), Time(time) {}

    std::string Name;
    CameraValue Value;
    Tweening::EasingFunction Easing; // empty: the track's default easing
    float Time;                      // milliseconds from the start
};

class CameraSequence {
public:
    static constexpr int ViewCount = 16;

    std::vector<CameraStep> Steps;
    bool Loop = false;

    // Easing by kind; a kind outside the curves (31) is linear.
    CameraSequence& Add(const std::string& name, float time, CameraValue value, int easingKind);
    CameraSequence& Add(const std::string& name, float time, CameraValue value, Tweening::EasingFunction easing);
    CameraSequence& Add(const std::string& name, float time, CameraValue value);
    // The steps of a numbered view at `time`; views 14 and 15 add a second
    // set at time + secondOffset. Views outside 0..15 add nothing.
    CameraSequence& AddView(int view, float time, float secondOffset);
};

class SceneController {
public:
    // Zoom and pitch limits of touch input; sequences may go beyond them.
    static constexpr float MinZoom = 2.5f, MaxZoom = 9.0f;
    static constexpr float MinPitch = -40.0f, MaxPitch = 30.0f;

    SceneController(Tweening::TweenManager& tweens, const Matrix& world, const Matrix& projection,
                    std::shared_ptr<OrbitCamera> camera);

    const std::shared_ptr<OrbitCamera>& Camera() const { return camera_; }
    const Matrix& World() const { return world_; }
    const Matrix& Projection() const { return projection_; }
    // The window's size changed.
    void SetProjection(const Matrix& projection) { projection_ = projection; }
    Matrix View() const { return camera_ ? camera_->ViewMatrix() : Matrix::Identity(); }
    // What the keyboard draws with.
    KeyboardCamera KeyboardView() const;

    // NaN without a camera. Zoom and pitch setters clamp; a value that is not
    // finite is ignored so the camera never takes a NaN.
    float Zoom() const { return camera_ ? camera_->Zoom : NAN; }
    void SetZoom(float value);
    float Yaw() const { return camera_ ? camera_->Yaw : NAN; }
    void SetYaw(float value);
    float Pitch() const { return camera_ ? camera_->Pitch : NAN; }
    void SetPitch(float value);

    // 0 playing, 1 paused, 2 stopped (also without a timeline).
    int SequenceState() const;
    const std::shared_ptr<Tweening::TweenTimeline>& Timeline() const { return timeline_; }
    Tweening::TweenManager& Tweens() const { return tweens_; }

    // Advances every timeline of the manager by the frame's elapsed time.
    void Update(const GameTime& time) { tweens_.Update(time); }
    // Stops and releases the current timeline, then plays the new one.
    void PlaySequence(const CameraSequence& sequence);
    void Stop();
    void Pause();
    // Continues the current timeline where it stands.
    void Resume();

    bool operator==(const SceneController& other) const;

    Event<> SequenceStarting;
    Event<> SequenceStateA; // the sequence plays
    Event<> SequenceStateB; // the sequence stopped

private:
    void OnTimelineStateChanged(Tweening::TweenTimeline& timeline);

    Tweening::TweenManager& tweens_;
    Matrix world_;
    Matrix projection_;
    std::shared_ptr<OrbitCamera> camera_;
    std::shared_ptr<Tweening::TweenTimeline> timeline_;
    Subscription timelineSubscription_;
};

} // namespace Clavern::Scene
