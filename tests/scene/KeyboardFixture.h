#pragma once
// A keyboard over the recording backend with its generated content, seen
// from the home camera, and a log shared by the recorder, the output and
// the key events, so call orders can be checked.

#include "KeyboardFakes.h"
#include "framework/RecordingDevice.h"
#include "gl/KeyboardView.h"
#include "music/RecordingOutput.h"
#include "scene/content/PianoContent.h"
#include "scene/keyboard/Keyboard3D.h"
#include "utilities/MathHelpers.h"

#include <gtest/gtest.h>

namespace ClavernTest {

// The recording output that also writes into the shared log.
class LoggedOutput : public RecordingOutput {
public:
    std::function<void(const std::string&)> OnCall;
    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override {
        RecordingOutput::NoteOn(note, velocity, channel);
        Tell("output on " + std::to_string(note) + " " + std::to_string(velocity) + " " + std::to_string(channel));
    }
    void NoteOff(std::uint8_t note, std::uint8_t channel) override {
        RecordingOutput::NoteOff(note, channel);
        Tell("output off " + std::to_string(note) + " " + std::to_string(channel));
    }
    void SustainOn(bool on) override {
        RecordingOutput::SustainOn(on);
        Tell(on ? "output sustain on" : "output sustain off");
    }
    void SostenutoOn(bool on) override {
        RecordingOutput::SostenutoOn(on);
        Tell(on ? "output sostenuto on" : "output sostenuto off");
    }
    void SoftOn(bool on) override {
        RecordingOutput::SoftOn(on);
        Tell(on ? "output soft on" : "output soft off");
    }

private:
    void Tell(const std::string& s) {
        if (OnCall) OnCall(s);
    }
};

struct KeyboardFixture : ::testing::Test {
    static constexpr int W = 1280, H = 720;
    Clavern::Scene::Game game;
    Clavern::Scene::RecordingBackend* backend = nullptr;
    LoggedOutput output;
    LoggingKeyboardRecorder recorder;
    std::shared_ptr<Clavern::Scene::Keyboard3D> keyboard;
    Clavern::Scene::KeyboardCamera camera = Clavern::Scene::Testing::HomeCamera(float(W) / H);
    std::vector<std::string> log;
    std::vector<Clavern::Subscription> subscriptions;

    void SetUp() override {
        using namespace Clavern::Scene;
        PartStateRegistry::Default().Clear();
        backend = Testing::RunOnRecorder(game, W, H);
        keyboard = std::make_shared<Keyboard3D>(game, &output, &recorder);
        keyboard->Initialize();
        keyboard->SetCamera(&camera);
        // Each call with the key it names: "(down)" when that key is pressed at the time.
        recorder.OnCall = [this](const std::string& s) { log.push_back("recorder " + s + Pressed(s)); };
        output.OnCall = [this](const std::string& s) { log.push_back(s); };
        subscriptions.push_back(keyboard->KeyPressed.Subscribe([this](const Clavern::Scene::KeyEventArgs3D& e) {
            log.push_back("event " + std::to_string(e.Key) + " " + std::to_string(e.Velocity));
        }));
    }
    std::string Pressed(const std::string& call) const {
        const auto space = call.find_last_of(' ');
        if (call.rfind("note on", 0) == 0) {
            const int key = std::stoi(call.substr(8));
            return keyboard->IsKeyPressed(key) ? " (down)" : "";
        }
        if (call.rfind("note off", 0) == 0)
            return keyboard->IsKeyPressed(std::stoi(call.substr(space + 1))) ? " (down)" : "";
        return "";
    }
    // Draws a frame at total time t seconds.
    void DrawAt(double t) {
        backend->Draws.clear();
        keyboard->Draw(Clavern::Scene::GameTime{Clavern::Scene::TimeSpan(0), Clavern::Scene::TimeSpan(t), false});
    }
    void Update() { keyboard->Update(Clavern::Scene::GameTime{}); }
    // The pick ray through a world point from the home camera.
    Clavern::Scene::Ray RayTo(const Clavern::Scene::Vector3& point) const {
        using namespace Clavern::Scene;
        const Matrix inverse = Matrix::Invert(camera.View);
        const Vector3 eye = inverse.Translation();
        return Ray(eye, Vector3::Normalize(point - eye));
    }
    // The ray through the middle of a key's top.
    Clavern::Scene::Ray RayToKey(int key) const {
        const auto& box = keyboard->KeyBoxes()[std::size_t(key)];
        const float y = Clavern::MathHelpers::IsBlackKey(key) ? box.Min.Y + 0.8f : box.Max.Y - 0.6f;
        return RayTo({(box.Min.X + box.Max.X) / 2, y, box.Min.Z + (box.Max.Z - box.Min.Z) * 0.7f});
    }
};

} // namespace ClavernTest
