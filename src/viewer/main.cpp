// The model viewer: a window with nothing but the viewer game.

#include "framework/GraphicsConfig.h"
#include "framework/SceneHost.h"
#include "framework/content/BuiltinContent.h"
#include "viewer/ViewerGame.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// Graphics are configured before the QGuiApplication exists, and the built-in content is
// registered before any host or renderer is created.
int main(int argc, char** argv) {
    Clavern::Scene::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    Clavern::Scene::RegisterBuiltinContent();

    QQuickWindow window;
    window.setTitle(QStringLiteral("Clavern model viewer"));
    window.resize(1280, 720);
    // The host is parented to the content item, which owns it; fit copies the item's size on every
    // width or height change, and the direct call sizes it once before the window shows.
    auto* host = new Clavern::Scene::SceneHost(window.contentItem());
    auto fit = [&] { host->setSize(window.contentItem()->size()); };
    QObject::connect(window.contentItem(), &QQuickItem::widthChanged, host, fit);
    QObject::connect(window.contentItem(), &QQuickItem::heightChanged, host, fit);
    fit();
    host->SetRenderer(std::make_shared<Clavern::Scene::ViewerGame>());
    host->forceActiveFocus();
    window.show();
    return app.exec();
}
