#pragma once
// The desktop application's start: puts services, sound, window and MIDI
// devices together in order, keeps running services in step with the
// settings, pauses playback when the window is minimised or hidden, and takes
// files handed over from outside.

#include "utilities/Event.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QWindow>

#include <memory>
#include <vector>

namespace Clavern {
class SharedApplication;
}
namespace Clavern::Scene {
class SceneGame;
}

namespace Clavern::Desktop {

class FileDropFilter;
class FileHandover;
class Shell;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static int Run(int argc, char** argv);

    // Builds the audio engine at once and registers it as the platform's
    // IMidiOutput, with the stored reverb level applied (level 1 when no
    // settings are registered). Throws when the engine cannot be set up, for
    // example when the sound bank is missing: the application cannot start.
    static void RegisterAudioEngine();

    AppDelegate();
    ~AppDelegate() override;

    // The start, in this order: services; the sound output, built at once;
    // the window with the shared application; the stored reverb level applied
    // to the sound output; the stored device names and output mode given to
    // the MIDI device service, which starts; the piano scene started (when the
    // platform has one); the settings handler subscribed; the first-launch
    // stamp and the review decision (logged only). Throws when the sound
    // output cannot be built.
    void FinishedLaunching();

    // The window was minimised or hidden: a score playing in practice stops,
    // otherwise a playing song pauses.
    void DidEnterBackground();
    // The window became active: after any earlier background entry the
    // scene's camera returns to view 0 over 400 ms.
    void OnActivated();
    bool WasInBackground() const { return wasInBackground_; }

    // Imports the files into the import folder and opens them; before the
    // start has finished, they wait for it.
    void OpenFiles(const QStringList& paths);
    // Tells the user that a handed-over file could not be imported: posted
    // to the GUI thread, where the alert service shows it on the main page
    // after the alerts before it (waiting for the page when it is not up
    // yet). Waits for nothing.
    static void ShowAlert();

    Shell* GetShell() const { return shell_.get(); }
    SharedApplication* SharedApp() const { return sharedApp_; }
    FileHandover& Handover() const { return *handover_; }

    // Registers the piano scene as the IPianoScene created by type; it is
    // made on first resolution and resolves its own four services.
    static void RegisterScene();

protected:
    // The steps tests replace with fakes.
    virtual void InitializeServices();
    virtual void RegisterSoundOutput() { RegisterAudioEngine(); }
    virtual void CreateWindow();
    virtual QDateTime Now() const { return QDateTime::currentDateTimeUtc(); }
    virtual bool OpenExternalFile(const QString& path);

private:
    // Resolves the piano scene (when the platform has one), lets it draw in
    // the window's scene host and starts it.
    void StartScene();
    void ConnectSceneToViewModels(const std::shared_ptr<Scene::SceneGame>& game);
    static void ConnectNoteViews();
    void OnVisibilityChanged(QWindow::Visibility visibility);

    std::unique_ptr<Shell> shell_;
    SharedApplication* sharedApp_ = nullptr;
    bool wasInBackground_ = false;
    Subscription settingsSubscription_;
    std::vector<Subscription> sceneSubscriptions_;
    std::unique_ptr<FileHandover> handover_;
    std::unique_ptr<FileDropFilter> dropFilter_;
    QStringList pending_;
};

} // namespace Clavern::Desktop
