// The piano scene over fake services: settings, routing through the command
// queue, camera views and sequences, touch, the note bars and the frame.

#include "SceneGameFixture.h"
#include "support/NoteEvents.h"

#include <gmock/gmock.h>

#include <cmath>
#include <thread>

using namespace Clavern;
using Clavern::Testing::Note;
using namespace Clavern::Scene;
using namespace ClavernTest;
using namespace std::chrono_literals;

namespace {

// The default tolerance for float and vector comparisons in this file.
constexpr float Eps = 1e-4f;

// Compares component by component so a failure shows which axis is off.
void ExpectNear(Vector3 actual, Vector3 expected, float eps = Eps) {
    EXPECT_NEAR(actual.X, expected.X, eps);
    EXPECT_NEAR(actual.Y, expected.Y, eps);
    EXPECT_NEAR(actual.Z, expected.Z, eps);
}


} // namespace

// ---- Construction and settings ----

TEST_F(SceneGameFixture, AMissingServiceIsNamedInOrder) {
    // Says which services are passed in and which name the error must end with. The clock is
    // always passed.
    struct Case {
        bool settings, output, player, recorder;
        const char* named;
    };
    // The services are checked in constructor order, and the first one missing is named. With all
    // four missing, the error names only "settings".
    for (const Case& c : {Case{false, false, false, false, "settings"}, Case{true, false, false, false, "output"},
                          Case{true, true, false, false, "songPlayer"}, Case{true, true, true, false, "recorder"}}) {
        try {
            SceneGame game(c.settings ? settings : nullptr, c.output ? output : nullptr,
                           c.player ? player : nullptr, c.recorder ? recorder : nullptr, clock);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), testing::EndsWith(std::string(": ") + c.named));
        }
    }
}

// The default pace is 1/30 s. Flag 03 changes it to 1/15 s, and each change takes effect at the
// next Step.
TEST_F(SceneGameFixture, FramePacingFollowsTheLowFrameRateSetting) {
    Create();
    EXPECT_DOUBLE_EQ(scene->TargetElapsedTime.count(), 1.0 / 30);
    Start();
    settings->SetSettingsFlag03(true);
    Step();
    EXPECT_DOUBLE_EQ(scene->TargetElapsedTime.count(), 1.0 / 15);
    settings->SetSettingsFlag03(false);
    Step();
    EXPECT_DOUBLE_EQ(scene->TargetElapsedTime.count(), 1.0 / 30);

    // A scene made while the setting is on paces at once at the low rate.
    settings->SetSettingsFlag03(true);
    // The constructor reads the setting itself, so no frame is needed.
    SceneGame late(settings, output, player, recorder, clock);
    EXPECT_DOUBLE_EQ(late.TargetElapsedTime.count(), 1.0 / 15);
}

// Each flag must change exactly one snapshot entry. Flags 12 and 09 must change none.
TEST_F(SceneGameFixture, EachSettingChangesOnlyItsOwnOption) {
    Start();
    auto snapshot = [this] {
        const Keyboard3D& k = Piano();
        return std::vector<bool>{k.ShowBodyParts, k.ShowExtraPart, k.LightingEnabled, k.ShowKeyColors,
                                 scene->ShowUpcomingNotes, scene->ShowDebugOverlay};
    };
    struct Case {
        const char* name;
        std::function<void(bool)> set;
        int index; // in the snapshot; -1 for none
    };
    const Case cases[] = {
        {"body parts", [&](bool v) { settings->SetSettingsFlag01(v); }, 0},
        {"extra part", [&](bool v) { settings->SetSettingsFlag02(v); }, 1},
        {"lighting", [&](bool v) { settings->SetSettingsFlag05(v); }, 2},
        {"key colours", [&](bool v) { settings->SetSettingsFlag04(v); }, 3},
        {"upcoming notes", [&](bool v) { settings->SetSettingsFlag07(v); }, 4},
        {"debug overlay", [&](bool v) { settings->SetSettingsFlag14(v); }, 5},
        {"step panel (no action)", [&](bool v) { settings->SetSettingsFlag12(v); }, -1},
        {"not a scene setting", [&](bool v) { settings->SetSettingsFlag09(v); }, -1},
    };
    // The snapshot is taken just before each change, so entries set by earlier cases stay in the
    // expected values.
    for (const Case& c : cases) {
        for (bool value : {false, true}) {
            std::vector<bool> expected = snapshot();
            if (c.index >= 0) expected[std::size_t(c.index)] = value;
            c.set(value);
            Step();
            EXPECT_EQ(snapshot(), expected) << c.name << " := " << value;
        }
    }
}

// These values are stored before Start and must reach the keyboard at set-up. Flag 02 is not
// touched, so the extra part stays shown.
TEST_F(SceneGameFixture, TheKeyboardStartsWithTheStoredDisplaySettings) {
    settings->SetSettingsFlag01(false);
    settings->SetSettingsFlag04(false);
    settings->SetSettingsFlag14(true);
    Start();
    EXPECT_FALSE(Piano().ShowBodyParts);
    EXPECT_TRUE(Piano().ShowExtraPart);
    EXPECT_FALSE(Piano().ShowKeyColors);
    EXPECT_TRUE(scene->ShowDebugOverlay);
}

// ---- Routing and the command queue ----

TEST_F(SceneGameFixture, RoutedMessagesPressMarkReleaseAndPedal) {
    // Only the high nibble of the status is used, so channel 5 (0x95) acts as a note-on. The key
    // is note − 21: 60 → 39, 21 → 0, 108 → 87. Controllers 64, 66 and 67 work the sustain,
    // sostenuto and soft pedals. The cases run in order and keep their state, so the "ignored"
    // cases check that earlier pedal states survive.
    Start();
    struct Case {
        const char* what;
        std::uint8_t status, data1, data2, group;
        std::function<bool(const Keyboard3D&)> holds;
    };
    const Case cases[] = {
        {"note-on presses and marks with the group", 0x90, 60, 100, 2,
         [](const Keyboard3D& k) { return k.IsKeyPressed(39) && k.KeyGroup(39) == 2 && k.IsKeyMarked(39); }},
        {"note-on velocity 0 releases and keeps the mark", 0x90, 60, 0, 0,
         [](const Keyboard3D& k) { return !k.IsKeyPressed(39) && k.IsKeyMarked(39); }},
        {"note-on on channel 5", 0x95, 21, 64, 1, [](const Keyboard3D& k) { return k.IsKeyPressed(0); }},
        {"note-off releases", 0x80, 21, 64, 0, [](const Keyboard3D& k) { return !k.IsKeyPressed(0); }},
        {"highest key", 0x90, 108, 64, 1, [](const Keyboard3D& k) { return k.IsKeyPressed(87); }},
        {"sustain down", 0xB0, 64, 127, 0, [](const Keyboard3D& k) { return k.IsSustainPressed(); }},
        {"sostenuto down", 0xB0, 66, 100, 0, [](const Keyboard3D& k) { return k.IsSostenutoPressed(); }},
        {"soft down", 0xB0, 67, 64, 0, [](const Keyboard3D& k) { return k.IsSoftPressed(); }},
        {"controller 65 ignored", 0xB0, 65, 0, 0, [](const Keyboard3D& k) { return k.IsSustainPressed(); }},
        {"controller 68 ignored", 0xB0, 68, 0, 0, [](const Keyboard3D& k) { return k.IsSoftPressed(); }},
        {"sustain up", 0xB0, 64, 0, 0, [](const Keyboard3D& k) { return !k.IsSustainPressed(); }},
    };
    // Every routed message waits for the next Step before the keyboard changes.
    for (const Case& c : cases) {
        player->Route(c.status, c.data1, c.data2, c.group);
        Step();
        EXPECT_TRUE(c.holds(Piano())) << c.what;
    }
    // Notes just outside the keyboard (keys -1 and 88) change nothing.
    player->Route(0x90, 20, 64, 1);
    player->Route(0x90, 109, 64, 1);
    Step();
    for (int key = 0; key < 88; ++key) EXPECT_EQ(Piano().IsKeyPressed(key), key == 87) << key;
    // The scene never sounds what it shows.
    EXPECT_TRUE(output->Log().empty());
}

// Calls made between Create and Start are queued and replayed in order during set-up. Note 51
// becomes key 30.
TEST_F(SceneGameFixture, CallsBeforeSetUpWaitInTheQueue) {
    Create();
    scene->KeyDown(10, 1);
    scene->SetKeyMark(12, 2);
    scene->SustainDown(true);
    player->Route(0x90, 21 + 30, 64, 1);
    scene->SetView(5, 0);
    Start();
    EXPECT_TRUE(Piano().IsKeyPressed(10));
    EXPECT_TRUE(Piano().IsKeyMarked(12));
    EXPECT_TRUE(Piano().IsKeyPressed(30));
    EXPECT_TRUE(Piano().IsSustainPressed());
    EXPECT_EQ(scene->CurrentView, 5);
}

// Interface calls only enqueue work, and the next Step applies it. PressKey gives no group. A
// sostenuto of 90 counts as down and a soft value of 10 as up.
TEST_F(SceneGameFixture, InterfaceCallsReachTheKeyboardOnTheNextFrame) {
    Start();
    scene->PressKey(3);
    scene->KeyDown(4, 2);
    scene->SetKeyMark(5, 1);
    scene->SetSostenuto(90);
    scene->SetSoft(10);
    EXPECT_FALSE(Piano().IsKeyPressed(3)) << "nothing runs outside the frame";
    Step();
    EXPECT_TRUE(Piano().IsKeyPressed(3));
    EXPECT_EQ(Piano().KeyGroup(3), std::nullopt);
    EXPECT_EQ(Piano().KeyGroup(4), 2);
    EXPECT_TRUE(Piano().IsKeyMarked(5));
    EXPECT_TRUE(Piano().IsSostenutoPressed());
    EXPECT_FALSE(Piano().IsSoftPressed());

    scene->ClearKeyMark(5);
    scene->KeyUp(3);
    // A down and an up in the same frame are applied in order, so the later one wins.
    scene->SustainDown(true);
    scene->SustainDown(false);
    Step();
    EXPECT_FALSE(Piano().IsKeyMarked(5));
    EXPECT_FALSE(Piano().IsKeyPressed(3));
    EXPECT_FALSE(Piano().IsSustainPressed());
}

TEST_F(SceneGameFixture, AStopLeavesNoKeyDownAndNoMark) {
    Start();
    // Notes 30, 33, …, 99 press keys 9, 12, …, 78.
    for (int note = 30; note < 100; note += 3) player->Route(0x90, std::uint8_t(note), 80, 1);
    scene->PressKey(0);
    Step();
    ASSERT_TRUE(Piano().IsKeyPressed(9));
    // What the transport's stop calls.
    scene->ReleaseAllKeys();
    scene->ClearAllMarks();
    scene->SustainDown(false);
    Step();
    for (int key = 0; key < 88; ++key) {
        EXPECT_FALSE(Piano().IsKeyPressed(key)) << key;
        EXPECT_FALSE(Piano().IsKeyMarked(key)) << key;
    }
}

// ---- Camera ----

TEST(SceneController, ClampsZoomAndPitchButNotYaw) {
    // Zoom is held to 2.5–9 and pitch to −40–30, while yaw has no limit. Setting NaN leaves the
    // stored value as it was.
    Tweening::TweenManager tweens;
    SceneController controller(tweens, Matrix::Identity(), Matrix::Identity(),
                               std::make_shared<OrbitCamera>(Vector3(0, 45, 45), Vector3(0, 50, 0)));
    struct Case {
        void (SceneController::*set)(float);
        float (SceneController::*get)() const;
        float given, stored;
    };
    const Case cases[] = {
        {&SceneController::SetZoom, &SceneController::Zoom, 1.5f, 2.5f},
        {&SceneController::SetZoom, &SceneController::Zoom, 12, 9},
        {&SceneController::SetZoom, &SceneController::Zoom, 4, 4},
        {&SceneController::SetPitch, &SceneController::Pitch, -60, -40},
        {&SceneController::SetPitch, &SceneController::Pitch, 45, 30},
        {&SceneController::SetYaw, &SceneController::Yaw, 725, 725},
        {&SceneController::SetYaw, &SceneController::Yaw, -400, -400},
    };
    for (const Case& c : cases) {
        (controller.*c.set)(c.given);
        EXPECT_FLOAT_EQ((controller.*c.get)(), c.stored) << c.given;
        (controller.*c.set)(NAN);
        EXPECT_FLOAT_EQ((controller.*c.get)(), c.stored) << "NaN is ignored";
    }

    // Without a camera the getters give NaN, View gives identity, and SequenceState reports 2, the
    // same state a finished sequence reports below.
    SceneController none(tweens, Matrix::Identity(), Matrix::Identity(), nullptr);
    EXPECT_TRUE(std::isnan(none.Zoom()));
    EXPECT_TRUE(std::isnan(none.Yaw()));
    EXPECT_TRUE(std::isnan(none.Pitch()));
    EXPECT_EQ(none.View(), Matrix::Identity());
    EXPECT_EQ(none.SequenceState(), 2);
}

TEST(OrbitCamera, TheEyeCirclesTheOriginAndTheOffsetPansBoth) {
    // Zoom scales the position: (0, 45, 45) × 3.6 = (0, 162, 162). A yaw of 90 swings that about
    // the origin to (162, 162, 0).
    OrbitCamera camera({0, 45, 45}, {0, 50, 0});
    camera.Zoom = 3.6f;
    ExpectNear(camera.EyePosition(), {0, 162, 162}, 1e-3f);
    camera.Yaw = 90;
    ExpectNear(camera.EyePosition(), {162, 162, 0}, 1e-3f);
    camera.Yaw = 0;
    const Matrix centred = camera.ViewMatrix();
    camera.Offset = {-50, 0, 0};
    // Eye and target move together: the view is the centred one shifted by +50.
    const Vector3 p = Vector3::Transform({-50, 10, 0}, camera.ViewMatrix());
    ExpectNear(p, Vector3::Transform({0, 10, 0}, centred), 1e-3f);
}

namespace {
// The camera values expected once each view index has been reached.
struct ViewValues {
    float yaw, pitch, zoom;
    Vector3 position, target;
};
// Indexed by view number 0 to 15. Views 0 and 13 hold the same values.
const ViewValues Views[16] = {
    {0, 4, 3.6f, {0, 45, 45}, {0, 50, 0}},         {0, 0, 3, {0, 45, 45}, {0, 50, 0}},
    {0, 0, 2.5f, {0, 35, 25}, {0, 30, 0}},         {0, 0, 2.8f, {-40, 35, 25}, {0, 45, 0}},
    {0, 0, 2.8f, {-10, 35, 25}, {130, 45, 0}},     {0, -15, 3.5f, {0, 55, 40}, {0, 30, 0}},
    {55, 0, 4.5f, {0, 40, 50}, {0, 30, 0}},        {-55, 0, 4.5f, {0, 40, 50}, {0, 30, 0}},
    {0, 0, 2.12f, {0, 40, 20.5f}, {0, 0, 35}},     {30, 20, 3.5f, {0, 45, 45}, {0, 50, 0}},
    {140, 0, 3.2f, {0, 55, 50}, {0, 30, 0}},       {0, 0, 2.5f, {0, 42, 18.3f}, {0, 0, 40}},
    {0, -21.6f, 3.28f, {0, 45, 45}, {0, 50, 0}},   {0, 4, 3.6f, {0, 45, 45}, {0, 50, 0}},
    {190, 2.2f, 2.9f, {0, 45, 45}, {0, 50, 0}},    {0, -40, 2.4f, {0, 45, 45}, {0, 50, 0}},
};

// Starts the camera at (0, 50, 50) looking at the origin. Time moves only when Advance feeds
// milliseconds to the tweens.
struct ControllerRig {
    Tweening::TweenManager tweens;
    std::shared_ptr<OrbitCamera> camera = std::make_shared<OrbitCamera>(Vector3(0, 50, 50), Vector3(0, 0, 0));
    SceneController controller{tweens, Matrix::Identity(), Matrix::Identity(), camera};
    void Advance(float ms) { tweens.UpdateFrame(ms); }
};
} // namespace

TEST(CameraSequence, EveryViewPutsTheCameraAtItsValues) {
    for (int view = 0; view < 16; ++view) {
        ControllerRig rig;
        CameraSequence s;
        // A duration of 0 jumps straight to the view on the first update.
        s.AddView(view, 0, 0);
        rig.controller.PlaySequence(s);
        rig.Advance(0);
        const ViewValues& v = Views[view];
        EXPECT_NEAR(rig.camera->Yaw, v.yaw, Eps) << view;
        EXPECT_NEAR(rig.camera->Pitch, v.pitch, Eps) << view;
        EXPECT_NEAR(rig.camera->Zoom, v.zoom, Eps) << view;
        ExpectNear(rig.camera->Position, v.position);
        ExpectNear(rig.camera->Target, v.target);
        // View 9 leaves the sequence running (state 0). Every other view finishes in state 2.
        EXPECT_EQ(rig.controller.SequenceState(), view == 9 ? 0 : 2) << "view 9 keeps turning";
    }
    ControllerRig rig;
    CameraSequence empty;
    // Views 16 and −1 are outside 0 to 15 and are dropped, so the sequence has no steps and ends
    // at once.
    empty.AddView(16, 0, 0).AddView(-1, 0, 0);
    EXPECT_TRUE(empty.Steps.empty());
    rig.controller.PlaySequence(empty);
    rig.Advance(1);
    EXPECT_EQ(rig.controller.SequenceState(), 2);
}

// Halfway through a 400 ms linear move each value is the midpoint. Pitch 0 → 4 gives 2, zoom 1 →
// 3.6 gives 2.3, position (0, 50, 50) → (0, 45, 45) gives 47.5, and the target's Y 0 → 50 gives
// 25.
TEST(CameraSequence, AViewIsReachedLinearlyAndANewMoveStartsWhereTheOldStopped) {
    ControllerRig rig;
    CameraSequence s;
    s.AddView(0, 400, 0);
    rig.controller.PlaySequence(s);
    rig.Advance(200);
    EXPECT_NEAR(rig.camera->Pitch, 2, Eps);
    EXPECT_NEAR(rig.camera->Zoom, (1 + 3.6f) / 2, Eps);
    ExpectNear(rig.camera->Position, {0, 47.5f, 47.5f});
    ExpectNear(rig.camera->Target, {0, 25, 0});

    CameraSequence next;
    next.AddView(6, 100, 0); // cubic in-out
    rig.controller.PlaySequence(next);
    rig.Advance(50);
    // Cubic in-out is also at one half at the midpoint, so the yaw is 55 / 2 = 27.5.
    EXPECT_NEAR(rig.camera->Yaw, 27.5f, Eps);         // halfway from 0 to 55
    EXPECT_NEAR(rig.camera->Zoom, (2.3f + 4.5f) / 2, Eps); // from where the first move stopped
    rig.Advance(50);
    EXPECT_NEAR(rig.camera->Yaw, 55, Eps);
}

// Fifty replacements must leave only the newest timeline in the manager. The first timeline's
// weak_ptr expiring shows nothing else still owns it.
TEST(CameraSequence, ReplacedTimelinesAreReleased) {
    ControllerRig rig;
    std::weak_ptr<Tweening::TweenTimeline> first;
    for (int i = 0; i < 50; ++i) {
        CameraSequence s;
        s.AddView(i % 16, 1000, 0);
        rig.controller.PlaySequence(s);
        if (i == 0) first = rig.controller.Timeline();
        rig.Advance(10);
    }
    EXPECT_EQ(rig.tweens.Timelines.size(), 1u);
    EXPECT_EQ(rig.tweens.Timelines[0], rig.controller.Timeline());
    EXPECT_TRUE(first.expired());
}

TEST(CameraSequence, EqualTimesCutToTheLaterValue) {
    ControllerRig rig;
    CameraSequence s;
    s.AddView(14, 300, 0);
    rig.controller.PlaySequence(s);
    // At the end of the 300 ms step the camera holds view 14's yaw 190 and zoom 2.9.
    rig.Advance(300);
    EXPECT_NEAR(rig.camera->Yaw, 190, Eps);
    EXPECT_NEAR(rig.camera->Zoom, 2.9f, Eps);
}

TEST(CameraSequence, ToursEndAtTheHomeView) {
    for (const CameraSequence& tour : {SceneGame::BuildTourA(), SceneGame::BuildTourB()}) {
        ControllerRig rig;
        rig.controller.PlaySequence(tour);
        // 750 steps of 100 ms give each tour 75 s to finish.
        for (int i = 0; i < 750; ++i) rig.Advance(100);
        EXPECT_EQ(rig.controller.SequenceState(), 2);
        const ViewValues& home = Views[0];
        EXPECT_NEAR(rig.camera->Yaw, home.yaw, Eps);
        EXPECT_NEAR(rig.camera->Pitch, home.pitch, Eps);
        EXPECT_NEAR(rig.camera->Zoom, home.zoom, Eps);
        ExpectNear(rig.camera->Target, home.target);
    }
}

// The intro starts close in, at zoom about 1.5. Within 3.5 s it must reach the home view's zoom
// 3.6 and pitch 4 and free the camera.
TEST_F(SceneGameFixture, TheIntroFliesInToTheHomeView) {
    Create();
    backend = Scene::Testing::RunOnRecorder(*scene, W, H);
    Step();
    EXPECT_TRUE(scene->CameraBusy);
    EXPECT_NEAR(Camera().Zoom, 1.5f, 0.05f);
    Step(3.5);
    EXPECT_FALSE(scene->CameraBusy);
    EXPECT_NEAR(Camera().Zoom, 3.6f, Eps);
    EXPECT_NEAR(Camera().Pitch, 4, Eps);
}

// Two toggles and a lock in one frame must start only one sequence. After 0.6 s the pitch is view
// 12's −21.6.
TEST_F(SceneGameFixture, LockingTheViewShowsThePracticeViewOnce) {
    Start();
    int started = 0;
    auto sub = scene->Controller()->SequenceStarting.Subscribe([&] { ++started; });
    scene->OnSceneToggle(true);
    scene->OnSceneToggle(true);
    scene->LockView(true);
    Step();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(scene->ViewLocked());
    EXPECT_TRUE(scene->CameraBusy);
    Step(0.6);
    EXPECT_NEAR(Camera().Pitch, -21.6f, Eps);
    EXPECT_TRUE(scene->CameraBusy) << "a locked view stays busy";

    // What the piano view model does on entering the practice mode.
    scene->ViewCommand();
    scene->SetView(12, 400);
    Step();
    Step(0.4);
    EXPECT_EQ(scene->CurrentView, 12);
    EXPECT_NEAR(Camera().Zoom, 3.28f, Eps);

    // Once unlocked, a move back to view 0 ends with the camera free.
    scene->LockView(false);
    scene->SetView(0, 400);
    Step();
    Step(0.4);
    EXPECT_FALSE(scene->CameraBusy);
    EXPECT_NEAR(Camera().Pitch, 4, Eps);
}

TEST_F(SceneGameFixture, TheKnobPansAlongTheKeyboard) {
    Start();
    const Vector3 eye = Matrix::Invert(scene->Controller()->View()).Translation();
    // The knob value becomes the camera's X offset, and the eye taken from the inverted view
    // matrix moves by the same amount and then back.
    scene->OnKnobValue(-50);
    Step();
    ExpectNear(Camera().Offset, {-50, 0, 0});
    ExpectNear(Matrix::Invert(scene->Controller()->View()).Translation(), eye + Vector3(-50, 0, 0), 1e-2f);
    scene->OnKnobValue(0);
    Step();
    ExpectNear(Matrix::Invert(scene->Controller()->View()).Translation(), eye, 1e-2f);
}

TEST_F(SceneGameFixture, StartSongPlaysATourUnlessTheViewIsLocked) {
    Start();
    // The tour started by StartSong has 5 tracks and is over within 75 s.
    scene->StartSong();
    Step();
    EXPECT_TRUE(scene->CameraBusy);
    const std::size_t steps = scene->Controller()->Timeline()->Tracks.size();
    EXPECT_EQ(steps, 5u);
    Step(75);
    EXPECT_FALSE(scene->CameraBusy);

    scene->LockView(true);
    Step(1);
    auto locked = scene->Controller()->Timeline();
    // While the view is locked, StartSong leaves the current timeline in place.
    scene->StartSong();
    Step();
    EXPECT_EQ(scene->Controller()->Timeline(), locked);
}

// ---- Touch ----

namespace {
// A point of the screen's upper band, away from the piano.
const Vector2 Sky{640, 40};
} // namespace

// A drag clamps dx to 10 and halves it, and the yaw turns opposite to dx. Near yaw 0 the turn is
// damped: ×0.03 at 0, to −2.5 at 1, and undamped from 2. Yaw 360 is damped like 0. Example: dx −4
// → −2 → +2.
TEST_F(SceneGameFixture, ADragTurnsTheCameraDampedNearTheFront) {
    Start();
    struct Case {
        float yaw, dx, expectedVelocity;
    };
    // 30 pixels right clamp to 10, halve to 5, and turn the yaw down.
    const Case cases[] = {{0, 30, -5 * 0.03f}, {1, 30, -2.5f}, {2, 30, -5}, {90, 30, -5}, {90, -4, 2}, {360, 30, -5 * 0.03f}};
    for (const Case& c : cases) {
        Camera().Yaw = c.yaw;
        Touch().TouchBegan(7, Sky, 0);
        Step();
        Touch().TouchMoved(7, Sky + Vector2(c.dx, 0), 0);
        Step();
        EXPECT_TRUE(scene->Dragging);
        EXPECT_NEAR(scene->SpinVelocity.X, c.expectedVelocity, 1e-4f) << "yaw " << c.yaw << " dx " << c.dx;
        Touch().TouchEnded(7, Sky + Vector2(c.dx, 0), 0);
        Step();
        // StopSpin clears the release spin so the next case starts from rest.
        scene->StopSpin();
        Step();
    }
    // Vertical: 40 pixels down clamp to 10, quarter to 2.5, and the pitch falls.
    Camera().Pitch = 0;
    Touch().TouchBegan(1, Sky, 0);
    Step();
    Touch().TouchMoved(1, Sky + Vector2(0, 40), 0);
    Step();
    // 40 is clamped to 10 and quartered to 2.5, which gives −2.5.
    EXPECT_NEAR(scene->SpinVelocity.Y, -2.5f, 1e-4f);
    Step();
    // One more frame applies the velocity once, so the pitch has moved by −2.5.
    EXPECT_NEAR(Camera().Pitch, -2.5f, 1e-3f);
}

TEST_F(SceneGameFixture, ASpinFadesOutOverTwoSeconds) {
    Start();
    Camera().Yaw = 90;
    Touch().TouchBegan(1, Sky, 0);
    Step();
    Touch().TouchMoved(1, Sky + Vector2(20, 0), 0);
    Step();
    Touch().TouchEnded(1, Sky + Vector2(20, 0), 0);
    // The spin starts on the release frame, with the drag's last velocity of 20 → 10 → 5, turned
    // to −5.
    Step(0); // the release frame: the spin starts now
    ASSERT_TRUE(scene->Spinning);
    EXPECT_NEAR(scene->SpinInitialVelocity.X, -5, 1e-4f);
    Step(1.0);
    // After one second the speed is 1/32 of the start: −5/32.
    EXPECT_NEAR(scene->SpinVelocity.X, -5.0f / 32, 1e-3f);
    Step(1.0);
    // By two seconds the spin has stopped with zero velocity, and the yaw then stays still.
    EXPECT_FALSE(scene->Spinning);
    EXPECT_EQ(scene->SpinVelocity, Vector2(0, 0));
    const float yaw = Camera().Yaw;
    Step();
    EXPECT_EQ(Camera().Yaw, yaw);
}

TEST_F(SceneGameFixture, TheCameraNeverSpinsOnWithNoFingerDown) {
    Start();
    Camera().Yaw = 90;
    // Two fingers lifted in the same frame: the drag never ends.
    Touch().TouchBegan(1, Sky, 0);
    Step();
    Touch().TouchMoved(1, Sky + Vector2(20, 0), 0);
    Step();
    Touch().TouchBegan(2, Sky + Vector2(300, 0), 0);
    Step();
    // Both fingers are lifted in the same frame. Later frames must still end with no drag and a
    // still camera.
    Touch().TouchEnded(1, Sky, 0);
    Touch().TouchEnded(2, Sky, 0);
    Step();
    Step();
    Step();
    const float yaw = Camera().Yaw;
    Step();
    Step();
    EXPECT_EQ(Camera().Yaw, yaw);
    EXPECT_FALSE(scene->Dragging);

    // A camera sequence that starts in the middle of a drag.
    Touch().TouchBegan(3, Sky, 0);
    Step();
    Touch().TouchMoved(3, Sky + Vector2(20, 0), 0);
    Step();
    // A sequence started during a drag wins: it ends at view 6's yaw of 55, and the release leaves
    // no spin that would move it afterwards.
    scene->SetView(6, 100);
    Step();
    Touch().TouchEnded(3, Sky, 0);
    Step();
    Step(0.2);
    EXPECT_NEAR(Camera().Yaw, 55, 1e-3f);
    Step();
    EXPECT_NEAR(Camera().Yaw, 55, 1e-3f);
}

TEST_F(SceneGameFixture, APinchZoomsAndMeetingFingersChangeNothing) {
    Start();
    scene->SetZoom(8);
    Touch().TouchBegan(1, {400, 40}, 0);
    Touch().TouchBegan(2, {500, 40}, 0);
    Step();
    // The first two-finger move records the start distance, about 100 px.
    Touch().TouchMoved(2, {500, 41}, 0); // first pinch sample: the start
    Step();
    EXPECT_TRUE(scene->Pinching);
    Touch().TouchMoved(2, {600, 41}, 0); // twice as far apart
    Step();
    // The zoom scales with start distance over current distance: 8 × 100/200 = 4.
    EXPECT_NEAR(scene->Zoom(), 4, 0.01f);
    EXPECT_EQ(Camera().Yaw, 0) << "two fingers never turn the camera";
    // A distance of 0 would divide by zero, so the zoom is left unchanged and never becomes NaN.
    Touch().TouchMoved(2, {400, 40}, 0); // on top of the first finger
    Step();
    EXPECT_NEAR(scene->Zoom(), 4, 0.01f);
    EXPECT_FALSE(std::isnan(Camera().Zoom));
    // 8 × 100/600 ≈ 1.33 falls below the minimum, so it is held at 2.5.
    Touch().TouchMoved(2, {1000, 40}, 0); // far apart: limited to 2.5
    Step();
    EXPECT_FLOAT_EQ(scene->Zoom(), 2.5f);
    Touch().TouchEnded(1, {400, 40}, 0);
    Touch().TouchEnded(2, {1000, 40}, 0);
    Step();
    Step();
    EXPECT_FALSE(scene->Pinching);
    // Lifting both fingers clears the pinch and its recorded start.
    EXPECT_FALSE(scene->PinchStart1.has_value());

    // A pinch that begins with both fingers on one point.
    scene->SetZoom(5);
    Touch().TouchBegan(1, {300, 40}, 0);
    Touch().TouchBegan(2, {300, 40}, 0);
    Step();
    // Here the start distance is almost zero, so the later spread must not change the zoom.
    Touch().TouchMoved(2, {300, 40.0001f}, 0);
    Step();
    Touch().TouchMoved(2, {350, 40}, 0);
    Step();
    EXPECT_FLOAT_EQ(scene->Zoom(), 5);
}

TEST_F(SceneGameFixture, TheWheelPinchesAboutTheCursor) {
    Start();
    scene->SetZoom(5);
    // Up brings the camera closer, one step a frame while the wheel turns.
    Touch().Wheel({640, 40}, 1, 0);
    Step();
    EXPECT_NEAR(scene->Zoom(), 5 / 1.1f, 1e-4f);
    Touch().Wheel({640, 40}, 1, 0);
    Step();
    EXPECT_NEAR(scene->Zoom(), 5 / 1.1f / 1.1f, 1e-4f);
    // An empty frame in between lets the first pinch finish before the next wheel turn.
    Step(); // the pinch completes
    Touch().Wheel({640, 40}, -2, 0);
    Step();
    EXPECT_NEAR(scene->Zoom(), 5 / 1.1f / 1.1f / 0.8f, 1e-4f);
    EXPECT_EQ(Camera().Yaw, 0);
}

TEST_F(SceneGameFixture, ATouchOnAKeyPlaysItAndNeverTurnsTheCamera) {
    Start();
    const BoundingBox& box = Piano().KeyBoxes()[39];
    // Aims at the top of key 39, 70% of the way along its depth, projected to the screen.
    const Vector2 key = ScreenOf({(box.Min.X + box.Max.X) / 2, box.Max.Y, box.Min.Z + (box.Max.Z - box.Min.Z) * 0.7f});
    Touch().TouchBegan(1, key, 0);
    Step();
    Step();
    EXPECT_TRUE(Piano().IsKeyPressed(39));
    // A touched key is sounded through the output, unlike routed notes.
    EXPECT_THAT(output->Log(), testing::Contains(testing::HasSubstr("60")));
    Touch().TouchMoved(1, key + Vector2(0, -300), 0);
    Step();
    // A finger that started on a key never turns the camera, even after moving 300 px.
    EXPECT_EQ(scene->SpinVelocity, Vector2(0, 0));
    Touch().TouchEnded(1, key, 0);
    Step();
    Step();
    EXPECT_FALSE(Piano().IsKeyPressed(39));
    EXPECT_FALSE(Piano().TouchStartedOnKeyboard());
}

// While a 2-second sequence is running, a drag is not started and no spin speed builds up.
TEST_F(SceneGameFixture, WhileASequencePlaysTouchesNeitherDragNorPinch) {
    Start();
    scene->SetView(6, 2000);
    Step();
    ASSERT_TRUE(scene->CameraBusy);
    Touch().TouchBegan(1, Sky, 0);
    Step();
    Touch().TouchMoved(1, Sky + Vector2(30, 0), 0);
    Step();
    EXPECT_FALSE(scene->Dragging);
    EXPECT_EQ(scene->SpinVelocity, Vector2(0, 0));
}

// ---- Note bars ----

TEST(NoteBars, PlacementBeforeDuringAndAfterTheNote) {
    struct Case {
        double now;
        int start, duration;
        std::optional<float> y, length;
    };
    // now is in seconds, and start and duration are in milliseconds. An empty y means no bar is
    // placed.
    const Case cases[] = {
        {1.0, 0, 3000, 0.5f, 2.0f},   // began 1 s ago: 2 s left, centre 2/2 - 1/2
        {0.0, 2000, 1000, 4.5f, 1.0f}, // 2 s ahead: rises twice as fast as it sinks
        {2.0, 2000, 1000, 0.5f, 1.0f}, // starting now
        {5.0, 0, 3000, {}, {}},       // over
    };
    for (const Case& c : cases) {
        // The note is on key 60 in every case.
        const auto bar = SceneGame::PlaceBar(c.now, Note(c.start, 60, c.duration));
        ASSERT_EQ(bar.has_value(), c.y.has_value()) << c.now << " " << c.start;
        if (!bar) continue;
        EXPECT_NEAR(bar->Y, *c.y, 1e-5f);
        EXPECT_NEAR(bar->Length, *c.length, 1e-5f);
    }
}

TEST_F(SceneGameFixture, BarsAreDrawnOnlyWhenTheViewIsFree) {
    bool practice = false, scorePlaying = false;
    Create();
    // The page link gives a practice-mode getter, a score-playing getter and an empty depth
    // callback.
    scene->SetPageLink({[&] { return practice; }, [&] { return scorePlaying; }, {}});
    Start();
    player->SetPosition(1000ms);
    // At 1000 ms: notes 20 and 109 fall off the 88 keys, and the note at 0 ms lasting 200 ms is
    // over, which leaves 2 of the 5 to draw.
    player->SetNotes({Note(1500, 60, 500, 1), Note(2000, 61, 400), Note(500, 20, 400), Note(3000, 109, 400),
                      Note(0, 62, 200)});
    Step();
    EXPECT_EQ(scene->UpcomingNotes().size(), 5u);
    EXPECT_EQ(scene->NotesDrawn(), 2) << "keys off the keyboard and notes already over are skipped";

    struct Case {
        const char* what;
        std::function<void()> set, reset;
    };
    const Case cases[] = {
        {"setting off", [&] { settings->SetSettingsFlag07(false); }, [&] { settings->SetSettingsFlag07(true); }},
        {"view locked", [&] { scene->LockView(true); }, [&] { scene->LockView(false); }},
        {"practice mode", [&] { practice = true; }, [&] { practice = false; }},
        {"score playing", [&] { scorePlaying = true; }, [&] { scorePlaying = false; }},
    };
    // Each condition alone must hide every bar, and undoing it must bring back the same 2.
    for (const Case& c : cases) {
        c.set();
        Step();
        EXPECT_EQ(scene->NotesDrawn(), 0) << c.what;
        c.reset();
        Step();
        EXPECT_EQ(scene->NotesDrawn(), 2) << c.what;
    }
}

// ---- Frame ----

TEST_F(SceneGameFixture, KeyDepthsAreHandedOverWhenAKeyMoved) {
    // Each hand-over shares an array of 88 key depths.
    std::vector<std::shared_ptr<const std::array<float, 88>>> handed;
    Create();
    scene->SetPageLink({{}, {}, [&](const auto& depths) { handed.push_back(depths); }});
    Start();
    // Start hands over the rest state once. Frames where no key moves hand nothing over.
    ASSERT_EQ(handed.size(), 1u) << "the first frame hands the rest state over";
    Step();
    Step();
    EXPECT_EQ(handed.size(), 1u);
    scene->KeyDown(20, 1);
    Step();
    Step(0.5);
    Step(); // the depths are read before the frame's drawing moves the keys
    ASSERT_GE(handed.size(), 2u);
    // After half a second key 20 is fully down at depth 1.0, and its neighbour stays at 0.
    EXPECT_FLOAT_EQ((*handed.back())[20], 1.0f);
    EXPECT_FLOAT_EQ((*handed.back())[21], 0.0f);
    EXPECT_NE(handed.front(), handed.back()) << "a new array each time";
}

TEST_F(SceneGameFixture, TheTargetAndTheAspectFollowTheWindow) {
    Start();
    EXPECT_EQ(scene->SceneTarget()->Width(), W);
    EXPECT_EQ(scene->SceneTarget()->Height(), H);
    // A square back buffer must resize the scene's render target to match and give equal X and Y
    // scale in the projection.
    scene->GraphicsDevice().ResetBackBuffer(800, 800);
    Step();
    EXPECT_EQ(scene->SceneTarget()->Width(), 800);
    EXPECT_EQ(scene->SceneTarget()->Height(), 800);
    const Matrix& p = scene->Controller()->Projection();
    EXPECT_NEAR(p.M11, p.M22, 1e-5f) << "square window, square pixels";
}

TEST_F(SceneGameFixture, SuspendedRenderingOnlyCopiesTheLastImage) {
    Start();
    backend->Draws.clear();
    Step();
    const std::size_t full = backend->Draws.size();
    // A suspended frame makes a single draw, a copy of the last image, instead of the 20-plus
    // draws of a full frame.
    scene->SuspendSceneRendering = true;
    backend->Draws.clear();
    Step();
    EXPECT_EQ(backend->Draws.size(), 1u);
    EXPECT_GT(full, 20u) << "a full frame draws the keyboard, its case and the bars";
    // The overlay is drawn even while the scene is suspended.
    scene->ShowDebugOverlay = true;
    backend->Draws.clear();
    Step();
    EXPECT_GT(backend->Draws.size(), 1u) << "the overlay still appears";
}

TEST_F(SceneGameFixture, TheOverlayReadsTheProcesssMemory) {
    // Bytes are divided by 1024 × 1024: 3 × 1024² bytes is 3.0.
    EXPECT_FLOAT_EQ(SceneGame::BytesToMegabytes(3 * 1024 * 1024), 3.0f);
    const long long before = SceneGame::ProcessMemoryBytes();
    EXPECT_GT(before, 1024 * 1024);
    // 64 MiB filled with 1s must raise the reading by more than 32 MiB. Reading one byte in the
    // message keeps the block in use.
    std::vector<char> block(64 * 1024 * 1024, 1);
    EXPECT_GT(SceneGame::ProcessMemoryBytes(), before + 32 * 1024 * 1024) << int(block[1000]);
}

TEST_F(SceneGameFixture, StylesChangeTheLook) {
    Start();
    // Style 1 turns on the scene lights and per-pixel lighting. Style 2 changes the background,
    // and style 0 goes back to black without scene lights.
    scene->ApplySceneStyle1();
    Step();
    EXPECT_EQ(scene->Style, 1);
    EXPECT_TRUE(Piano().UseSceneLights);
    EXPECT_TRUE(Piano().PerPixelLighting);
    const Color stage = scene->Background;
    scene->ApplySceneStyle2();
    Step();
    EXPECT_NE(scene->Background, stage);
    scene->ApplySceneStyle0();
    Step();
    EXPECT_FALSE(Piano().UseSceneLights);
    EXPECT_EQ(scene->Background, Color(0, 0, 0));
}

TEST_F(SceneGameFixture, ANewContextLoadsThePianoAgain) {
    Start();
    backend->Draws.clear();
    Step();
    const std::size_t drawn = backend->Draws.size();
    // After Shutdown, starting on a new recorder must load the piano again and draw as many calls
    // as before.
    scene->Shutdown(); // the window's context went away
    backend = Scene::Testing::RunOnRecorder(*scene, W, H);
    Step();
    EXPECT_EQ(backend->Draws.size(), drawn);
    EXPECT_FALSE(Piano().KeyModels().empty());
}
