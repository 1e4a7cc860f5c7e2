/*
 * Implements the orbit camera's view math, camera sequences built from timed steps and sixteen
 * stock views, and the controller that plays a sequence as one tween timeline on the shared
 * manager. A CameraSequence only collects steps. PlaySequence drops any earlier timeline, creates
 * a fresh one, adds one float or Vector3 track per camera member named in the steps, and plays it.
 * Tracks find members by name through the member registry, which the controller's constructor
 * fills by calling RegisterMembers. The timeline's Playing and Stopped states are relayed as
 * SequenceStateA and SequenceStateB.
 */
#include "scene/game/SceneController.h"

#include "tweening/MemberRegistry.h"
#include "tweening/TweenPropertyFactory.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Clavern::Scene {

using Tweening::TimelineState;

// ---- OrbitCamera ----

Vector3 OrbitCamera::EyePosition() const {
    // Yaw and pitch are converted from degrees in double and fed to a yaw-pitch-roll quaternion
    // that turns Position. The result is then scaled by Zoom, so Position (0, 45, 45) at yaw 0,
    // pitch 0 and zoom 2 gives an eye at (0, 90, 90).
    const double toRadians = 3.14159265358979323846 / 180.0;
    const Quaternion q = Quaternion::CreateFromYawPitchRoll(float(double(Yaw) * toRadians),
                                                            float(double(Pitch) * toRadians), 0.0f);
    return Vector3::Transform(Position, q) * Zoom;
}

Matrix OrbitCamera::ViewMatrix() const {
    // Offset moves the eye and the target by the same amount, so a pan slides the camera sideways
    // without turning it.
    return Matrix::CreateLookAt(EyePosition() + Offset, Target + Offset, Vector3(0, 1, 0));
}

bool OrbitCamera::operator==(const OrbitCamera& other) const {
    // Offset is not compared on its own; it still takes part through ViewMatrix(), which adds it
    // to the eye and the target.
    return Position == other.Position && Target == other.Target && Zoom == other.Zoom && Yaw == other.Yaw &&
           Pitch == other.Pitch && ViewMatrix() == other.ViewMatrix();
}

std::size_t OrbitCamera::Hash() const {
    // Each part is folded in as h * 31 + part, starting from Position's hash. Offset enters only
    // through the view matrix's hash.
    std::size_t h = Position.GetHashCode();
    for (std::size_t part : {Target.GetHashCode(), std::hash<float>{}(Zoom), std::hash<float>{}(Yaw),
                             std::hash<float>{}(Pitch), ViewMatrix().GetHashCode()})
        h = h * 31 + part;
    return h;
}

void OrbitCamera::RegisterMembers() {
    Tweening::ClassMembers<OrbitCamera> members;
    // These strings are the names that CameraStep.Name must match; a step naming anything else
    // gets no track in PlaySequence.
    members.Field("Position", &OrbitCamera::Position)
        .Field("Target", &OrbitCamera::Target)
        .Field("Zoom", &OrbitCamera::Zoom)
        .Field("Yaw", &OrbitCamera::Yaw)
        .Field("Pitch", &OrbitCamera::Pitch)
        .Field("Offset", &OrbitCamera::Offset);
    Tweening::MemberRegistry::Default().Register(std::move(members));
}

// ---- CameraSequence ----

CameraSequence& CameraSequence::Add(const std::string& name, float time, CameraValue value, int easingKind) {
    // The kind is captured by value in a lambda that calls TweenEasing::Ease on every sample.
    return Add(name, time, value, [easingKind](float t) { return Tweening::TweenEasing::Ease(easingKind, t); });
}

CameraSequence& CameraSequence::Add(const std::string& name, float time, CameraValue value,
                                    Tweening::EasingFunction easing) {
    Steps.emplace_back(name, value, std::move(easing), time);
    return *this;
}

CameraSequence& CameraSequence::Add(const std::string& name, float time, CameraValue value) {
    // The step's Easing stays empty, so PlaySequence adds the keyframe without an easing and the
    // track's default applies.
    Steps.emplace_back(name, value, time);
    return *this;
}

namespace {

// One stock view: the target yaw, pitch and zoom, the eye offset and look target, and the easing
// kind applied to all five steps.
struct ViewRow {
    CameraValue Yaw, Pitch, Zoom;
    Vector3 Position, Target;
    int Easing;
};

// The sixteen views; numbers keep the kinds they are written in.
const ViewRow& Row(int view) {
    // The array is indexed by view number. Callers must pass 0..15, because Row itself does not
    // check the range.
    static const ViewRow rows[CameraSequence::ViewCount] = {
        {0, 4, 3.6, {0, 45, 45}, {0, 50, 0}, 31},
        {0, 0, 3, {0, 45, 45}, {0, 50, 0}, 31},
        {0, 0, 2.5, {0, 35, 25}, {0, 30, 0}, 31},
        {0, 0, 2.8, {-40, 35, 25}, {0, 45, 0}, 31},
        {0, 0, 2.8, {-10, 35, 25}, {130, 45, 0}, 31},
        {0, -15, 3.5, {0, 55, 40}, {0, 30, 0}, 6},
        {55, 0, 4.5, {0, 40, 50}, {0, 30, 0}, 6},
        {-55, 0, 4.5, {0, 40, 50}, {0, 30, 0}, 6},
        {0, 0, 2.12, {0, 40, 20.5f}, {0, 0, 35}, 31},
        {30, 20, 3.5, {0, 45, 45}, {0, 50, 0}, 31},
        {140, 0, 3.2, {0, 55, 50}, {0, 30, 0}, 6},
        {0, 0, 2.5, {0, 42, 18.3f}, {0, 0, 40}, 31},
        {0, -21.6, 3.28, {0, 45, 45}, {0, 50, 0}, 31},
        {0, 4, 3.6, {0, 45, 45}, {0, 50, 0}, 31},
        {90, -9, 2.5, {0, 45, 45}, {0, 50, 0}, 31},
        {0, -9, 2.6, {0, 45, 45}, {0, 50, 0}, 31},
    };
    return rows[view];
}

} // namespace

CameraSequence& CameraSequence::AddView(int view, float time, float secondOffset) {
    // Out-of-range views are rejected here, before Row indexes the table.
    if (view < 0 || view >= ViewCount) return *this;
    const ViewRow& row = Row(view);
    Add("Yaw", time, row.Yaw, row.Easing);
    Add("Pitch", time, row.Pitch, row.Easing);
    Add("Zoom", time, row.Zoom, row.Easing);
    Add("Position", time, row.Position, row.Easing);
    Add("Target", time, row.Target, row.Easing);
    // View 9 adds a slow orbit after its pose: yaw reaches 180 at +30 s and 360 at +60 s, while
    // pitch goes to 0 at +25 s and to 20 at +50 s, all with easing kind 0.
    if (view == 9) {
        Add("Yaw", time + 30000, 180, 0);
        Add("Yaw", time + 60000, 360, 0);
        Add("Pitch", time + 25000, 0, 0);
        Add("Pitch", time + 50000, 20, 0);
    } else if (view == 14) {
        // Views 14 and 15 add a second pose at time + secondOffset. With an offset of 0, both
        // poses land on the same time.
        const float t = time + secondOffset;
        Add("Yaw", t, 190, 31);
        Add("Pitch", t, 2.2, 31);
        Add("Zoom", t, 2.9, 31);
        Add("Position", t, row.Position, 31);
        Add("Target", t, row.Target, 31);
    } else if (view == 15) {
        const float t = time + secondOffset;
        Add("Yaw", t, 0, 31);
        Add("Pitch", t, -40, 31);
        Add("Zoom", t, 2.4, 31);
    }
    return *this;
}

// ---- SceneController ----

SceneController::SceneController(Tweening::TweenManager& tweens, const Matrix& world, const Matrix& projection,
                                 std::shared_ptr<OrbitCamera> camera)
    : tweens_(tweens), world_(world), projection_(projection), camera_(std::move(camera)) {
    OrbitCamera::RegisterMembers();
}

KeyboardCamera SceneController::KeyboardView() const {
    KeyboardCamera view;
    view.World = world_;
    view.View = View();
    view.Projection = projection_;
    // Without a camera the keyboard is given pitch 0, and View() falls back to the identity.
    view.Pitch = camera_ ? camera_->Pitch : 0.0f;
    return view;
}

void SceneController::SetZoom(float value) {
    // A finite value is clamped to 2.5..9 before it is stored, so 12 becomes 9. NaN and infinities
    // leave the zoom unchanged.
    if (camera_ && std::isfinite(value)) camera_->Zoom = std::clamp(value, MinZoom, MaxZoom);
}

void SceneController::SetYaw(float value) {
    if (camera_ && std::isfinite(value)) camera_->Yaw = value;
}

void SceneController::SetPitch(float value) {
    if (camera_ && std::isfinite(value)) camera_->Pitch = std::clamp(value, MinPitch, MaxPitch);
}

int SceneController::SequenceState() const {
    // The timeline state enum is cast to int. When no sequence has ever played, the result is the
    // Stopped value.
    return timeline_ ? int(timeline_->State()) : int(TimelineState::Stopped);
}

namespace {
// Every scalar kind in the variant becomes a float. A Vector3 returns nullopt, so the scalar pass
// skips it and the vector pass picks it up.
std::optional<float> ScalarOf(const CameraValue& value) {
    if (const auto* i = std::get_if<int>(&value)) return float(*i);
    if (const auto* f = std::get_if<float>(&value)) return *f;
    if (const auto* d = std::get_if<double>(&value)) return float(*d);
    return std::nullopt;
}
} // namespace

void SceneController::PlaySequence(const CameraSequence& sequence) {
    if (timeline_) {
        // The replaced timeline leaves the manager too: camera moves must not
        // pile up timelines for the life of the process.
        auto old = std::move(timeline_);
        // The handler is detached before Stop, so stopping the old timeline does not raise
        // SequenceStateB for a sequence that is being replaced.
        timelineSubscription_.Reset();
        old->Stop();
        std::erase(tweens_.Timelines, old);
    }
    // SequenceStarting fires before the new timeline exists, so handlers see the old state already
    // torn down.
    SequenceStarting.Raise();
    timeline_ = tweens_.Create();
    // The handler is subscribed before Play, so the switch to Playing at the end raises
    // SequenceStateA.
    timelineSubscription_ =
        timeline_->StateChanged.Subscribe([this](Tweening::TweenTimeline& t) { OnTimelineStateChanged(t); });
    if (camera_) {
        // Scalars first, then vectors; each kind grouped by member in order of
        // first appearance.
        std::vector<std::pair<std::string, Tweening::KeyframeTrack<float>*>> scalars;
        // A track is created the first time a member name appears, and later steps with that name
        // reuse it. For example, steps Yaw, Pitch, Yaw make two tracks, and the Yaw track gets
        // both keyframes. A null track from AddFloat is cached too, so every step with that name
        // is skipped.
        for (const CameraStep& step : sequence.Steps) {
            const std::optional<float> value = ScalarOf(step.Value);
            if (!value) continue;
            auto it = std::find_if(scalars.begin(), scalars.end(), [&](const auto& s) { return s.first == step.Name; });
            if (it == scalars.end())
                it = scalars.insert(scalars.end(), {step.Name, timeline_->AddFloat(camera_, step.Name)});
            if (!it->second) continue; // no such member
            if (step.Easing) it->second->Add(step.Time, *value, step.Easing);
            else it->second->Add(step.Time, *value);
        }
        std::vector<std::pair<std::string, Tweening::KeyframeTrack<Vector3>*>> vectors;
        // This second pass over the same steps builds Vector3 tracks in the same way, which puts
        // every vector track after all the scalar tracks.
        for (const CameraStep& step : sequence.Steps) {
            const auto* value = std::get_if<Vector3>(&step.Value);
            if (!value) continue;
            auto it = std::find_if(vectors.begin(), vectors.end(), [&](const auto& s) { return s.first == step.Name; });
            if (it == vectors.end())
                it = vectors.insert(vectors.end(), {step.Name, timeline_->AddVector3(camera_, step.Name)});
            if (!it->second) continue;
            if (step.Easing) it->second->Add(step.Time, *value, step.Easing);
            else it->second->Add(step.Time, *value);
        }
    }
    // Loop is set before Play, and only after every keyframe has been added.
    timeline_->Loop = sequence.Loop;
    timeline_->Play();
}

void SceneController::Stop() {
    if (timeline_) timeline_->Stop();
}

void SceneController::Pause() {
    if (timeline_) timeline_->Pause();
}

void SceneController::Resume() {
    if (timeline_) timeline_->Play();
}

bool SceneController::operator==(const SceneController& other) const {
    // Two controllers without cameras compare equal. If only one has a camera, they compare
    // unequal.
    if (!camera_ || !other.camera_) return camera_ == other.camera_;
    return *camera_ == *other.camera_;
}

void SceneController::OnTimelineStateChanged(Tweening::TweenTimeline& timeline) {
    // Paused and any other states raise nothing.
    switch (timeline.State()) {
    case TimelineState::Playing: SequenceStateA.Raise(); break;
    case TimelineState::Stopped: SequenceStateB.Raise(); break;
    default: break;
    }
}

} // namespace Clavern::Scene
