#pragma once
// Fake services for tests of the start: each writes its calls into a log.

#include "app/ServiceRegistry.h"
#include "desktop/AppDelegate.h"
#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "support/SilentOutput.h"
#include "models/IMidiSongPlayer.h"
#include "practice/ScorePracticeViewModel.h"
#include "support/RecordingPianoScene.h"
#include "utilities/FactoryRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace StartupFakes {

using namespace Clavern;
using namespace Clavern::Desktop;
using Log = std::vector<std::string>;

// Keeps the last level set, so ReverbLevel reads it back; a call with 3 logs
// "output.SetReverbLevel(3)".
class FakeOutput : public Clavern::Testing::SilentOutput {
public:
    explicit FakeOutput(Log& log) : log_(log) {}
    int ReverbLevel() const override { return level_; }
    void SetReverbLevel(int level) override {
        level_ = level;
        log_.push_back("output.SetReverbLevel(" + std::to_string(level) + ")");
    }
    void ApplyReverb() override { log_.push_back("output.ApplyReverb"); }

private:
    Log& log_;
    int level_ = 0;
};

// Setters store their value and log it, and the getters return what was stored; Start is logged;
// note calls are ignored and the name lists are empty.
class FakeDevices : public IMidiDeviceService {
public:
    explicit FakeDevices(Log& log) : log_(log) {}
    QString InputDeviceName() const override { return in_; }
    void SetInputDeviceName(const QString& n) override {
        in_ = n;
        log_.push_back("devices.SetInputDeviceName(" + n.toStdString() + ")");
    }
    QString OutputDeviceName() const override { return out_; }
    void SetOutputDeviceName(const QString& n) override {
        out_ = n;
        log_.push_back("devices.SetOutputDeviceName(" + n.toStdString() + ")");
    }
    bool OutputMode() const override { return mode_; }
    void SetOutputMode(bool on) override {
        mode_ = on;
        log_.push_back(std::string("devices.SetOutputMode(") + (on ? "true" : "false") + ")");
    }
    void Start() override { log_.push_back("devices.Start"); }
    QStringList GetSourceNames() const override { return {}; }
    QStringList GetDestinationNames() const override { return {}; }
    void NoteOn(std::uint8_t, std::uint8_t) override {}
    void NoteOff(std::uint8_t) override {}

private:
    Log& log_;
    QString in_, out_;
    bool mode_ = false;
};

// Logs Start and every SetView with both of its numbers, for example "scene.SetView(2,300)".
class FakeScene : public Testing::RecordingPianoScene {
public:
    explicit FakeScene(Log& log) : log_(log) {}
    void Start() override { log_.push_back("scene.Start"); }
    void SetView(int view, int ms) override {
        log_.push_back("scene.SetView(" + std::to_string(view) + "," + std::to_string(ms) + ")");
    }

private:
    Log& log_;
};

// `playing` is public so tests can choose what IsPlaying reports; only Pause and Stop are logged,
// and LoadAsync always reports false.
class FakePlayer : public IMidiSongPlayer {
public:
    explicit FakePlayer(Log& log) : log_(log) {}
    bool playing = false;
    double Speed() const override { return 1; }
    void SetSpeed(double) override {}
    Milliseconds Position() const override { return {}; }
    Milliseconds Duration() const override { return {}; }
    bool IsPlaying() const override { return playing; }
    std::shared_ptr<IMidiOutput> Output() const override { return nullptr; }
    Task<> PlayAsync() override { co_return; }
    Task<> PauseAsync() override {
        log_.push_back("player.Pause");
        co_return;
    }
    Task<> StopAsync() override {
        log_.push_back("player.Stop");
        co_return;
    }
    Task<> SeekAsync(Milliseconds) override { co_return; }
    Task<bool> LoadAsync(QByteArray) override { co_return false; }
    std::vector<NoteEvent> GetNotesInWindow(Milliseconds, Milliseconds) const override { return {}; }

private:
    Log& log_;
};

// The start with fakes in place of sound, window, devices and scene.
class TestDelegate : public AppDelegate {
public:
    TestDelegate(Log& log, std::shared_ptr<AppSettings> settings, bool withScene)
        : player(std::make_shared<FakePlayer>(log)), log_(log), settings_(std::move(settings)) {
        // The factories capture the Log itself, not the delegate, and are registered with
        // FactoryRegistry::Dependencies, a registry that is not a member of the delegate.
        FactoryRegistry::Dependencies().Register<IMidiDeviceService>(
            [&log](ServiceContainer&) { return std::make_shared<FakeDevices>(log); });
        if (withScene)
            FactoryRegistry::Dependencies().Register<IPianoScene>(
                [&log](ServiceContainer&) { return std::make_shared<FakeScene>(log); });
    }
    // A fixed moment that Now() returns, so start-up code reads a time the test controls.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::shared_ptr<FakePlayer> player;
    // Registered in place of the container's own score practice when set.
    std::shared_ptr<ScorePracticeViewModel> scorePractice;
    // The real window and shell in place of the logged stand-in.
    bool realWindow = false;
    // Runs when the window is about to be made (the page does not exist yet).
    std::function<void()> beforeWindow;

protected:
    // These instances are registered after the base's own registrations have run.
    void InitializeServices() override {
        AppDelegate::InitializeServices();
        ServiceRegistry::Container().RegisterInstance<IAppSettings>(settings_);
        ServiceRegistry::Container().RegisterInstance<IMidiSongPlayer>(player);
        if (scorePractice) ServiceRegistry::Container().RegisterInstance<ScorePracticeViewModel>(scorePractice);
    }
    void RegisterSoundOutput() override {
        log_.push_back("sound output built");
        // Capturing this local reference captures the Log it refers to, so the factory does not
        // depend on the delegate still existing.
        Log& log = log_;
        FactoryRegistry::Platform().Register<IMidiOutput>(
            [&log](ServiceContainer&) { return std::make_shared<FakeOutput>(log); }, true);
    }
    // beforeWindow runs first; "window" is logged whether or not the real window is built.
    void CreateWindow() override {
        if (beforeWindow) beforeWindow();
        if (realWindow) AppDelegate::CreateWindow();
        log_.push_back("window");
    }
    QDateTime Now() const override { return now; }

private:
    Log& log_;
    std::shared_ptr<AppSettings> settings_;
};

} // namespace StartupFakes
