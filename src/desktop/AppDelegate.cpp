#include "desktop/AppDelegate.h"

#include "desktop/SilentPianoScene.h"

#include "app/ServiceRegistry.h"
#include "desktop/AudioEngine.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/MidiDeviceStartup.h"
#include "desktop/Shell.h"
#include "models/IAppSettings.h"
#include "models/IMidiOutput.h"
#include "utilities/FactoryRegistry.h"
#include "utilities/Log.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <exception>
#include <memory>

namespace Clavern::Desktop {

int AppDelegate::Run(int argc, char** argv) {
    Shell::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Clavern"));
    QGuiApplication::setOrganizationName(QStringLiteral("Clavern"));

    try {
        FactoryRegistry::Dependencies().Register<IMidiDeviceService>(
            [](ServiceContainer&) { return std::make_shared<MidiDeviceService>(); });
        if (!FactoryRegistry::Dependencies().Has<IPianoScene>())
            FactoryRegistry::Dependencies().Register<IPianoScene>(
                [](ServiceContainer&) { return std::make_shared<SilentPianoScene>(); });
        ServiceRegistry::Initialize();
        // Sound before any window: without a sound bank there is no application.
        RegisterAudioEngine();
        Shell shell;
        StartMidiDevices();
        shell.Window()->show();
        qCInfo(lcApp) << "Clavern started";
        const int result = app.exec();
        // Close the audio output while Qt and its logging are still there.
        if (auto engine = std::dynamic_pointer_cast<AudioEngine>(FactoryRegistry::Platform().Get<IMidiOutput>()))
            engine->Stop();
        ReleaseServices();
        return result;
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "Clavern could not start:" << e.what();
        ReleaseServices();
        return 1;
    }
}

void AppDelegate::RegisterAudioEngine() {
    // Read before registering: the factory runs under the platform registry's
    // lock and must not reach into the service container, whose IMidiOutput
    // entry takes the two locks the other way round.
    int level = 1;
    if (ServiceLocator::HasCurrent() && ServiceLocator::Current().IsRegistered<IAppSettings>())
        level = ServiceLocator::Resolve<IAppSettings>()->ReverbLevel();
    FactoryRegistry::Platform().Register<IMidiOutput>(
        [level](ServiceContainer&) {
            auto engine = std::make_shared<AudioEngine>();
            engine->SetReverbLevel(level);
            engine->ApplyReverb();
            return std::static_pointer_cast<IMidiOutput>(engine);
        },
        true);
}

void AppDelegate::ReleaseServices() {
    // Services (and their worker threads) end here, in the application's
    // lifetime, not among the static objects at exit.
    ServiceRegistry::Reset();
    FactoryRegistry::Dependencies().Clear();
    FactoryRegistry::Platform().Clear();
}

} // namespace Clavern::Desktop
