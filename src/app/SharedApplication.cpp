/*
 * Supplies the fixed colours and sizes of AppResources and builds the application object.
 * InitializeComponent first publishes AppResources and registers the QML types. The constructor
 * then resolves the view models from the current service locator, publishes three context
 * properties and creates the main page with a bundle of services. The context properties are set
 * before MainPage::Create so that the page's bindings find them while it loads. OpenExternalFile
 * resolves the piano view model again on each call.
 */
#include "app/SharedApplication.h"

#include "app/LocalizedStrings.h"
#include "app/ViewModelLocator.h"
#include "models/IDocumentPicker.h"
#include "controls/Controls.h"
#include "utilities/Log.h"
#include "viewmodels/PlatformServices.h"
#include "views/ContentViews.h"
#include "views/MainPage.h"
#include "views/PageAnimator.h"
#include "views/Views.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <stdexcept>

namespace Clavern {

QColor AppResources::accentColor() const { return QColor(33, 150, 243); }
// fromRgbF takes components from 0 to 1, so alpha 0.1333 is about 34 of 255.
QColor AppResources::panelColor() const { return QColor::fromRgbF(1, 1, 1, 0.1333f); }
QColor AppResources::panelBorderColor() const { return QColor(0xEE, 0xEE, 0xEE); }
QColor AppResources::textColor() const { return QColor(0xEE, 0xEE, 0xEE); }
QColor AppResources::pressedColor() const { return QColor::fromRgbF(1, 1, 1, 0.3333f); }
QColor AppResources::selectedColor() const { return QColor::fromRgbF(1, 1, 1, 0.4f); }

SharedApplication::SharedApplication(QQmlEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    InitializeComponent();
    // Captured by value in RestoreLastSong below, so the page's services share ownership of the
    // piano view model.
    auto piano = ViewModelLocator::Piano();
    animator_ = new Views::PageAnimator(Views::PageAnimator::Mode::RealTime, this);
    // Made here, after the service container: the transport bar binds it.
    transport_ = ViewModelLocator::Transport();
    Views::MainPage::Services services;
    services.ViewModel = piano.get();
    services.Transport = transport_.get();
    services.Animator = animator_;
    // dynamic_cast gives null when the resolved alert service is not an AlertService, and Alerts
    // is then null.
    services.Alerts = dynamic_cast<AlertService*>(ServiceLocator::Resolve<IAlertService>().get());
    services.RestoreLastSong = [piano] { piano->RestoreLastSong(); };
    // The page's file dialog serves the song library's document picker.
    engine_.rootContext()->setContextProperty(
        QStringLiteral("filePicker"), dynamic_cast<QObject*>(ServiceLocator::Resolve<IDocumentPicker>().get()));
    // The settings panel finds its view model by this name.
    engine_.rootContext()->setContextProperty(QStringLiteral("settingsViewModel"), ViewModelLocator::Settings().get());
    // The score view finds its view model by this name.
    engine_.rootContext()->setContextProperty(QStringLiteral("scorePracticeViewModel"),
                                              ViewModelLocator::ScorePractice().get());
    mainPage_ = Views::MainPage::Create(engine_, std::move(services), Views::MainPageUrl());
    // Parented to this object, so the page is deleted with the application, as are the animator
    // and the resources.
    mainPage_->setParent(this);
}

SharedApplication::~SharedApplication() = default;

void SharedApplication::InitializeComponent() {
    resources_ = new AppResources(this);
    engine_.rootContext()->setContextProperty(QStringLiteral("AppResources"), resources_);
    TranslateObject::RegisterQmlType();
    Controls::RegisterQmlTypes();
    Views::RegisterContentViewTypes();
    Views::RegisterQmlTypes();
}

bool SharedApplication::OpenExternalFile(const QString& path) { return ViewModelLocator::Piano()->OpenFile(path); }

} // namespace Clavern
