#pragma once
// The score view's code-behind: it listens to the score practice model's
// PositionChanged(int) and ScoreUnloaded() (raised on player or loader
// threads) and hands them to the markup on the GUI thread, as a cursor
// script to run and as the "could not load" alert to show.
//
// The alert is for a failed load only: an unload that arrives while the
// model is loading (IsLoading) and no score of this load was shown yet. The
// page clears the score on its own when it turns a page or renders again;
// those unloads show nothing. One alert per failure: the next one needs a
// new load.
//
// Handler failures are caught and logged; they never reach the thread that
// raised the event.

#include <QObject>
#include <QPointer>
#include <QString>

namespace Clavern {

class ScoreViewEvents : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ Model WRITE SetModel NOTIFY modelChanged)

public:
    explicit ScoreViewEvents(QObject* parent = nullptr);

    QObject* Model() const { return model_; }
    void SetModel(QObject* model);

    // Registers the type with the QML module "Clavern" (once per process).
    static void RegisterQmlType();

signals:
    void modelChanged();
    // Run this script in the score page (its answer is not needed).
    void scriptReady(const QString& script);
    // Show the "could not load" alert.
    void loadFailed();

private slots:
    void OnPositionChanged(int position);
    void OnScoreUnloaded();
    void OnLoadingChanged();
    void OnScoreLoaded();

private:
    bool IsLoading() const;

    QPointer<QObject> model_;
    QList<QMetaObject::Connection> connections_;
    bool failureShown_ = false; // for the current load
    bool scoreShown_ = false;   // for the current load
};

} // namespace Clavern
