#pragma once
// The application object of the shared code: loads the application resources
// and the main page into a QML engine, and opens files handed over from
// outside.

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace Clavern {

namespace Views {
class PageAnimator;
} // namespace Views

class AppResources;
class TransportViewModel;

class SharedApplication : public QObject {
    Q_OBJECT
public:
    // Builds the resources and the main page. Throws std::runtime_error when
    // the page's markup cannot be loaded.
    explicit SharedApplication(QQmlEngine& engine, QObject* parent = nullptr);
    ~SharedApplication() override;

    QQuickItem* MainPage() const { return mainPage_; }

    // Opens a file that was handed over to the application as the current
    // song (PianoViewModel::OpenFile, which always answers true).
    bool OpenExternalFile(const QString& path);

private:
    void InitializeComponent();

    QQmlEngine& engine_;
    AppResources* resources_ = nullptr;
    Views::PageAnimator* animator_ = nullptr;
    std::shared_ptr<TransportViewModel> transport_;
    QQuickItem* mainPage_ = nullptr;
};

// Application-wide values the pages use by name.
class AppResources : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(double unitScale READ unitScale CONSTANT)
    Q_PROPERTY(QColor panelColor READ panelColor CONSTANT)
    Q_PROPERTY(QColor panelBorderColor READ panelBorderColor CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor pressedColor READ pressedColor CONSTANT)
    Q_PROPERTY(QColor selectedColor READ selectedColor CONSTANT)
    Q_PROPERTY(double buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(double disabledOpacity READ disabledOpacity CONSTANT)
    Q_PROPERTY(double fontSize READ fontSize CONSTANT)
public:
    using QObject::QObject;
    QColor accentColor() const;
    double unitScale() const { return 1.0; }
    QColor panelColor() const;
    QColor panelBorderColor() const;
    QColor textColor() const;
    QColor pressedColor() const;
    QColor selectedColor() const;
    double buttonHeight() const { return 91; }
    double disabledOpacity() const { return 0.2; }
    double fontSize() const { return 17; }
};

} // namespace Clavern
