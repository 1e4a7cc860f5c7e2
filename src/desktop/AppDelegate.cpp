#include "desktop/AppDelegate.h"

#include "app/ServiceRegistry.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/MidiDeviceStartup.h"
#include "desktop/Shell.h"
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
        ServiceRegistry::Initialize();
        Shell shell;
        StartMidiDevices();
        shell.Window()->show();
        qCInfo(lcApp) << "Clavern started";
        const int code = app.exec();
        ReleaseServices();
        return code;
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "Clavern could not start:" << e.what();
        ReleaseServices();
        return 1;
    }
}

void AppDelegate::ReleaseServices() {
    // Services (and their worker threads) end here, in the application's
    // lifetime, not among the static objects at exit.
    ServiceRegistry::Reset();
    FactoryRegistry::Dependencies().Clear();
    FactoryRegistry::Platform().Clear();
}

} // namespace Clavern::Desktop
