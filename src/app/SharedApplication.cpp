#include "app/SharedApplication.h"

#include "app/LocalizedStrings.h"
#include "app/ViewModelLocator.h"
#include "controls/Controls.h"
#include "utilities/Log.h"
#include "views/Views.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <stdexcept>

namespace Clavern {

QColor AppResources::accentColor() const { return QColor(33, 150, 243); }
QColor AppResources::panelColor() const { return QColor::fromRgbF(1, 1, 1, 0.1333f); }
QColor AppResources::panelBorderColor() const { return QColor(0xEE, 0xEE, 0xEE); }
QColor AppResources::textColor() const { return QColor(0xEE, 0xEE, 0xEE); }
QColor AppResources::pressedColor() const { return QColor::fromRgbF(1, 1, 1, 0.3333f); }
QColor AppResources::selectedColor() const { return QColor::fromRgbF(1, 1, 1, 0.4f); }

SharedApplication::SharedApplication(QQmlEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    InitializeComponent();
    QQmlComponent component(&engine_, Views::MainPageUrl());
    QObject* root = component.create(engine_.rootContext());
    mainPage_ = qobject_cast<QQuickItem*>(root);
    if (!mainPage_) {
        delete root;
        throw std::runtime_error("the main page could not be loaded: " +
                                 component.errorString().toStdString());
    }
    mainPage_->setParent(this);
}

SharedApplication::~SharedApplication() = default;

void SharedApplication::InitializeComponent() {
    resources_ = new AppResources(this);
    engine_.rootContext()->setContextProperty(QStringLiteral("AppResources"), resources_);
    TranslateObject::RegisterQmlType();
    Controls::RegisterQmlTypes();
    Views::RegisterQmlTypes();
}

bool SharedApplication::OpenExternalFile(const QString& path) { return ViewModelLocator::Piano()->OpenFile(path); }

} // namespace Clavern
