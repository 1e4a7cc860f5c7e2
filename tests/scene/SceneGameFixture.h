#pragma once
// A scene game over the recording backend with fake services: settings in a
// temporary file, a song player whose position and notes the test sets and
// whose routed messages it raises, a manual clock for the spin, and scripted
// touches through the game's touch panel.

#include "KeyboardFakes.h"
#include "framework/RecordingDevice.h"
#include "models/AppSettings.h"
#include "models/IMidiSongPlayer.h"
#include "music/RecordingOutput.h"
#include "scene/PartStateRegistry.h"
#include "scene/game/SceneGame.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace ClavernTest {

class FakeSongPlayer : public Clavern::IMidiSongPlayer {
public:
    double Speed() const override { return 1; }
    void SetSpeed(double) override {}
    Milliseconds Position() const override {
        std::lock_guard lock(mutex_);
        return position_;
    }
    void SetPosition(Milliseconds p) {
        std::lock_guard lock(mutex_);
        position_ = p;
    }
    Milliseconds Duration() const override { return Milliseconds(60000); }
    bool IsPlaying() const override { return false; }
    std::shared_ptr<Clavern::IMidiOutput> Output() const override { return nullptr; }
    Clavern::Task<> PlayAsync() override { co_return; }
    Clavern::Task<> PauseAsync() override { co_return; }
    Clavern::Task<> StopAsync() override { co_return; }
    Clavern::Task<> SeekAsync(Milliseconds) override { co_return; }
    Clavern::Task<bool> LoadAsync(QByteArray) override { co_return false; }
    std::vector<Clavern::NoteEvent> GetNotesInWindow(Milliseconds, Milliseconds) const override {
        std::lock_guard lock(mutex_);
        return notes_;
    }
    void SetNotes(std::vector<Clavern::NoteEvent> notes) {
        std::lock_guard lock(mutex_);
        notes_ = std::move(notes);
    }
    // Raises a routed message as the play loop would.
    void Route(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t group = 0) {
        MessageRouted.Raise(Clavern::TimedMidiMessage(0, Clavern::MidiEvent(status, data1, data2), group, 0));
    }

private:
    mutable std::mutex mutex_;
    Milliseconds position_{0};
    std::vector<Clavern::NoteEvent> notes_;
};

struct SceneGameFixture : ::testing::Test {
    static constexpr int W = 1280, H = 720;
    static constexpr double Frame = 1.0 / 30.0;
    QTemporaryDir dir;
    std::shared_ptr<Clavern::AppSettings> settings;
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<FakeSongPlayer> player = std::make_shared<FakeSongPlayer>();
    std::shared_ptr<LoggingKeyboardRecorder> recorder = std::make_shared<LoggingKeyboardRecorder>();
    std::shared_ptr<Clavern::ManualClock> clock = std::make_shared<Clavern::ManualClock>();
    std::shared_ptr<Clavern::Scene::SceneGame> scene;
    Clavern::Scene::RecordingBackend* backend = nullptr;

    void SetUp() override {
        Clavern::Scene::PartStateRegistry::Default().Clear();
        settings = std::make_shared<Clavern::AppSettings>(dir.filePath("settings.ini"));
    }
    void Create() { scene = std::make_shared<Clavern::Scene::SceneGame>(settings, output, player, recorder, clock); }
    // Constructs, sets up and waits out the intro flight.
    void Start() {
        if (!scene) Create();
        backend = Clavern::Scene::Testing::RunOnRecorder(*scene, W, H);
        Step(); // the first frame starts the intro at its first keyframe
        Step(3.6);
        ASSERT_FALSE(scene->CameraBusy);
    }
    // One frame of `seconds`, the manual clock moving alike.
    void Step(double seconds = Frame) {
        clock->Advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
        scene->Tick(seconds);
    }
    Clavern::Scene::Keyboard3D& Piano() const { return *scene->Piano(); }
    Clavern::Scene::OrbitCamera& Camera() const { return *scene->Controller()->Camera(); }
    Clavern::Scene::TouchPanel& Touch() const { return scene->TouchPanel(); }
    // The screen point of a world point through the current camera.
    Clavern::Scene::Vector2 ScreenOf(const Clavern::Scene::Vector3& world) const {
        const auto p = scene->GraphicsDevice().Viewport().Project(world, scene->Controller()->Projection(),
                                                                  scene->Controller()->View(),
                                                                  Clavern::Scene::Matrix::Identity());
        return {p.X, p.Y};
    }
};

} // namespace ClavernTest
