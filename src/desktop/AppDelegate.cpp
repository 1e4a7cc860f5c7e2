#include "desktop/AppDelegate.h"

#include "app/ServiceRegistry.h"
#include "desktop/Shell.h"
#include "utilities/Log.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <exception>

namespace Clavern::Desktop {

int AppDelegate::Run(int argc, char** argv) {
    Shell::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Clavern"));
    QGuiApplication::setOrganizationName(QStringLiteral("Clavern"));

    try {
        ServiceRegistry::Initialize();
        Shell shell;
        shell.Window()->show();
        qCInfo(lcApp) << "Clavern started";
        return app.exec();
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "Clavern could not start:" << e.what();
        return 1;
    }
}

} // namespace Clavern::Desktop
