#include "desktop/AppDelegate.h"

#include "app/LocalizedStrings.h"
#include "app/ServiceRegistry.h"
#include "app/SharedApplication.h"
#include "desktop/AudioEngine.h"
#include "desktop/FileHandover.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/MidiDeviceStartup.h"
#include "desktop/SettingsHandler.h"
#include "desktop/Shell.h"
#include "desktop/SingleInstance.h"
#include "models/IAppSettings.h"
#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "models/IPianoScene.h"
#include "framework/SceneHost.h"
#include "scene/game/SceneGame.h"
#include "controls/FallingNotesView.h"
#include "viewmodels/IScorePracticeModel.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/PlatformServices.h"
#include "models/SongFileItem.h"
#include "practice/ScorePracticeViewModel.h"
#include "utilities/Async.h"
#include "utilities/Dispatcher.h"
#include "utilities/FactoryRegistry.h"
#include "utilities/Log.h"
#include "utilities/MessageCenter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

namespace Clavern::Desktop {

namespace {

// The piano scene, when the platform has one.
std::shared_ptr<IPianoScene> PianoScene() {
    try {
        return ServiceLocator::Resolve<IPianoScene>();
    } catch (const ResolutionError& e) {
        qCDebug(lcApp) << "no piano scene:" << e.what();
        return nullptr;
    }
}

// The alert service, when there is one.
std::shared_ptr<IAlertService> ResolveAlerts() {
    auto alerts = ServiceLocator::TryResolve<IAlertService>();
    if (!alerts) qCWarning(lcApp) << "no alert service";
    return alerts;
}

} // namespace

int AppDelegate::Run(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    Shell::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Clavern"));
    QGuiApplication::setOrganizationName(QStringLiteral("Clavern"));
    QGuiApplication::setDesktopFileName(QStringLiteral("clavern"));

    // A second launch gives its files to the running one and ends.
    const QStringList files = CommandLineFiles(QGuiApplication::arguments());
    SingleInstance instance;
    switch (instance.HandOver(files)) {
    case SingleInstance::HandOverResult::Delivered:
        qCInfo(lcApp) << "handed" << files.size() << "file(s) to the running Clavern";
        return 0;
    case SingleInstance::HandOverResult::Failed:
        qCCritical(lcApp) << "a running Clavern did not answer";
        return 1;
    case SingleInstance::HandOverResult::NoInstance:
        break;
    }

    try {
        FactoryRegistry::Dependencies().Register<IMidiDeviceService>(
            [](ServiceContainer&) { return std::make_shared<MidiDeviceService>(); });
        RegisterScene();
        AppDelegate delegate;
        // Listening from here on keeps a launch during this start from
        // becoming a second instance; what it hands over waits for the start.
        const bool listening = instance.Listen([&delegate](const QStringList& handed) {
            delegate.OpenFiles(handed);
            if (Shell* shell = delegate.GetShell()) {
                shell->Window()->showNormal();
                shell->Window()->raise();
                shell->Window()->requestActivate();
            }
        });
        // A launch at the same moment that became the instance first takes
        // these files instead.
        if (!listening && instance.HandOver(files) == SingleInstance::HandOverResult::Delivered) {
            qCInfo(lcApp) << "handed" << files.size() << "file(s) to the Clavern started at the same moment";
            return 0;
        }
        delegate.FinishedLaunching();
        QQuickWindow* window = delegate.GetShell()->Window();
        // Start-up ends when the first frame is on the screen; the start-up
        // figure (bench/bench_startup.cpp) waits for this line.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [sinceStart] { qCInfo(lcApp) << "first frame shown" << sinceStart.elapsed() << "ms after start"; },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
        window->show();
        delegate.OpenFiles(files);
        qCInfo(lcApp) << "Clavern started";
        const int result = app.exec();
        // Close the audio output while Qt and its logging are still there.
        if (auto engine = std::dynamic_pointer_cast<AudioEngine>(FactoryRegistry::Platform().Get<IMidiOutput>()))
            engine->Stop();
        return result;
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "Clavern could not start:" << e.what();
        return 1;
    }
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // Hiding the window at the end is no background entry.
    if (shell_) disconnect(shell_->Window(), nullptr, this, nullptr);
    settingsSubscription_.Reset();
    dropFilter_.reset();
    shell_.reset();
    // Services (and their worker threads) end here, in the application's
    // lifetime, not among the static objects at exit.
    ServiceRegistry::Reset();
    FactoryRegistry::Dependencies().Clear();
    FactoryRegistry::Platform().Clear();
}

void AppDelegate::InitializeServices() { ServiceRegistry::Initialize(); }

void AppDelegate::CreateWindow() {
    shell_ = std::make_unique<Shell>();
    sharedApp_ = shell_->Application();
    QQuickWindow* window = shell_->Window();
    connect(window, &QWindow::visibilityChanged, this, &AppDelegate::OnVisibilityChanged);
    connect(window, &QWindow::activeChanged, this, [this, window] {
        if (window->isActive()) OnActivated();
    });
    dropFilter_ = std::make_unique<FileDropFilter>(*handover_);
    window->installEventFilter(dropFilter_.get());
}

void AppDelegate::FinishedLaunching() {
    handover_ = std::make_unique<FileHandover>(
        SongFileItem::ImportFolder(),
        // Openings are posted: one may run after this object has gone.
        [self = QPointer<AppDelegate>(this)](const QString& path) { return self && self->OpenExternalFile(path); },
        &AppDelegate::ShowAlert);
    InitializeServices();
    // A file handed over during the start may need an alert before the page
    // is up: alerts wait for the page from here on.
    if (auto alerts = std::dynamic_pointer_cast<AlertService>(ResolveAlerts())) alerts->HoldUntilPage();
    // Sound before any window: without a sound bank there is no application.
    RegisterSoundOutput();
    ConnectNoteViews();
    CreateWindow();

    std::shared_ptr<IAppSettings> settings = ServiceLocator::TryResolve<IAppSettings>();

    if (settings) {
        auto output = ServiceLocator::Resolve<IMidiOutput>();
        output->SetReverbLevel(settings->ReverbLevel());
        output->ApplyReverb();
    }
    StartMidiDevices();
    StartScene();

    // Subscribed last: the values above come from the stored settings only.
    if (settings) {
        settingsSubscription_ = settings->SettingChanged().Subscribe([settings](const QString& name) {
            try {
                ApplySettingChange(name, *settings, ServiceLocator::Current());
            } catch (const std::exception& e) {
                qCWarning(lcApp) << "the setting" << name << "could not be applied:" << e.what();
            }
        });
        // No store to ask for a rating on the desktop: the decision is logged.
        if (ReviewDue(*settings, Now()))
            qCInfo(lcApp) << "in use since" << settings->SettingsStamp().toString(Qt::ISODate)
                          << "- a rating would be asked for now";
    }
    if (!pending_.isEmpty()) handover_->OpenFiles(std::exchange(pending_, {}));
}

void AppDelegate::OnVisibilityChanged(QWindow::Visibility visibility) {
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
        DidEnterBackground();
        return;
    }
    // Back on screen still holding the focus (no activation change will
    // follow): that is the activation.
    if (shell_ && shell_->Window()->isActive()) OnActivated();
}

void AppDelegate::DidEnterBackground() {
    wasInBackground_ = true;
    // A score playing in practice stops, and the song player is left alone;
    // otherwise a playing song pauses.
    try {
        auto practice = ServiceLocator::Resolve<ScorePracticeViewModel>();
        if (auto player = practice->Player(); player && practice->IsScoreActive() && player->IsPlaying()) {
            FireAndForget(player->StopAsync(), "stopping the score player");
            return;
        }
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "score playback not looked at:" << e.what();
    }
    try {
        auto player = ServiceLocator::Resolve<IMidiSongPlayer>();
        if (player->IsPlaying()) FireAndForget(player->PauseAsync(), "pause");
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "playback not paused:" << e.what();
    }
}

void AppDelegate::OnActivated() {
    if (!wasInBackground_) return;
    if (auto scene = PianoScene()) scene->SetView(0, 400);
}

void AppDelegate::OpenFiles(const QStringList& paths) {
    if (handover_)
        handover_->OpenFiles(paths);
    else
        pending_ << paths;
}

bool AppDelegate::OpenExternalFile(const QString& path) {
    return sharedApp_ ? sharedApp_->OpenExternalFile(path) : false;
}

void AppDelegate::ShowAlert() {
    Dispatcher::Post([] {
        const QString title = LocalizedStrings::Get(QStringLiteral("ImportAlertTitle"));
        const QString message = LocalizedStrings::Get(QStringLiteral("ImportAlertMessage"));
        const QString dismiss = LocalizedStrings::Get(QStringLiteral("ImportAlertDismiss"));
        qCWarning(lcApp) << title << "-" << message;
        // Not kept alive by the wait: a service that ends ends the wait.
        if (auto alerts = ResolveAlerts())
            FireAndForget(alerts->ShowAlertAsync(title, message, dismiss), "the import alert");
    });
}

void AppDelegate::RegisterScene() {
    FactoryRegistry::Dependencies().Register<IPianoScene>(
        [](ServiceContainer&) { return std::make_shared<Scene::SceneGame>(); });
}

void AppDelegate::StartScene() {
    // The scene is the window's bottom layer from its first frame on.
    auto scene = PianoScene();
    if (!scene) return;
    if (auto game = std::dynamic_pointer_cast<Scene::SceneGame>(scene); game && shell_) {
        Scene::SceneHost* host = shell_->SceneHost();
        game->SetLauncher(
            [host](std::shared_ptr<Scene::ISceneRenderer> renderer) { host->SetRenderer(std::move(renderer)); });
        ConnectSceneToViewModels(game);
    }
    scene->Start();
}

void AppDelegate::ConnectSceneToViewModels(const std::shared_ptr<Scene::SceneGame>& game) {
    // Read during the scene's update and draw, on the GUI thread like the
    // view models, so looked up once here rather than in every frame.
    std::weak_ptr<Scene::SceneGame> weak = game;
    std::weak_ptr<PianoViewModel> piano = ServiceLocator::TryResolve<PianoViewModel>();
    std::weak_ptr<IScorePracticeModel> practice = ServiceLocator::TryResolve<IScorePracticeModel>();
    game->SetPageLink({
        [piano] {
            const auto model = piano.lock();
            return model && model->IsPracticeMode();
        },
        [practice] {
            const auto model = practice.lock();
            return model && model->IsScoreActive();
        },
        nullptr,
    });
    sceneSubscriptions_.push_back(MessageCenter::Default().Register<KnobValueMessage>([weak](const KnobValueMessage& m) {
        if (auto scene = weak.lock()) scene->OnKnobValue(m.Value);
    }));
    sceneSubscriptions_.push_back(
        MessageCenter::Default().Register<SceneToggleMessage>([weak](const SceneToggleMessage& m) {
            if (auto scene = weak.lock()) scene->OnSceneToggle(m.Value);
        }));
}

void AppDelegate::ConnectNoteViews() {
    // A falling-notes view bound to a song without notes asks the piano view
    // model to read them (on a worker; the song announces them when there).
    Controls::FallingNotesView::SetNotesLoader([](SongFileItem& song) {
        try {
            FireAndForget(ServiceLocator::Resolve<PianoViewModel>()->LoadSongDataAsync(song.shared_from_this()),
                          "load the notes of a song");
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "the notes of" << song.Title() << "cannot be loaded:" << e.what();
        }
    });
}

void AppDelegate::RegisterAudioEngine() {
    // Read before registering: the factory runs under the platform registry's
    // lock and must not reach into the service container, whose IMidiOutput
    // entry takes the two locks the other way round.
    int level = 1;
    if (auto settings = ServiceLocator::TryResolve<IAppSettings>()) level = settings->ReverbLevel();
    FactoryRegistry::Platform().Register<IMidiOutput>(
        [level](ServiceContainer&) {
            auto engine = std::make_shared<AudioEngine>();
            engine->SetReverbLevel(level);
            engine->ApplyReverb();
            return std::static_pointer_cast<IMidiOutput>(engine);
        },
        true);
}

} // namespace Clavern::Desktop
