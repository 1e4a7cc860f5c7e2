#pragma once
// The code-behind of the main page (MainPage.qml): the start-up stage, the
// reactions to the piano view model's panel flags, the show and hide
// animations of the panels, the menu and the intro, the countdown, the
// keyboard clock that moves the falling notes, the knob, the import dialog
// and the alerts. The QML lays out and binds; this class drives the named
// elements. Everything here runs on the GUI thread.

#include "utilities/Async.h"
#include "utilities/Event.h"
#include "utilities/MessageCenter.h"
#include "utilities/NotifyObject.h"
#include "viewmodels/DialogRequestMessage.h"
#include "views/PageAnimator.h"

#include <QEasingCurve>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;

namespace Clavern {
class AlertService;
class BindableListItem;
} // namespace Clavern

namespace Clavern::Views {

// Sent once by the page's start-up stage; the platform head may answer it.
struct PageReadyMessage {
    const void* Sender = nullptr;
};

class MainPage : public QObject {
    Q_OBJECT
public:
    // Status of a pan gesture on the knob.
    enum PanStatus { Started = 0, Running = 1, Completed = 2, Canceled = 3 };
    Q_ENUM(PanStatus)

    struct Services {
        // The page's binding context: a piano view model (its property
        // names are the reaction table's).
        NotifyObject* ViewModel = nullptr;
        // The transport: Position (ms), IsPlaying, signals PlayingChanged()
        // and CountInStarted().
        QObject* Transport = nullptr;
        PageAnimator* Animator = nullptr;
        MessageCenter* Messages = nullptr;
        // Null: alerts are not shown by this page.
        AlertService* Alerts = nullptr;
        // Makes the last used song current again; called once at start-up.
        std::function<void()> RestoreLastSong;
    };

    // The intro waits before it leaves, then the menu comes in.
    static constexpr double IntroHoldMs = 1100;
    static constexpr double MenuEntranceDelayMs = 1000;
    static constexpr double KeyboardClockMs = 1000.0 / 30.0;
    static constexpr double KnobLimit = 115;

    // Finds the named elements under root and runs the start-up stage.
    MainPage(QQuickItem* root, Services services, QObject* parent = nullptr);
    ~MainPage() override;

    // Loads MainPage.qml with the view model and the transport as its
    // contexts and builds its code-behind, owned by the page item. Throws
    // std::runtime_error when the markup cannot be loaded.
    static QQuickItem* Create(QQmlEngine& engine, Services services, const QUrl& url);

    QQuickItem* Root() const { return root_; }
    // A named element, null when the page has none by that name.
    QQuickItem* Element(const QString& name) const { return elements_.value(name); }
    std::vector<QQuickItem*> MenuButtons() const;

    bool KeyboardClockRunning() const { return keyboardClockRunning_; }
    double KnobStartAngle() const { return knobStartAngle_; }
    bool IsDialogShown() const;
    int QueuedDialogs() const { return static_cast<int>(dialogQueue_.size()); }

    // The knob's pan gesture: total horizontal travel since it started.
    Q_INVOKABLE void OnKnobPanUpdated(int status, double totalX);
    // The alert's button.
    Q_INVOKABLE void DismissAlert();
    // Shows an alert through the page's alert, after those before it; then
    // calls done (when callable). The score view's alert comes this way.
    Q_INVOKABLE void showAlert(const QString& title, const QString& message, const QString& dismiss,
                               const QJSValue& done);

    // Reactions, waited for in order (tests call them directly too).
    Task<> OnViewModelPropertyChangedAsync(QString name);
    void OnDialogMessage(const DialogRequestMessage& message);

    Task<> ShowTransportBarAsync();
    Task<> HideTransportBarAsync();
    Task<> ShowModePickerAsync();
    Task<> HideModePickerAsync();
    Task<> ShowSpeedPanelAsync();
    Task<> HideSpeedPanelAsync();
    Task<> ShowSettingsPanelAsync();
    Task<> HideSettingsPanelAsync();
    Task<> ShowScorePanelAsync();
    Task<> HideScorePanelAsync();
    Task<> ShowKeyboardAsync();
    Task<> HideKeyboardAsync();
    Task<> ShowSidePanelAsync();
    Task<> HideSidePanelAsync();
    Task<> AnimateMenuInAsync(bool animated, std::optional<QEasingCurve> easing);
    Task<> AnimateMenuOutAsync(bool animated, std::optional<QEasingCurve> easing);
    void ResetMenuButtons();
    Task<> ShowIntroAsync(std::optional<double> delayMs);
    Task<> HideIntroAsync();
    Task<> PulseStatusAsync();
    Task<> RunKeyboardClockAsync();

signals:
    // The start-up stage has put its start offsets in place.
    void StartStateApplied();

private slots:
    void OnTransportEvent();
    void OnCountInStarted();

private:
    void InitStage();
    void ApplyStartOffsets();
    Task<> DelayedStartAsync();
    Task<> ShowPanelAsync(QQuickItem* item, double fadeMs, double moveMs);
    Task<> HidePanelAsync(QQuickItem* item, double fadeMs, double moveMs, double tx, double ty);
    Task<> ProcessDialogsAsync();
    void OnAlertRequested(const QString& title, const QString& message, const QString& dismiss);

    Completion Fade(QQuickItem* item, double to, double ms, const QEasingCurve& easing = {});
    Completion MoveTo(QQuickItem* item, double tx, double ty, double ms, const QEasingCurve& easing = {},
                      Completion* second = nullptr);
    Completion ScaleTo(QQuickItem* item, double to, double ms, const QEasingCurve& easing = {});
    static void SetTranslation(QQuickItem* item, double tx, double ty);
    double ViewModelAngle() const;

    QPointer<QQuickItem> root_;
    Services services_;
    QHash<QString, QQuickItem*> elements_;
    std::vector<Subscription> subscriptions_;
    bool keyboardClockRunning_ = false;
    bool keyboardClockLoop_ = false;
    double knobStartAngle_ = 0;
    bool startOffsetsApplied_ = false;
    std::deque<DialogRequestMessage> dialogQueue_;
    bool dialogBusy_ = false;
    QPointer<BindableListItem> dialogModel_;
    bool alertShown_ = false;
};

} // namespace Clavern::Views
