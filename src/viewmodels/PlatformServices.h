#pragma once
// Platform pieces the view models use through small interfaces, so tests
// replace them: the alert shown on the main page, the dialog that chooses
// where a copy of a file is saved, and the kind of device the app runs on.

#include "utilities/Async.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Clavern {

// Shows an alert with a title, a message and one dismiss button; the task
// ends when the user dismissed it.
class IAlertService {
public:
    virtual ~IAlertService() = default;
    virtual Task<> ShowAlertAsync(QString title, QString message, QString dismiss) = 0;
};

// Asks the user where to save a file; an empty text when the user cancelled.
class ISaveFileDialog {
public:
    virtual ~ISaveFileDialog() = default;
    virtual Task<QString> ChooseSavePathAsync(QString suggestedName, QString title) = 0;
};

// The alert service of the running application: the main page listens to
// AlertRequested, shows the alert and calls Dismissed. Without a listener the
// alert is written to the log and ends at once, so nothing waits forever.
class AlertService : public QObject, public IAlertService {
    Q_OBJECT
public:
    using QObject::QObject;
    Task<> ShowAlertAsync(QString title, QString message, QString dismiss) override;

    // Called by the page when the user dismissed the shown alert.
    Q_INVOKABLE void Dismissed();

signals:
    void AlertRequested(const QString& title, const QString& message, const QString& dismiss);
    void AlertDismissed();
};

enum class DeviceIdiom { Phone, Tablet };

// The kind of device: a desktop counts as a tablet (large screen, pointer).
class Device {
public:
    static DeviceIdiom Idiom();
    // Replaces the answer of Idiom() (tests); nullopt restores it.
    static void OverrideIdiom(std::optional<DeviceIdiom> idiom);
};

} // namespace Clavern
