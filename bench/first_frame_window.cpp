// The reference for the application's time to first frame: a trivial Qt
// Quick window (one empty item) with the application's graphics settings.
// Logs the same line as the application when its first frame is on the
// screen (clavern.app debug category), then runs until it is ended.

#include "framework/GraphicsConfig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcReference, "clavern.app", QtInfoMsg)

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    Clavern::Scene::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::black);
    QQuickItem item(window.contentItem());
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [sinceStart] { qCDebug(lcReference) << "First frame rendered" << sinceStart.elapsed() << "ms after start"; },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    window.show();
    return app.exec();
}
