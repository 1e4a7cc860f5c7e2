#pragma once
// Platform pieces the view models use through small interfaces, so tests
// replace them: the alert shown on the main page, the dialog that chooses
// where a copy of a file is saved, and the kind of device the app runs on.

#include "utilities/Async.h"
#include "utilities/Completion.h"

#include <QObject>
#include <QString>

#include <deque>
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

// The alert service of the running application. Alerts are shown one at a
// time, in the order asked for: the page listens to AlertRequested, shows the
// alert and calls Dismissed, which ends that alert's wait and hands over the
// next. Without a listener an alert is written to the log and ends at once,
// so nothing waits for a page that never comes, unless HoldUntilPage was
// called: then alerts wait in order for the page that AttachPage names.
// Every wait ends: when the attached page is destroyed, the alert it shows
// and those queued end with it (logged); so do they when the service goes.
class AlertService : public QObject, public IAlertService {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AlertService() override;

    Task<> ShowAlertAsync(QString title, QString message, QString dismiss) override;

    // The start of the application: a page is on its way, so alerts asked for
    // until it is attached wait for it.
    void HoldUntilPage();
    // The page that shows the alerts, already listening to AlertRequested;
    // alerts that wait are handed to it.
    void AttachPage(QObject* page);

    // Called by the page when the user dismissed the shown alert.
    Q_INVOKABLE void Dismissed();

    // The alerts shown or waiting (tests).
    int Pending() const { return static_cast<int>(queue_.size()); }

signals:
    void AlertRequested(const QString& title, const QString& message, const QString& dismiss);

private:
    struct Alert {
        QString Title, Message, Dismiss;
        Completion Done;
    };
    bool HasListener() const;
    void ShowNext();
    void EndAll(const char* why);

    std::deque<Alert> queue_;  // the front one is shown when shown_ is set
    bool shown_ = false;
    bool holding_ = false;
    QMetaObject::Connection pageGone_;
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
