#include "desktop/Shell.h"

#include "app/SharedApplication.h"
#include "framework/GraphicsConfig.h"
#include "framework/SceneHost.h"
#include "utilities/Log.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace Clavern::Desktop {

void Shell::ConfigureGraphics() { Scene::ConfigureGraphics(); }

Shell::Shell() : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
    window_->setTitle(QStringLiteral("Clavern"));
    window_->resize(1280, 800);
    // The smallest window in which the menu, the song card, the dial and the
    // transport bar keep clear of each other.
    window_->setMinimumSize(QSize(MinimumWidth, MinimumHeight));
    window_->setColor(Qt::black);

    sceneHost_ = new Scene::SceneHost(window_->contentItem());
    sceneHost_->setObjectName(QStringLiteral("sceneHost"));
    sceneHost_->setZ(-1);

    application_ = std::make_unique<SharedApplication>(*engine_);
    QQuickItem* page = application_->MainPage();
    page->setParentItem(window_->contentItem());

    auto fit = [this, page] {
        const QSizeF size = window_->contentItem()->size();
        sceneHost_->setSize(size);
        page->setSize(size);
    };
    connect(window_->contentItem(), &QQuickItem::widthChanged, this, fit);
    connect(window_->contentItem(), &QQuickItem::heightChanged, this, fit);
    fit();
}

Shell::~Shell() {
    // The page belongs to the application object; take it out of the window
    // before either goes away.
    if (application_ && application_->MainPage()) application_->MainPage()->setParentItem(nullptr);
}

} // namespace Clavern::Desktop
