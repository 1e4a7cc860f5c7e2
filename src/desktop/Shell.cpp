#include "desktop/Shell.h"

#include "app/SharedApplication.h"
#include "framework/GraphicsConfig.h"
#include "framework/SceneHost.h"
#include "utilities/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace Clavern::Desktop {

void Shell::ConfigureGraphics() { Scene::ConfigureGraphics(); }

Shell::Shell() : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
    window_->setTitle(QStringLiteral("Clavern"));
    window_->resize(1280, 720);
    window_->setColor(Qt::black);

    sceneHost_ = new Scene::SceneHost(window_->contentItem());
    sceneHost_->setObjectName(QStringLiteral("sceneHost"));
    sceneHost_->setZ(-1);

    application_ = std::make_unique<SharedApplication>(*engine_);
    QQuickItem* page = application_->MainPage();
    page->setParentItem(window_->contentItem());

    // Alerts lie above the page.
    QQmlComponent alert(engine_.get(), QUrl(QStringLiteral("qrc:/clavern/controls/AlertOverlay.qml")));
    alert_ = qobject_cast<QQuickItem*>(alert.create());
    if (alert_) {
        alert_->setParent(this);
        alert_->setParentItem(window_->contentItem());
        alert_->setZ(1000);
    } else {
        qCWarning(lcApp) << "alerts cannot be shown:" << alert.errorString();
    }

    auto fit = [this, page] {
        const QSizeF size = window_->contentItem()->size();
        sceneHost_->setSize(size);
        page->setSize(size);
        if (alert_) alert_->setSize(size);
    };
    connect(window_->contentItem(), &QQuickItem::widthChanged, this, fit);
    connect(window_->contentItem(), &QQuickItem::heightChanged, this, fit);
    fit();
}

void Shell::ShowAlert(const QString& title, const QString& message, const QString& dismiss) {
    if (!alert_) return;
    QMetaObject::invokeMethod(alert_, "show", Q_ARG(QVariant, title), Q_ARG(QVariant, message), Q_ARG(QVariant, dismiss));
    alert_->forceActiveFocus();
}

Shell::~Shell() {
    // The alert is the engine's object: it goes before the engine does.
    delete alert_;
    alert_ = nullptr;
    // The page belongs to the application object; take it out of the window
    // before either goes away.
    if (application_ && application_->MainPage()) application_->MainPage()->setParentItem(nullptr);
}

} // namespace Clavern::Desktop
